/*
 * Runs a demo backend that answers JSON calls under one web root and pushes events over
 * WebSockets, both through one HTTP listener. A request passes through the wrapper made by
 * serve(), then handle() checks token and body, and the route's handler works on the member stores
 * and returns a Reply. Signing in yields a token, which serves both as the bearer token of later
 * calls and in the socket's "auth" frame. A timer takes due reminders and social events from their
 * stores and sends them to the sockets signed in for that user. The constructor wires handlers and
 * routes before it seeds the demo data, and listen() comes after that.
 */
#include "demo_server.h"

#include "platform/clock.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QTcpSocket>
#include <QWebSocket>

namespace {

// serve() puts this in front of each path it registers, so its callers pass paths without it.
const QString kWebRoot = QStringLiteral("/ai");
constexpr qint64 kDemoUserId = 1;
constexpr int kDefaultSnoozeMinutes = 60;

// A refusal: the client reads "message" or "error" depending on the call, so both are there.
QJsonObject failureBody(const QString &text)
{
    return QJsonObject{
        {QStringLiteral("success"), false}, {QStringLiteral("message"), text}, {QStringLiteral("error"), text}};
}

// Takes JSON numbers without a fraction only: 7 gives 7, while 7.5, "7" and a missing key give
// none.
std::optional<qint64> idIn(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isDouble() || value.toDouble() != double(value.toInteger()))
        return std::nullopt;
    return value.toInteger();
}

// An empty string is still a value here; only a missing key or another JSON type gives none.
// Callers that refuse empty text must test for it themselves.
std::optional<QString> textIn(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

QJsonArray jsonList(const QList<DemoReminder> &reminders)
{
    QJsonArray list;
    for (const DemoReminder &reminder : reminders)
        list.append(reminder.toJson());
    return list;
}

QJsonObject reminderList(const QList<DemoReminder> &reminders)
{
    return QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("reminders"), jsonList(reminders)}};
}

QString frameText(const QJsonObject &frame)
{
    return QString::fromUtf8(QJsonDocument(frame).toJson(QJsonDocument::Compact));
}

// Keeps the key in the JSON with null as its value when there is no text.
QJsonValue orNull(const std::optional<QString> &text)
{
    return text ? QJsonValue(*text) : QJsonValue(QJsonValue::Null);
}

} // namespace

DemoServer::DemoServer(QObject *parent)
    : DemoServer(Setup{}, parent)
{}

// The clock is borrowed and must outlive the server. Members are built in the order the class
// declares them, so m_clock has to be declared before m_social, which is built from it.
DemoServer::DemoServer(Setup setup, QObject *parent)
    : QObject(parent)
    , m_clock(setup.clock ? setup.clock : &Clock::system())
    , m_changeDelay(setup.changeDelay)
    , m_socketServer(QStringLiteral("marlow-demo"), QWebSocketServer::NonSecureMode)
    , m_assistant({})
    , m_social(m_clock)
    , m_files(
          m_http, kWebRoot, [this](const QString &token) { return m_accounts.userOf(token); },
          [this](const QByteArray &method, const QString &path, int status) {
              emit requestServed(method, path, status);
          },
          [this] { return now(); })
    , m_guestbook([this] { return now(); })
{
    m_files.setChangeDelay(m_changeDelay);
    // The log of every request would only grow, and it holds passwords.
    connect(&m_http, &TestHttpServer::requestReceived, this, [this] { m_http.clearRequests(); });
    // The socket's handshake is still unread in it: the WebSocket server reads it.
    m_http.setUpgradeHandler([this](QTcpSocket *socket) {
        // The new parent takes over ownership, so the socket's life no longer depends on whatever
        // owned it before the upgrade.
        socket->setParent(&m_socketServer);
        m_socketServer.handleConnection(socket);
    });
    connect(&m_socketServer, &QWebSocketServer::newConnection, this, &DemoServer::acceptSockets);
    connect(&m_tick, &QTimer::timeout, this, &DemoServer::pushDueReminders);
    connect(&m_tick, &QTimer::timeout, this, &DemoServer::pushSocialEvents);
    // Without a positive tick the timer stays stopped, and due reminders go out only when
    // pushDueReminders() is called directly.
    if (setup.tick.count() > 0)
        m_tick.start(setup.tick);
    addRoutes();
    addAccountPageRoutes();
    addHeldReplyRoutes();
    seed();
}

DemoServer::~DemoServer()
{
    // Timer and listener stop first, so that no tick or new request reaches the server while its
    // sockets are being taken down.
    m_tick.stop();
    m_http.close();
    // The sockets go before the WebSocket server that handed them out.
    const QList<QWebSocket *> sockets = m_sessions.keys();
    m_sessions.clear();
    for (QWebSocket *socket : sockets) {
        // Deleting an open socket can still emit disconnected(). Cutting the connection to this
        // object first keeps that handler from touching m_sessions or scheduling a second delete.
        socket->disconnect(this);
        delete socket;
    }
}

bool DemoServer::listen(quint16 port)
{
    // This one port carries the WebSockets too: m_socketServer does not listen itself but gets its
    // connections from the upgrade handler.
    return m_http.listen(port);
}

QDateTime DemoServer::now() const
{
    return m_clock->now();
}

void DemoServer::seed()
{
    DemoAccounts::User user;
    user.id = kDemoUserId;
    user.username = QString::fromLatin1(kUsername);
    user.nickname = QStringLiteral("演示用户");
    user.email = QStringLiteral("demo@example.org");
    user.createdAt = now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    m_accounts.addUser(user, QString::fromLatin1(kPassword));
    m_categories.seed(kDemoUserId, now());

    const QDateTime start = now();
    // A start after 21:00 does no harm: the reminder repeats daily, so add() sets its next push to
    // 21:00 the following day instead of treating it as overdue.
    const QDateTime evening(start.date(), QTime(21, 0));
    m_reminders.add(kDemoUserId, QStringLiteral("吃维生素"), evening, demoTimeText(evening), QStringLiteral("daily"),
                    start);
    const QDateTime tomorrow(start.date().addDays(1), QTime(9, 0));
    m_reminders.add(kDemoUserId, QStringLiteral("给妈妈打电话"), tomorrow, demoTimeText(tomorrow),
                    QStringLiteral("once"), start);
    m_social.seed(kDemoUserId, user.username);
    m_files.seed(kDemoUserId);
    // Runs after both seed() calls because it carries the attachments of the seeded conversations
    // over into the file store, with their ids, so that messageInfoOf() can be asked about them.
    for (const DemoSocial::Attachment &sent : m_social.attachments())
        m_files.addShared(sent.fileId, sent.sender, sent.receiver, sent.name, sent.mime, sent.bytes);
    m_social.setFileInfoOf([this](qint64 userId, qint64 fileId) { return m_files.messageInfoOf(userId, fileId); });
    m_guestbook.seed(kDemoUserId, user.username, {{2, QStringLiteral("小红")}, {3, QStringLiteral("阿强")}});
}

// Registers one route. The wrapper keeps its own copies of method, path and handler, since it runs
// long after this call has returned.
void DemoServer::serve(const QByteArray &method, const QString &path, bool auth, Handler handler)
{
    m_http.addHandler(method, kWebRoot + path, [this, method, path, auth, handler](const RecordedRequest &request) {
        const Reply reply = handle(request, auth, handler);
        // Emitted once the handler has done its work, before the response is handed back and so
        // before any delay set below.
        emit requestServed(method, kWebRoot + path, reply.status);
        // A reply with a list goes out as a bare JSON array and its body is left aside; otherwise
        // the body goes out as an object.
        const QJsonDocument body = reply.list ? QJsonDocument(*reply.list) : QJsonDocument(reply.body);
        ScriptedResponse response = ScriptedResponse::json(reply.status, body.toJson(QJsonDocument::Compact));
        // POST answers are held up by the configured delay, login excepted, and answers to other
        // methods are not. The handler has already run by then, so the stores change at once and
        // only the answer is late.
        if (method == "POST" && path != QLatin1String("/api/auth/login"))
            response.delayMs = int(m_changeDelay.count());
        return response;
    });
}

DemoServer::Reply DemoServer::handle(const RecordedRequest &request, bool auth, const Handler &handler) const
{
    Call call;
    const QByteArray authorization = request.header("Authorization");
    // The prefix with its space is 7 characters long. Without it the token stays empty.
    if (authorization.startsWith("Bearer "))
        call.token = QString::fromUtf8(authorization.mid(7));
    call.query = QUrlQuery(QUrl(request.path).query(QUrl::FullyEncoded));
    // Checked before the body is parsed, so a caller who is not signed in gets 401 even when the
    // JSON is broken. Routes without `auth` still get the token, but no user id is looked up for
    // them.
    if (auth) {
        const std::optional<qint64> user = m_accounts.userOf(call.token);
        if (!user)
            return {401, failureBody(QStringLiteral("未登录或登录已过期"))};
        call.userId = *user;
    }
    if (const qsizetype mark = request.path.indexOf(QLatin1Char('?')); mark >= 0)
        call.query = QUrlQuery(request.path.mid(mark + 1));
    // A blank body is allowed and leaves call.body empty, so handlers see missing keys. Anything
    // else must be a JSON object: "[1]" parses but is refused with 400.
    if (!request.body.trimmed().isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument document = QJsonDocument::fromJson(request.body, &error);
        if (error.error != QJsonParseError::NoError || !document.isObject())
            return {400, failureBody(QStringLiteral("请求格式错误"))};
        call.body = document.object();
    }
    return handler(call);
}

QJsonObject DemoServer::userJson(qint64 userId) const
{
    // Null for an unknown id, which gives an empty object instead of a half-filled profile.
    const DemoAccounts::User *user = m_accounts.user(userId);
    if (!user)
        return {};
    return QJsonObject{
        {QStringLiteral("id"), user->id},
        {QStringLiteral("username"), user->username},
        {QStringLiteral("nickname"), user->nickname},
        {QStringLiteral("email"), user->email},
        {QStringLiteral("avatar_url"), orNull(user->avatarUrl)},
        {QStringLiteral("phone"), orNull(user->phone)},
        {QStringLiteral("chat_background"), orNull(user->chatBackground)},
        {QStringLiteral("theme"), user->theme},
        {QStringLiteral("ai_avatar_url"), orNull(user->aiAvatarUrl)},
        {QStringLiteral("created_at"), user->createdAt},
    };
}

void DemoServer::addRoutes()
{
    serve("POST", QStringLiteral("/api/auth/login"), false, [this](const Call &call) { return login(call); });
    // Open to callers without a valid token, so signing out with an expired one is also answered
    // with success.
    serve("POST", QStringLiteral("/api/auth/logout"), false, [this](const Call &call) {
        m_accounts.signOut(call.token);
        return Reply{200, {{QStringLiteral("success"), true}}};
    });
    serve("GET", QStringLiteral("/api/user/profile"), true, [this](const Call &call) {
        return Reply{200, {{QStringLiteral("success"), true}, {QStringLiteral("user"), userJson(call.userId)}}};
    });
    // Fixed values that are the same for each user; the volume is sent as text, not as a number.
    serve("GET", QStringLiteral("/api/user/settings"), true, [](const Call &) {
        const QJsonObject settings{{QStringLiteral("reminder_sound_type"), QStringLiteral("default")},
                                   {QStringLiteral("reminder_sound_volume"), QStringLiteral("0.7")}};
        return Reply{200, {{QStringLiteral("success"), true}, {QStringLiteral("settings"), settings}}};
    });
    serve("POST", QStringLiteral("/api/ai/chat"), true, [this](const Call &call) { return chat(call); });

    serve("GET", QStringLiteral("/api/reminders"), true, [this](const Call &call) {
        return Reply{200, reminderList(m_reminders.listOf(call.userId))};
    });
    serve("GET", QStringLiteral("/api/reminders/unconfirmed"), true, [this](const Call &call) {
        return Reply{200, reminderList(m_reminders.unconfirmedOf(call.userId))};
    });
    // No friend sets the demo user a reminder.
    serve("GET", QStringLiteral("/api/social/reminders/unconfirmed"), true, [](const Call &) {
        return Reply{200, reminderList({})};
    });
    serve("POST", QStringLiteral("/api/reminder/add"), true, [this](const Call &call) { return addReminder(call); });
    serve("POST", QStringLiteral("/api/reminders/confirm"), true, [this](const Call &call) {
        // A missing or malformed id and the id of someone else's reminder all end in the same 404.
        const std::optional<qint64> id = idIn(call.body, QStringLiteral("reminder_id"));
        if (!id || !m_reminders.confirm(call.userId, *id))
            return Reply{404, failureBody(QStringLiteral("提醒不存在"))};
        return Reply{200,
                     {{QStringLiteral("success"), true}, {QStringLiteral("message"), QStringLiteral("提醒已确认")}}};
    });
    // Changes nothing in the book: it only checks that the reminder exists. An acknowledged
    // reminder therefore stays in the unconfirmed list until it is confirmed or snoozed.
    serve("POST", QStringLiteral("/api/reminder/ack"), true, [this](const Call &call) {
        const std::optional<qint64> id = idIn(call.body, QStringLiteral("reminder_id"));
        if (!id || !m_reminders.contains(call.userId, *id))
            return Reply{404, failureBody(QStringLiteral("提醒不存在"))};
        return Reply{200, {{QStringLiteral("success"), true}, {QStringLiteral("message"), QStringLiteral("已记录")}}};
    });
    serve("POST", QStringLiteral("/api/reminder/snooze"), true,
          [this](const Call &call) { return snoozeReminder(call); });
    addChatReminderRoutes();

    for (DemoSocial::Route &route : m_social.routes()) {
        // The handler is moved into the wrapper, which is why the loop takes its routes by
        // non-const reference. The wrapper then translates between this server's Call and Reply
        // and the social module's own types.
        serve(route.method, route.path, true, [this, handler = std::move(route.handler)](const Call &call) {
            // Answers that fell due since the last tick are in every reply.
            pushSocialEvents();
            const DemoSocial::Reply reply = handler({call.userId, call.body, call.query});
            return Reply{reply.status, reply.body};
        });
    }
    // Registered on the HTTP server directly and not through serve(), so pictures need no token,
    // emit no requestServed and are not delayed. The list is read once, here; a path that joins it
    // later gets no route from this loop.
    for (const auto &[path, bytes] : m_social.files()) {
        ScriptedResponse picture;
        picture.body = bytes;
        picture.contentType = "image/png";
        m_http.addRoute("GET", kWebRoot + path, picture);
    }
    for (const DemoCategoryBook::Route &route : DemoCategoryBook::routes()) {
        // The path is copied into the wrapper because answer() needs it on each request to know
        // which route was called, and `route` is gone by then.
        serve(route.method, route.path, true, [this, path = route.path](const Call &call) {
            DemoCategoryBook::Reply reply = m_categories.answer(path, call.userId, call.query, call.body, now());
            Reply served(reply.status, std::move(reply.body));
            // Passed on separately so that serve() can send a bare array where the category book
            // answers with one.
            served.list = std::move(reply.list);
            return served;
        });
    }
    m_files.addRoutes();
    addGuestbookRoutes();
}

void DemoServer::addGuestbookRoutes()
{
    // Lets the guestbook turn the id of an uploaded picture into its text. The map is read at the
    // time of the call, so pictures uploaded after this setup are found as well; an unknown id
    // gives none.
    m_guestbook.setPictureOf([this](qint64 id) -> std::optional<QString> {
        const auto found = m_uploadedPictures.constFind(id);
        return found == m_uploadedPictures.constEnd() ? std::nullopt : std::optional<QString>(*found);
    });
    for (DemoGuestbook::Route &route : m_guestbook.routes()) {
        serve(route.method, route.path, true, [handler = std::move(route.handler)](const Call &call) {
            const DemoGuestbook::Reply reply = handler({call.userId, call.body, call.query});
            return Reply{reply.status, reply.body};
        });
    }
    for (const auto &[path, bytes] : m_guestbook.pictures()) {
        ScriptedResponse picture;
        picture.body = bytes;
        picture.contentType = "image/png";
        // The slash is added here because these paths come without one. As with the social
        // pictures, the route bypasses serve() and its token check.
        m_http.addRoute("GET", kWebRoot + QLatin1Char('/') + path, picture);
    }
}

DemoServer::Reply DemoServer::login(const Call &call)
{
    const std::optional<QString> username = textIn(call.body, QStringLiteral("username"));
    const std::optional<QString> password = textIn(call.body, QStringLiteral("password"));
    // Missing or empty fields are a malformed request (400); a pair that signIn() rejects is a
    // failed login (401). Neither field is trimmed, so a space at the end counts as part of it.
    if (!username || !password || username->isEmpty() || password->isEmpty())
        return {400, failureBody(QStringLiteral("请输入用户名和密码"))};
    const std::optional<QString> token = m_accounts.signIn(*username, *password);
    if (!token)
        return {401, failureBody(QStringLiteral("用户名或密码错误"))};
    // Dereferenced without a test: this relies on m_accounts knowing the token it has just issued.
    const qint64 userId = *m_accounts.userOf(*token);
    // The profile fields lie at the top level of the answer, next to the token, so the same number
    // appears as both "id" and "user_id".
    QJsonObject body = userJson(userId);
    body.insert(QStringLiteral("success"), true);
    body.insert(QStringLiteral("message"), QStringLiteral("登录成功"));
    body.insert(QStringLiteral("user_id"), userId);
    body.insert(QStringLiteral("token"), *token);
    return {200, body};
}

// Answers one chat message in a fixed order: refresh the categories, ask the assistant, store a
// reminder it recognised, then offer the finished body to hold(). A blank message is refused
// before any of this.
DemoServer::Reply DemoServer::chat(const Call &call)
{
    const std::optional<QString> message = textIn(call.body, QStringLiteral("message"));
    if (!message || message->trimmed().isEmpty())
        return {400, failureBody(QStringLiteral("消息不能为空"))};
    // The assistant lists a category as the user's items stand now.
    QList<DemoAssistant::Category> categories;
    for (const auto &[name, pending] : m_categories.pendingByCategory(call.userId))
        categories.append({name, pending});
    m_assistant.setCategories(std::move(categories));
    const DemoAssistant::Answer answer = m_assistant.answer(*message, now());
    QJsonObject body{{QStringLiteral("success"), true}, {QStringLiteral("response"), answer.text}};
    if (answer.reminder) {
        const SpokenReminder &spoken = *answer.reminder;
        // The reference points into the reminder book's list, so it is read in full below before
        // anything else is added. The reminder is stored even when the reply is then held back;
        // only the news of it waits.
        const DemoReminder &stored = m_reminders.add(call.userId, spoken.content, spoken.when,
                                                     demoTimeText(spoken.when), spoken.repeatType, now());
        // Built from the stored reminder and not from the spoken one, so the client sees the
        // normalised repeat type and the id it needs for confirming or snoozing. A one-off
        // reminder has null as its recurrence.
        const QJsonObject detected{
            {QStringLiteral("content"), stored.content},
            {QStringLiteral("remind_time"), stored.remindTimeText},
            {QStringLiteral("recurrence"),
             stored.repeatType == QLatin1String("once") ? QJsonValue(QJsonValue::Null) : QJsonValue(stored.repeatType)},
            {QStringLiteral("id"), stored.id},
        };
        body.insert(QStringLiteral("detected_reminders"), QJsonArray{detected});
    }
    if (answer.emptyCategory) {
        body.insert(QStringLiteral("empty_list"), true);
        body.insert(QStringLiteral("add_action"), true);
        body.insert(QStringLiteral("subcategory_name"), *answer.emptyCategory);
    }
    // Must come last, because the body is kept as it stands now: a key inserted later would be
    // missing when the reply is released. The prompt goes out with status 200 like an ordinary
    // answer.
    if (const std::optional<QJsonObject> held = m_heldReplies.hold(call.userId, *message, body))
        return {200, *held};
    return {200, body};
}

DemoServer::Reply DemoServer::addReminder(const Call &call)
{
    const QString content = textIn(call.body, QStringLiteral("message")).value_or(QString()).trimmed();
    const QString timeText = textIn(call.body, QStringLiteral("remind_time")).value_or(QString());
    // A missing time was turned into empty text above, which does not parse, so it ends in the
    // same 400 as a malformed one. When content and time are both bad, the content is reported.
    const std::optional<QDateTime> time = DemoReminderBook::parseTime(timeText);
    if (content.isEmpty())
        return {400, failureBody(QStringLiteral("提醒内容不能为空"))};
    if (!time)
        return {400, failureBody(QStringLiteral("提醒时间格式错误"))};
    const QString repeatType = textIn(call.body, QStringLiteral("repeat_type")).value_or(QStringLiteral("once"));
    // A time in the past is accepted: a one-off reminder then goes out with the next push, a
    // repeating one waits for its next occurrence. The time text is stored as the client sent it.
    const DemoReminder &stored = m_reminders.add(call.userId, content, *time, timeText, repeatType, now());
    return {200,
            {{QStringLiteral("success"), true},
             {QStringLiteral("message"), QStringLiteral("提醒已添加")},
             {QStringLiteral("id"), stored.id}}};
}

// Checks the kind, then the minutes, then the reminder, so a bad request gets 400 even when the id
// is unknown too.
DemoServer::Reply DemoServer::snoozeReminder(const Call &call)
{
    const std::optional<qint64> id = idIn(call.body, QStringLiteral("id"));
    const QString type = textIn(call.body, QStringLiteral("snooze_type")).value_or(QString());
    DemoReminderBook::Snooze kind;
    if (type == QLatin1String("minutes"))
        kind = DemoReminderBook::Snooze::Minutes;
    else if (type == QLatin1String("tomorrow_same_time"))
        kind = DemoReminderBook::Snooze::TomorrowSameTime;
    else
        return {400, failureBody(QStringLiteral("不支持的延后方式"))};
    const int minutes = int(idIn(call.body, QStringLiteral("minutes")).value_or(kDefaultSnoozeMinutes));
    // One minute up to a full day (1440) is accepted, and a missing value has become 60 by now.
    // Snoozing until tomorrow ignores the number, so it is not checked there.
    if (kind == DemoReminderBook::Snooze::Minutes && (minutes < 1 || minutes > 24 * 60))
        return {400, failureBody(QStringLiteral("延后时间无效"))};
    const std::optional<DemoReminder> snoozed =
        id ? m_reminders.snooze(call.userId, *id, kind, minutes, now()) : std::nullopt;
    if (!snoozed)
        return {404, failureBody(QStringLiteral("提醒不存在"))};
    // Uses nextDue because a repeating reminder keeps its remindTime. A daily 21:00 reminder
    // snoozed for 10 minutes at 21:02:10 answers with 21:13, the start being rounded up to 21:03.
    const QString next = demoTimeText(snoozed->nextDue);
    return {200,
            {{QStringLiteral("success"), true},
             {QStringLiteral("message"), QStringLiteral("好的，将于 %1 再次提醒").arg(next)},
             {QStringLiteral("remind_time"), next}}};
}

void DemoServer::acceptSockets()
{
    // Runs until no connection is pending, so several that arrived together are all taken in.
    while (QWebSocket *socket = m_socketServer.nextPendingConnection()) {
        socket->setParent(this);
        // Zero marks a socket that has not signed in, so no real user may have the id 0.
        m_sessions.insert(socket, 0);
        connect(socket, &QWebSocket::textMessageReceived, this,
                [this, socket](const QString &frame) { onFrame(socket, frame); });
        // Covers each way a connection ends, including the closes made in this class. The socket
        // is the sender of this signal, so it must not be deleted on the spot; deleteLater() waits
        // for the event loop.
        connect(socket, &QWebSocket::disconnected, this, [this, socket] {
            m_sessions.remove(socket);
            socket->deleteLater();
        });
        // Tested after the connections are made, so that a refused socket is cleaned up by the
        // handler above. The socket path stands outside the web root.
        if (socket->requestUrl().path() != QLatin1String("/ws"))
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("unknown path"));
    }
}

void DemoServer::onFrame(QWebSocket *socket, const QString &frame)
{
    const auto session = m_sessions.find(socket);
    if (session == m_sessions.end())
        return;
    // Text that is not a JSON object becomes an empty object, whose empty type matches no branch,
    // so the frame is ignored.
    const QJsonObject message = QJsonDocument::fromJson(frame.toUtf8()).object();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("auth")) {
        const std::optional<qint64> user = m_accounts.userOf(message.value(QStringLiteral("token")).toString());
        // The user id must come as text and match the token's owner: "1" is accepted for user 1,
        // while the number 1 reads as an empty string and is refused. A failed attempt also ends
        // an earlier sign-in on the same socket.
        if (!user || message.value(QStringLiteral("user_id")).toString() != QString::number(*user)) {
            *session = 0;
            // The session is reset before this line on purpose: sending or closing may remove the
            // socket from m_sessions, after which the iterator must not be used.
            socket->sendTextMessage(frameText({{QStringLiteral("type"), QStringLiteral("error")},
                                               {QStringLiteral("message"), QStringLiteral("认证失败")}}));
            socket->close(QWebSocketProtocol::CloseCodePolicyViolated, QStringLiteral("auth failed"));
            return;
        }
        *session = *user;
        socket->sendTextMessage(frameText({{QStringLiteral("type"), QStringLiteral("connected")}}));
        // Emitted after the user is entered in m_sessions, so a listener that pushes something at
        // once reaches this socket.
        emit socketSignedIn(*user);
    } else if (type == QLatin1String("ping") && *session != 0) {
        socket->sendTextMessage(frameText({{QStringLiteral("type"), QStringLiteral("pong")}}));
    }
    // Anything else, and anything before the sign-in, is not for the demo to answer.
}

int DemoServer::pushDueReminders()
{
    // The reminders are marked as triggered before anything is sent. With no socket signed in, an
    // occurrence is not pushed again, but the client can still fetch it from the unconfirmed list.
    const QList<DemoReminder> due = m_reminders.takeDue(now());
    for (const DemoReminder &reminder : due) {
        const QString frame = frameText(
            {{QStringLiteral("type"), QStringLiteral("reminder")}, {QStringLiteral("data"), reminder.toJson()}});
        // The second value is the number of sockets addressed; zero tells the listener that the
        // user was not connected.
        emit reminderPushed(reminder.id, sendToUser(reminder.userId, frame));
    }
    // Counts the reminders that were due, whether or not a socket received them.
    return int(due.size());
}

// Called by the timer and also before each social route's handler, so an event may go out ahead of
// the next tick. Taking the events removes the need to track which were sent.
void DemoServer::pushSocialEvents()
{
    for (const DemoSocial::Event &event : m_social.takeDue())
        sendToUser(event.userId, frameText(event.frame));
}

int DemoServer::sendToUser(qint64 userId, const QString &frame)
{
    // Gathered first: a socket that fails while we send leaves the sessions at once.
    QList<QPointer<QWebSocket>> sockets;
    // A user may be signed in on several sockets, and each gets the frame. Callers must pass a
    // real user id, because 0 would match the sockets that are not signed in.
    for (auto it = m_sessions.cbegin(); it != m_sessions.cend(); ++it) {
        if (it.value() == userId)
            sockets.append(it.key());
    }
    for (const QPointer<QWebSocket> &socket : std::as_const(sockets)) {
        // The pointer turns null if its socket was destroyed while an earlier one was being
        // served.
        if (socket)
            socket->sendTextMessage(frame);
    }
    return int(sockets.size());
}

void DemoServer::addHeldReplyRoutes()
{
    // Captures nothing and is copied into each handler, since this local is gone when the requests
    // arrive.
    const auto reply = [](const DemoHeldReplies::Answer &answer) { return Reply(answer.status, answer.body); };
    serve("POST", QStringLiteral("/api/security/set-code"), true,
          [this, reply](const Call &call) { return reply(m_heldReplies.setCode(call.userId, call.body)); });
    serve("POST", QStringLiteral("/api/security/verify-and-resume"), true,
          [this, reply](const Call &call) { return reply(m_heldReplies.verifyAndResume(call.userId, call.body)); });
    serve("POST", QStringLiteral("/api/security/request-reset-code"), true, [this, reply](const Call &call) {
        QString issued;
        const DemoHeldReplies::Answer answer = m_heldReplies.requestResetCode(call.userId, &issued);
        // Stays empty when no code was issued, and then nothing is announced. Otherwise the code
        // leaves through the signal, together with the user's e-mail address, and this handler
        // does not add it to the HTTP answer.
        if (!issued.isEmpty())
            if (const DemoAccounts::User *user = m_accounts.user(call.userId))
                emit verificationCodeIssued(user->email, issued);
        return reply(answer);
    });
    serve("POST", QStringLiteral("/api/security/reset-code"), true,
          [this, reply](const Call &call) { return reply(m_heldReplies.resetCode(call.userId, call.body)); });
}
