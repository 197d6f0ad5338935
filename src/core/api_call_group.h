#pragma once

// What the call groups (api_*_calls.cpp) declare their calls with and read
// their replies by, so that no group keeps its own copy. Private to core.

#include "api_error.h"
#include "api_service.h"
#include "log_service.h"

#include <optional>
#include <type_traits>

// The shapes of the groups' rows. Each sets what its comment names; a call
// adds what is its own (the sign-in it goes without, a fallback key, the
// texts of single statuses).

// Every other field at its default: signed in, the flag ignored.
CallRow callRow(const char *method, const char *path);
// A GET that fails on any status other than 200 with the fixed text.
CallRow readRow(const char *path, const QString &failure);
// A POST that fails on any status other than 200 with the reply's text under
// statusKey, else the fixed text (no key: the fixed text, the body unread).
CallRow postRow(const char *path, const QString &failure, const QString &statusKey = QString());
// A postRow whose success is status 200 alone: its body is read only for a refusal's text.
CallRow changeRow(const char *path, const QString &failure, const QString &statusKey = QString());
// A postRow that also needs the reply's "success" flag; a refusal by the
// flag has the reply's "message", else the fixed text.
CallRow flagRow(const char *path, const QString &failure, SuccessFlag flag, const QString &statusKey);
// A flagRow with "success" not false that reads the body whatever the
// status: either refusal names the reply's "message", else its "error".
CallRow judgedRow(const char *path, const QString &failure);

// Raise style: what read gives; a failure it raises (a reply value of the
// wrong kind) is the call's own failure, behind the call's prefix.
template<typename Read> std::invoke_result_t<Read> readRaising(const QString &prefix, Read read)
{
    try {
        return read();
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    }
}

// The reply as an object, raising as readRaising does.
QJsonObject replyObjectOf(const QJsonValue &reply, const QString &prefix);
// The reply's objects listed under key (replyObjectList), raising as readRaising does.
QList<QJsonObject> replyObjectListOf(const QJsonValue &reply, const QString &key, const QString &prefix);

// Default style: what read gives of the reply callOrDefault gave; none when
// it gave none, or when read fails, which is then printed after consoleLine
// as the call's other failures are.
template<typename Read>
std::optional<std::invoke_result_t<Read, const QJsonValue &>> readDefault(const std::optional<QJsonValue> &reply,
                                                                          const QString &consoleLine, Read read)
{
    if (!reply)
        return std::nullopt;
    try {
        return read(*reply);
    } catch (const ApiError &error) {
        print(consoleLine + error.description());
    }
    return std::nullopt;
}
