/*
 * Keeps the tab, the two badge counts and the theme key of the social centre; texts and colours
 * are derived from them when the view reads a property. start() launches both loads side by side.
 * The counts have several writers: loadBadgeCounts() sets both, while takeFriendRequestCount() and
 * handleGuestbookViewed() each correct one, and the last to write wins.
 */
#include "social_center_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/theme_palette.h"
#include "ui/navigator.h"

SocialCenterPageState::SocialCenterPageState(QObject *parent)
    : QObject(parent)
{}

SocialCenterPageState::SocialCenterPageState(Setup setup, QObject *parent)
    : QObject(parent)
    , SocialPageStart(std::move(setup))
{}

SocialCenterPageState::~SocialCenterPageState() = default;

void SocialCenterPageState::setEnvironment(PageEnvironment *environment)
{
    // SocialPageStart cannot be a second QObject base, so the signal is passed in as a callback
    // for it to call.
    changeEnvironment(environment, [this] { emit environmentChanged(); });
}

void SocialCenterPageState::componentComplete()
{
    markComplete();
}

void SocialCenterPageState::start()
{
    if (!beginStart(false))
        return;
    runDetached(loadBadgeCounts(), QStringLiteral("SocialCenterPage.loadBadgeCounts"));
    runDetached(loadUserTheme(), QStringLiteral("SocialCenterPage.loadUserTheme"));
}

QString SocialCenterPageState::friendsBadge() const
{
    return m_friendRequestCount > 0 ? QString::number(m_friendRequestCount) : QString();
}

QString SocialCenterPageState::guestbookBadge() const
{
    return m_guestbookUnreadCount > 0 ? QString::number(m_guestbookUnreadCount) : QString();
}

QString SocialCenterPageState::themeKey() const
{
    // "light" stands in until a theme is loaded, and stays if that load fails.
    return m_userTheme.value_or(QStringLiteral("light"));
}

QColor SocialCenterPageState::primaryColor() const
{
    return ThemePalette::forKey(themeKey()).primary;
}

QColor SocialCenterPageState::gradientStart() const
{
    return ThemePalette::forKey(themeKey()).gradientStart;
}

QColor SocialCenterPageState::gradientEnd() const
{
    return ThemePalette::forKey(themeKey()).gradientEnd;
}

QCoro::Task<> SocialCenterPageState::loadBadgeCounts()
{
    // The page may be destroyed during either co_await, so self is tested after each one before a
    // member is touched.
    QPointer<SocialCenterPageState> self(this);
    ApiService *api = m_setup.api;
    try {
        const QList<QJsonObject> requests = co_await api->getFriendRequests();
        if (!self)
            co_return;
        const qint64 unread = co_await api->getGuestbookUnreadCount();
        if (!self)
            co_return;
        // Stored only when both requests succeeded. With badges at 2 and 5, a fetched 3 followed
        // by a failed unread count leaves 2 and 5 in place, and the failure is only logged.
        m_friendRequestCount = requests.size();
        m_guestbookUnreadCount = unread;
        emit badgesChanged();
    } catch (const std::exception &error) {
        if (self)
            print(QStringLiteral("加载徽章数量失败: ") + describeFailure(error));
    }
}

QCoro::Task<> SocialCenterPageState::loadUserTheme()
{
    QPointer<SocialCenterPageState> self(this);
    ApiService *api = m_setup.api;
    try {
        const User user = co_await api->getUserProfile();
        if (!self)
            co_return;
        m_userTheme = user.theme;
        emit themeChanged();
    } catch (const std::exception &error) {
        if (self)
            print(QStringLiteral("加载用户主题失败: ") + describeFailure(error));
    }
}

void SocialCenterPageState::goBack()
{
    if (m_setup.navigator)
        m_setup.navigator->pop();
}

void SocialCenterPageState::selectTab(int index)
{
    // Before the start a tap is dropped whole, tab change and reload alike.
    if (!isStarted() || index < 0 || index > 1)
        return;
    if (m_currentTab != index) {
        m_currentTab = index;
        emit currentTabChanged();
    }
    // Has to stay outside the check above, or a tap on the friends tab already shown would no
    // longer reload.
    if (index == 0)
        runDetached(loadBadgeCounts(), QStringLiteral("SocialCenterPage.loadBadgeCounts"));
}

void SocialCenterPageState::takeFriendRequestCount(int count)
{
    // A negative count leaves the badge as it was, and an unchanged one emits nothing.
    if (count < 0 || count == m_friendRequestCount)
        return;
    m_friendRequestCount = count;
    emit badgesChanged();
}

void SocialCenterPageState::handleGuestbookViewed()
{
    // No request is sent from here, so the next loadBadgeCounts() replaces the 0 with the server's
    // number.
    if (m_guestbookUnreadCount == 0)
        return;
    m_guestbookUnreadCount = 0;
    emit badgesChanged();
}
