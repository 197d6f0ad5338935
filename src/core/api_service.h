#pragma once

#include "api_error.h"
#include "ordered_json.h"
#include "server_address.h"
#include "user.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <memory>
#include <optional>

class Clock;
class CredentialStore;
class PreferenceStore;
class QNetworkAccessManager;

// One HTTP reply, whatever its status.
struct HttpResponse
{
    int status = 0;
    QByteArray body;
    QByteArray contentType;
};

// How a call treats the reply's "success" flag.
enum class SuccessFlag { MustBeTrue, MustNotBeFalse, Ignored };

// One REST call as a row: every call of the client is declared this way and
// run by the shared reply mechanism, so no call repeats request code.
struct CallRow
{
    QByteArray method = "GET";
    QString path;          // after the base address, e.g. "/api/user/profile"
    bool auth = true;      // send "Authorization: Bearer <token>"
    SuccessFlag successFlag = SuccessFlag::Ignored;
    // Text of a failure on a status other than 200: the reply's key when it
    // holds a text (empty key: none is read), else the fixed text.
    QString statusFailureKey;
    QString statusFailureText;
    // The same when the success flag fails.
    QString flagFailureKey = QStringLiteral("message");
    QString flagFailureText;
    // Prefix of the catch-all (raise and result-map styles).
    QString wrapPrefix = QStringLiteral("网络错误: ");
};

// The one client of the server: the sign-in token, the run identifier,
// request headers, the reply convention with its three failure styles, and
// the addresses of server files.
class ApiService : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        ServerAddress server;
        std::shared_ptr<CredentialStore> credentials;
        std::shared_ptr<PreferenceStore> preferences;
        const Clock *clock = nullptr;
    };

    explicit ApiService(Setup setup, QObject *parent = nullptr);
    ~ApiService() override;

    // The process-wide instance; configure() first, or it uses the desktop defaults.
    static ApiService &instance();
    static void configure(Setup setup);

    static constexpr auto kTokenKey = "auth_token";

    std::optional<QString> token() const { return m_token; }
    QString sessionId() const { return m_sessionId; }
    const ServerAddress &server() const { return m_server; }
    QString baseText() const { return m_baseText; }

    // Headers in the order they go out.
    QList<QPair<QByteArray, QByteArray>> headers(bool includeAuth) const;

    QCoro::Task<bool> loadSavedToken();
    QCoro::Task<User> login(QString username, QString password);
    QCoro::Task<> logout();
    QCoro::Task<User> getUserProfile();

    QString buildProtectedFileUrl(const QString &path) const;
    QString fileDownloadUrl(qint64 fileId) const; // callers check that a token exists

    // The shared reply mechanism.
    // Raw request: any status is a reply; a transport failure throws ApiError::transport.
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, bool auth,
                                   std::optional<QByteArray> body);
    // A GET retried once, 500 ms later, after a handshake-type failure.
    QCoro::Task<HttpResponse> getWithRetry(QString path, bool auth);
    // Raise style: gives the parsed reply of a successful call; every failure
    // is thrown as "Exception: " + wrapPrefix + the inner description.
    QCoro::Task<QJsonValue> callRaising(CallRow row, std::optional<OrderedJson> body = std::nullopt);
    // Result-map style: the reply object on success, else {"success": false, "message": text}.
    QCoro::Task<QJsonObject> callForResult(CallRow row, std::optional<OrderedJson> body = std::nullopt);
    // Default style: the parsed reply, or nothing; a caught failure prints consoleLine + description.
    QCoro::Task<std::optional<QJsonValue>> callOrDefault(CallRow row, QString consoleLine,
                                                         std::optional<OrderedJson> body = std::nullopt);

    // Parses a reply body; any top-level JSON value is accepted.
    static QJsonValue parseBody(const QByteArray &body);
    static bool isTransientHandshakeError(const ApiError &error);

    // The wait for the server's sign-out reply is bounded so sign-out never hangs.
    void setLogoutTimeout(std::chrono::milliseconds timeout) { m_logoutTimeout = timeout; }

private:
    // The checked part of a call: status, parse, flag. Throws ApiError::raised on a refusal.
    QCoro::Task<QJsonValue> runChecked(CallRow row, std::optional<OrderedJson> body);
    QCoro::Task<HttpResponse> sendWithin(QByteArray method, QString path, bool auth,
                                         std::optional<QByteArray> body, std::chrono::milliseconds timeout);
    QCoro::Task<std::optional<QString>> loadToken();
    QCoro::Task<> saveToken(QString token);
    QCoro::Task<> clearToken();
    void initSessionId();

    ServerAddress m_server;
    QString m_baseText;
    std::shared_ptr<CredentialStore> m_credentials;
    std::shared_ptr<PreferenceStore> m_preferences;
    const Clock *m_clock;
    QNetworkAccessManager *m_network;
    std::optional<QString> m_token;
    QString m_sessionId;
    std::chrono::milliseconds m_logoutTimeout{10000};
};

// A server path or absolute address to an image address; empty gives nothing.
std::optional<QString> getFullAvatarUrl(const std::optional<QString> &path);
