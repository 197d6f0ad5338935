/*
 * Loads a user's guestbook wall, offers its notes to QML as a list model and runs the actions on
 * each card. The opening sequence gets the profile, then the configuration, then the notes, and
 * hands user and configuration to the model as its context. Rows keep the raw JSON, and labels,
 * menus and picture addresses are worked out when a role is read. Actions turn a row into record
 * ids, run as detached coroutines and, when they changed something on the server, load the notes
 * again. A coroutine may outlive the page, so page members are used after a wait only once a
 * QPointer shows the page still exists.
 */
#include "guestbook_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "guestbook_dialogs.h"
#include "guestbook_rules.h"
#include "keyed_rows.h"
#include "platform/clock.h"
#include "social_page_environment.h"
#include "social_records.h"
#include "social_routes.h"
#include "ui/message_bar_queue.h"
#include "ui/navigator.h"

#include <QJsonArray>
#include <QVariantMap>

// The ticker's callback refreshes only the two roles that contain time texts; replies are included
// because each reply map carries its own label. An empty list is skipped, as it has no first or
// last row to name.
GuestbookNoteModel::GuestbookNoteModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_ticker([this] {
        if (!m_notes.isEmpty())
            emit dataChanged(index(0), index(int(m_notes.size()) - 1), {TimeLabelRole, RepliesRole});
    })
{}

// Colours, menus, emojis and picture addresses are computed from the context on each read, so a
// new context marks all roles of all rows as changed. The ticker is started again with it, since
// clock and timers may be different ones.
void GuestbookNoteModel::setContext(Context context)
{
    m_context = std::move(context);
    if (!m_notes.isEmpty())
        emit dataChanged(index(0), index(int(m_notes.size()) - 1));
    m_ticker.start(m_context.clock, m_context.timers,
                   [this](const QDateTime &now) { return nextTimeLabelChange(now); });
}

// Finds the earliest moment at which a label of a note or reply will read differently, so the
// ticker needs to wake only then. With changes due at 10:05 and 10:02 the result is 10:02; if no
// record has a change ahead, the result is an invalid QDateTime.
QDateTime GuestbookNoteModel::nextTimeLabelChange(const QDateTime &now) const
{
    QDateTime next;
    const auto consider = [&](const QJsonObject &record) {
        const std::optional<QDateTime> change = guestbook::nextTimeLabelChange(
            social::optionalText(record, QStringLiteral("created_at")).value_or(QString()), now, m_context.zone);
        // The first candidate is taken unconditionally because next starts out invalid; later ones
        // must be earlier to replace it.
        if (change && (!next.isValid() || *change < next))
            next = *change;
    };
    for (const GuestbookNote &note : m_notes) {
        consider(note.values);
        for (const QJsonValue &reply : note.values.value(QStringLiteral("replies")).toArray())
            consider(reply.toObject());
    }
    return next;
}

void GuestbookNoteModel::setNotes(QList<GuestbookNote> notes)
{
    // A reload after a reaction, reply, deletion or post changes those rows
    // only, so the list stays at the note the user was reading.
    if (social::KeyedRows::replace(*this, m_notes, std::move(notes), [](const GuestbookNote &note) {
            // The id is the key by which old and new rows are matched. Notes without a readable id
            // share the key 0.
            return social::idOf(note.values, QStringLiteral("id")).value_or(0);
        }))
        emit countChanged();
    // The next label change depends on the notes, so the wake-up worked out for the old list no
    // longer holds, even if the count is the same.
    m_ticker.rearm();
}

int GuestbookNoteModel::rowCount(const QModelIndex &parent) const
{
    // A flat list: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_notes.size());
}

QVariant GuestbookNoteModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QJsonObject &note = m_notes.at(index.row()).values;
    // One reading of the time serves the note and its replies in this call. Before a context with
    // a clock is set, the system time stands in.
    const QDateTime now = m_context.clock ? m_context.clock->now() : QDateTime::currentDateTime();
    switch (role) {
    case NoteIdRole: return social::idOf(note, QStringLiteral("id")).value_or(0);
    case AuthorRole:
        return social::optionalText(note, QStringLiteral("author_username")).value_or(QStringLiteral("未知用户"));
    case ContentRole: return social::optionalText(note, QStringLiteral("content")).value_or(QString());
    case ColorRole: return guestbook::noteColor(note);
    case RotationRole: return guestbook::rotationOf(note.value(QStringLiteral("rotation")));
    case MoodEmojiRole: return guestbook::moodEmoji(m_context.config.values, note.value(QStringLiteral("mood_tag")));
    // The action depends on the current user, so it can change once the profile arrives;
    // setContext then announces the rows as changed.
    case MenuActionRole: return guestbook::noteMenuAction(note, m_context.userId);
    case MenuLabelRole: return guestbook::noteMenuLabel(guestbook::noteMenuAction(note, m_context.userId));
    case ImageUrlsRole: {
        QStringList urls;
        // Without a service the base is empty and the addresses are built on that.
        const QString base = m_context.api ? m_context.api->baseText() : QString();
        for (const QString &path : guestbook::imagePaths(note))
            urls << guestbook::imageUrl(base, path);
        return urls;
    }
    case TileSizeRole: return guestbook::tileSize(guestbook::imageLayout(guestbook::imagePaths(note).size()));
    case TimeLabelRole:
        return guestbook::timeLabel(social::optionalText(note, QStringLiteral("created_at")).value_or(QString()), now,
                                    m_context.zone);
    case ReactionsRole: {
        QVariantList chips;
        const QJsonObject reactions = note.value(QStringLiteral("reactions")).toObject();
        // QJsonObject sorts its keys, so the order of the reactions is kept beside the note's
        // values and applied here; otherwise the chips would appear alphabetically.
        for (const QString &type : jsonread::keysInOrder(reactions, m_notes.at(index.row()).reactionOrder)) {
            // The number sits one level down, as in {"type": {"count": 3}}. A missing or
            // unreadable count becomes 0, and the chip is still shown.
            const std::optional<qint64> count = social::idOf(reactions.value(type).toObject(), QStringLiteral("count"));
            chips.append(QVariantMap{{QStringLiteral("type"), type},
                                     {QStringLiteral("emoji"), guestbook::reactionEmoji(m_context.config.values, type)},
                                     {QStringLiteral("count"), count.value_or(0)}});
        }
        return chips;
    }
    case RepliesRole: {
        QVariantList replies;
        // One entry is appended for each array element, even an incomplete one, so a position in
        // this list equals the position in the raw array. pressReply relies on that when it takes
        // a replyIndex.
        for (const QJsonValue &value : note.value(QStringLiteral("replies")).toArray()) {
            const QJsonObject reply = value.toObject();
            replies.append(QVariantMap{
                {QStringLiteral("id"), social::idOf(reply, QStringLiteral("id")).value_or(0)},
                {QStringLiteral("author"),
                 social::optionalText(reply, QStringLiteral("author_username")).value_or(QStringLiteral("未知用户"))},
                {QStringLiteral("content"), social::optionalText(reply, QStringLiteral("content")).value_or(QString())},
                {QStringLiteral("time"),
                 guestbook::timeLabel(social::optionalText(reply, QStringLiteral("created_at")).value_or(QString()),
                                      now, m_context.zone)},
                {QStringLiteral("pressAction"), guestbook::replyPressAction(reply, note, m_context.userId)}});
        }
        return replies;
    }
    default: return {};
    }
}

QHash<int, QByteArray> GuestbookNoteModel::roleNames() const
{
    // QML delegates bind to these names, and some differ from the enum, such as "tilt" for
    // RotationRole. Renaming one breaks the bindings without a compile error.
    return {{NoteIdRole, "noteId"},         {AuthorRole, "author"},       {ContentRole, "content"},
            {ColorRole, "noteColor"},       {RotationRole, "tilt"},       {MoodEmojiRole, "moodEmoji"},
            {MenuActionRole, "menuAction"}, {MenuLabelRole, "menuLabel"}, {ImageUrlsRole, "imageUrls"},
            {TileSizeRole, "tileSize"},     {TimeLabelRole, "timeLabel"}, {ReactionsRole, "reactions"},
            {RepliesRole, "replies"}};
}

GuestbookPageState::GuestbookPageState(QObject *parent)
    : QObject(parent)
    , m_notes(new GuestbookNoteModel(this))
{}

GuestbookPageState::GuestbookPageState(Setup setup, QObject *parent)
    : QObject(parent)
    , SocialPageStart(std::move(setup))
    , m_notes(new GuestbookNoteModel(this))
{}

GuestbookPageState::~GuestbookPageState() = default;

void GuestbookPageState::setEnvironment(PageEnvironment *environment)
{
    changeEnvironment(environment, [this] { emit environmentChanged(); });
}

void GuestbookPageState::componentComplete()
{
    markComplete();
}

void GuestbookPageState::start()
{
    // beginStart decides whether the page may start now; the connection and the opening steps
    // below run only when it agrees.
    if (!beginStart())
        return;
    // Gives the model its clock, zone and service before the first request. User and configuration
    // are still empty here and follow through later calls.
    updateContext();
    // The notice carries the id of the wall's owner, so a post for another wall is ignored. While
    // the profile is not loaded, m_userId is empty and equals no id. Having this page as context
    // object ends the connection when the page is destroyed.
    connect(m_setup.social->notePosts.get(), &GuestbookPostNotice::postedAfterLeaving, this, [this](qint64 ownerId) {
        if (m_userId == ownerId)
            noteLanded();
    });
    runDetached(init(), QStringLiteral("GuestbookPage.init"));
}

void GuestbookPageState::updateContext()
{
    // The model holds its own copy of these values, so this must be called after each change of
    // m_config or m_userId.
    m_notes->setContext({m_setup.api, m_setup.clock, m_setup.social->zone, m_config, m_userId, m_setup.social->timers});
}

void GuestbookPageState::setLoading(bool loading)
{
    // The page begins with m_isLoading true, so the first setLoading(true) emits nothing and the
    // first signal comes when loading ends.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void GuestbookPageState::showMessage(const QString &text, bool failure)
{
    if (m_setup.messageBar)
        m_setup.messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal);
}

QCoro::Task<> GuestbookPageState::init()
{
    QPointer<GuestbookPageState> self(this);
    // Only one opening sequence runs at a time; a second call returns at once instead of
    // interleaving its requests with the first.
    if (!isStarted() || m_initRunning)
        co_return;
    m_initRunning = true;
    // The order matters: loadMessages needs the user id found here. The steps handle their own
    // request failures, so a failed configuration does not keep the notes from loading.
    co_await getCurrentUserId();
    if (!self)
        co_return;
    co_await loadConfig();
    if (!self)
        co_return;
    co_await loadMessages();
    if (!self)
        co_return;
    m_initRunning = false;
    // Without the user the wall can neither load nor post: say so, and offer a retry.
    if (!m_userId && !m_profileFailed) {
        m_profileFailed = true;
        emit userChanged();
    }
}

void GuestbookPageState::retry()
{
    if (!isStarted() || m_initRunning)
        return;
    // The failure is withdrawn before the new attempt, so the view leaves its error state while
    // the requests run, and init can raise it again.
    if (m_profileFailed) {
        m_profileFailed = false;
        emit userChanged();
    }
    runDetached(init(), QStringLiteral("GuestbookPage.init"));
}

QCoro::Task<> GuestbookPageState::getCurrentUserId()
{
    QPointer<GuestbookPageState> self(this);
    ApiService *api = m_setup.api;
    try {
        const User user = co_await api->getUserProfile();
        if (!self)
            co_return;
        // A failure in this method is only logged and leaves m_userId as it was. init looks at
        // m_userId afterwards to decide whether the page has failed.
        m_userId = user.id;
        m_themeKey = user.theme;
        updateContext();
        emit userChanged();
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        print(QStringLiteral("获取用户ID失败: ") + describeFailure(error));
    }
}

QCoro::Task<> GuestbookPageState::loadConfig()
{
    QPointer<GuestbookPageState> self(this);
    ApiService *api = m_setup.api;
    try {
        GuestbookConfig config = co_await api->getGuestbookConfig();
        if (!self)
            co_return;
        // When the request fails, the earlier or default configuration stays in use.
        m_config = std::move(config);
        updateContext();
    } catch (const std::exception &error) {
        if (self)
            print(QStringLiteral("加载配置失败: ") + describeFailure(error));
    }
}

QCoro::Task<> GuestbookPageState::loadMessages()
{
    QPointer<GuestbookPageState> self(this);
    if (!isStarted())
        co_return;
    // Returns without touching the loading flag or showing a message; init reports the missing
    // user through profileFailed.
    if (!m_userId) {
        print(QStringLiteral("用户ID未获取，跳过加载便签"));
        co_return;
    }
    setLoading(true);
    ApiService *api = m_setup.api;
    std::optional<QString> failure;
    try {
        QList<GuestbookNote> notes = co_await api->getGuestbookV2(*m_userId);
        if (!self)
            co_return;
        // The list is replaced only after a successful answer, so a failed reload leaves the notes
        // already on screen and adds a message.
        m_notes->setNotes(std::move(notes));
        setLoading(false);
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    if (failure) {
        setLoading(false);
        showMessage(QStringLiteral("加载失败: ") + *failure, true);
        co_return;
    }
    // Reached only after the notes have loaded. Loading has already ended, so the wall does not
    // wait for this request.
    co_await markViewed();
}

QCoro::Task<> GuestbookPageState::markViewed()
{
    QPointer<GuestbookPageState> self(this);
    if (m_viewed)
        co_return;
    ApiService *api = m_setup.api;
    try {
        co_await api->markGuestbookAsViewed();
    } catch (const std::exception &error) {
        // A failed request is only logged; the steps below still run, so later reloads do not send
        // it again.
        print(QStringLiteral("标记留言墙已查看失败: ") + describeFailure(error));
    }
    // Two overlapping loads can both pass the check at the top while neither has finished. This
    // second check lets only the first to return emit viewed.
    if (!self || m_viewed)
        co_return;
    m_viewed = true;
    emit viewed();
}

void GuestbookPageState::reloadDetached()
{
    runDetached(loadMessages(), QStringLiteral("GuestbookPage.loadMessages"));
}

void GuestbookPageState::reload()
{
    if (isStarted())
        reloadDetached();
}

void GuestbookPageState::openPostPage()
{
    if (isStarted() && m_userId)
        runDetached(postAndReload(), QStringLiteral("GuestbookPage.openPostPage"));
}

QCoro::Task<> GuestbookPageState::postAndReload()
{
    QPointer<GuestbookPageState> self(this);
    QPointer<Navigator> navigator = m_setup.navigator;
    // The user is needed because the new page is opened for this user's own wall.
    if (!navigator || !m_userId)
        co_return;
    QCoro::Task<QVariant> closed = navigator->pushForResult(SocialRoutes::postStickyNotePage(*m_userId));
    const QVariant result = co_await std::move(closed);
    // Only an explicit true counts as posted; closing the page with another result, or none,
    // leaves the wall alone.
    if (self && result == QVariant(true))
        noteLanded();
}

void GuestbookPageState::noteLanded()
{
    // Shared by the composer's result and the notice connected in start. The reload is not
    // awaited, so the message appears without waiting for the notes.
    reloadDetached();
    showMessage(QStringLiteral("便签发布成功"));
}

std::optional<QJsonObject> GuestbookPageState::noteAt(int row) const
{
    // With three notes, rows 0 to 2 are accepted. The result is a copy, so it stays valid if a
    // reload replaces the list.
    if (!isStarted() || row < 0 || row >= m_notes->notes().size())
        return std::nullopt;
    return m_notes->notes().at(row).values;
}

void GuestbookPageState::showReplyDialog(int row)
{
    const std::optional<QJsonObject> note = noteAt(row);
    if (!note)
        return;
    const std::optional<qint64> id = social::idOf(*note, QStringLiteral("id"));
    const std::optional<qint64> author = social::idOf(*note, QStringLiteral("author_id"));
    // The ids are passed on rather than the row: a reload while the dialog is open may move the
    // note to another row, and the reply must still reach the one that was pressed.
    if (id && author)
        runDetached(runReplyDialog(*id, *author), QStringLiteral("GuestbookPage.reply"));
}

QCoro::Task<> GuestbookPageState::runReplyDialog(qint64 noteId, qint64 authorId)
{
    QPointer<GuestbookPageState> self(this);
    // The coroutine's own shared pointer keeps the opener alive while the dialog is open.
    const std::shared_ptr<GuestbookDialogs> dialogs = m_setup.social->guestbook;
    if (!dialogs)
        co_return;
    const std::optional<QString> text = co_await dialogs->openReplyDialog(themeKey());
    if (!self || !text)
        co_return;
    co_await submitReply(noteId, authorId, *text);
}

QCoro::Task<> GuestbookPageState::submitReply(qint64 noteId, qint64 authorId, QString text)
{
    QPointer<GuestbookPageState> self(this);
    ApiService *api = m_setup.api;
    ApiService::GuestbookPost post;
    // The parent id is what makes this post a reply to the note instead of a note of its own.
    post.parentId = noteId;
    auto call = api->postGuestbookV2(text, authorId, post);
    const std::optional<QString> failure = co_await failureOf(std::move(call));
    if (!self)
        co_return;
    if (failure) {
        showMessage(QStringLiteral("回复失败: ") + *failure, true);
        co_return;
    }
    showMessage(QStringLiteral("回复成功"));
    reloadDetached();
}

void GuestbookPageState::addReaction(int row, const QString &type)
{
    const std::optional<QJsonObject> note = noteAt(row);
    // The chain ends quietly when the row is out of range or the note has no id.
    if (const std::optional<qint64> id = note ? social::idOf(*note, QStringLiteral("id")) : std::nullopt)
        runDetached(react(*id, type), QStringLiteral("GuestbookPage.react"));
}

void GuestbookPageState::showReactionPicker(int row)
{
    const std::optional<QJsonObject> note = noteAt(row);
    if (const std::optional<qint64> id = note ? social::idOf(*note, QStringLiteral("id")) : std::nullopt)
        runDetached(runReactionPicker(*id), QStringLiteral("GuestbookPage.reactionPicker"));
}

QCoro::Task<> GuestbookPageState::runReactionPicker(qint64 noteId)
{
    QPointer<GuestbookPageState> self(this);
    const std::shared_ptr<GuestbookDialogs> dialogs = m_setup.social->guestbook;
    if (!dialogs)
        co_return;
    // The choices are taken from the configuration held at this moment; one that arrives while the
    // picker is open does not alter them.
    const std::optional<QString> type =
        co_await dialogs->openReactionPicker(guestbook::reactionTypes(m_config.values, m_config.reactionOrder));
    if (!self || !type)
        co_return;
    co_await react(noteId, *type);
}

QCoro::Task<> GuestbookPageState::react(qint64 noteId, QString type)
{
    QPointer<GuestbookPageState> self(this);
    ApiService *api = m_setup.api;
    auto call = api->addGuestbookReaction(noteId, type);
    const std::optional<QString> failure = co_await failureOf(std::move(call));
    if (!self)
        co_return;
    if (failure) {
        showMessage(QStringLiteral("添加表情失败: ") + *failure, true);
        co_return;
    }
    // Success has no message of its own; the reloaded chips show the result.
    reloadDetached();
}

void GuestbookPageState::chooseMenuAction(int row)
{
    const std::optional<QJsonObject> note = noteAt(row);
    const std::optional<qint64> id = note ? social::idOf(*note, QStringLiteral("id")) : std::nullopt;
    if (!id)
        return;
    // Asks the same rule that supplies MenuActionRole, so the press does what the menu offered.
    // Anything other than "delete" is treated as a report.
    if (guestbook::noteMenuAction(*note, m_userId) == QLatin1String("delete"))
        runDetached(deleteMessage(*id), QStringLiteral("GuestbookPage.delete"));
    else
        runDetached(report(*id, false), QStringLiteral("GuestbookPage.report"));
}

void GuestbookPageState::pressReply(int row, int replyIndex)
{
    const std::optional<QJsonObject> note = noteAt(row);
    if (!note)
        return;
    const QJsonArray replies = note->value(QStringLiteral("replies")).toArray();
    // The index comes from QML and may refer to a list that has since been reloaded with fewer
    // replies.
    if (replyIndex < 0 || replyIndex >= replies.size())
        return;
    const QJsonObject reply = replies.at(replyIndex).toObject();
    const std::optional<qint64> id = social::idOf(reply, QStringLiteral("id"));
    if (!id)
        return;
    // The decision needs the note as well as the reply and the user, as in the pressAction entry
    // of RepliesRole.
    if (guestbook::replyPressAction(reply, *note, m_userId) == QLatin1String("delete"))
        runDetached(deleteMessage(*id), QStringLiteral("GuestbookPage.delete"));
    else
        runDetached(report(*id, true), QStringLiteral("GuestbookPage.report"));
}

QCoro::Task<> GuestbookPageState::deleteMessage(qint64 id)
{
    QPointer<GuestbookPageState> self(this);
    // Serves notes and replies alike. While a deletion of this id is under way, not even the
    // question is asked.
    if (m_deleting.contains(id))
        co_return;
    const std::shared_ptr<ConfirmOpener> confirm = m_setup.social->dialogs.confirm;
    ConfirmRequest request{QStringLiteral("确认删除"), QStringLiteral("确定要删除这张便签吗？"), QStringLiteral("删除"),
                           true, false};
    const bool confirmed = co_await confirm->openConfirm(std::move(request));
    // Pressed again while its deletion runs, a note is not deleted twice:
    // the second would fail on a note already gone.
    if (!self || !confirmed || m_deleting.contains(id))
        co_return;
    // Entered only after the confirmation, so a cancelled question leaves the id free to be
    // deleted later.
    m_deleting.insert(id);
    ApiService *api = m_setup.api;
    auto call = api->deleteGuestbook(id);
    const std::optional<QString> failure = co_await failureOf(std::move(call));
    if (!self)
        co_return;
    // Removed on success and failure alike; if it stayed after a failure, the note could not be
    // deleted again during this page's life.
    m_deleting.remove(id);
    if (failure) {
        showMessage(QStringLiteral("删除失败: ") + *failure, true);
        co_return;
    }
    showMessage(QStringLiteral("已删除"));
    reloadDetached();
}

QCoro::Task<> GuestbookPageState::report(qint64 id, bool reply)
{
    const std::shared_ptr<ReportDialogOpener> reports = m_setup.social->dialogs.report;
    QPointer<GuestbookPageState> self(this);
    // The callback lets the report dialog ask whether the page still exists. Nothing of the page
    // is used after the wait, and the notes are not reloaded, so no check follows here.
    ReportContext context{m_setup.api, m_setup.messageBar, [self] { return !self.isNull(); }};
    const ReportTarget target = reply ? ReportTarget::guestbookReply(id) : ReportTarget::guestbookNote(id);
    QCoro::Task<bool> shown = reports->openReport(target, std::move(context));
    co_await std::move(shown);
}

void GuestbookPageState::showImageViewer(int row, int imageIndex)
{
    if (row < 0 || row >= m_notes->rowCount())
        return;
    const std::shared_ptr<GuestbookDialogs> dialogs = m_setup.social->guestbook;
    if (!isStarted() || !dialogs)
        return;
    // Read through the model's role so the viewer gets the same addresses in the same order as the
    // card, and imageIndex fits both. With three pictures, 0 to 2 are accepted.
    const QStringList sources = m_notes->index(row).data(GuestbookNoteModel::ImageUrlsRole).toStringList();
    if (imageIndex < 0 || imageIndex >= sources.size())
        return;
    QPointer<GuestbookPageState> self(this);
    // The viewer may stay open longer than the page, so its download callback holds a QPointer and
    // does nothing once the page is gone.
    runDetached(dialogs->openImageViewer(sources, imageIndex,
                                         [self] {
                                             if (self)
                                                 self->downloadImage();
                                         }),
                QStringLiteral("GuestbookPage.imageViewer"));
}

void GuestbookPageState::downloadImage()
{
    showMessage(QStringLiteral("正在下载图片..."));
    // The error is built only for its wording and is not thrown. No request is sent and no file is
    // written, so the call ends with this failure message.
    const ApiError failure = ApiError::raised(QStringLiteral("无法获取保存路径"));
    showMessage(QStringLiteral("下载失败: ") + failure.description(), true);
}
