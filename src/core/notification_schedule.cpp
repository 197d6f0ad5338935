/*
 * Holds the pending notifications in a list and mirrors it to a file as a JSON array. load() fills
 * the list from disk. add() and remove() build a changed copy, pass it to write(), and swap it in
 * only after the write succeeded, so a throw leaves memory as it was. takeDue() splits the list by
 * time and goes on even when the write fails. The queries read memory only. There is no locking,
 * so calls from several threads must not overlap.
 */
#include "notification_schedule.h"

#include "api_error.h"
#include "json_read.h"
#include "log_service.h"
#include "ordered_json.h"
#include "platform/notification_center.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <algorithm>
#include <limits>

namespace {

// Gives nullopt for a non-object, a missing field or an ApiError from the field readers, so one
// bad entry costs only itself and load() carries on with the next.
std::optional<NotificationSchedule::Entry> readEntry(const QJsonValue &value)
{
    using namespace jsonread;
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    try {
        const std::optional<qint64> id = optInt(object, QStringLiteral("id"));
        const std::optional<QString> title = optString(object, QStringLiteral("title"));
        const std::optional<QString> body = optString(object, QStringLiteral("body"));
        const std::optional<QString> payload = optString(object, QStringLiteral("payload"));
        const std::optional<qint64> due = optInt(object, QStringLiteral("due_at_ms"));
        // The id is read as 64 bits so that its range can be tested before narrowing: 2147483648
        // is refused here, where the cast below would turn it into -2147483648.
        if (!id || !title || !body || !payload || !due || *id < std::numeric_limits<qint32>::min()
            || *id > std::numeric_limits<qint32>::max())
            return std::nullopt;
        return NotificationSchedule::Entry{qint32(*id), *title, *body, *payload, *due};
    } catch (const ApiError &) {
        return std::nullopt;
    }
}

bool earlier(const NotificationSchedule::Entry &a, const NotificationSchedule::Entry &b)
{
    return a.dueMSecs < b.dueMSecs;
}

} // namespace

NotificationSchedule::NotificationSchedule(QString filePath)
    : m_path(std::move(filePath))
{}

void NotificationSchedule::load()
{
    // Cleared before any early return, so a failed read leaves an empty schedule and not the
    // entries of an earlier load.
    m_entries.clear();
    if (m_path.isEmpty())
        return;
    QFile file(m_path);
    // No file is the normal state before the first add(), so nothing is printed.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        print(QStringLiteral("⚠️ [Notification] 读取提醒通知计划失败: ") + file.errorString());
        return;
    }
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    // Malformed text gives a null document, so this one test catches both a parse error and valid
    // JSON whose root is not an array. The error code below tells the two apart.
    if (!document.isArray()) {
        print(QStringLiteral("⚠️ [Notification] 提醒通知计划文件无法读取，已忽略: ")
              + (error.error == QJsonParseError::NoError ? QStringLiteral("不是列表") : error.errorString()));
        return;
    }
    int skipped = 0;
    for (const QJsonValue &value : document.array()) {
        const std::optional<Entry> entry = readEntry(value);
        if (!entry) {
            ++skipped;
            continue;
        }
        // A later entry with the same id wins, as it would have when scheduled.
        m_entries.removeIf([&](const Entry &e) { return e.id == entry->id; });
        m_entries.append(*entry);
    }
    if (skipped > 0)
        print(QStringLiteral("⚠️ [Notification] 提醒通知计划中有 %1 项无法读取，已忽略")
                  .arg(skipped));
}

void NotificationSchedule::add(const Entry &entry)
{
    // The change is made on a copy because write() may fail; m_entries is touched only after that.
    // A replaced entry moves to the end of the list.
    QList<Entry> next = m_entries;
    next.removeIf([&](const Entry &e) { return e.id == entry.id; });
    next.append(entry);
    if (const QString failure = write(next); !failure.isEmpty())
        throw NotificationError(QStringLiteral("无法保存提醒通知计划: ") + failure);
    m_entries = std::move(next);
}

bool NotificationSchedule::remove(qint32 id)
{
    QList<Entry> next = m_entries;
    // removeIf() gives the number removed, so an unknown id returns without rewriting the file.
    if (next.removeIf([&](const Entry &e) { return e.id == id; }) == 0)
        return false;
    if (const QString failure = write(next); !failure.isEmpty())
        throw NotificationError(QStringLiteral("无法保存提醒通知计划: ") + failure);
    m_entries = std::move(next);
    return true;
}

QList<NotificationSchedule::Entry> NotificationSchedule::takeDue(qint64 nowMSecs)
{
    QList<Entry> due;
    QList<Entry> rest;
    // An entry due exactly now counts as due. With now at 1000 and entries at 900, 1000 and 1001,
    // the first two go to `due` and 1001 stays in `rest`.
    for (const Entry &entry : std::as_const(m_entries))
        (entry.dueMSecs <= nowMSecs ? due : rest).append(entry);
    if (due.isEmpty())
        return due;
    // On failure the file still holds the entries taken here, so a later load() would bring them
    // back.
    if (const QString failure = write(rest); !failure.isEmpty())
        print(
            QStringLiteral("⚠️ [Notification] 无法保存提醒通知计划，下次启动时可能重复提醒: ")
            + failure);
    m_entries = std::move(rest);
    // The list is in order of adding, not of time, hence the sort. Being stable, it keeps that
    // order for entries due at the same instant.
    std::stable_sort(due.begin(), due.end(), earlier);
    return due;
}

QSet<qint32> NotificationSchedule::ids() const
{
    QSet<qint32> ids;
    for (const Entry &entry : m_entries)
        ids.insert(entry.id);
    return ids;
}

QHash<qint32, qint64> NotificationSchedule::dueTimes() const
{
    QHash<qint32, qint64> times;
    for (const Entry &entry : m_entries)
        times.insert(entry.id, entry.dueMSecs);
    return times;
}

bool NotificationSchedule::hasDue(qint64 nowMSecs) const
{
    return std::any_of(m_entries.begin(), m_entries.end(),
                       [&](const Entry &entry) { return entry.dueMSecs <= nowMSecs; });
}

std::optional<qint64> NotificationSchedule::nextDueAfter(qint64 nowMSecs) const
{
    std::optional<qint64> next;
    // Strictly later than now, the complement of the test in hasDue(). With now at 1000 and
    // entries at 900, 1500 and 1200, the result is 1200.
    for (const Entry &entry : m_entries)
        if (entry.dueMSecs > nowMSecs && (!next || entry.dueMSecs < *next))
            next = entry.dueMSecs;
    return next;
}

QString NotificationSchedule::write(const QList<Entry> &entries) const
{
    // Without a path there is nothing to save, and the empty text reports success, so the callers
    // go on to change memory.
    if (m_path.isEmpty())
        return {};
    OrderedJson::Array items;
    // The keys and types must match what readEntry() asks for, or load() will skip the entries.
    for (const Entry &entry : entries)
        items.push_back(OrderedJson::object({{QStringLiteral("id"), qint64(entry.id)},
                                             {QStringLiteral("title"), entry.title},
                                             {QStringLiteral("body"), entry.body},
                                             {QStringLiteral("payload"), entry.payload},
                                             {QStringLiteral("due_at_ms"), entry.dueMSecs}}));
    const QFileInfo info(m_path);
    if (!QDir().mkpath(info.absolutePath()))
        return QStringLiteral("无法创建文件夹 ") + info.absolutePath();
    // QSaveFile writes to a temporary file and replaces the real one in commit(), so each early
    // return below leaves the previous schedule in place.
    QSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return file.errorString();
    // Reminder texts are the user's own: readable by the user only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QByteArray bytes = OrderedJson(std::move(items)).toJson();
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return file.errorString();
    }
    if (!file.commit())
        return file.errorString();
    return {};
}
