/*
 * Runs the settings page: it shows the user, opens the account and look pages, hands web pages to
 * the desktop's browser and signs out. Two users are kept: m_handedIn is the last one given from
 * outside, m_currentUser the one shown, which refreshUserProfile() can renew on its own. The
 * invokable methods either push a page at once or start a coroutine; the profile and theme routes
 * wait for their page to close and then reload the user. After a wait, a QPointer tells whether
 * the page or navigator is still there.
 */
#include "settings_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/theme_palette.h"
#include "page_routes.h"
#include "platform/url_opener.h"

// One signal is wired to the other, so a new environment makes the bindings read avatarUrl()
// again.
SettingsPageState::SettingsPageState(QObject *parent)
    : AccountPageState(parent)
{
    // The avatar's address needs the server's.
    connect(this, &AccountPageState::environmentChanged, this, &SettingsPageState::currentUserChanged);
}

SettingsPageState::SettingsPageState(PageEnvironment *environment, AccountPageServices services, QObject *parent)
    : AccountPageState(environment, std::move(services), parent)
{}

void SettingsPageState::setUser(const User &user)
{
    // Compared with the user last handed in, not the one shown. If theme "a" was handed in and a
    // reload brought "b", being handed "a" again leaves "b" in place.
    if (m_handedIn && m_handedIn->id == user.id && m_handedIn->theme == user.theme) {
        m_handedIn = user;
        return;
    }
    if (m_handedIn) {
        print(QStringLiteral("📄 [SettingsPage] 用户已变化，更新显示"));
        print(QStringLiteral("   旧 theme: ") + m_handedIn->theme.value_or(QString()));
        print(QStringLiteral("   新 theme: ") + user.theme.value_or(QString()));
    }
    m_handedIn = user;
    m_currentUser = user;
    emit currentUserChanged();
}

void SettingsPageState::setUserValue(const QVariant &value)
{
    // A value that is not a User is ignored and the shown user stays.
    if (value.canConvert<User>())
        setUser(value.value<User>());
}

QString SettingsPageState::avatarUrl() const
{
    if (!api())
        return {};
    return api()->fullAvatarUrl(m_currentUser.avatarUrl).value_or(QString());
}

QColor SettingsPageState::gradientStart() const
{
    // Derived from the shown user at each read, so a reload that brings another theme recolours
    // the header through currentUserChanged.
    return ThemePalette::forKey(m_currentUser.theme.value_or(QString())).gradientStart;
}

QColor SettingsPageState::gradientEnd() const
{
    return ThemePalette::forKey(m_currentUser.theme.value_or(QString())).gradientEnd;
}

QString SettingsPageState::webPage(const QString &file) const
{
    // Plain joining, so the file has to bring its own leading slash. Without an API the text, and
    // the address made from it, is empty.
    return api() ? api()->baseText() + file : QString();
}

QUrl SettingsPageState::privacyPolicyUrl() const
{
    return QUrl(webPage(QStringLiteral("/privacy-policy.html")));
}

QUrl SettingsPageState::supportUrl() const
{
    return QUrl(webPage(QStringLiteral("/support.html")));
}

QUrl SettingsPageState::termsUrl() const
{
    return QUrl(webPage(QStringLiteral("/terms.html")));
}

void SettingsPageState::openProfile()
{
    runDetached(profileRoute(), QStringLiteral("SettingsPage.profile"));
}

void SettingsPageState::openAssistantLook()
{
    pushPage(PageRoutes::assistantLookPage());
}

void SettingsPageState::openTheme()
{
    runDetached(themeRoute(), QStringLiteral("SettingsPage.theme"));
}

void SettingsPageState::openChatBackground()
{
    pushPage(PageRoutes::chatBackgroundPage());
}

void SettingsPageState::openChangePassword()
{
    pushPage(PageRoutes::changePasswordPage());
}

void SettingsPageState::openPrivacyPolicy()
{
    runDetached(openExternalPage(privacyPolicyUrl(), QStringLiteral("隐私政策")),
                QStringLiteral("SettingsPage.openPrivacyPolicy"));
}

void SettingsPageState::openSupport()
{
    runDetached(openExternalPage(supportUrl(), QStringLiteral("支持页面")), QStringLiteral("SettingsPage.openSupport"));
}

void SettingsPageState::openTerms()
{
    runDetached(openExternalPage(termsUrl(), QStringLiteral("用户协议")), QStringLiteral("SettingsPage.openTerms"));
}

void SettingsPageState::logout()
{
    runDetached(signOut(), QStringLiteral("SettingsPage.logout"));
}

QCoro::Task<> SettingsPageState::profileRoute()
{
    if (!navigator())
        co_return;
    QPointer<SettingsPageState> self(this);
    // The page gets a copy of the shown user at once and can draw before its own load answers.
    QCoro::Task<QVariant> closed = navigator()->pushForResult(PageRoutes::profilePage(m_currentUser));
    co_await std::move(closed);
    // The closing result is not looked at: the phone or avatar may have changed however the page
    // was left.
    if (self)
        runDetached(refreshUserProfile(), QStringLiteral("SettingsPage.refresh"));
}

QCoro::Task<> SettingsPageState::themeRoute()
{
    if (!navigator())
        co_return;
    QPointer<SettingsPageState> self(this);
    print(QStringLiteral("📄 [SettingsPage] 打开主题设置页面"));
    QCoro::Task<QVariant> closed =
        navigator()->pushForResult(PageRoutes::themeSelectionPage(m_currentUser.theme.value_or(QString())));
    const QVariant result = co_await std::move(closed);
    print(QStringLiteral("📄 [SettingsPage] 从主题设置页返回，result = ")
          + (result.isValid() ? result.toString() : QStringLiteral("null")));
    // The type is checked first because QVariant would also turn a text such as "true" into true.
    // A page closed without a result gives an invalid value and stops here.
    if (!self || result.metaType() != QMetaType::fromType<bool>() || !result.toBool())
        co_return;
    print(QStringLiteral("📄 [SettingsPage] 主题已更新，刷新用户数据..."));
    // Waited for before themeChanged goes out, so listeners that read the user find the reloaded
    // theme. A failed reload is only logged, and the signal still follows.
    co_await refreshUserProfile();
    if (!self)
        co_return;
    print(QStringLiteral("📄 [SettingsPage] 用户数据已刷新"));
    print(QStringLiteral("📄 [SettingsPage] 调用 onThemeChanged 回调，通知 MainPage 更新主题"));
    emit themeChanged();
}

QCoro::Task<> SettingsPageState::refreshUserProfile()
{
    if (!api())
        co_return;
    QPointer<SettingsPageState> self(this);
    try {
        const User user = co_await api()->getUserProfile();
        if (!self)
            co_return;
        // m_handedIn is left alone on purpose of the comparison in setUser(), which needs the last
        // user given from outside.
        m_currentUser = user;
        emit currentUserChanged();
    } catch (const std::exception &error) {
        print(QStringLiteral("刷新用户资料失败: ") + describeFailure(error));
    }
}

// Address and label are taken by value, since the coroutine still needs them after the caller's
// temporaries are gone.
QCoro::Task<> SettingsPageState::openExternalPage(QUrl url, QString label)
{
    // Held, not reached through the page, which may go while the desktop answers.
    const std::shared_ptr<UrlOpener> urls = services().urls;
    QPointer<SettingsPageState> self(this);
    // Stays false when there is no opener, so that case gets the same message as an opener that
    // answers false.
    bool opened = false;
    try {
        if (urls) {
            QCoro::Task<bool> opening = urls->openWebPage(url);
            opened = co_await std::move(opening);
        }
    } catch (const std::exception &error) {
        if (self)
            showMessage(QStringLiteral("打开") + label + QStringLiteral("失败: ") + describeFailure(error));
        co_return;
    }
    if (self && !opened)
        showMessage(QStringLiteral("无法打开") + label);
}

// A failed logout request is logged and does not stop the way to the sign-in page. Without an API
// nothing happens at all.
QCoro::Task<> SettingsPageState::signOut()
{
    if (!api())
        co_return;
    // The root's navigator carries what follows: the main page may have
    // left this page by the answer.
    QPointer<Navigator> stack = navigator();
    try {
        co_await api()->logout();
    } catch (const std::exception &error) {
        print(QStringLiteral("退出登录失败: ") + describeFailure(error));
    }
    // Signed out either way: only the sign-in page stays.
    if (stack)
        stack->clearAndPush(PageRoutes::loginPage());
}
