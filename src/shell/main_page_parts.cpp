#include "main_page_parts.h"

namespace {

class InertDeepLinkSource final : public DeepLinkSource
{
public:
    QCoro::Task<> initialize() override { co_return; }
    std::optional<Action> parseLink(const QString &) const override { return std::nullopt; }
    void dispose() override {}
};

class InertShortcutSource final : public ShortcutSource
{
public:
    QCoro::Task<std::optional<QString>> getInitialShortcut() override { co_return std::nullopt; }
};

class InertReminderPresenter final : public ReminderPresenter
{
public:
    void enqueueReminderDialog(QVariantMap) override {}
    QCoro::Task<> suspendForegroundReminderNotifications(QString) override { co_return; }
    QCoro::Task<> restoreBackgroundReminderNotifications() override { co_return; }
    QCoro::Task<> replayPendingRemindersAsTopBanners(QString) override { co_return; }
    void removeResumeReminderBannerOverlay() override {}
};

class InertUnreadTotals final : public UnreadTotals
{
public:
    int total() const override { return 0; }
    QCoro::Task<> checkNewGuestbookMessages() override { co_return; }
    QCoro::Task<> updateTotalUnreadCount() override { co_return; }
};

} // namespace

MainPageParts makeInertMainPageParts(MainPageState &)
{
    MainPageParts parts;
    parts.deepLinks = std::make_unique<InertDeepLinkSource>();
    parts.shortcuts = std::make_unique<InertShortcutSource>();
    parts.reminders = std::make_unique<InertReminderPresenter>();
    parts.unread = std::make_unique<InertUnreadTotals>();
    return parts;
}
