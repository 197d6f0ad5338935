#include "user_guide_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/theme_palette.h"

#include <algorithm>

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

std::optional<qreal> UserGuidePageState::positionAfterKey(int key, qreal position, qreal extent, qreal contentExtent)
{
    const qreal end = std::max<qreal>(0, contentExtent - extent);
    qreal wanted = position;
    switch (key) {
    case Qt::Key_Up: wanted = position - kScrollStep; break;
    case Qt::Key_Down: wanted = position + kScrollStep; break;
    case Qt::Key_PageUp: wanted = position - extent; break;
    case Qt::Key_PageDown: wanted = position + extent; break;
    case Qt::Key_Home: wanted = 0; break;
    case Qt::Key_End: wanted = end; break;
    default: return std::nullopt;
    }
    return std::clamp<qreal>(wanted, 0, end);
}

QVariant UserGuidePageState::scrolledByKey(int key, qreal position, qreal extent, qreal contentExtent) const
{
    const auto wanted = positionAfterKey(key, position, extent, contentExtent);
    return wanted ? QVariant(*wanted) : QVariant();
}
