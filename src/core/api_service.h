#pragma once

#include "api_error.h"
#include "guestbook_reply.h"
#include "ordered_json.h"
#include "server_address.h"
#include "user.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QPointer>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class Clock;
class CredentialStore;
class PreferenceStore;
class QNetworkAccessManager;
class QNetworkRequest;
class TimerFactory;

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
    QString path;     // after the base address, e.g. "/api/user/profile"
    bool auth = true; // send "Authorization: Bearer <token>"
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
    // Read for either failure text when the row's own key holds no text
    // (only where that key is read at all).
    QString fallbackKey;
    // false: status 200 alone is the success; the body is not read, the
    // flag not tested, and the call gives null (raise and default styles).
    bool readsBody = true;
    // Statuses with a failure text of their own; such a reply's body is not read.
    QList<QPair<int, QString>> statusTexts;
    // true: the body is decoded by the charset its Content-Type declares, not
    // as UTF-8; a charset we cannot decode or bytes invalid in it fail the
    // call as a decoding error.
    bool decodesByCharset = false;
};

// Hears how much of a request body is sent: the bytes so far and the body's total.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

// A request body holding one local file as Base64 (upload_body.h), written
// while it is sent, so memory stays flat at any file size.
struct FileUpload
{
    QString path;
    OrderedJson object; // its first key, fileKey, holds the empty text
    QString fileKey;
    // May be empty. With it, a status outside 200-299 fails with the reply's
    // "message" or "error", else as "服务器返回状态 " + status.
    UploadProgress onProgress;
};

// The checked part of a call once its reply is in: the status, the body as
// the row reads it, the success flag. Gives the parsed reply (null for a row
// that reads no body); throws ApiError (raised on a refusal, decoding or fault).
QJsonValue checkedReply(const CallRow &row, const HttpResponse &response);

// A reply value that must be an object; any other kind is a fault naming it.
QJsonObject requireReplyObject(const QJsonValue &value);
// The list under key: absent or null is the empty list; a value that is not
// a list is a fault naming the key.
QJsonArray replyList(const QJsonObject &reply, const QString &key);
// A list's elements, each of which must be an object (else a fault).
QList<QJsonObject> replyObjects(const QJsonArray &items);
// The objects listed under key: replyObjects of replyList.
QList<QJsonObject> replyObjectList(const QJsonObject &reply, const QString &key);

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
    // An avatar's address: an absolute one unchanged, a server path behind the base address; empty gives nothing.
    std::optional<QString> fullAvatarUrl(const std::optional<QString> &path) const;
    QString fileDownloadUrl(qint64 fileId) const; // callers check that a token exists

    // Chat, security-code, category and quick-button calls
    // (api_chat_calls.cpp; the records come from chat_records.h).
    QCoro::Task<struct ChatResponse> sendMessage(QString message, std::optional<qint64> fileId = std::nullopt);
    QCoro::Task<> setSecurityCode(QString code, QString confirmation);
    QCoro::Task<struct ChatResponse> verifySecurityCodeAndResume(QString code);
    QCoro::Task<> requestSecurityResetCode();
    QCoro::Task<struct ChatResponse> resetSecurityCode(QString verificationCode, QString newCode, QString confirmation);
    QCoro::Task<QList<QJsonObject>> getCustomCategories();
    QCoro::Task<QJsonObject> addCustomCategory(QString name);
    QCoro::Task<QJsonObject> deleteCustomCategory(qint64 id); // {"success": true, "affected_tasks": n}
    QCoro::Task<QList<QJsonObject>> getEnabledSystemCategories();
    QCoro::Task<> hideButton(QString buttonName);
    QCoro::Task<> showButton(QString buttonName);
    QCoro::Task<QStringList> getHiddenButtons();               // empty on any failure
    QCoro::Task<> recordButtonUsage(QString buttonName);       // never fails
    QCoro::Task<QHash<QString, qint64>> getButtonUsageStats(); // empty on any failure
    // End of chat, security-code, category and quick-button calls

    // Account and user calls (api_account_calls.cpp).
    // Registration sets the token from the reply (an absent one clears it) and stores a present one.
    QCoro::Task<User> registerWithVerification(QString email, QString password, QString username,
                                               QString verificationCode);
    // codeType "register" or "reset_password"; gives the reply as it comes.
    QCoro::Task<QJsonObject> sendVerificationCode(QString codeType, QString email);
    QCoro::Task<> resetPassword(QString email, QString newPassword, QString verificationCode);
    QCoro::Task<> changePassword(QString newPassword, QString oldPassword);
    // On success the token is gone from memory and from the store.
    QCoro::Task<> deleteAccount(QString confirmText, QString password);
    // {"success": true, "settings": {...}} or {"success": false, "message": text}; never fails.
    QCoro::Task<QJsonObject> getUserSettings();
    // Gives the profile fetched after the update.
    QCoro::Task<User> updateUserTheme(QString theme);
    // Sends only the values given.
    QCoro::Task<> updateUserProfile(std::optional<QString> phone = std::nullopt,
                                    std::optional<QString> chatBackground = std::nullopt);
    // An empty value returns to the default look.
    QCoro::Task<> updateAIAvatar(QString avatarValue);
    // Uploads a local image file as Base64; gives the server's "avatar_url".
    QCoro::Task<QString> uploadAvatar(QString imagePath);
    // End of account and user calls

    // Reminder calls (api_reminder_calls.cpp). Lists hold the server's
    // reminder maps unchanged; the ack and snooze replies are decoded by their
    // declared character set.
    QCoro::Task<QList<QJsonObject>> getReminders();                    // retried once after a handshake failure
    QCoro::Task<QList<QJsonObject>> getUnconfirmedPersonalReminders(); // empty on any failure
    QCoro::Task<QList<QJsonObject>> getUnconfirmedFriendReminders();   // empty on any failure
    // Gives the new reminder's id, when the reply names one.
    QCoro::Task<std::optional<qint64>> addReminder(QString message, QString remindTime, QString repeatType);
    QCoro::Task<> updateReminder(QString content, qint64 id, QString remindTime, QString repeatType);
    QCoro::Task<> deleteReminder(qint64 id);
    // {"success", "message", "reminder_id"}; never fails.
    QCoro::Task<QJsonObject> createFriendReminder(QString content, qint64 friendId, QString remindTime,
                                                  QString repeatType = QStringLiteral("once"));
    // The reply as it comes, or {"success": false, "message": text}; never fails.
    QCoro::Task<QJsonObject> confirmPersonalReminder(qint64 reminderId);
    QCoro::Task<QJsonObject> confirmFriendReminder(qint64 reminderId); // {"success", "message"}; never fails
    QCoro::Task<QJsonObject> recordReminderAck(qint64 reminderId);     // the reply, or {"success": false}
    // snoozeType "minutes" (60 minutes) or "tomorrow_same_time"; the reply, or a failure map.
    QCoro::Task<QJsonObject> snoozeReminderV2(qint64 id, QString snoozeType);
    // End of reminder calls

    // Friend, message and report calls (api_social_calls.cpp). Lists hold the
    // server's records unchanged; ids go out as decimal numbers.
    QCoro::Task<QList<QJsonObject>> getFriendsList();
    QCoro::Task<QJsonObject> getFriends(); // {"friends": list}; failures prefixed "获取好友列表失败: "
    QCoro::Task<QList<QJsonObject>> searchUsers(QString keyword);
    QCoro::Task<QJsonObject> sendFriendRequest(qint64 friendId, QString remark); // an empty remark is not sent
    QCoro::Task<QList<QJsonObject>> getFriendRequests();
    QCoro::Task<QJsonObject> acceptFriendRequest(qint64 friendshipId);
    QCoro::Task<QJsonObject> rejectFriendRequest(qint64 friendshipId);
    QCoro::Task<> deleteFriend(qint64 friendId);
    QCoro::Task<> blockUser(qint64 targetId);
    QCoro::Task<QList<QJsonObject>> getConversationList(); // needs "success" true; empty on any failure
    QCoro::Task<QList<QJsonObject>> getConversations();    // the same request, raising
    static constexpr int kConversationLimit = 5000;
    QCoro::Task<QList<QJsonObject>> getConversation(qint64 friendId); // the latest kConversationLimit messages
    // messageType "text", "image" or "file"; the reply as it comes.
    QCoro::Task<QJsonObject> sendPrivateMessage(QString content, qint64 receiverId,
                                                QString messageType = QStringLiteral("text"),
                                                std::optional<qint64> fileId = std::nullopt);
    QCoro::Task<> markMessagesAsRead(QList<qint64> messageIds);
    QCoro::Task<qint64> getUnreadMessagesCount();                    // 0 on any failure
    QCoro::Task<std::optional<qint64>> unreadMessagesCountIfKnown(); // none on any failure
    // targetType "private_message" or "guestbook_message".
    QCoro::Task<> reportContent(QString details, QString reason, qint64 targetId, QString targetType);
    // End of friend, message and report calls

    // Record, work-task and plan calls (api_record_calls.cpp). Items are the
    // server's maps unchanged; every failure is raised with the call's own text.
    // "subcategory_name" and "status" go percent-encoded in the query.
    QCoro::Task<QList<QJsonObject>> getRecords(QString category, std::optional<QString> status = std::nullopt);
    QCoro::Task<> addRecord(QString category, QString title);
    QCoro::Task<> updateRecord(qint64 recordId, QString status);
    // The id goes as the record gave it.
    QCoro::Task<> updateRecordTitle(QJsonValue recordId, QString title, std::optional<qint64> sortOrder);
    QCoro::Task<> deleteRecord(qint64 id);
    QCoro::Task<QList<QJsonObject>> getWorkTasks(std::optional<QString> status = std::nullopt);
    QCoro::Task<> addWorkTask(QString title);
    QCoro::Task<> updateWorkTask(qint64 id); // marks it completed
    QCoro::Task<> deletePlan(qint64 id);
    QCoro::Task<> updatePlanStatus(qint64 id, QString status);
    // Sends only what is given; the id goes as the plan gave it.
    QCoro::Task<> updatePlan(QJsonValue id, std::optional<qint64> sortOrder, std::optional<QString> title);
    // End of record, work-task and plan calls

    // File and image calls (api_file_calls.cpp). Uploads stream the file as
    // Base64 inside the JSON body; records go to the caller unchanged.
    // {"image_id": the reply image's "id", "file_path": its text or ""}.
    QCoro::Task<QJsonObject> uploadImage(QString imagePath);
    // The reply object as it comes; `onProgress` hears the body's bytes sent.
    QCoro::Task<QJsonObject> uploadFile(QString filePath, QString description, UploadProgress onProgress = {});
    QCoro::Task<QJsonArray> getFiles();      // the reply's list (null: empty), elements unchecked
    QCoro::Task<QJsonObject> getFileStats(); // the reply's "stats" (absent: empty)
    QCoro::Task<> deleteFile(qint64 fileId);
    // End of file and image calls

    // Guestbook calls (api_guestbook_calls.cpp). Notes and the configuration
    // go to the caller unchanged, with the key order of the tables shown in
    // order (guestbook_reply.h); ids go out as decimal numbers.
    QCoro::Task<QList<GuestbookNote>> getGuestbookV2(qint64 ownerId); // the first 50 notes of that wall
    // The optional keys of a new note or reply: the first five and "parent_id"
    // always go out (null when absent), the visibility keys only when given.
    struct GuestbookPost
    {
        std::optional<QString> moodTag;
        std::optional<QString> bgColor;
        std::optional<qint64> imageId;
        std::optional<QList<qint64>> imageIds;
        std::optional<qint64> parentId;
        std::optional<QString> visibility;
        std::optional<QList<qint64>> visibleToUsers; // left out when empty
    };
    QCoro::Task<QJsonObject> postGuestbookV2(QString content, qint64 ownerId, GuestbookPost post);
    QCoro::Task<> deleteGuestbook(qint64 noteId);
    QCoro::Task<> addGuestbookReaction(qint64 noteId, QString reactionType);
    QCoro::Task<> markGuestbookAsViewed();         // never fails
    QCoro::Task<qint64> getGuestbookUnreadCount(); // needs "success" true; 0 on any failure
    // The reply as it comes, or {"success": false, "unread_count": 0}; never fails.
    QCoro::Task<QJsonObject> checkNewGuestbookMessages();
    // The same reply, or none when the call failed.
    QCoro::Task<std::optional<QJsonObject>> guestbookUnreadReply();
    // The count of the unread total: none when the call failed or the reply
    // says "success" false (neither is "no unread notes"); an absent count is 0.
    QCoro::Task<std::optional<qint64>> guestbookUnreadCountIfKnown();
    QCoro::Task<GuestbookConfig> getGuestbookConfig();
    // End of guestbook calls

    // The shared reply mechanism.
    // Raw request: any status is a reply; a transport failure throws ApiError::transport.
    QCoro::Task<HttpResponse> send(QByteArray method, QString path, bool auth, std::optional<QByteArray> body);
    // A GET retried once, kRetryPause later, after a handshake-type failure.
    static constexpr std::chrono::milliseconds kRetryPause{500};
    QCoro::Task<HttpResponse> getWithRetry(QString path, bool auth);
    // Raise style: gives the parsed reply of a successful call; every failure
    // is thrown as "Exception: " + wrapPrefix + the inner description.
    QCoro::Task<QJsonValue> callRaising(CallRow row, std::optional<OrderedJson> body = std::nullopt);
    // The same with a streamed file upload as the body (POST).
    QCoro::Task<QJsonValue> callRaising(CallRow row, FileUpload upload);
    // The raise style, with the reply also read in the server's key order
    // (no members when it is not an object).
    struct InOrderReply
    {
        QJsonValue value;
        OrderedJson::Object members;
    };
    QCoro::Task<InOrderReply> callRaisingInOrder(CallRow row);
    // Result-map style: the reply object on success, else {"success": false, "message": text}.
    QCoro::Task<QJsonObject> callForResult(CallRow row, std::optional<OrderedJson> body = std::nullopt);
    // Default style: the parsed reply, or nothing; a caught failure prints consoleLine + description.
    QCoro::Task<std::optional<QJsonValue>> callOrDefault(CallRow row, QString consoleLine,
                                                         std::optional<OrderedJson> body = std::nullopt);

    // Parses a reply body; any top-level JSON value is accepted.
    static QJsonValue parseBody(const QByteArray &body);
    static bool isTransientHandshakeError(const ApiError &error);

    // The timers of the retry's pause (Qt timers unless a test hands in its own).
    void setTimerFactory(std::shared_ptr<TimerFactory> timers);

    // No request hangs: one during which no byte moves for this long ends as a
    // transport failure with kTimedOutText. Uploads and downloads go on while bytes move.
    static constexpr std::chrono::milliseconds kTransferTimeout{60000};
    // An upload whose last byte is sent waits this long for the answer to
    // begin: the server may still be storing a large file. Its waits run on
    // the service's timers.
    static constexpr std::chrono::milliseconds kUploadAnswerTimeout{600000};
    static const QString kTimedOutText;
    void setTransferTimeout(std::chrono::milliseconds timeout) { m_transferTimeout = timeout; }
    void setUploadAnswerTimeout(std::chrono::milliseconds timeout) { m_uploadAnswerTimeout = timeout; }
    // Sign-out waits for the server's reply on a shorter time-out of its own.
    void setLogoutTimeout(std::chrono::milliseconds timeout) { m_logoutTimeout = timeout; }

    // The sign-in token's end (sign-out, a deleted account): what was kept
    // for that sign-in goes (the picture cache listens).
signals:
    void tokenCleared();

private:
    // The checked part of a call: status, parse, flag. Throws ApiError::raised on a refusal.
    QCoro::Task<QJsonValue> runChecked(CallRow row, std::optional<OrderedJson> body);
    QCoro::Task<QJsonValue> runUpload(CallRow row, FileUpload upload);
    QCoro::Task<HttpResponse> sendUpload(QString path, FileUpload upload);
    QNetworkRequest requestFor(const QString &path, bool auth, std::chrono::milliseconds timeout) const;
    // `timeout` replaces the transfer time-out when it is set.
    QCoro::Task<HttpResponse> sendWithin(QByteArray method, QString path, bool auth, std::optional<QByteArray> body,
                                         std::chrono::milliseconds timeout);
    QCoro::Task<std::optional<QString>> loadToken();
    QCoro::Task<> saveToken(QString token);
    // The one way the token in use changes, so a call answered after another
    // sign-in or sign-out can tell and leave theirs alone.
    void replaceToken(std::optional<QString> token);
    QCoro::Task<> clearToken();
    void initSessionId();
    // After an await: a call whose service went away ends as a failure, touching nothing of it.
    static void requireAlive(const QPointer<ApiService> &self);

    ServerAddress m_server;
    QString m_baseText;
    std::shared_ptr<CredentialStore> m_credentials;
    std::shared_ptr<PreferenceStore> m_preferences;
    const Clock *m_clock;
    std::shared_ptr<TimerFactory> m_timers;
    // Shared with every request in flight: a manager that dies under a pending
    // reply crashes QCoro, so the last request lets it go, not the service.
    std::shared_ptr<QNetworkAccessManager> m_network;
    std::optional<QString> m_token;
    quint64 m_tokenChanges = 0; // every sign-in and sign-out; see replaceToken()
    QString m_sessionId;
    std::chrono::milliseconds m_transferTimeout = kTransferTimeout;
    std::chrono::milliseconds m_uploadAnswerTimeout = kUploadAnswerTimeout;
    std::chrono::milliseconds m_logoutTimeout{10000};
};

// ApiService::fullAvatarUrl of the process-wide instance.
std::optional<QString> getFullAvatarUrl(const std::optional<QString> &path);
