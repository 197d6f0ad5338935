/*
 * Holds back a chat reply about private matters until the user proves a numeric security code.
 * hold() stores the real reply and returns a prompt in its place; setCode() creates the code, and
 * verifyAndResume() or resetCode() then hands the stored reply out through release(). State is
 * kept per user: one code, one pending reset code and one held reply.
 */
#include "demo_held_replies.h"

#include <QRandomGenerator>
#include <QRegularExpression>

namespace {

// The text goes under both keys, so a caller that reads either one finds it.
QJsonObject refusal(const QString &text)
{
    return {{QStringLiteral("success"), false}, {QStringLiteral("message"), text}, {QStringLiteral("error"), text}};
}

// Accepts six or more digits and nothing else: "123456" passes, "12345" and "12345a" do not.
bool isCode(const QString &code)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]{6,}$"));
    return digits.match(code).hasMatch();
}

// Gives an empty string for a missing or non-string field, so callers check that a stored code
// exists before comparing with it.
QString textOf(const QJsonObject &body, const char *key)
{
    return body.value(QLatin1String(key)).toString();
}

} // namespace

// Returns nullopt when the message has none of the words, and nothing is stored then. The user's
// message decides, not the reply's text.
std::optional<QJsonObject> DemoHeldReplies::hold(qint64 userId, const QString &message, const QJsonObject &reply)
{
    static const QStringList privateWords{QStringLiteral("日记"), QStringLiteral("私密"), QStringLiteral("密码")};
    const bool about = std::any_of(privateWords.begin(), privateWords.end(),
                                   [&message](const QString &word) { return message.contains(word); });
    if (!about)
        return std::nullopt;
    QJsonObject held = reply;
    held.insert(QStringLiteral("response"), QStringLiteral("这是你的私密内容：") + textOf(reply, "response"));
    // A newer held reply replaces the user's earlier one.
    m_held.insert(userId, held);
    const bool hasCode = m_codes.contains(userId);
    // The prompt contains nothing of the held reply. Whether a code exists decides if the client
    // is told to verify or to create one, and a reset is offered only when there is a code to
    // reset.
    return QJsonObject{
        {QStringLiteral("success"), true},
        {QStringLiteral("response"), hasCode ? QStringLiteral("这条回复涉及你的私密记录，请先输入安全验证码。")
                                             : QStringLiteral("查看私密记录前，请先创建一个安全验证码。")},
        {QStringLiteral("needs_verification"), true},
        {QStringLiteral("security_action"), hasCode ? QStringLiteral("verify_code") : QStringLiteral("create_code")},
        {QStringLiteral("reset_available"), hasCode},
    };
}

// Only stores the code; a held reply stays held until verifyAndResume() is called with it.
DemoHeldReplies::Answer DemoHeldReplies::setCode(qint64 userId, const QJsonObject &body)
{
    const QString code = textOf(body, "security_code");
    if (!isCode(code))
        return {400, refusal(QStringLiteral("安全验证码需为6位及以上数字"))};
    if (code != textOf(body, "confirm_security_code"))
        return {400, refusal(QStringLiteral("两次输入的验证码不一致"))};
    // Setting the same code again is harmless (a retry after a failed check).
    if (m_codes.contains(userId) && m_codes.value(userId) != code)
        return {400, refusal(QStringLiteral("安全验证码已设置，请使用重置"))};
    m_codes.insert(userId, code);
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("message"), QStringLiteral("设置成功")}}};
}

DemoHeldReplies::Answer DemoHeldReplies::verifyAndResume(qint64 userId, const QJsonObject &body)
{
    // Tested first because value() gives an empty string for a user without a code, which would
    // equal a missing security_code field.
    if (!m_codes.contains(userId))
        return {400, refusal(QStringLiteral("请先设置安全验证码"))};
    // A wrong code leaves the held reply in place, so the user can try again.
    if (m_codes.value(userId) != textOf(body, "security_code"))
        return {400, refusal(QStringLiteral("安全验证码错误"))};
    return release(userId);
}

DemoHeldReplies::Answer DemoHeldReplies::requestResetCode(qint64 userId, QString *issued)
{
    if (!m_codes.contains(userId))
        return {400, refusal(QStringLiteral("尚未设置安全验证码"))};
    // Draws 0 to 999999 and pads to six digits, so 42 becomes "000042". The code leaves only
    // through `issued`, not in the answer.
    const QString code =
        QStringLiteral("%1").arg(QRandomGenerator::global()->bounded(1000000), 6, 10, QLatin1Char('0'));
    // Replaces an earlier reset code, so only the latest one works.
    m_resetCodes.insert(userId, code);
    if (issued)
        *issued = code;
    return {200, {{QStringLiteral("success"), true}, {QStringLiteral("message"), QStringLiteral("已发送")}}};
}

DemoHeldReplies::Answer DemoHeldReplies::resetCode(qint64 userId, const QJsonObject &body)
{
    if (!m_resetCodes.contains(userId) || m_resetCodes.value(userId) != textOf(body, "verification_code"))
        return {400, refusal(QStringLiteral("邮箱验证码错误"))};
    const QString code = textOf(body, "new_security_code");
    if (!isCode(code))
        return {400, refusal(QStringLiteral("安全验证码需为6位及以上数字"))};
    if (code != textOf(body, "confirm_security_code"))
        return {400, refusal(QStringLiteral("两次输入的验证码不一致"))};
    // Used up only after all checks have passed: a mistyped new code leaves the reset code valid
    // for another try. A successful reset also releases the held reply, without a separate
    // verification.
    m_resetCodes.remove(userId);
    m_codes.insert(userId, code);
    return release(userId);
}

DemoHeldReplies::Answer DemoHeldReplies::release(qint64 userId)
{
    if (!m_held.contains(userId))
        return {200, {{QStringLiteral("success"), true}, {QStringLiteral("response"), QStringLiteral("验证成功。")}}};
    // take() removes the reply as it is read, so it is handed out once; a later verification gets
    // the plain success answer above.
    QJsonObject reply = m_held.take(userId);
    reply.insert(QStringLiteral("success"), true);
    return {200, reply};
}
