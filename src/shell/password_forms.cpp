/*
 * Runs the forms for registering, resetting a forgotten password and changing a known one. The
 * view hands over its texts with setTexts, and submit starts a detached coroutine that checks the
 * fields, compares the two passwords, marks the page busy and calls the server. Registering and
 * resetting share a base that also sends a verification code and counts down afterwards. A page
 * can be destroyed during a request, so a QPointer is tested before the page is touched again.
 */
#include "password_forms.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "page_routes.h"

#include <QJsonObject>

using namespace AccountForms;

namespace {

// Used for the change form's own messages; the other two forms keep the default duration.
constexpr std::chrono::seconds kChangeMessageDuration{4};

// The reply's text under `key` when it holds a non-empty one.
QString replyText(const QJsonObject &reply, const QString &key)
{
    // A missing key, a null and a number all give an empty text, which the callers answer with a
    // wording of their own.
    const QJsonValue value = reply.value(key);
    return value.isString() ? value.toString() : QString();
}

} // namespace

// There is no environment yet with this constructor, so the countdown gets its timers when
// environmentChanged arrives, and again on later changes.
VerificationCodeFormState::VerificationCodeFormState(QString unit, QObject *parent)
    : AccountPageState(parent)
    , m_unit(std::move(unit))
{
    follow();
    connect(this, &AccountPageState::environmentChanged, this, [this] { m_countdown.setTimers(timers()); });
}

// The environment is already known here, so the timers are set directly.
VerificationCodeFormState::VerificationCodeFormState(QString unit, PageEnvironment *environment,
                                                     AccountPageServices services, QObject *parent)
    : AccountPageState(environment, std::move(services), parent)
    , m_unit(std::move(unit))
{
    follow();
    m_countdown.setTimers(timers());
}

// The code button depends on both the countdown and the busy state, so a change of either has to
// notify the view. Both constructors call this.
void VerificationCodeFormState::follow()
{
    connect(&m_countdown, &VerificationCountdown::remainingChanged, this,
            &VerificationCodeFormState::codeButtonChanged);
    connect(this, &AccountPageState::busyChanged, this, &VerificationCodeFormState::codeButtonChanged);
}

// The button's state is tested at the moment of the call, so a click that arrives after it was
// disabled starts nothing.
void VerificationCodeFormState::sendCode()
{
    if (codeButtonEnabled())
        runDetached(requestCode(), QStringLiteral("AccountForm.sendCode"));
}

RegisterPageState::RegisterPageState(QObject *parent)
    : VerificationCodeFormState(QStringLiteral("秒"), parent)
{}

RegisterPageState::RegisterPageState(PageEnvironment *environment, AccountPageServices services, QObject *parent)
    : VerificationCodeFormState(QStringLiteral("秒"), environment, std::move(services), parent)
{}

// The texts are stored as typed. Trimming happens where they are used, and the passwords are not
// trimmed at all.
void RegisterPageState::setTexts(QString username, QString email, QString code, QString password, QString confirmation)
{
    m_username = std::move(username);
    m_email = std::move(email);
    m_code = std::move(code);
    m_password = std::move(password);
    m_confirmation = std::move(confirmation);
    emit textsChanged();
}

// A QCoro task runs at once up to its first suspension, so busy is already set when this returns,
// and a second click during the request is ignored.
void RegisterPageState::submit()
{
    if (!busy())
        runDetached(registerAccount(), QStringLiteral("RegisterPage.register"));
}

// The address is checked before the page becomes busy, so the early returns have no state to undo.
QCoro::Task<> RegisterPageState::requestCode()
{
    const QString email = m_email.trimmed();
    if (email.isEmpty()) {
        showMessage(QStringLiteral("请输入邮箱"));
        co_return;
    }
    if (!isValidEmail(email)) {
        showMessage(QStringLiteral("邮箱格式不正确"));
        co_return;
    }
    setBusy(true);
    QPointer<RegisterPageState> self(this);
    try {
        const QJsonObject reply = co_await api()->sendVerificationCode(QStringLiteral("register"), email);
        if (!self)
            co_return;
        // Only the JSON value true counts as success; 1, "true" or a missing key leads to the
        // failure branch.
        if (reply.value(QStringLiteral("success")) == QJsonValue(true)) {
            showMessage(QStringLiteral("验证码已发送到您的邮箱"));
            // Started only after a success, so a refused request can be repeated without waiting.
            startCountdown();
        } else {
            // Looks for "message", then "error", then uses the fixed text.
            QString text = replyText(reply, QStringLiteral("message"));
            if (text.isEmpty())
                text = replyText(reply, QStringLiteral("error"));
            showMessage(text.isEmpty() ? QStringLiteral("发送验证码失败") : text);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        showMessage(QStringLiteral("发送验证码失败: ") + describeFailure(error));
    }
    // Reached after a reply and after a caught error alike. The returns above skip it only when
    // the page no longer exists.
    setBusy(false);
}

// Gathers the errors of all fields before applying them, so the user sees them together. Success
// replaces the whole page stack: with the main page if the account is signed in, else with the
// sign-in page.
QCoro::Task<> RegisterPageState::registerAccount()
{
    FieldErrors errors;
    note(errors, QStringLiteral("username_field"),
         checkMinLength(m_username.trimmed(), 3, QStringLiteral("请输入用户名"), QStringLiteral("用户名至少3个字符")));
    note(errors, QStringLiteral("email_field"), checkEmail(m_email.trimmed(), QStringLiteral("请输入邮箱")));
    note(errors, QStringLiteral("code_field"),
         checkExactLength(m_code.trimmed(), 6, QStringLiteral("请输入验证码"), QStringLiteral("验证码为6位数字")));
    // The password is checked untrimmed, so spaces count: two letters with two spaces on each side
    // are checked as 6 characters here, but as 2 in the username.
    note(errors, QStringLiteral("password_field"),
         checkMinLength(m_password, 6, QStringLiteral("请输入密码"), QStringLiteral("密码至少6个字符")));
    note(errors, QStringLiteral("confirm_password_field"),
         checkRequired(m_confirmation, QStringLiteral("请再次输入密码")));
    if (!applyFieldErrors(std::move(errors)))
        co_return;
    // Compared only once the single fields pass, and shown as a message rather than as a field
    // error.
    if (m_password != m_confirmation) {
        showMessage(QStringLiteral("两次输入的密码不一致"));
        co_return;
    }
    setBusy(true);
    QPointer<RegisterPageState> self(this);
    // Taken before the wait because api() cannot be called on a page that is gone, while the token
    // check and the logout still need the service.
    ApiService *service = api();
    // The page may be gone by the answer; the window's bar still says it.
    QPointer<MessageBarQueue> bar = environment() ? environment()->messageBar() : nullptr;
    try {
        const User user = co_await service->registerWithVerification(m_email.trimmed(), m_password,
                                                                     m_username.trimmed(), m_code.trimmed());
        // Signed in by this answer: its token is the one in use, not one of a
        // sign-in made meanwhile on the page the user went back to.
        const bool signedIn = !user.token.isEmpty() && service->token() == user.token;
        if (!self) {
            // The user went on (to the sign-in page, maybe typing a password
            // there): the new account is not put in its place. It exists, and
            // its sign-in is not kept for the next start either.
            if (signedIn) {
                if (bar)
                    bar->show(QStringLiteral("注册成功！"));
                co_await service->logout();
            }
            co_return;
        }
        // Cleared before navigating, since clearAndPush takes this page off the stack and the page
        // should not be touched afterwards.
        setBusy(false);
        showMessage(QStringLiteral("注册成功！"));
        if (signedIn) {
            navigator()->clearAndPush(PageRoutes::mainPage(user));
            co_return;
        }
        // The account exists but nobody is signed in: the user signs in with it.
        navigator()->clearAndPush(PageRoutes::loginPage());
        co_return;
    } catch (const std::exception &error) {
        // A failure is not reported once the page is gone; only a signed-in success is.
        if (!self)
            co_return;
        showMessage(QStringLiteral("注册失败: ") + describeFailure(error));
    }
    setBusy(false);
}

ResetPasswordPageState::ResetPasswordPageState(QObject *parent)
    : VerificationCodeFormState(QStringLiteral("s"), parent)
{}

ResetPasswordPageState::ResetPasswordPageState(PageEnvironment *environment, AccountPageServices services,
                                               QObject *parent)
    : VerificationCodeFormState(QStringLiteral("s"), environment, std::move(services), parent)
{}

void ResetPasswordPageState::setTexts(QString email, QString code, QString newPassword, QString confirmation)
{
    m_email = std::move(email);
    m_code = std::move(code);
    m_newPassword = std::move(newPassword);
    m_confirmation = std::move(confirmation);
    emit textsChanged();
}

void ResetPasswordPageState::submit()
{
    if (!busy())
        runDetached(resetPassword(), QStringLiteral("ResetPasswordPage.reset"));
}

// Differs from registering in two ways: an empty address has no message of its own, and the
// server's "message" is also preferred on success, while "error" is not read.
QCoro::Task<> ResetPasswordPageState::requestCode()
{
    const QString email = m_email.trimmed();
    if (!isValidEmail(email)) {
        showMessage(QStringLiteral("请输入正确的邮箱地址"));
        co_return;
    }
    setBusy(true);
    QPointer<ResetPasswordPageState> self(this);
    try {
        const QJsonObject reply = co_await api()->sendVerificationCode(QStringLiteral("reset_password"), email);
        if (!self)
            co_return;
        const QString message = replyText(reply, QStringLiteral("message"));
        if (reply.value(QStringLiteral("success")) == QJsonValue(true)) {
            showMessage(message.isEmpty() ? QStringLiteral("验证码已发送至邮箱") : message);
            startCountdown();
        } else {
            showMessage(message.isEmpty() ? QStringLiteral("发送验证码失败") : message);
        }
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        showMessage(QStringLiteral("发送验证码失败: ") + describeFailure(error));
    }
    setBusy(false);
}

// Follows the same order as registering, but signs nobody in: on success it leaves the page, and
// the user signs in with the new password.
QCoro::Task<> ResetPasswordPageState::resetPassword()
{
    FieldErrors errors;
    note(errors, QStringLiteral("email_field"), checkEmail(m_email.trimmed(), QStringLiteral("请输入绑定邮箱")));
    note(errors, QStringLiteral("code_field"),
         checkExactLength(m_code.trimmed(), 6, QStringLiteral("请输入邮箱验证码"), QStringLiteral("验证码为6位数字")));
    note(errors, QStringLiteral("new_password_field"),
         checkMinLength(m_newPassword, 6, QStringLiteral("请输入新密码"), QStringLiteral("密码至少6个字符")));
    note(errors, QStringLiteral("confirm_password_field"),
         checkRequired(m_confirmation, QStringLiteral("请再次输入新密码")));
    if (!applyFieldErrors(std::move(errors)))
        co_return;
    if (m_newPassword != m_confirmation) {
        showMessage(QStringLiteral("两次输入的新密码不一致"));
        co_return;
    }
    setBusy(true);
    QPointer<ResetPasswordPageState> self(this);
    try {
        // The result is not examined. A failure arrives as an exception, so going on to the next
        // line means the password was reset.
        co_await api()->resetPassword(m_email.trimmed(), m_newPassword, m_code.trimmed());
        if (!self)
            co_return;
        // Cleared before leave(), which may end the page; the return then skips the shared reset
        // at the end.
        setBusy(false);
        showMessage(QStringLiteral("密码重置成功，请使用新密码登录"));
        leave();
        co_return;
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        showMessage(QStringLiteral("重置密码失败: ") + describeFailure(error));
    }
    setBusy(false);
}

void ChangePasswordPageState::setTexts(QString oldPassword, QString newPassword, QString confirmation)
{
    m_oldPassword = std::move(oldPassword);
    m_newPassword = std::move(newPassword);
    m_confirmation = std::move(confirmation);
    emit textsChanged();
}

void ChangePasswordPageState::submit()
{
    if (!busy())
        runDetached(changePassword(), QStringLiteral("ChangePasswordPage.change"));
}

// The old password only has to be filled in and has no minimum length, so a short one can still be
// replaced. The new one must pass the length check and match its confirmation.
QCoro::Task<> ChangePasswordPageState::changePassword()
{
    FieldErrors errors;
    note(errors, QStringLiteral("old_password_field"), checkRequired(m_oldPassword, QStringLiteral("请输入旧密码")));
    note(errors, QStringLiteral("new_password_field"),
         checkMinLength(m_newPassword, 6, QStringLiteral("请输入新密码"), QStringLiteral("密码长度至少6位")));
    note(errors, QStringLiteral("confirm_password_field"),
         checkRequired(m_confirmation, QStringLiteral("请确认新密码")));
    if (!applyFieldErrors(std::move(errors)))
        co_return;
    if (m_newPassword != m_confirmation) {
        showMessage(QStringLiteral("两次输入的新密码不一致"), MessageBarQueue::Tone::Normal, kChangeMessageDuration);
        co_return;
    }
    setBusy(true);
    QPointer<ChangePasswordPageState> self(this);
    // Left before the answer, the user is still told which password holds.
    QPointer<MessageBarQueue> bar = environment() ? environment()->messageBar() : nullptr;
    // Speaks through the window's bar instead of the page, for answers that arrive after the page
    // is gone. The bar is tested too, as it can disappear during the same wait.
    const auto tell = [&bar](const QString &text) {
        if (bar)
            bar->show(text, MessageBarQueue::Tone::Normal, kChangeMessageDuration);
    };
    try {
        // The new password comes first and the old one second. Both are strings, so swapping them
        // would still compile.
        co_await api()->changePassword(m_newPassword, m_oldPassword);
        if (!self) {
            tell(QStringLiteral("密码修改成功"));
            co_return;
        }
        setBusy(false);
        showMessage(QStringLiteral("密码修改成功"), MessageBarQueue::Tone::Normal, kChangeMessageDuration);
        leave();
        co_return;
    } catch (const std::exception &error) {
        // Failures are reported after leaving as well, unlike in the other two forms, so silence
        // is not mistaken for a changed password.
        if (!self) {
            tell(describeFailure(error));
            co_return;
        }
        // This page shows the description as it comes.
        showMessage(describeFailure(error), MessageBarQueue::Tone::Normal, kChangeMessageDuration);
    }
    // Reached only after a failure with the page still there, so the user can correct the texts
    // and submit again.
    setBusy(false);
}
