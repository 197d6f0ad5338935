/*
 * Holds the private chat's messages as the JSON objects they came in and works out each role when
 * the view asks for it. The answers also depend on the context, the user's id and the current
 * time, so a change to any of these has to be announced with dataChanged although no message
 * changed. New loads come in through apply, which keeps the existing rows when it can, so that the
 * view need not rebuild them.
 */
#include "private_message_model.h"

#include "core/api_service.h"
#include "platform/clock.h"
#include "social_records.h"

namespace {

const QString kImageInfo = QStringLiteral("image_info");

QJsonObject imageInfoOf(const QJsonObject &message)
{
    return message.value(kImageInfo).toObject();
}

} // namespace

PrivateMessageModel::PrivateMessageModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_ticker([this] {
        // With no rows the last index would be -1. Naming only the time role spares the view from
        // reading the others again each time the ticker fires.
        if (!m_messages.isEmpty())
            emit dataChanged(index(0), index(int(m_messages.size()) - 1), {TimeTextRole});
    })
{}

void PrivateMessageModel::setContext(Context context)
{
    m_context = std::move(context);
    // Copied so that the callback does not depend on this model's context; a new zone takes effect
    // because the ticker is started again here.
    const QTimeZone zone = m_context.zone;
    m_ticker.start(m_context.clock, m_context.timers,
                   [zone](const QDateTime &now) { return social::nextDayTextChange(now, zone); });
    if (!m_messages.isEmpty())
        emit dataChanged(index(0), index(int(m_messages.size()) - 1));
}

void PrivateMessageModel::setCurrentUserId(std::optional<qint64> id)
{
    if (m_currentUserId == id)
        return;
    // The id decides which messages count as one's own, and with that the name, the initial and
    // the read mark, so every role is announced.
    m_currentUserId = id;
    if (!m_messages.isEmpty())
        emit dataChanged(index(0), index(int(m_messages.size()) - 1));
}

// Rows stay in place only if the new load has the same ids at the same positions and adds at most
// at the end. From 1, 2, 3 to 1, 2, 3, 4 a row is inserted; to 2, 3, 4 the model is reset.
void PrivateMessageModel::apply(const QList<QJsonObject> &messages)
{
    const qsizetype kept = m_messages.size();
    bool grows = messages.size() >= kept;
    // `grows` also guards the access: with a shorter load it is false from the start, and no row
    // past the end is read.
    for (qsizetype row = 0; grows && row < kept; ++row)
        grows = social::idOf(m_messages.at(row), QStringLiteral("id"))
                == social::idOf(messages.at(row), QStringLiteral("id"));
    if (!grows) {
        beginResetModel();
        m_messages = messages;
        endResetModel();
        emit countChanged();
        return;
    }
    // Runs of changed rows go out as one change each.
    qsizetype first = -1;
    // Runs one step past the last kept row, so that a run of changes reaching the end is still
    // sent out. If rows 1 and 2 of four changed, row 3 closes the run and one signal covers 1 to
    // 2.
    for (qsizetype row = 0; row <= kept; ++row) {
        const bool changed = row < kept && m_messages.at(row) != messages.at(row);
        if (changed) {
            // Stored before the signal goes out, since the view reads the row again when it hears
            // of it.
            m_messages[row] = messages.at(row);
            if (first < 0)
                first = row;
        } else if (first >= 0) {
            emit dataChanged(index(int(first)), index(int(row - 1)));
            first = -1;
        }
    }
    if (messages.size() > kept) {
        beginInsertRows(QModelIndex(), int(kept), int(messages.size()) - 1);
        m_messages.append(messages.mid(kept));
        endInsertRows();
        emit countChanged();
    }
}

int PrivateMessageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_messages.size());
}

QString PrivateMessageModel::kindOf(const QJsonObject &message) const
{
    const QString type = social::messageType(message);
    if (type == QLatin1String("text"))
        return type;
    // Files keep their details in "image_info" as well. Without that object there is no path or
    // name to show, so the message counts as "plain".
    if ((type == QLatin1String("image") || type == QLatin1String("file")) && message.value(kImageInfo).isObject())
        return type;
    return QStringLiteral("plain");
}

QString PrivateMessageModel::imageUrlOf(const QJsonObject &message) const
{
    const QString path = social::textOf(imageInfoOf(message), QStringLiteral("path"));
    // A full address is used as it is, and so is any path as long as no api has been set.
    if (path.startsWith(QLatin1String("http")) || !m_context.api)
        return path;
    return m_context.api->buildProtectedFileUrl(path);
}

QVariant PrivateMessageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QJsonObject &message = m_messages.at(index.row());
    const bool isMe = social::isOwnMessage(message, m_currentUserId);
    switch (role) {
    case IsMeRole: return isMe;
    case KindRole: return kindOf(message);
    case ContentRole: return social::textOf(message, QStringLiteral("content"));
    case ImageUrlRole: return kindOf(message) == QLatin1String("image") ? imageUrlOf(message) : QString();
    case FileNameRole: {
        const QString kind = kindOf(message);
        if (kind == QLatin1String("plain") || kind == QLatin1String("text"))
            return QString();
        const std::optional<QString> name = social::optionalText(imageInfoOf(message), QStringLiteral("filename"));
        return name.value_or(kind == QLatin1String("image") ? QStringLiteral("图片") : QStringLiteral("未知文件"));
    }
    case FileIconRole:
        return kindOf(message) == QLatin1String("file") ? social::fileIconName(
                   social::optionalText(imageInfoOf(message), QStringLiteral("filename")).value_or(QString()))
                                                        : QString();
    case HasFileIdRole: return social::messageFileId(message).has_value();
    case TimeTextRole: {
        // Before a context with a clock is set, the system time is used.
        const QDateTime now = m_context.clock ? m_context.clock->now() : QDateTime::currentDateTime();
        return social::bubbleTimeText(social::textOf(message, QStringLiteral("created_at")), now, m_context.zone);
    }
    case ReadTextRole:
        if (!isMe)
            return QString();
        // Whatever does not read as 1, a missing field included, shows as unread.
        return social::idOf(message, QStringLiteral("is_read")) == 1 ? QStringLiteral("已读") : QStringLiteral("未读");
    case AvatarUrlRole: {
        const std::optional<QString> path = social::optionalText(message, QStringLiteral("sender_avatar_url"));
        const std::optional<QString> url = m_context.api && path ? m_context.api->fullAvatarUrl(path) : std::nullopt;
        return url.value_or(QString());
    }
    case AvatarNameRole: return isMe ? QStringLiteral("Me") : m_context.friendName;
    // Must use the same name as the role above, or the initial would not match the name.
    case AvatarInitialRole: return social::avatarInitial(isMe ? QStringLiteral("Me") : m_context.friendName);
    default: return {};
    }
}

// QML delegates bind to these names, so renaming one here breaks the delegates that use it.
QHash<int, QByteArray> PrivateMessageModel::roleNames() const
{
    return {
        {IsMeRole, "isMe"},
        {KindRole, "kind"},
        {ContentRole, "content"},
        {ImageUrlRole, "imageUrl"},
        {FileNameRole, "fileName"},
        {FileIconRole, "fileIcon"},
        {HasFileIdRole, "hasFileId"},
        {TimeTextRole, "timeText"},
        {ReadTextRole, "readText"},
        {AvatarUrlRole, "avatarUrl"},
        {AvatarNameRole, "avatarName"},
        {AvatarInitialRole, "avatarInitial"},
    };
}
