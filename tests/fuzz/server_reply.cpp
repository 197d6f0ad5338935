// The shared reply mechanism of every server call: the status, the body as
// a row reads it (UTF-8, or by the charset its Content-Type names), the
// success flag and the refusal texts. Input: a status line, a line of the
// row's words ("must-be-true", "must-not-be-false", "by-charset", "no-body",
// "status-key", "fallback-key"), the Content-Type line; after a "--" line,
// the body. Promises: only ApiError leaves the mechanism; a reply it gives
// came with status 200 and passed the row's flag rule, and is the body's one
// JSON value; a refusal of status 200 is the flag's; a body that parses is
// one JSON value that reads back the same.

#include "core/api_error.h"
#include "core/api_service.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

CallRow rowOf(const QByteArray &words)
{
    CallRow row;
    row.statusFailureText = QStringLiteral("状态失败");
    row.flagFailureText = QStringLiteral("标志失败");
    for (const QByteArray &word : words.split(' ')) {
        if (word == "must-be-true")
            row.successFlag = SuccessFlag::MustBeTrue;
        else if (word == "must-not-be-false")
            row.successFlag = SuccessFlag::MustNotBeFalse;
        else if (word == "by-charset")
            row.decodesByCharset = true;
        else if (word == "no-body")
            row.readsBody = false;
        else if (word == "status-key")
            row.statusFailureKey = QStringLiteral("error");
        else if (word == "fallback-key")
            row.fallbackKey = QStringLiteral("message");
    }
    return row;
}

void checkParse(const QByteArray &body)
{
    QJsonValue value;
    try {
        value = ApiService::parseBody(body);
    } catch (const ApiError &error) {
        FUZZ_CHECK(error.kind() == ApiError::Kind::Transport, error.description());
        return;
    }
    // Read another way: the same one value under a key.
    const QJsonDocument wrapped = QJsonDocument::fromJson("{\"v\":" + body + "}");
    FUZZ_CHECK(wrapped.isObject() && wrapped.object().size() == 1 && wrapped.object().value(u"v") == value,
               fuzz::shown(value));
    const QByteArray written = fuzz::shown(value).toUtf8().mid(1).chopped(1);
    FUZZ_CHECK(ApiService::parseBody(written) == value, QString::fromUtf8(written));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 2);
    const QByteArrayList head = parts.at(0).split('\n');
    const CallRow row = rowOf(head.value(1));
    HttpResponse response;
    bool isNumber = false;
    response.status = head.value(0).trimmed().toInt(&isNumber);
    if (!isNumber)
        response.status = 200;
    response.contentType = head.value(2);
    response.body = parts.at(1);

    checkParse(response.body);

    QJsonValue reply;
    try {
        reply = checkedReply(row, response);
    } catch (const ApiError &error) {
        if (error.kind() == ApiError::Kind::Raised && response.status == 200) {
            // Only the flag refuses a reply of status 200.
            FUZZ_CHECK(row.readsBody && row.successFlag != SuccessFlag::Ignored, error.description());
            if (!row.decodesByCharset) {
                const QJsonValue flag = ApiService::parseBody(response.body).toObject().value(u"success");
                FUZZ_CHECK(row.successFlag == SuccessFlag::MustBeTrue ? flag != QJsonValue(true)
                                                                      : flag == QJsonValue(false),
                           error.description());
            }
        }
        if (response.status != 200)
            FUZZ_CHECK(error.kind() != ApiError::Kind::Raised || error.httpStatus() == response.status,
                       error.description());
        return 0;
    }
    FUZZ_CHECK(response.status == 200, QString::number(response.status));
    if (!row.readsBody) {
        FUZZ_CHECK(reply.isNull(), fuzz::shown(reply));
        return 0;
    }
    if (!row.decodesByCharset)
        FUZZ_CHECK(reply == ApiService::parseBody(response.body), fuzz::shown(reply));
    const QJsonValue flag = reply.toObject().value(u"success");
    if (row.successFlag == SuccessFlag::MustBeTrue)
        FUZZ_CHECK(reply.isObject() && flag == QJsonValue(true), fuzz::shown(reply));
    if (row.successFlag == SuccessFlag::MustNotBeFalse)
        FUZZ_CHECK(reply.isObject() && flag != QJsonValue(false), fuzz::shown(reply));
    return 0;
}
