#pragma once

#include "reminder_occurrences.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>
#include <vector>

// The two texts the local reminder schedule keeps in the preferences, and
// their one reader and writer each: the notifications it placed (an object
// of notification ids in decimal, each with its payload, in their order) and
// the last server list (a list of reminder maps as received). What a writer
// gives, its reader reads back to the same value.
namespace schedulerstore {

// The tracked notifications in the text's order, or none with `error` set:
// text that is not a JSON object, a key that is no 32-bit id, a value that is
// no object. An id given twice keeps its first place and its last payload.
std::optional<std::vector<TrackedNotification>> readTracked(const QString &text, QString *error = nullptr);
QString writeTracked(const std::vector<TrackedNotification> &tracked);

// The cached server list, or none with `error` set for text that is not a
// JSON list of objects.
std::optional<QList<QJsonObject>> readCachedReminders(const QString &text, QString *error = nullptr);
QString writeCachedReminders(const QList<QJsonObject> &reminders);

} // namespace schedulerstore
