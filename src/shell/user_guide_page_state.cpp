#include "user_guide_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/theme_palette.h"

QColor UserGuidePageState::pageColor() const
{
    return getThemePrimaryColor(m_themeKey.value_or(QStringLiteral("light")));
}

void UserGuidePageState::environmentReady()
{
    runDetached(loadUserTheme(), QStringLiteral("UserGuidePage.load"));
}

QCoro::Task<> UserGuidePageState::loadUserTheme()
{
    if (!api())
        co_return;
    QPointer<UserGuidePageState> self(this);
    try {
        const User user = co_await api()->getUserProfile();
        if (!self)
            co_return;
        if (user.theme && !user.theme->isEmpty())
            m_themeKey = user.theme;
        emit pageColorChanged();
    } catch (const std::exception &error) {
        print(QStringLiteral("加载用户主题失败: ") + describeFailure(error));
    }
}
