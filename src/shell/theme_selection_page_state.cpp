#include "theme_selection_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/theme_palette.h"
#include "page_routes.h"

#include <QColor>
#include <QVariantMap>

const QList<ThemeCard> &themeCatalogue()
{
    static const QString basic = QStringLiteral("基础主题");
    static const QString young = QStringLiteral("年轻化主题");
    static const QList<ThemeCard> cards = {
        {basic, QStringLiteral("light"), QStringLiteral("浅色主题"), QStringLiteral("亮度高的白色背景"),
         QStringLiteral("light_mode"), 0xFFFFECB3, 0xFFFFF8E1},
        {basic, QStringLiteral("dark"), QStringLiteral("深色主题"), QStringLiteral("护眼的深色背景"),
         QStringLiteral("dark_mode"), 0xFF424242, 0xFF212121},
        {basic, QStringLiteral("auto"), QStringLiteral("自动主题"), QStringLiteral("跟随系统设置"),
         QStringLiteral("brightness_auto"), 0xFFBBDEFB, 0xFFE8EAF6},
        {young, QStringLiteral("candy"), QStringLiteral("樱花粉"), QStringLiteral("温柔浪漫的粉色系"),
         QStringLiteral("favorite"), 0xFFFF69B4, 0xFFFFB6D9},
        {young, QStringLiteral("sunset"), QStringLiteral("暖阳橙"), QStringLiteral("活力热情的橙色系"),
         QStringLiteral("wb_sunny"), 0xFFFF8C42, 0xFFFFB84D},
        {young, QStringLiteral("ocean"), QStringLiteral("深海蓝"), QStringLiteral("梦幻神秘的蓝色系"),
         QStringLiteral("waves"), 0xFF0066FF, 0xFF00B4DB},
        {young, QStringLiteral("grass"), QStringLiteral("青草绿"), QStringLiteral("清新自然的绿色系"),
         QStringLiteral("grass"), 0xFF9ACD32, 0xFFADFF2F},
    };
    return cards;
}

namespace {

// The words and icons of a card keep its first colour where it reads on
// the near-white card, and are deepened where it does not (the pale cards'
// pale yellow and blue were all but invisible); on the marked card they are
// white where white reads on the first colour, else near-black.
constexpr double kReadableWords = 4.5;

QVariantList cardsOf(const QString &group)
{
    QVariantList list;
    for (const ThemeCard &card : themeCatalogue()) {
        if (card.group != group)
            continue;
        const QColor first = QColor::fromRgba(card.firstColor);
        const QColor white(Qt::white);
        const QColor markedWords = contrastRatio(white, first) >= 3.0 ? white : QColor(0x21, 0x21, 0x21);
        list.append(QVariantMap{{QStringLiteral("key"), card.key},
                                {QStringLiteral("title"), card.title},
                                {QStringLiteral("description"), card.description},
                                {QStringLiteral("icon"), card.icon},
                                {QStringLiteral("firstColor"), first},
                                {QStringLiteral("secondColor"), QColor::fromRgba(card.secondColor)},
                                {QStringLiteral("inkColor"), readableOnLight(first, white, kReadableWords)},
                                {QStringLiteral("markedTextColor"), markedWords}});
    }
    return list;
}

} // namespace

QVariantList ThemeSelectionPageState::basicThemes() const
{
    return cardsOf(QStringLiteral("基础主题"));
}

QVariantList ThemeSelectionPageState::youngThemes() const
{
    return cardsOf(QStringLiteral("年轻化主题"));
}

void ThemeSelectionPageState::markTheme(const QString &key)
{
    if (m_selectedTheme == key)
        return;
    m_selectedTheme = key;
    emit selectedThemeChanged();
}

void ThemeSelectionPageState::setCurrentTheme(const QString &key)
{
    markTheme(key.isEmpty() ? QStringLiteral("light") : key);
}

void ThemeSelectionPageState::chooseTheme(const QString &key)
{
    if (busy())
        return;
    for (const ThemeCard &card : themeCatalogue()) {
        if (card.key == key) {
            runDetached(saveTheme(card.key, card.title), QStringLiteral("ThemeSelectionPage.save"));
            return;
        }
    }
}

QCoro::Task<> ThemeSelectionPageState::saveTheme(QString key, QString title)
{
    if (busy() || !api())
        co_return;
    setBusy(true);
    print(QStringLiteral("💾 [主题] 正在保存主题: ") + title + QStringLiteral("..."));
    QPointer<ThemeSelectionPageState> self(this);
    ApiService *service = api();
    QPointer<Navigator> stack = navigator();
    std::shared_ptr<TimerFactory> waits = timers();
    try {
        co_await service->updateUserTheme(key);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [主题] 保存主题失败: ") + describeFailure(error));
        if (!self)
            co_return;
        setBusy(false);
        showMessage(QStringLiteral("❌ 保存主题失败: ") + describeFailure(error), MessageBarQueue::Tone::Error,
                    kMessageDuration);
        co_return;
    }
    if (!self)
        co_return;
    markTheme(key);
    setBusy(false);
    print(QStringLiteral("🔄 [主题] 保存成功，刷新用户数据..."));
    try {
        const User user = co_await service->getUserProfile();
        if (!self)
            co_return;
        const QString theme = user.theme.value_or(QString());
        markTheme(theme.isEmpty() ? QStringLiteral("light") : theme);
    } catch (const std::exception &error) {
        print(QStringLiteral("刷新用户资料失败: ") + describeFailure(error));
    }
    if (!self)
        co_return;
    showMessage(QStringLiteral("✅ 已切换到 ") + title, MessageBarQueue::Tone::Success, kMessageDuration);
    co_await TimerFactory::sleep(waits, kCloseDelay);
    // A back press meanwhile closed this page: the page below stays.
    if (self && stack && stack->top() && stack->top()->name == PageRoutes::themeSelectionPage().name)
        stack->pop(QVariant(true));
    print(QStringLiteral("✅ [主题] 主题已保存并刷新: ") + title);
}
