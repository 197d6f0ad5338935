#include "api_service.h"

#include "json_read.h"
#include "log_service.h"
#include "ordered_json_reader.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/preference_store.h"
#include "platform/timer_factory.h"
#include "upload_body.h"

#include <QCoroNetworkReply>
#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QStringDecoder>

using namespace std::chrono_literals;

namespace {

ApiService *s_instance = nullptr;

std::optional<ApiService::Setup> &pendingSetup()
{
    static std::optional<ApiService::Setup> setup;
    return setup;
}

ApiService::Setup desktopSetup()
{
    QString error;
    auto server = ServerAddress::parse(QStringLiteral(MARLOW_DEFAULT_SERVER), &error);
    if (!server)
        qFatal("%s", qPrintable(error));
    return {*server, std::make_shared<KeychainCredentialStore>(), std::make_shared<SettingsPreferenceStore>(),
            &Clock::system()};
}

struct DeleteLater
{
    void operator()(QObject *object) const { object->deleteLater(); }
};

const QString kLoginFailed = QStringLiteral("登录失败");

// The reply's text under key when it holds one, else the fallback.
QString replyText(const QJsonValue &reply, const QString &key, const QString &fallback)
{
    if (key.isEmpty() || !reply.isObject())
        return fallback;
    const QJsonValue v = reply.toObject().value(key);
    return v.isString() ? v.toString() : fallback;
}

// A refusal text read from the reply: its text under key, else under
// fallbackKey, else the row's text. Reading a key needs an object.
QString refusalText(const QJsonValue &reply, const QString &key, const QString &fallbackKey, const QString &text)
{
    if (key.isEmpty())
        return text;
    const QJsonObject object = requireReplyObject(reply);
    for (const QString &name : {key, fallbackKey}) {
        const QJsonValue value = name.isEmpty() ? QJsonValue() : object.value(name);
        if (value.isString())
            return value.toString();
    }
    return text;
}

// A reply body as text by its Content-Type: the named charset; without one,
// UTF-8 for application/json and Latin-1 for any other type. A charset we
// cannot decode, or bytes that are not valid in it, fail the call rather
// than give garbled text.
QString decodeByCharset(const HttpResponse &response)
{
    const QList<QByteArray> parts = response.contentType.split(';');
    const QByteArray mediaType = parts.value(0).trimmed().toLower();
    QByteArray charset;
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QByteArray part = parts.at(i).trimmed();
        const qsizetype equals = part.indexOf('=');
        if (equals < 0 || part.left(equals).trimmed().toLower() != "charset")
            continue;
        charset = part.mid(equals + 1).trimmed();
        if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
            charset = charset.mid(1, charset.size() - 2);
        break;
    }
    if (charset.isEmpty()) {
        if (mediaType == "application/json")
            charset = "UTF-8";
        else
            return QString::fromLatin1(response.body);
    }
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    if (!decoder.isValid())
        throw ApiError::decoding(QStringLiteral("Unsupported encoding \"%1\".").arg(QString::fromLatin1(charset)));
    QString text = decoder.decode(response.body);
    if (decoder.hasError())
        throw ApiError::decoding(QStringLiteral("Invalid %1 data").arg(QString::fromLatin1(charset)));
    return text;
}

// The reply as the row reads it: UTF-8 bytes, or decoded by their charset.
QJsonValue parseReply(const CallRow &row, const HttpResponse &response)
{
    return ApiService::parseBody(row.decodesByCharset ? decodeByCharset(response).toUtf8() : response.body);
}

// The text of a failure by status: the status's own text unread, else as the row reads it.
QString statusRefusal(const CallRow &row, const HttpResponse &response)
{
    for (const auto &[status, text] : row.statusTexts) {
        if (status == response.status)
            return text;
    }
    if (row.statusFailureKey.isEmpty())
        return row.statusFailureText;
    return refusalText(parseReply(row, response), row.statusFailureKey, row.fallbackKey, row.statusFailureText);
}

// The raise style's catch-all: the inner description behind the call's prefix.
[[noreturn]] void throwWrapped(const QString &prefix, const ApiError &error)
{
    throw ApiError::raised(prefix + error.description())
        .withStatus(error.httpStatus())
        .withNetworkError(error.networkError());
}

} // namespace

QJsonValue checkedReply(const CallRow &row, const HttpResponse &response)
{
    if (response.status != 200)
        throw ApiError::raised(statusRefusal(row, response)).withStatus(response.status);
    if (!row.readsBody)
        return QJsonValue();
    const QJsonValue reply = parseReply(row, response);
    if (row.successFlag != SuccessFlag::Ignored) {
        const QJsonValue flag = requireReplyObject(reply).value(QStringLiteral("success"));
        const bool refused =
            row.successFlag == SuccessFlag::MustBeTrue ? flag != QJsonValue(true) : flag == QJsonValue(false);
        if (refused)
            throw ApiError::raised(refusalText(reply, row.flagFailureKey, row.fallbackKey, row.flagFailureText));
    }
    return reply;
}

const QString ApiService::kTimedOutText = QStringLiteral("网络请求超时：服务器长时间没有响应，请检查网络后重试");

QJsonObject requireReplyObject(const QJsonValue &value)
{
    if (!value.isObject())
        throw ApiError::fault(
            QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'").arg(jsonread::kindName(value)));
    return value.toObject();
}

QJsonArray replyList(const QJsonObject &reply, const QString &key)
{
    const QJsonValue value = reply.value(key);
    if (value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray())
        throw ApiError::fault(QStringLiteral("type '%1' is not a subtype of type 'List<dynamic>' (key \"%2\")")
                                  .arg(jsonread::kindName(value), key));
    return value.toArray();
}

QList<QJsonObject> replyObjects(const QJsonArray &items)
{
    QList<QJsonObject> list;
    list.reserve(items.size());
    for (const QJsonValue &item : items)
        list.append(requireReplyObject(item));
    return list;
}

QList<QJsonObject> replyObjectList(const QJsonObject &reply, const QString &key)
{
    return replyObjects(replyList(reply, key));
}

ApiService::ApiService(Setup setup, QObject *parent)
    : QObject(parent)
    , m_server(std::move(setup.server))
    , m_baseText(m_server.baseText())
    , m_credentials(std::move(setup.credentials))
    , m_preferences(std::move(setup.preferences))
    , m_clock(setup.clock ? setup.clock : &Clock::system())
    , m_timers(TimerFactory::system())
    , m_network(new QNetworkAccessManager, DeleteLater())
{
    // No reply may leave our origin with the sign-in token on it.
    m_network->setRedirectPolicy(QNetworkRequest::SameOriginRedirectPolicy);
    initSessionId();
}

ApiService::~ApiService()
{
    // Calls in flight end now rather than when the server answers; each finds
    // its service gone when it resumes.
    for (QNetworkReply *reply : m_network->findChildren<QNetworkReply *>())
        reply->abort();
}

void ApiService::requireAlive(const QPointer<ApiService> &self)
{
    if (!self)
        throw ApiError::transport(QStringLiteral("客户端已关闭，请求已取消"), QNetworkReply::OperationCanceledError);
}

ApiService &ApiService::instance()
{
    if (!s_instance) {
        auto &pending = pendingSetup();
        // Lives for the whole run: its network manager must outlast every reply.
        s_instance = new ApiService(pending ? std::move(*pending) : desktopSetup());
        pending.reset();
    }
    return *s_instance;
}

void ApiService::configure(Setup setup)
{
    Q_ASSERT_X(!s_instance, "ApiService::configure", "configure before the first use");
    pendingSetup() = std::move(setup);
}

void ApiService::setTimerFactory(std::shared_ptr<TimerFactory> timers)
{
    m_timers = timers ? std::move(timers) : TimerFactory::system();
}

void ApiService::initSessionId()
{
    const qint64 millis = m_clock->currentMSecsSinceEpoch();
    qint64 micros = m_clock->currentUSecsSinceEpoch() % 9000;
    if (micros < 0)
        micros += 9000;
    m_sessionId = QString::number(millis) + QLatin1Char('-') + QString::number(micros + 1000);
    print(QStringLiteral("📱 会话ID已生成: ") + m_sessionId);
}

QList<QPair<QByteArray, QByteArray>> ApiService::headers(bool includeAuth) const
{
    QList<QPair<QByteArray, QByteArray>> list;
    list.append(qMakePair(QByteArray("Content-Type"), QByteArray("application/json")));
    if (includeAuth && m_token)
        list.append(qMakePair(QByteArray("Authorization"), "Bearer " + m_token->toUtf8()));
    if (!m_sessionId.isEmpty())
        list.append(qMakePair(QByteArray("X-Session-ID"), m_sessionId.toUtf8()));
    return list;
}

QCoro::Task<HttpResponse> ApiService::send(QByteArray method, QString path, bool auth, std::optional<QByteArray> body)
{
    return sendWithin(std::move(method), std::move(path), auth, std::move(body), 0ms);
}

QNetworkRequest ApiService::requestFor(const QString &path, bool auth, std::chrono::milliseconds timeout) const
{
    QNetworkRequest request(QUrl(m_baseText + path));
    for (const auto &[name, value] : headers(auth))
        request.setRawHeader(name, value);
    // Every call is its own connection, as the server expects.
    request.setRawHeader("Connection", "close");
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    request.setTransferTimeout(int((timeout > 0ms ? timeout : m_transferTimeout).count()));
    return request;
}

namespace {

// What came back once a reply finished; a transport failure throws.
HttpResponse responseOf(QNetworkReply &reply)
{
    const QVariant status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Qt ends a request whose time-out ran out as cancelled, and nothing else
    // cancels one while its service lives. Qt's own text would name the address.
    if (reply.error() == QNetworkReply::OperationCanceledError)
        throw ApiError::transport(ApiService::kTimedOutText, reply.error());
    if (!status.isValid())
        throw ApiError::transport(reply.errorString(), reply.error());
    HttpResponse response;
    response.status = status.toInt();
    response.body = reply.readAll();
    response.contentType = reply.rawHeader("Content-Type");
    return response;
}

} // namespace

QCoro::Task<HttpResponse> ApiService::sendWithin(QByteArray method, QString path, bool auth,
                                                 std::optional<QByteArray> body, std::chrono::milliseconds timeout)
{
    const QNetworkRequest request = requestFor(path, auth, timeout);
    QPointer<ApiService> self(this);
    // Held across the wait: the manager outlives this reply even if the service goes.
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (method == "GET")
        reply.reset(network->get(request));
    else
        reply.reset(network->sendCustomRequest(request, method, body.value_or(QByteArray())));

    co_await qCoro(reply.get()).waitForFinished();
    requireAlive(self);
    co_return responseOf(*reply);
}

namespace {

// An upload's own time-out: no byte for the transfer time-out while the
// body goes out, then the answer time-out once its last byte went, then the
// transfer time-out again once the answer comes. Qt's time-out of a request
// is fixed when it starts, so this one ends the reply itself.
class UploadWatch
{
public:
    UploadWatch(std::shared_ptr<TimerFactory> timers, QNetworkReply *reply, std::chrono::milliseconds transfer,
                std::chrono::milliseconds answer)
        : m_timers(std::move(timers))
        , m_reply(reply)
        , m_transfer(transfer)
        , m_answer(answer)
    {
        arm(m_transfer);
    }

    void sent(qint64 bytes, qint64 total)
    {
        // Qt reports 0 of 0 once a body is gone; that moves nothing.
        if (total <= 0 || m_bodySent)
            return;
        m_bodySent = bytes >= total;
        arm(m_bodySent ? m_answer : m_transfer);
    }

    void received()
    {
        if (m_bodySent)
            arm(m_transfer);
    }

    // The reply is over; its signals may still come while it is deleted.
    void stop()
    {
        m_stopped = true;
        m_timer.reset();
    }

private:
    void arm(std::chrono::milliseconds limit)
    {
        m_timer.reset();
        if (m_stopped || limit <= 0ms)
            return;
        QPointer<QNetworkReply> reply = m_reply;
        // Queued: the reply finishes outside the timer's callback.
        m_timer = m_timers->startSingleShot(limit, [reply] {
            if (reply)
                QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
        });
    }

    std::shared_ptr<TimerFactory> m_timers;
    QPointer<QNetworkReply> m_reply;
    std::chrono::milliseconds m_transfer;
    std::chrono::milliseconds m_answer;
    bool m_bodySent = false;
    bool m_stopped = false;
    std::unique_ptr<TimerHandle> m_timer;
};

} // namespace

QCoro::Task<HttpResponse> ApiService::sendUpload(QString path, FileUpload upload)
{
    std::unique_ptr<Base64UploadBody> body = Base64UploadBody::open(upload.path, upload.object, upload.fileKey);
    QNetworkRequest request = requestFor(path, true, 0ms);
    // The watch below keeps the time instead.
    request.setTransferTimeout(0);
    request.setHeader(QNetworkRequest::ContentLengthHeader, body->size());
    QPointer<ApiService> self(this);
    const std::shared_ptr<QNetworkAccessManager> network = m_network;
    std::unique_ptr<QNetworkReply, DeleteLater> reply(network->post(request, body.get()));
    // The reply reads the body until it is deleted, so it owns it.
    Base64UploadBody *const device = body.release();
    device->setParent(reply.get());
    QNetworkReply *const sending = reply.get();
    QObject::connect(device, &Base64UploadBody::failed, sending, &QNetworkReply::abort);
    auto watch = std::make_shared<UploadWatch>(m_timers, sending, m_transferTimeout, m_uploadAnswerTimeout);
    QObject::connect(sending, &QNetworkReply::uploadProgress, sending,
                     [watch](qint64 sent, qint64 total) { watch->sent(sent, total); });
    QObject::connect(sending, &QNetworkReply::metaDataChanged, sending, [watch] { watch->received(); });
    QObject::connect(sending, &QNetworkReply::downloadProgress, sending, [watch] { watch->received(); });
    if (upload.onProgress) {
        QObject::connect(sending, &QNetworkReply::uploadProgress, sending,
                         [progress = upload.onProgress](qint64 sent, qint64 total) {
                             // Qt reports 0 of 0 once a body is gone; that moves nothing.
                             if (total > 0)
                                 progress(sent, total);
                         });
    }

    co_await qCoro(sending).waitForFinished();
    watch->stop();
    requireAlive(self);
    if (!device->failure().isEmpty())
        throw ApiError::transport(device->failure(), reply->error());
    co_return responseOf(*reply);
}

QJsonValue ApiService::parseBody(const QByteArray &body)
{
    // Wrapped so a bare number or null at the top level parses too.
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson('[' + body + ']', &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        throw ApiError::decoding(error.error != QJsonParseError::NoError ? error.errorString()
                                                                         : QStringLiteral("Unexpected end of input"));
    return doc.array().at(0);
}

bool ApiService::isTransientHandshakeError(const ApiError &error)
{
    if (error.kind() != ApiError::Kind::Transport)
        return false;
    switch (error.networkError()) {
    case QNetworkReply::SslHandshakeFailedError:
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError: return true;
    default: break;
    }
    const QString lower = error.description().toLower();
    return lower.contains(QLatin1String("handshakeexception"))
           || lower.contains(QLatin1String("connection terminated during handshake"))
           || lower.contains(QLatin1String("connection closed before full header was received"));
}

QCoro::Task<HttpResponse> ApiService::getWithRetry(QString path, bool auth)
{
    QPointer<ApiService> self(this);
    try {
        co_return co_await send("GET", path, auth, std::nullopt);
    } catch (const ApiError &error) {
        if (!self || !isTransientHandshakeError(error))
            throw;
    }
    print(QStringLiteral("⚠️ [ApiService] GET 握手异常，第 %1 次失败，%2ms 后重试: %3")
              .arg(1)
              .arg(kRetryPause.count())
              .arg(redactSecrets(m_baseText + path)));
    QCoro::Task<> pause = TimerFactory::sleep(m_timers, kRetryPause);
    co_await std::move(pause);
    requireAlive(self);
    co_return co_await send("GET", path, auth, std::nullopt);
}

QCoro::Task<QJsonValue> ApiService::runChecked(CallRow row, std::optional<OrderedJson> body)
{
    std::optional<QByteArray> bytes;
    if (body)
        bytes = body->toJson();
    const HttpResponse response = co_await send(row.method, row.path, row.auth, std::move(bytes));
    co_return checkedReply(row, response);
}

QCoro::Task<QJsonValue> ApiService::runUpload(CallRow row, FileUpload upload)
{
    const bool reportsProgress = bool(upload.onProgress);
    const HttpResponse response = co_await sendUpload(row.path, std::move(upload));
    // The progress path judges the status itself: a refusal by the server's
    // own text when it gives one, else by its number (never Qt's text, which names the address).
    if (reportsProgress && (response.status < 200 || response.status > 299)) {
        QJsonValue reply;
        try {
            reply = parseReply(row, response);
        } catch (const ApiError &) {}
        const QString text =
            replyText(reply, QStringLiteral("message"), replyText(reply, QStringLiteral("error"), QString()));
        if (!text.isEmpty())
            throw ApiError::raised(text).withStatus(response.status);
        throw ApiError::transport(QStringLiteral("服务器返回状态 ") + QString::number(response.status))
            .withStatus(response.status);
    }
    co_return checkedReply(row, response);
}

QCoro::Task<QJsonValue> ApiService::callRaising(CallRow row, std::optional<OrderedJson> body)
{
    const QString prefix = row.wrapPrefix;
    try {
        co_return co_await runChecked(std::move(row), std::move(body));
    } catch (const ApiError &error) {
        throwWrapped(prefix, error);
    }
}

QCoro::Task<ApiService::InOrderReply> ApiService::callRaisingInOrder(CallRow row)
{
    const QString prefix = row.wrapPrefix;
    try {
        const HttpResponse response = co_await send(row.method, row.path, row.auth, std::nullopt);
        QJsonValue value = checkedReply(row, response);
        // Qt has read the text by now, so the order-keeping reader can too.
        std::optional<OrderedJson::Object> members =
            OrderedJsonReader::parseObject(row.decodesByCharset ? decodeByCharset(response).toUtf8() : response.body);
        co_return InOrderReply{std::move(value), members ? std::move(*members) : OrderedJson::Object()};
    } catch (const ApiError &error) {
        throwWrapped(prefix, error);
    }
}

QCoro::Task<QJsonValue> ApiService::callRaising(CallRow row, FileUpload upload)
{
    const QString prefix = row.wrapPrefix;
    try {
        co_return co_await runUpload(std::move(row), std::move(upload));
    } catch (const ApiError &error) {
        throwWrapped(prefix, error);
    }
}

QCoro::Task<QJsonObject> ApiService::callForResult(CallRow row, std::optional<OrderedJson> body)
{
    const QString prefix = row.wrapPrefix;
    QString message;
    try {
        const QJsonValue reply = co_await runChecked(std::move(row), std::move(body));
        co_return requireReplyObject(reply);
    } catch (const ApiError &error) {
        // The call's own refusals carry their text; everything else is caught by the catch-all.
        message = error.kind() == ApiError::Kind::Raised ? error.message() : prefix + error.description();
    }
    co_return QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
}

QCoro::Task<std::optional<QJsonValue>> ApiService::callOrDefault(CallRow row, QString consoleLine,
                                                                 std::optional<OrderedJson> body)
{
    try {
        co_return co_await runChecked(std::move(row), std::move(body));
    } catch (const ApiError &error) {
        // A refusal by status or flag gives the default silently.
        if (error.kind() != ApiError::Kind::Raised)
            print(consoleLine + error.description());
    }
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> ApiService::loadToken()
{
    // The stores are held, not reached through the service, which may go while they work.
    const std::shared_ptr<CredentialStore> credentials = m_credentials;
    const std::shared_ptr<PreferenceStore> preferences = m_preferences;
    const QString key = QString::fromLatin1(kTokenKey);
    print(QStringLiteral("🔐 [ApiService] 开始从本地存储加载 Token..."));
    const CredentialStore::ReadResult read = co_await credentials->read(key);
    if (read.status == CredentialStore::ReadResult::Status::Failed) {
        // An unavailable store is not a corrupted token: nothing is deleted.
        print(QStringLiteral("❌ [ApiService] 加载 Token 失败: ") + read.error);
        co_return std::nullopt;
    }
    QString token = read.status == CredentialStore::ReadResult::Status::Found ? read.value : QString();
    if (token.isEmpty()) {
        const std::optional<QString> old = preferences->value(key);
        if (old && !old->isEmpty()) {
            const CredentialStore::WriteResult moved = co_await credentials->write(key, *old);
            // The old copy goes only once the store holds the token.
            if (moved.ok())
                preferences->remove(key);
            else
                print(QStringLiteral("❌ 保存 Token 失败: ") + moved.error);
            token = *old;
        }
    }
    if (token.isEmpty()) {
        print(QStringLiteral("⚠️ [ApiService] Token 为空或 null"));
        co_return std::nullopt;
    }
    print(QStringLiteral("🔐 [ApiService] 从本地存储加载 Token 成功，长度: %1").arg(token.size()));
    co_return token;
}

QCoro::Task<> ApiService::saveToken(QString token)
{
    const std::shared_ptr<CredentialStore> credentials = m_credentials;
    const auto result = co_await credentials->write(QString::fromLatin1(kTokenKey), token);
    if (result.ok())
        print(QStringLiteral("🔐 Token 已保存到本地存储"));
    else
        print(QStringLiteral("❌ 保存 Token 失败: ") + result.error);
}

void ApiService::replaceToken(std::optional<QString> token)
{
    m_token = std::move(token);
    ++m_tokenChanges;
}

QCoro::Task<> ApiService::clearToken()
{
    emit tokenCleared();
    const std::shared_ptr<CredentialStore> credentials = m_credentials;
    const std::shared_ptr<PreferenceStore> preferences = m_preferences;
    const QString key = QString::fromLatin1(kTokenKey);
    const auto result = co_await credentials->remove(key);
    preferences->remove(key);
    if (result.ok())
        print(QStringLiteral("🔐 Token 已从本地存储清除"));
    else
        print(QStringLiteral("❌ 清除 Token 失败: ") + result.error);
}

QCoro::Task<bool> ApiService::loadSavedToken()
{
    QPointer<ApiService> self(this);
    const std::optional<QString> saved = co_await loadToken();
    if (!self)
        co_return false;
    if (saved && !saved->isEmpty()) {
        replaceToken(saved);
        print(QStringLiteral("✅ 自动登录：已加载保存的 Token"));
        co_return true;
    }
    print(QStringLiteral("⚠️ 未找到保存的 Token"));
    co_return false;
}

QCoro::Task<User> ApiService::login(QString username, QString password)
{
    const OrderedJson body =
        OrderedJson::object({{QStringLiteral("username"), username}, {QStringLiteral("password"), password}});
    QPointer<ApiService> self(this);
    try {
        const HttpResponse response = co_await send("POST", QStringLiteral("/api/auth/login"), false, body.toJson());
        requireAlive(self);
        if (response.status != 200)
            throw ApiError::raised(replyText(parseBody(response.body), QStringLiteral("error"), kLoginFailed))
                .withStatus(response.status);
        const QJsonObject reply = requireReplyObject(parseBody(response.body));
        if (reply.value(QStringLiteral("success")) == QJsonValue(false))
            throw ApiError::raised(replyText(reply, QStringLiteral("message"), kLoginFailed));
        // The user is read before the token is committed, so a malformed reply leaves no token behind.
        replaceToken(std::nullopt);
        const std::optional<QString> token = jsonread::optString(reply, QStringLiteral("token"));
        if (!token)
            throw ApiError::fault(QStringLiteral("登录响应缺少 token"));
        const User user = User::fromJson(reply);
        replaceToken(token);
        co_await saveToken(*token);
        co_return user;
    } catch (const ApiError &error) {
        // Exceptions reach the caller unchanged; only faults are wrapped.
        if (error.isException())
            throw;
        throw ApiError::raised(QStringLiteral("网络错误: ") + error.description());
    }
}

QCoro::Task<> ApiService::logout()
{
    QPointer<ApiService> self(this);
    // The saved sign-in goes before the server is asked: a client closed
    // while it answers would start signed in again. The request still
    // carries the token, which is dropped after it.
    co_await clearToken();
    if (!self)
        co_return;
    const quint64 changes = m_tokenChanges;
    try {
        co_await sendWithin("POST", QStringLiteral("/api/auth/logout"), true, QByteArray(), m_logoutTimeout);
    } catch (...) {
        // Sign-out goes on whatever the server says.
    }
    if (!self)
        co_return;
    // A sign-in answered meanwhile keeps its token.
    if (m_tokenChanges == changes)
        replaceToken(std::nullopt);
}

QCoro::Task<User> ApiService::getUserProfile()
{
    CallRow row;
    row.path = QStringLiteral("/api/user/profile");
    row.statusFailureText = QStringLiteral("获取用户信息失败");
    const QString prefix = row.wrapPrefix;
    QPointer<ApiService> self(this);
    const QJsonValue reply = co_await callRaising(std::move(row));
    try {
        requireAlive(self);
        const QJsonObject whole = requireReplyObject(reply);
        const QJsonValue inner = whole.value(QStringLiteral("user"));
        QJsonObject object = (inner.isUndefined() || inner.isNull()) ? whole : requireReplyObject(inner);
        object.insert(QStringLiteral("token"), m_token ? QJsonValue(*m_token) : QJsonValue());
        co_return User::fromJson(object);
    } catch (const ApiError &error) {
        throw ApiError::raised(prefix + error.description());
    }
}

QString ApiService::buildProtectedFileUrl(const QString &path) const
{
    const QString normalized = path.startsWith(QLatin1Char('/')) ? path : QLatin1Char('/') + path;
    if (!m_token || m_token->isEmpty())
        return m_baseText + normalized;
    const QString joiner = normalized.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    return m_baseText + normalized + joiner + QStringLiteral("token=")
           + QString::fromLatin1(QUrl::toPercentEncoding(*m_token, "!*'()"));
}

QString ApiService::fileDownloadUrl(qint64 fileId) const
{
    // Encoded as the protected address encodes it: a "+" or "&" in a token would break the query.
    return m_baseText + QStringLiteral("/api/file/") + QString::number(fileId) + QStringLiteral("/download?token=")
           + QString::fromLatin1(QUrl::toPercentEncoding(m_token.value_or(QString()), "!*'()"));
}

std::optional<QString> ApiService::fullAvatarUrl(const std::optional<QString> &path) const
{
    if (!path || path->isEmpty()) {
        print(QStringLiteral("🖼️ [getFullAvatarUrl] 输入为空，返回 null"));
        return std::nullopt;
    }
    if (path->startsWith(QLatin1String("http"))) {
        print(QStringLiteral("🖼️ [getFullAvatarUrl] 已是完整URL，直接返回: ") + *path);
        return path;
    }
    const QString full = m_baseText + *path;
    print(QStringLiteral("🖼️ [getFullAvatarUrl] 拼接完整URL: ") + full);
    return full;
}

std::optional<QString> getFullAvatarUrl(const std::optional<QString> &path)
{
    return ApiService::instance().fullAvatarUrl(path);
}
