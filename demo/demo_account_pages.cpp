// The demo's account calls: codes for registration and reset (shown on the
// demo's console instead of mailed), registration, the password calls, the
// deletion, profile updates (theme, phone, chat background), the assistant's
// look, the avatar and picture uploads (kept in memory and served back), and
// the server's three web pages.

#include "demo_server.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// Put in front of the paths given to m_http.addHandler() below; the paths given to serve() are
// passed without it.
const QString kWebRoot = QStringLiteral("/ai");

QJsonObject refusal(const QString &text)
{
    // The same text goes under both keys, so a client that reads either "message" or "error" finds
    // it.
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), text}, {QStringLiteral("error"), text}};
}

QJsonObject done(const QString &text = QString())
{
    // Without a text the "message" key is left out altogether, not sent empty.
    QJsonObject body{{QStringLiteral("success"), true}};
    if (!text.isEmpty())
        body.insert(QStringLiteral("message"), text);
    return body;
}

// A missing key and a value that is not text both read as empty, so the handlers need one
// isEmpty() check for either case. The number 123 is therefore not taken as "123".
QString text(const QJsonObject &body, const QString &key)
{
    const QJsonValue value = body.value(key);
    return value.isString() ? value.toString() : QString();
}

QString newCode()
{
    // bounded() gives 0 to 999999, and the padding keeps six digits: 42 becomes "000042".
    return QStringLiteral("%1").arg(QRandomGenerator::system()->bounded(1000000), 6, 10, QLatin1Char('0'));
}

// The type is part of the key, so a code issued for registration cannot reset a password. The
// address is lowercased, so its spelling may differ in case between asking for a code and using
// it.
QString codeSlot(const QString &type, const QString &email)
{
    return type + QLatin1Char('|') + email.toLower();
}

// A page of the web root: plain HTML, nothing from the request in it.
QByteArray webPage(const QString &title, const QString &body)
{
    // arg() with both texts fills the places in one pass, so a "%1" inside the body would stay as
    // it is. The title lands in both the title element and the heading.
    return QStringLiteral("<!doctype html><html lang=\"zh\"><meta charset=\"utf-8\"><title>%1</title>"
                          "<body><h1>%1</h1><p>%2</p></body></html>")
        .arg(title, body)
        .toUtf8();
}

} // namespace

void DemoServer::servePicture(const QString &path, const QByteArray &bytes)
{
    // The lambda holds its own QByteArray, which shares the data and keeps the picture in memory
    // as long as the handler exists. json() serves only to build the response around the bytes;
    // the content type is replaced afterwards.
    m_http.addHandler("GET", kWebRoot + path, [bytes](const RecordedRequest &) {
        ScriptedResponse response = ScriptedResponse::json(200, bytes);
        response.contentType = "application/octet-stream";
        return response;
    });
}

// Registers the routes; the lambdas capture `this`, so the server has to outlive them. In this
// function call.userId is read only by handlers registered with true as the third argument of
// serve().
void DemoServer::addAccountPageRoutes()
{
    serve("POST", QStringLiteral("/api/verification/send-code"), false, [this](const Call &call) {
        const QString email = text(call.body, QStringLiteral("contact_value")).trimmed();
        const QString type = text(call.body, QStringLiteral("code_type"));
        // A malformed request gets status 400, while the two refusals below come with status 200
        // and "success" false, so a client has to read the body and not the status alone.
        if (email.isEmpty() || (type != QLatin1String("register") && type != QLatin1String("reset_password")))
            return Reply{400, refusal(QStringLiteral("请求格式错误"))};
        if (type == QLatin1String("reset_password") && !m_accounts.userWithEmail(email))
            return Reply{200, refusal(QStringLiteral("该邮箱未绑定账号"))};
        if (type == QLatin1String("register") && m_accounts.userWithEmail(email))
            return Reply{200, refusal(QStringLiteral("该邮箱已注册"))};
        const QString code = newCode();
        // Filed under the same key that the registration and reset handlers build again from their
        // own requests.
        m_codes.insert(codeSlot(type, email), code);
        // The code leaves through this signal; the reply says only that one was issued.
        emit verificationCodeIssued(email, code);
        return Reply{200, done(QStringLiteral("验证码已发送（演示：见服务器控制台）"))};
    });
    serve("POST", QStringLiteral("/api/auth/register-with-verification"), false, [this](const Call &call) {
        const QString username = text(call.body, QStringLiteral("username"));
        const QString email = text(call.body, QStringLiteral("email"));
        const QString password = text(call.body, QStringLiteral("password"));
        const QString slot = codeSlot(QStringLiteral("register"), email);
        if (username.isEmpty() || email.isEmpty() || password.isEmpty())
            return Reply{400, refusal(QStringLiteral("请填写完整信息"))};
        // value() gives an empty text for an unknown slot, which would equal a request without a
        // verification_code. The contains() test refuses that case.
        if (m_codes.value(slot) != text(call.body, QStringLiteral("verification_code")) || !m_codes.contains(slot))
            return Reply{400, refusal(QStringLiteral("验证码错误或已过期"))};
        // Checked before the code is removed, so someone whose name is taken can try another name
        // with the same code.
        if (m_accounts.nameTaken(username))
            return Reply{400, refusal(QStringLiteral("用户名已存在"))};
        m_codes.remove(slot);
        // The larger of the two next ids is used: with 4 from the accounts and 9 from the people,
        // the new user gets 9.
        DemoAccounts::User user;
        // Past the seeded people too, whose ids no account holds.
        user.id = std::max(m_accounts.nextId(), m_social.nextPersonId());
        user.username = username;
        user.nickname = username;
        user.email = email;
        user.createdAt = now().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        // The account comes first because signIn() below looks the name up among the accounts. The
        // people and the guestbook get the same id, so the name can be found under it there too.
        m_accounts.addUser(user, password);
        m_social.addPerson(user.id, username);
        m_guestbook.addName(user.id, username);
        // Registration also signs the user in, so the client needs no second request for a token.
        const std::optional<QString> token = m_accounts.signIn(username, password);
        QJsonObject body = userJson(user.id);
        body.insert(QStringLiteral("success"), true);
        body.insert(QStringLiteral("user_id"), user.id);
        body.insert(QStringLiteral("token"), token.value_or(QString()));
        return Reply{200, body};
    });
    serve("POST", QStringLiteral("/api/auth/reset-password"), false, [this](const Call &call) {
        const QString email = text(call.body, QStringLiteral("contact_value"));
        const QString slot = codeSlot(QStringLiteral("reset_password"), email);
        const std::optional<qint64> id = m_accounts.userWithEmail(email);
        // An unknown address and a wrong code get the same answer. As in registration, contains()
        // keeps a missing code from matching a missing slot.
        if (!id || !m_codes.contains(slot)
            || m_codes.value(slot) != text(call.body, QStringLiteral("verification_code")))
            return Reply{400, refusal(QStringLiteral("验证码错误或已过期"))};
        // A code works once; a second reset needs a new one.
        m_codes.remove(slot);
        m_accounts.setPassword(*id, text(call.body, QStringLiteral("new_password")));
        return Reply{200, done(QStringLiteral("密码已重置"))};
    });
    serve("POST", QStringLiteral("/api/user/change-password"), true, [this](const Call &call) {
        if (!m_accounts.checkPassword(call.userId, text(call.body, QStringLiteral("old_password"))))
            return Reply{400, refusal(QStringLiteral("旧密码错误"))};
        m_accounts.setPassword(call.userId, text(call.body, QStringLiteral("new_password")));
        return Reply{200, done()};
    });
    serve("POST", QStringLiteral("/api/user/delete-account"), true, [this](const Call &call) {
        // The match is exact, so "delete" is refused. This cheap test comes before the password
        // check, which costs a full digest.
        if (text(call.body, QStringLiteral("confirm_text")) != QLatin1String("DELETE"))
            return Reply{400, refusal(QStringLiteral("请输入 DELETE 确认"))};
        if (!m_accounts.checkPassword(call.userId, text(call.body, QStringLiteral("password"))))
            return Reply{400, refusal(QStringLiteral("密码错误"))};
        m_accounts.remove(call.userId);
        return Reply{200, done(QStringLiteral("账号已删除"))};
    });
    serve("POST", QStringLiteral("/api/user/update-profile"), true, [this](const Call &call) {
        // Points into the account list itself, so the assignments below change the stored user. Do
        // not keep it beyond a call that adds or removes accounts.
        DemoAccounts::User *user = m_accounts.editableUser(call.userId);
        if (!user)
            return Reply{404, refusal(QStringLiteral("用户不存在"))};
        // Only the keys that were sent are changed, so a request with just "phone" leaves the
        // theme and the background alone.
        if (call.body.contains(QStringLiteral("theme")))
            user->theme = text(call.body, QStringLiteral("theme"));
        if (call.body.contains(QStringLiteral("phone")))
            user->phone = text(call.body, QStringLiteral("phone"));
        if (call.body.contains(QStringLiteral("chat_background"))) {
            const QString background = text(call.body, QStringLiteral("chat_background"));
            // An empty text clears the background to "none set" instead of storing an empty value.
            user->chatBackground = background.isEmpty() ? std::nullopt : std::optional<QString>(background);
        }
        return Reply{200, done()};
    });
    serve("POST", QStringLiteral("/api/user/update-ai-avatar"), true, [this](const Call &call) {
        DemoAccounts::User *user = m_accounts.editableUser(call.userId);
        if (!user)
            return Reply{404, refusal(QStringLiteral("用户不存在"))};
        const QString look = text(call.body, QStringLiteral("ai_avatar_url"));
        // Unlike in update-profile, a missing key is not told apart from an empty one: both clear
        // the look.
        user->aiAvatarUrl = look.isEmpty() ? std::nullopt : std::optional<QString>(look);
        return Reply{200, done()};
    });
    // An upload carries the picture as Base64 under `key`; it is kept in memory and served back.
    const auto storePicture = [this](const Call &call, const QString &key) -> std::optional<QString> {
        // By default fromBase64() skips characters outside the alphabet instead of failing, so
        // only an upload that yields no bytes at all is refused.
        const QByteArray bytes = QByteArray::fromBase64(text(call.body, key).toLatin1());
        if (bytes.isEmpty())
            return std::nullopt;
        // Counted up only after the bytes are there, so a refused upload uses no number. Avatars
        // and images share the counter: an avatar stored as demo-1.jpg makes the next image
        // demo-2.jpg.
        const QString path = QStringLiteral("/uploads/demo-%1.jpg").arg(++m_pictures);
        servePicture(path, bytes);
        return path;
    };
    serve("POST", QStringLiteral("/api/user/upload-avatar"), true, [this, storePicture](const Call &call) {
        const std::optional<QString> path = storePicture(call, QStringLiteral("avatar"));
        DemoAccounts::User *user = m_accounts.editableUser(call.userId);
        if (!path || !user)
            return Reply{400, refusal(QStringLiteral("图片为空"))};
        user->avatarUrl = *path;
        QJsonObject body = done();
        body.insert(QStringLiteral("avatar_url"), *path);
        return Reply{200, body};
    });
    serve("POST", QStringLiteral("/api/image/upload"), true, [this, storePicture](const Call &call) {
        const std::optional<QString> path = storePicture(call, QStringLiteral("image"));
        if (!path)
            return Reply{400, refusal(QStringLiteral("图片为空"))};
        // Each picture its own id, so a note can name the pictures it shows.
        m_uploadedPictures.insert(m_pictures, *path);
        // m_pictures still holds the number that storePicture() just gave, so the id matches the
        // file name: 2 goes with demo-2.jpg.
        QJsonObject body = done();
        body.insert(QStringLiteral("image"),
                    QJsonObject{{QStringLiteral("id"), qint64(m_pictures)}, {QStringLiteral("file_path"), *path}});
        return Reply{200, body};
    });

    const QList<std::pair<QString, QByteArray>> pages = {
        {QStringLiteral("/privacy-policy.html"),
         webPage(QStringLiteral("隐私政策"), QStringLiteral("演示服务器不保存任何数据，停止即清空。"))},
        {QStringLiteral("/support.html"),
         webPage(QStringLiteral("支持页面"), QStringLiteral("这是演示服务器的支持页面。"))},
        {QStringLiteral("/terms.html"), webPage(QStringLiteral("用户协议"), QStringLiteral("仅供试用。"))},
    };
    for (const auto &[path, html] : pages) {
        // The lambda copies the page, since `pages` is gone once this function returns.
        m_http.addHandler("GET", kWebRoot + path, [html](const RecordedRequest &) {
            ScriptedResponse response = ScriptedResponse::json(200, html);
            response.contentType = "text/html; charset=utf-8";
            return response;
        });
    }
}
