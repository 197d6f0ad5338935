#include "api_call_group.h"

QJsonObject replyObjectOf(const QJsonValue &reply, const QString &prefix)
{
    return readRaising(prefix, [&reply] { return requireReplyObject(reply); });
}

QList<QJsonObject> replyObjectListOf(const QJsonValue &reply, const QString &key, const QString &prefix)
{
    return readRaising(prefix, [&] { return replyObjectList(requireReplyObject(reply), key); });
}
