#include "login_page_state.h"

#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "page_routes.h"

LoginPageState::LoginPageState(QObject *parent)
    : QObject(parent)
{}

LoginPageState::LoginPageState(TesselAppState *appState, QObject *parent)
    : QObject(parent)
    , m_appState(appState)
{}

void LoginPageState::setAppState(TesselAppState *appState)
{
    if (m_appState == appState)
        return;
    m_appState = appState;
    emit appStateChanged();
}

void LoginPageState::setUsername(const QString &username)
{
    if (m_username == username)
        return;
    m_username = username;
    emit usernameChanged();
}

void LoginPageState::setPassword(const QString &password)
{
    if (m_password == password)
        return;
    m_password = password;
    emit passwordChanged();
}

void LoginPageState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

void LoginPageState::togglePasswordHidden()
{
    m_passwordHidden = !m_passwordHidden;
    emit passwordHiddenChanged();
}

void LoginPageState::showMessage(const QString &text)
{
    if (m_appState)
        m_appState->messageBar()->show(text);
}

void LoginPageState::login()
{
    if (m_busy)
        return;
    runDetached(signIn(), QStringLiteral("login"));
}

QCoro::Task<> LoginPageState::signIn()
{
    if (m_busy || !m_appState)
        co_return;
    // Emptiness is tested on the texts as typed: blanks alone pass.
    if (m_username.isEmpty() || m_password.isEmpty()) {
        showMessage(QStringLiteral("请输入用户名和密码"));
        co_return;
    }
    setBusy(true);
    QPointer<LoginPageState> self(this);
    QPointer<TesselAppState> app = m_appState;
    ApiService *api = app->services().api;
    try {
        const User user = co_await api->login(m_username.trimmed(), m_password);
        if (!self || !app)
            co_return;
        // A link opened during the call sits above the sign-in page; the
        // signed-in user leaves both, so nothing leads back to signing in.
        Navigator *stack = app->navigator();
        const std::optional<Route> top = stack->top();
        if (top && top->name == PageRoutes::loginPage().name)
            stack->replace(PageRoutes::mainPage(user));
        else
            stack->clearAndPush(PageRoutes::mainPage(user));
    } catch (const std::exception &error) {
        if (app) // the bar is the window's, so the message outlives the page
            app->messageBar()->show(QStringLiteral("登录失败: ") + describeFailure(error));
    }
    if (self)
        setBusy(false);
}

void LoginPageState::pushPage(const Route &route)
{
    if (!m_appState)
        return;
    try {
        m_appState->navigator()->push(route);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [LoginPage] 打开页面失败: ") + describeFailure(error));
    }
}

void LoginPageState::openResetPassword()
{
    pushPage(PageRoutes::resetPasswordPage());
}

void LoginPageState::openRegister()
{
    pushPage(PageRoutes::registerPage());
}
