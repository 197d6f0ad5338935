/*
 * Builds the CallRow values the call groups start from, and reads objects out of their replies.
 * The builders stack: callRow sets method and path, postRow adds the texts of a refusal by status,
 * flagRow the success flag, and judgedRow a fixed flag and a fallback key. A change to postRow
 * therefore also reaches changeRow, flagRow and judgedRow.
 */
#include "api_call_group.h"

CallRow callRow(const char *method, const char *path)
{
    CallRow row;
    row.method = method;
    row.path = QString::fromLatin1(path);
    return row;
}

CallRow readRow(const char *path, const QString &failure)
{
    CallRow row = callRow("GET", path);
    row.statusFailureText = failure;
    return row;
}

CallRow postRow(const char *path, const QString &failure, const QString &statusKey)
{
    CallRow row = callRow("POST", path);
    row.statusFailureKey = statusKey;
    row.statusFailureText = failure;
    return row;
}

CallRow changeRow(const char *path, const QString &failure, const QString &statusKey)
{
    CallRow row = postRow(path, failure, statusKey);
    row.readsBody = false;
    return row;
}

CallRow flagRow(const char *path, const QString &failure, SuccessFlag flag, const QString &statusKey)
{
    CallRow row = postRow(path, failure, statusKey);
    row.successFlag = flag;
    row.flagFailureText = failure;
    return row;
}

CallRow judgedRow(const char *path, const QString &failure)
{
    CallRow row = flagRow(path, failure, SuccessFlag::MustNotBeFalse, QStringLiteral("message"));
    row.fallbackKey = QStringLiteral("error");
    return row;
}

QJsonObject replyObjectOf(const QJsonValue &reply, const QString &prefix)
{
    return readRaising(prefix, [&reply] { return requireReplyObject(reply); });
}

QList<QJsonObject> replyObjectListOf(const QJsonValue &reply, const QString &key, const QString &prefix)
{
    // Both checks run inside read, so a reply that is no object fails behind the same prefix as a
    // bad list.
    return readRaising(prefix, [&] { return replyObjectList(requireReplyObject(reply), key); });
}
