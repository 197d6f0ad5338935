/*
 * Carries a held chat reply through the security dialogs and back to the page. ChatSecurityFlow
 * turns the reply into a request and waits for the dialog's outcome, while the dialog state checks
 * the typed fields, calls the server and finishes with the resumed reply or the wish to reset. A
 * resumed reply has two ways out: the outcome while the dialog is still open, or the request's
 * lateReply once it is closed. Choosing the reset ends the verify dialog and starts a detached
 * flow that requests the e-mail code before opening its own dialog. Dialog, page and bar may
 * disappear during a wait, so the coroutines hold them by QPointer.
 */
#include "security_dialogs.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "main_chat_page_state.h"
#include "ui/message_bar_queue.h"

#include <QRegularExpression>

namespace {

const QUrl kSecurityView(QStringLiteral("qrc:/qt/qml/Marlow/chat/SecurityCodeDialog.qml"));

// Callers pass a QPointer, which turns into null once the bar is destroyed; the text is then
// dropped.
void showBar(MessageBarQueue *bar, const QString &text)
{
    if (bar)
        bar->show(text);
}

// Hands a resumed reply to the page when it is still there.
void handOn(QPointer<MainChatPageState> page, ChatResponse reply)
{
    // lateReply returns nothing that could be awaited, so the page's handling runs detached.
    if (page)
        runDetached(page->handleAssistantResponse(std::move(reply)), QStringLiteral("MainChatPage.resumedReply"));
}

} // namespace

SecurityCodeDialogState::SecurityCodeDialogState(SecurityDialogRequest request, ApiService *api,
                                                 std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_request(std::move(request))
    , m_api(api)
{}

bool SecurityCodeDialogState::isValidCode(const QString &code)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString trimmed = code.trimmed();
    // Length and pattern are both needed: " 123456 " passes once trimmed, "12345" is too short and
    // "12345a" fails the pattern.
    return trimmed.size() >= kMinimumLength && digits.match(trimmed).hasMatch();
}

// Gives only the first error found; no value means the fields may be sent.
std::optional<QString> SecurityCodeDialogState::inputError(SecurityDialogKind kind, const QString &code,
                                                           const QString &repetition, const QString &emailCode)
{
    static const QRegularExpression digits(QStringLiteral("^[0-9]+$"));
    const QString trimmedCode = code.trimmed();
    const QString trimmedRepetition = repetition.trimmed();
    switch (kind) {
    case SecurityDialogKind::Create:
        if (!isValidCode(trimmedCode))
            return QStringLiteral("请输入6位数及以上纯数字验证码");
        // Both sides are trimmed, as runSubmit sends them, so "123456 " and "123456" agree.
        if (trimmedRepetition != trimmedCode)
            return QStringLiteral("两次输入的验证码不一致");
        return std::nullopt;
    case SecurityDialogKind::Verify:
        // The server judges the form of the code.
        if (trimmedCode.isEmpty())
            return QStringLiteral("请输入安全验证码");
        return std::nullopt;
    case SecurityDialogKind::Reset: {
        const QString trimmedEmail = emailCode.trimmed();
        // The mailed code must have exactly six digits, the new one at least six: "1234567" is
        // refused here but accepted by isValidCode.
        if (trimmedEmail.size() != kEmailCodeLength || !digits.match(trimmedEmail).hasMatch())
            return QStringLiteral("请输入邮箱中的6位验证码");
        if (!isValidCode(trimmedCode))
            return QStringLiteral("新安全验证码需为6位数及以上纯数字");
        if (trimmedRepetition != trimmedCode)
            return QStringLiteral("两次输入的新安全验证码不一致");
        return std::nullopt;
    }
    }
    // Each kind returns inside the switch; this serves only a value outside the enum.
    return std::nullopt;
}

QString SecurityCodeDialogState::shownError(const QString &description)
{
    static const QString prefix = QStringLiteral("Exception: ");
    QString shown = description;
    // The prefix is cut wherever it first stands, not only at the start: "A: Exception: b" becomes
    // "A: b".
    if (const qsizetype at = shown.indexOf(prefix); at >= 0)
        shown.remove(at, prefix.size());
    return shown;
}

QString SecurityCodeDialogState::title() const
{
    switch (m_request.kind) {
    case SecurityDialogKind::Create: return QStringLiteral("创建安全验证码");
    case SecurityDialogKind::Verify: return QStringLiteral("输入安全验证码");
    case SecurityDialogKind::Reset: return QStringLiteral("重置安全验证码");
    }
    return {};
}

QString SecurityCodeDialogState::prompt() const
{
    // runResetFlow leaves the request's prompt empty, so the reset text has to come from here.
    if (m_request.kind == SecurityDialogKind::Reset)
        return QStringLiteral("请查看绑定邮箱中的重置验证码，然后输入两次新的安全验证码。");
    return m_request.prompt;
}

QString SecurityCodeDialogState::confirmText() const
{
    switch (m_request.kind) {
    case SecurityDialogKind::Create: return QStringLiteral("创建并查看");
    case SecurityDialogKind::Verify: return QStringLiteral("验证");
    case SecurityDialogKind::Reset: return QStringLiteral("保存并继续");
    }
    return {};
}

QString SecurityCodeDialogState::cancelText() const
{
    return m_request.kind == SecurityDialogKind::Create ? QStringLiteral("稍后再说") : QStringLiteral("取消");
}

QString SecurityCodeDialogState::emailCodeLabel() const
{
    // Matches inputError, which looks at the e-mail code only for a reset.
    return m_request.kind == SecurityDialogKind::Reset ? QStringLiteral("邮箱验证码") : QString();
}

QString SecurityCodeDialogState::codeLabel() const
{
    switch (m_request.kind) {
    case SecurityDialogKind::Create: return QStringLiteral("请输入新验证码");
    case SecurityDialogKind::Verify: return QStringLiteral("安全验证码");
    case SecurityDialogKind::Reset: return QStringLiteral("新安全验证码");
    }
    return {};
}

QString SecurityCodeDialogState::codeHint() const
{
    return m_request.kind == SecurityDialogKind::Create ? QStringLiteral("至少6位数字") : QString();
}

QString SecurityCodeDialogState::repetitionLabel() const
{
    switch (m_request.kind) {
    case SecurityDialogKind::Create: return QStringLiteral("请再次输入验证码");
    // Verify takes the code once; inputError ignores the repetition for it.
    case SecurityDialogKind::Verify: return {};
    case SecurityDialogKind::Reset: return QStringLiteral("确认新安全验证码");
    }
    return {};
}

void SecurityCodeDialogState::setCode(const QString &code)
{
    // An unchanged text emits nothing, which ends the round when a view writes back what it was
    // just told. The text is kept as typed; trimming waits for the check and the sending.
    if (m_code == code)
        return;
    m_code = code;
    emit fieldsChanged();
}

void SecurityCodeDialogState::setRepetition(const QString &repetition)
{
    if (m_repetition == repetition)
        return;
    m_repetition = repetition;
    emit fieldsChanged();
}

void SecurityCodeDialogState::setEmailCode(const QString &emailCode)
{
    if (m_emailCode == emailCode)
        return;
    m_emailCode = emailCode;
    emit fieldsChanged();
}

void SecurityCodeDialogState::setErrorText(const QString &text)
{
    if (m_errorText == text)
        return;
    m_errorText = text;
    emit errorTextChanged();
}

void SecurityCodeDialogState::setSubmitting(bool submitting)
{
    if (m_submitting == submitting)
        return;
    m_submitting = submitting;
    emit submittingChanged();
}

void SecurityCodeDialogState::submit()
{
    // The view cannot await a coroutine, so the button starts it detached.
    runDetached(runSubmit(), QStringLiteral("SecurityCodeDialog.submit"));
}

void SecurityCodeDialogState::chooseReset()
{
    // While a submit is running its result decides how the dialog ends, so the reset has to wait.
    if (!resetAvailable() || m_submitting)
        return;
    SecurityDialogOutcome outcome;
    outcome.resetChosen = true;
    finish(QVariant::fromValue(outcome));
}

QCoro::Task<> SecurityCodeDialogState::runSubmit()
{
    // A second press during the calls, or one after the dialog was answered, must not send the
    // codes again.
    if (m_submitting || answered())
        co_return;
    // Checked before the submitting flag is set, so this early return has no flag to clear.
    if (const std::optional<QString> error = inputError(m_request.kind, m_code, m_repetition, m_emailCode)) {
        setErrorText(*error);
        co_return;
    }
    // Set before the first co_await, so that a second press already finds it.
    setSubmitting(true);
    setErrorText(QString());

    // Everything the calls need is copied first: the dialog may close while they run.
    QPointer<SecurityCodeDialogState> self(this);
    ApiService *api = m_api;
    const SecurityDialogKind kind = m_request.kind;
    const std::function<void(ChatResponse)> lateReply = m_request.lateReply;
    const QString code = m_code.trimmed();
    const QString repetition = m_repetition.trimmed();
    const QString emailCode = m_emailCode.trimmed();
    std::optional<ChatResponse> resumed;
    std::optional<QString> failure;
    try {
        // A missing service takes the same path as a failed call and ends as error text in the
        // dialog.
        if (!api)
            throw ApiError::raised(QStringLiteral("没有服务器"));
        if (kind == SecurityDialogKind::Create) {
            // The code must exist before it can be proved. If setting it throws, the second call
            // is skipped and resumed stays empty.
            co_await api->setSecurityCode(code, repetition);
            resumed = co_await api->verifySecurityCodeAndResume(code);
        } else if (kind == SecurityDialogKind::Verify) {
            resumed = co_await api->verifySecurityCodeAndResume(code);
        } else {
            // The reset call itself gives the held reply, so no separate verify follows.
            resumed = co_await api->resetSecurityCode(emailCode, code, repetition);
        }
    } catch (const std::exception &error) {
        // Only noted here: whether the dialog still exists to show it is checked below.
        failure = describeFailure(error);
    }
    // The pointer is tested before answered() is called on it. From a destroyed dialog no member
    // may be touched, which is why only the local copies are used; a failure that comes this late
    // is dropped.
    if (!self || self->answered()) {
        // Closed meanwhile: nothing of it changes, the reply still goes on.
        if (resumed && lateReply)
            lateReply(*resumed);
        co_return;
    }
    setSubmitting(false);
    if (failure) {
        // The dialog stays open with its fields as typed, ready for another try.
        setErrorText(shownError(*failure));
        co_return;
    }
    SecurityDialogOutcome outcome;
    outcome.resumed = resumed;
    finish(QVariant::fromValue(outcome));
}

QCoro::Task<std::optional<SecurityDialogOutcome>>
WindowSecurityDialogOpener::openSecurityDialog(SecurityDialogRequest request)
{
    // Thrown rather than returned as no value, which callers would take for a closed dialog.
    if (!m_host)
        throw DialogError("no dialog host for the security dialogs");
    auto state = std::make_unique<SecurityCodeDialogState>(std::move(request), m_api);
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kSecurityView, QStringLiteral("dialogState"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    // A dialog closed without an answer and an answer of another type both count as no outcome.
    if (!result || !result->canConvert<SecurityDialogOutcome>())
        co_return std::nullopt;
    co_return result->value<SecurityDialogOutcome>();
}

ChatSecurityFlow::ChatSecurityFlow(Setup setup, MainChatPageState &page)
    : m_setup(std::move(setup))
    , m_page(&page)
{}

// The returned reply is for the caller to handle. No value means that no dialog could open, that
// it closed unanswered, or that the reset flow took over.
QCoro::Task<std::optional<ChatResponse>> ChatSecurityFlow::presentSecurityDialog(ChatResponse reply)
{
    // Everything used after the wait is copied from the members first; the shared pointer also
    // keeps the opener alive for the reset flow.
    const std::shared_ptr<SecurityDialogOpener> opener = m_setup.opener;
    if (!opener || !opener->canOpen())
        co_return std::nullopt;
    ApiService *api = m_setup.api;
    const QPointer<MessageBarQueue> bar(m_setup.messageBar);
    const QPointer<MainChatPageState> page = m_page;

    SecurityDialogRequest request;
    // Any action other than "create_code", an empty one included, opens the verify dialog.
    const bool creating = reply.securityAction == QLatin1String("create_code");
    request.kind = creating ? SecurityDialogKind::Create : SecurityDialogKind::Verify;
    request.prompt = reply.response;
    request.resetAvailable = reply.resetAvailable;
    // Captures by value because it may run after this coroutine has ended. It repeats the success
    // text since a closed dialog gives no outcome, and the code after the wait returns before
    // showing it.
    request.lateReply = [bar, page, creating](ChatResponse resumed) {
        if (creating)
            showBar(bar, QStringLiteral("安全验证码创建成功"));
        handOn(page, std::move(resumed));
    };
    QCoro::Task<std::optional<SecurityDialogOutcome>> shown = opener->openSecurityDialog(std::move(request));
    const std::optional<SecurityDialogOutcome> outcome = co_await std::move(shown);
    if (!outcome)
        co_return std::nullopt;
    if (outcome->resetChosen) {
        // Detached, so the caller gets its answer at once instead of waiting for the mail and a
        // second dialog.
        runDetached(runResetFlow(opener, api, bar, page), QStringLiteral("MainChatPage.securityCodeReset"));
        co_return std::nullopt;
    }
    if (creating && outcome->resumed)
        showBar(bar, QStringLiteral("安全验证码创建成功"));
    co_return outcome->resumed;
}

// Static and fed by value, so it does not depend on the ChatSecurityFlow that started it. The
// opener must not be null; presentSecurityDialog has checked that.
QCoro::Task<> ChatSecurityFlow::runResetFlow(std::shared_ptr<SecurityDialogOpener> opener, ApiService *api,
                                             QPointer<MessageBarQueue> bar, QPointer<MainChatPageState> page)
{
    try {
        if (!api)
            throw ApiError::raised(QStringLiteral("没有服务器"));
        // The mail comes before the dialog: if the request fails, the bar tells why and no dialog
        // asks for a code that was not sent.
        co_await api->requestSecurityResetCode();
    } catch (const std::exception &error) {
        showBar(bar, QStringLiteral("发送重置验证码失败: ") + describeFailure(error));
        co_return;
    }
    showBar(bar, QStringLiteral("重置验证码已发送到绑定邮箱"));
    // Asked again because the answer may have changed while the request ran.
    if (!opener->canOpen())
        co_return;

    SecurityDialogRequest request;
    request.kind = SecurityDialogKind::Reset;
    request.lateReply = [bar, page](ChatResponse resumed) {
        showBar(bar, QStringLiteral("安全验证码已重置"));
        handOn(page, std::move(resumed));
    };
    QCoro::Task<std::optional<SecurityDialogOutcome>> shown = opener->openSecurityDialog(std::move(request));
    const std::optional<SecurityDialogOutcome> outcome = co_await std::move(shown);
    // A reply arriving after the dialog closed has its own way through lateReply, so there is
    // nothing to do here.
    if (!outcome || !outcome->resumed)
        co_return;
    showBar(bar, QStringLiteral("安全验证码已重置"));
    // The page is tested only now, after the wait. This flow is already detached, so it can await
    // the page directly.
    if (page)
        co_await page->handleAssistantResponse(*outcome->resumed);
}
