#pragma once

#include "demo_accounts.h"
#include "demo_assistant.h"
#include "demo_categories.h"
#include "demo_files.h"
#include "demo_guestbook.h"
#include "demo_held_replies.h"
#include "demo_reminders.h"
#include "demo_social.h"
#include "test_http_server.h"

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocketServer>
#include <chrono>
#include <functional>

class Clock;
class QWebSocket;

// An in-memory stand-in for the assistant's server, so the client can be
// tried by hand and tested against the calls it speaks: the seeded user
// "demo" (password "demo1234"), profile and settings, a canned assistant that
// finds reminders in messages and lists a category's items, the reminder
// calls, friends and private chat (DemoSocial), and the WebSocket on the same
// port that signs a connection in, answers its heartbeat and pushes each
// reminder and each friend's answer when it falls due.
// It listens on 127.0.0.1 only and forgets everything when it stops.
class DemoServer : public QObject
{
    Q_OBJECT
public:
    struct Setup
    {
        const Clock *clock = nullptr; // none: the machine's clock
        // How often due reminders are looked for; zero: only when pushDueReminders() is called.
        std::chrono::milliseconds tick{1000};
        // How much later every change (a POST but the sign-in) is answered:
        // for trying by hand what the client does while a call runs.
        std::chrono::milliseconds changeDelay{0};
    };

    static constexpr auto kUsername = "demo";
    static constexpr auto kPassword = "demo1234";

    explicit DemoServer(QObject *parent = nullptr);
    explicit DemoServer(Setup setup, QObject *parent = nullptr);
    ~DemoServer() override;

    // 127.0.0.1 on `port`, or on a free one; true on success.
    bool listen(quint16 port = 0);
    quint16 port() const { return m_http.port(); }
    QUrl baseUrl() const { return m_http.baseUrl(); } // "http://127.0.0.1:<port>"; the web root is "/ai"

    // Pushes every reminder that is due by now to the signed-in sockets of
    // its user and marks it as pushed; gives how many fell due.
    int pushDueReminders();

signals:
    // One line per call for the console: never a body, a token or a query.
    void requestServed(const QByteArray &method, const QString &path, int status);
    void socketSignedIn(qint64 userId);
    void reminderPushed(qint64 reminderId, int sockets);
    // A verification code "sent" to an address: the demo shows it on its console.
    void verificationCodeIssued(const QString &email, const QString &code);

private:
    struct Call
    {
        qint64 userId = 0; // the signed-in user of an authorised call
        QString token;     // the bearer token the request carried, if any
        QJsonObject body;
        QUrlQuery query;
    };
    struct Reply
    {
        Reply(int status = 200, QJsonObject body = {})
            : status(status)
            , body(std::move(body))
        {}

        int status;
        QJsonObject body;
        std::optional<QJsonArray> list; // sent instead of the body
    };
    using Handler = std::function<Reply(const Call &)>;

    void serve(const QByteArray &method, const QString &path, bool auth, Handler handler);
    Reply handle(const RecordedRequest &request, bool auth, const Handler &handler) const;
    void addRoutes();
    // Registration, codes, passwords, profile updates, looks, pictures and the web pages (demo_account_pages.cpp).
    void addAccountPageRoutes();
    // The security code in front of held replies.
    void addHeldReplyRoutes();
    // The guestbook wall's calls and its seeded pictures.
    void addGuestbookRoutes();
    void servePicture(const QString &path, const QByteArray &bytes);
    void seed();
    QDateTime now() const;
    QJsonObject userJson(qint64 userId) const;

    Reply login(const Call &call);
    Reply chat(const Call &call);
    Reply addReminder(const Call &call);
    Reply snoozeReminder(const Call &call);
    // The chat's reminder edits, deletes and reminders for friends (demo_chat_reminders.cpp).
    void addChatReminderRoutes();

    void acceptSockets();
    void onFrame(QWebSocket *socket, const QString &frame);
    // Sends `frame` to every signed-in socket of `userId`; gives how many.
    int sendToUser(qint64 userId, const QString &frame);
    void pushSocialEvents();

    const Clock *m_clock;
    std::chrono::milliseconds m_changeDelay;
    TestHttpServer m_http;
    QWebSocketServer m_socketServer;
    QHash<QWebSocket *, qint64> m_sessions; // 0 until the socket has signed in
    DemoAccounts m_accounts;
    DemoReminderBook m_reminders;
    DemoCategoryBook m_categories;
    DemoAssistant m_assistant;
    DemoSocial m_social;
    DemoFiles m_files;
    DemoHeldReplies m_heldReplies;
    DemoGuestbook m_guestbook;
    QHash<qint64, QString> m_uploadedPictures; // image id to its server path
    QTimer m_tick;
    // Codes issued per code type and address; each is good for one use.
    QHash<QString, QString> m_codes;
    int m_pictures = 0;
    qint64 m_friendReminders = 0; // reminders the demo user set for friends
};
