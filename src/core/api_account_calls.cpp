// The account calls besides sign-in, sign-out and the profile: registration,
// verification codes, passwords, deleting the account, the user's settings and
// the profile's theme, phone, chat background, assistant look and avatar.

#include "api_call_group.h"
#include "api_service.h"
#include "json_read.h"
#include "log_service.h"

#include <QFile>
#include <new>

namespace {

// The profile and password changes: success is status 200, a failure text the reply's "error".
CallRow bodilessRow(const char *path, const QString &failure)
{
    return changeRow(path, failure, QStringLiteral("error"));
}

// A failure of the file itself, as the platform would name it.
ApiError fileFailure(const QString &what, const QString &path)
{
    return ApiError::fault(QStringLiteral("FileSystemException: %1, path = '%2'").arg(what, path));
}

// The whole file as standard Base64. A file that cannot be read, or that
// does not fit in memory, fails with a text instead of ending the program.
QString readAsBase64(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fileFailure(QStringLiteral("Cannot open file (%1)").arg(file.errorString()), path);
    try {
        const QByteArray bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            throw fileFailure(QStringLiteral("Cannot read file (%1)").arg(file.errorString()), path);
        // readAll gives up on a file beyond what one array can hold without setting an error.
        if (!file.isSequential() && bytes.size() != file.size())
            throw fileFailure(QStringLiteral("Cannot read the whole file"), path);
        return QString::fromLatin1(bytes.toBase64());
    } catch (const std::bad_alloc &) {
        throw fileFailure(QStringLiteral("File is too large to hold in memory"), path);
    }
}

} // namespace

// Rows and bodies are named before each co_await: g++ 12 mishandles braced
// temporaries that live across a suspension.

QCoro::Task<User> ApiService::registerWithVerification(QString email, QString password, QString username,
                                                       QString verificationCode)
{
    CallRow row = flagRow("/api/auth/register-with-verification", QStringLiteral("注册失败"),
                          SuccessFlag::MustNotBeFalse, QStringLiteral("error"));
    row.auth = false;
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("username"), username},
                                                  {QStringLiteral("password"), password},
                                                  {QStringLiteral("email"), email},
                                                  {QStringLiteral("phone"), QString()},
                                                  {QStringLiteral("verification_code"), verificationCode}});
    QPointer<ApiService> self(this);
    const quint64 changesBefore = m_tokenChanges;
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    try {
        requireAlive(self);
        const QJsonObject object = requireReplyObject(reply);
        const std::optional<QString> token = jsonread::optString(object, QStringLiteral("token"));
        // The user is read before the token changes, so a malformed reply leaves the token as it was.
        const User user = User::fromJson(object);
        // A sign-in or sign-out made while the account was being made holds:
        // the new account is then signed in to later, by hand.
        if (m_tokenChanges != changesBefore)
            co_return user;
        replaceToken(token);
        if (token)
            co_await saveToken(*token);
        co_return user;
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    }
}

QCoro::Task<QJsonObject> ApiService::sendVerificationCode(QString codeType, QString email)
{
    CallRow row = postRow("/api/verification/send-code", QStringLiteral("发送验证码失败"), QStringLiteral("message"));
    row.auth = false;
    row.fallbackKey = QStringLiteral("error");
    const QString prefix = row.wrapPrefix;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("contact_type"), QStringLiteral("email")},
                                                  {QStringLiteral("contact_value"), email},
                                                  {QStringLiteral("code_type"), codeType}});
    const QJsonValue reply = co_await callRaising(std::move(row), body);
    // Callers read the reply's own "success" and "message".
    co_return replyObjectOf(reply, prefix);
}

QCoro::Task<> ApiService::resetPassword(QString email, QString newPassword, QString verificationCode)
{
    CallRow row = bodilessRow("/api/auth/reset-password", QStringLiteral("重置密码失败"));
    row.auth = false;
    const OrderedJson body = OrderedJson::object({{QStringLiteral("contact_type"), QStringLiteral("email")},
                                                  {QStringLiteral("contact_value"), email},
                                                  {QStringLiteral("verification_code"), verificationCode},
                                                  {QStringLiteral("new_password"), newPassword}});
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::changePassword(QString newPassword, QString oldPassword)
{
    const OrderedJson body = OrderedJson::object(
        {{QStringLiteral("old_password"), oldPassword}, {QStringLiteral("new_password"), newPassword}});
    CallRow row = bodilessRow("/api/user/change-password", QStringLiteral("修改密码失败"));
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::deleteAccount(QString confirmText, QString password)
{
    CallRow row = judgedRow("/api/user/delete-account", QStringLiteral("删除账号失败"));
    const OrderedJson body =
        OrderedJson::object({{QStringLiteral("password"), password}, {QStringLiteral("confirm_text"), confirmText}});
    QPointer<ApiService> self(this);
    co_await callRaising(std::move(row), body);
    requireAlive(self);
    // Only a confirmed deletion drops the sign-in.
    replaceToken(std::nullopt);
    co_await clearToken();
}

QCoro::Task<QJsonObject> ApiService::getUserSettings()
{
    CallRow row = flagRow("/api/user/settings", QStringLiteral("获取设置失败"), SuccessFlag::MustBeTrue,
                          QStringLiteral("message"));
    row.method = "GET"; // the one GET of this shape
    const QString prefix = row.wrapPrefix;
    QString message;
    try {
        // Run unwrapped: this call prints its caught failures before shaping them.
        const QJsonValue reply = co_await runChecked(std::move(row), std::nullopt);
        const QJsonValue settings = requireReplyObject(reply).value(QStringLiteral("settings"));
        co_return QJsonObject{{QStringLiteral("success"), true},
                              {QStringLiteral("settings"),
                               settings.isUndefined() || settings.isNull() ? QJsonValue(QJsonObject()) : settings}};
    } catch (const ApiError &error) {
        if (error.kind() == ApiError::Kind::Raised) {
            message = error.message();
        } else {
            print(QStringLiteral("获取用户设置失败: ") + error.description());
            message = prefix + error.description();
        }
    }
    co_return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

QCoro::Task<User> ApiService::updateUserTheme(QString theme)
{
    CallRow row = bodilessRow("/api/user/update-profile", QStringLiteral("更新主题失败"));
    const QString prefix = row.wrapPrefix;
    QPointer<ApiService> self(this);
    try {
        const OrderedJson body = OrderedJson::object({{QStringLiteral("theme"), theme}});
        co_await runChecked(std::move(row), body);
        requireAlive(self);
        // The profile call's own failure comes wrapped once more.
        co_return co_await getUserProfile();
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description()).withStatus(error.httpStatus());
    }
}

QCoro::Task<> ApiService::updateUserProfile(std::optional<QString> phone, std::optional<QString> chatBackground)
{
    OrderedJson body{OrderedJson::Object{}};
    if (phone)
        body.insert(QStringLiteral("phone"), *phone);
    if (chatBackground)
        body.insert(QStringLiteral("chat_background"), *chatBackground);
    CallRow row = bodilessRow("/api/user/update-profile", QStringLiteral("更新资料失败"));
    co_await callRaising(std::move(row), body);
}

QCoro::Task<> ApiService::updateAIAvatar(QString avatarValue)
{
    const OrderedJson body = OrderedJson::object({{QStringLiteral("ai_avatar_url"), avatarValue}});
    CallRow row = bodilessRow("/api/user/update-ai-avatar", QStringLiteral("更新AI头像失败"));
    co_await callRaising(std::move(row), body);
}

QCoro::Task<QString> ApiService::uploadAvatar(QString imagePath)
{
    CallRow row = postRow("/api/user/upload-avatar", QStringLiteral("上传头像失败"), QStringLiteral("error"));
    const QString prefix = row.wrapPrefix;
    const QString tooLarge =
        QStringLiteral("Out of memory: the file is too large to upload, path = '%1'").arg(imagePath);

    std::optional<OrderedJson> body;
    try {
        body = OrderedJson::object({{QStringLiteral("avatar"), readAsBase64(imagePath)}});
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    } catch (const std::bad_alloc &) {
        throw ApiError::raised(prefix + tooLarge);
    }

    QJsonValue reply;
    try {
        reply = co_await callRaising(std::move(row), std::move(body));
    } catch (const std::bad_alloc &) {
        // Writing the request body can run out of memory too.
        throw ApiError::raised(prefix + tooLarge);
    }
    co_return readRaising(prefix, [&reply] {
        const std::optional<QString> url = jsonread::optString(requireReplyObject(reply), QStringLiteral("avatar_url"));
        if (!url)
            throw ApiError::raised(QStringLiteral("服务器返回的avatar_url为空"));
        return *url;
    });
}
