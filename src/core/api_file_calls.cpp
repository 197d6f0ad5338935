// The calls of the user's files and images on the server. Uploads send the
// whole file as Base64 inside a JSON body, written while it is sent.

#include "api_call_group.h"
#include "api_service.h"
#include "json_read.h"
#include "log_service.h"
#include "upload_body.h"

// Rows and bodies are named before each co_await: g++ 12 mishandles braced
// temporaries that live across a suspension.

QCoro::Task<QJsonObject> ApiService::uploadImage(QString imagePath)
{
    CallRow row = postRow("/api/image/upload", QStringLiteral("上传图片失败"), QStringLiteral("error"));
    const QString prefix = row.wrapPrefix;
    // The key given after the object names the entry that takes the file's Base64, so it must
    // match a key of that object. The last field, where uploadFile passes its progress callback,
    // stays at its default here.
    FileUpload upload{imagePath,
                      OrderedJson::object({{QStringLiteral("image"), QString()},
                                           {QStringLiteral("original_name"), Base64UploadBody::fileNameOf(imagePath)},
                                           {QStringLiteral("description"), QString()},
                                           {QStringLiteral("tags"), OrderedJson::Array()}}),
                      QStringLiteral("image"),
                      {}};
    const QJsonValue reply = co_await callRaising(std::move(row), std::move(upload));
    print(QStringLiteral("📥 [uploadImage] 后端返回的完整响应: ") + jsonread::valueText(reply));
    // Two checks in one: the reply must be an object, and so must its "image"; either failure
    // raises behind the prefix.
    const QJsonObject image = replyObjectOf(replyObjectOf(reply, prefix).value(QStringLiteral("image")), prefix);
    const QJsonValue path = image.value(QStringLiteral("file_path"));
    // The id is passed on unchecked, and Qt drops a key whose value is undefined, so a reply
    // without an id gives a result without "image_id". A "file_path" that is missing or no string
    // becomes an empty string.
    co_return QJsonObject{{QStringLiteral("image_id"), image.value(QStringLiteral("id"))},
                          {QStringLiteral("file_path"), path.isString() ? path.toString() : QString()}};
}

// Gives the reply object whole, where uploadImage picks out two values; callers read its keys
// themselves.
QCoro::Task<QJsonObject> ApiService::uploadFile(QString filePath, QString description, UploadProgress onProgress)
{
    CallRow row = postRow("/api/file/upload", QStringLiteral("上传文件失败"), QStringLiteral("message"));
    const QString prefix = row.wrapPrefix;
    FileUpload upload{filePath,
                      OrderedJson::object({{QStringLiteral("file_data"), QString()},
                                           {QStringLiteral("original_name"), Base64UploadBody::fileNameOf(filePath)},
                                           {QStringLiteral("description"), description}}),
                      QStringLiteral("file_data"), std::move(onProgress)};
    const QJsonValue reply = co_await callRaising(std::move(row), std::move(upload));
    co_return replyObjectOf(reply, prefix);
}

QCoro::Task<QJsonArray> ApiService::getFiles()
{
    CallRow row = readRow("/api/files", QStringLiteral("获取文件列表失败"));
    row.statusTexts = {{401, QStringLiteral("401:未授权，请重新登录")}};
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row));
    // A null reply counts as having no files, while another value that is no array, such as an
    // object wrapping the list, raises below.
    if (reply.isNull())
        co_return QJsonArray();
    if (!reply.isArray())
        throw ApiError::raised(
            prefix
            + QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>'").arg(jsonread::kindName(reply)));
    co_return reply.toArray();
}

QCoro::Task<QJsonObject> ApiService::getFileStats()
{
    CallRow row = readRow("/api/file/stats", QStringLiteral("获取统计失败"));
    const QString prefix = row.wrapPrefix;
    const QJsonValue reply = co_await callRaising(std::move(row));
    const QJsonValue stats = replyObjectOf(reply, prefix).value(QStringLiteral("stats"));
    // Missing statistics give an empty object and no failure; "stats" of another kind, such as a
    // number, raises in replyObjectOf.
    if (stats.isUndefined() || stats.isNull())
        co_return QJsonObject();
    co_return replyObjectOf(stats, prefix);
}

QCoro::Task<> ApiService::deleteFile(qint64 fileId)
{
    // Status 200 alone means deleted; the body is read just to find the "message" of a refusal.
    CallRow row = changeRow("/api/file/delete", QStringLiteral("删除文件失败"), QStringLiteral("message"));
    const OrderedJson body = OrderedJson::object({{QStringLiteral("id"), fileId}});
    co_await callRaising(std::move(row), body);
}
