// The calls of the user's files and images on the server. Uploads send the
// whole file as Base64 inside a JSON body, written while it is sent.

#include "api_service.h"
#include "json_read.h"
#include "log_service.h"
#include "upload_body.h"

namespace {

CallRow fileRow(const char *method, const char *path)
{
    CallRow row;
    row.method = method;
    row.path = QString::fromLatin1(path);
    return row;
}

} // namespace

// Rows and bodies are named before each co_await: g++ 12 mishandles braced
// temporaries that live across a suspension.

QCoro::Task<QJsonObject> ApiService::uploadImage(QString imagePath)
{
    CallRow row = fileRow("POST", "/api/image/upload");
    row.statusFailureKey = QStringLiteral("error");
    row.statusFailureText = QStringLiteral("上传图片失败");
    const QString prefix = row.wrapPrefix;
    FileUpload upload{imagePath,
                      OrderedJson::object({{QStringLiteral("image"), QString()},
                                           {QStringLiteral("original_name"), Base64UploadBody::fileNameOf(imagePath)},
                                           {QStringLiteral("description"), QString()},
                                           {QStringLiteral("tags"), OrderedJson::Array()}}),
                      QStringLiteral("image"),
                      {}};
    const QJsonValue reply = co_await callRaising(std::move(row), std::move(upload));
    print(QStringLiteral("📥 [uploadImage] 后端返回的完整响应: ") + jsonread::valueText(reply));
    try {
        const QJsonObject image = requireReplyObject(requireReplyObject(reply).value(QStringLiteral("image")));
        const QJsonValue path = image.value(QStringLiteral("file_path"));
        co_return QJsonObject{{QStringLiteral("image_id"), image.value(QStringLiteral("id"))},
                              {QStringLiteral("file_path"), path.isString() ? path.toString() : QString()}};
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    }
}
