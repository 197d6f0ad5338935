/*
 * Holds the state behind the chat and friends dialogs. Each class keeps what its view shows and
 * ends by passing an answer to finish(): a key, a keyword, a remark or plain true. Copying and
 * downloading are therefore only asked for here and left to whoever awaits the answer. The search
 * results differ: add() runs a request while the list is open and finishes only when that request
 * went out.
 */
#include "social_dialogs.h"

#include "core/api_service.h"
#include "core/async.h"
#include "social_records.h"
#include "ui/text_limit.h"

MessageSheetState::MessageSheetState(QStringList keys, QObject *parent)
    : DialogState(nullptr, parent)
    , m_keys(std::move(keys))
{}

QVariantList MessageSheetState::entries() const
{
    struct Look
    {
        const char *label;
        const char *icon;
        const char *tone;
    };
    // Labels are decoded as UTF-8, icons and tones as Latin-1, so a new entry needs ASCII in the
    // last two.
    static const QHash<QString, Look> looks{
        {QStringLiteral("copy"), {"复制文本", "content_copy", ""}},
        {QStringLiteral("fullText"), {"查看全文", "article", ""}},
        {QStringLiteral("report"), {"举报此消息", "flag", "warning"}},
        {QStringLiteral("block"), {"拉黑对方", "block", "danger"}},
        {QStringLiteral("cancel"), {"取消", "", ""}},
    };
    QVariantList entries;
    for (const QString &key : m_keys) {
        // An unknown key still gets its row, with empty label, icon and tone, so the entries match
        // m_keys one for one.
        const Look look = looks.value(key, Look{"", "", ""});
        entries.append(QVariantMap{{QStringLiteral("key"), key},
                                   {QStringLiteral("label"), QString::fromUtf8(look.label)},
                                   {QStringLiteral("icon"), QString::fromLatin1(look.icon)},
                                   {QStringLiteral("tone"), QString::fromLatin1(look.tone)}});
    }
    return entries;
}

void MessageSheetState::choose(const QString &key)
{
    // Only a key this sheet was opened with can be its answer; any other leaves the sheet open.
    if (m_keys.contains(key))
        finish(QVariant(key));
}

FullTextDialogState::FullTextDialogState(QString text, QObject *parent)
    : DialogState(nullptr, parent)
    , m_text(std::move(text))
{}

void FullTextDialogState::copy()
{
    finish(QVariant(true));
}

ChatImageDialogState::ChatImageDialogState(QString source, QString fileName, QObject *parent)
    : DialogState(nullptr, parent)
    , m_source(std::move(source))
    , m_fileName(std::move(fileName))
{}

void ChatImageDialogState::download()
{
    finish(QVariant(true));
}

FriendSearchDialogState::FriendSearchDialogState(QString keyword, std::function<void(QString)> edited, QObject *parent)
    : DialogState(nullptr, parent)
    , m_keyword(std::move(keyword))
    , m_edited(std::move(edited))
{}

void FriendSearchDialogState::setKeyword(const QString &keyword)
{
    // Stops a binding that writes the same text back from calling m_edited and emitting again.
    if (m_keyword == keyword)
        return;
    m_keyword = keyword;
    if (m_edited)
        m_edited(keyword);
    emit keywordChanged();
}

void FriendSearchDialogState::search()
{
    // The keyword goes out as typed, untrimmed and possibly empty, unlike the friend remark; the
    // receiver has to judge it.
    finish(QVariant(m_keyword));
}

UserSearchResultModel::UserSearchResultModel(QList<QJsonObject> users, const ApiService *api, QObject *parent)
    : QAbstractListModel(parent)
    , m_users(std::move(users))
    , m_api(api)
{}

int UserSearchResultModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_users.size());
}

QString UserSearchResultModel::statusLabel(const QJsonObject &user)
{
    // A record without the field counts as "none". For "pending", the direction "sent" gives
    // "已发送", while any other or a missing direction gives "待处理", since an empty optional never
    // equals a text. Statuses not tested here end in the empty label.
    const QString status =
        social::optionalText(user, QStringLiteral("friendship_status")).value_or(QStringLiteral("none"));
    if (status == QLatin1String("accepted"))
        return QStringLiteral("已是好友");
    if (status == QLatin1String("pending"))
        return social::optionalText(user, QStringLiteral("request_direction")) == QStringLiteral("sent")
                   ? QStringLiteral("已发送")
                   : QStringLiteral("待处理");
    return {};
}

QVariant UserSearchResultModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid, foreign and out-of-range indexes, because at() below needs a row that
    // exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QJsonObject &user = m_users.at(index.row());
    const std::optional<QString> name = social::optionalText(user, QStringLiteral("username"));
    switch (role) {
    case NameRole: return name.value_or(QStringLiteral("未知用户"));
    // A user without a name is listed as "未知用户", but the initial is taken from "U", not from that
    // text.
    case InitialRole: return social::avatarInitial(name.value_or(QStringLiteral("U")));
    case AvatarUrlRole: {
        const std::optional<QString> path = social::optionalText(user, QStringLiteral("avatar_url"));
        // Three cases end in an empty address: no path in the record, a service already destroyed
        // (m_api is a QPointer and turns null), and a service that returns none.
        return (m_api && path ? m_api->fullAvatarUrl(path) : std::nullopt).value_or(QString());
    }
    case StatusLabelRole: return statusLabel(user);
    default: return {};
    }
}

QHash<int, QByteArray> UserSearchResultModel::roleNames() const
{
    return {
        {NameRole, "name"}, {InitialRole, "initial"}, {AvatarUrlRole, "avatarUrl"}, {StatusLabelRole, "statusLabel"}};
}

// The model is made a child of this state, which deletes it; the plain m_users pointer is thus
// valid for as long as the dialog lives.
UserSearchResultsState::UserSearchResultsState(QList<QJsonObject> users, const ApiService *api, SendRequest sendRequest,
                                               QObject *parent)
    : DialogState(nullptr, parent)
    , m_users(new UserSearchResultModel(std::move(users), api, this))
    , m_sendRequest(std::move(sendRequest))
{}

void UserSearchResultsState::add(int row)
{
    // One request at a time: a second "添加" while one runs asks nothing.
    if (row < 0 || row >= m_users->rowCount() || !m_sendRequest || answered() || busy())
        return;
    // A record without a usable id cannot be asked for, so the tap does nothing and the list stays
    // open.
    const std::optional<qint64> id = social::idOf(m_users->userAt(row), QStringLiteral("id"));
    if (!id)
        return;
    runDetached(runRequest(QPointer<UserSearchResultsState>(this), m_sendRequest, *id),
                QStringLiteral("UserSearchResults.add"));
}

// Static, with its own copy of sendRequest: if that is a lambda coroutine, it reads its captures
// from the closure, which must outlive the await even when the dialog does not.
QCoro::Task<> UserSearchResultsState::runRequest(QPointer<UserSearchResultsState> self, SendRequest sendRequest,
                                                 qint64 userId)
{
    std::optional<DialogCall> call;
    if (self)
        call.emplace(*self);
    const bool sent = co_await sendRequest(userId);
    // The dialog may have gone during the await; a request that went out then stays sent, with
    // nobody left to answer.
    if (sent && self)
        self->finish(QVariant(true));
}

FriendRemarkDialogState::FriendRemarkDialogState(std::function<void(QString)> notify, QObject *parent)
    : DialogState(nullptr, parent)
    , m_notify(std::move(notify))
{}

void FriendRemarkDialogState::setRemark(const QString &remark)
{
    // The result of keepWithin() decides whether the signal goes out; remarkChanged() refreshes
    // the counter text as well as the field.
    if (TextLimit::keepWithin(m_remark, remark, kLimit))
        emit remarkChanged();
}

QString FriendRemarkDialogState::counterText() const
{
    return TextLimit::counterText(m_remark, kLimit);
}

void FriendRemarkDialogState::send()
{
    // A remark of spaces alone becomes empty here and is refused, while m_remark keeps what was
    // typed. Without a notify callback the refusal is silent.
    const QString remark = m_remark.trimmed();
    if (remark.isEmpty()) {
        if (m_notify)
            m_notify(QStringLiteral("请填写备注信息"));
        return;
    }
    finish(QVariant(remark));
}
