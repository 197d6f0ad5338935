/*
 * The fakes here share one PartsLog through a shared_ptr, so calls made on different parts land in
 * a single list and their relative order can be compared. The same log also carries the scripted
 * answers: a test fills in the links, the initial shortcut or the unread total before the page
 * asks for them. Coroutine methods append their entry and finish without suspending. The deliver
 * methods go the other way and emit a signal as the host would, leaving no entry in the log.
 */
#pragma once

// Stand-ins for the main page's parts and the lifecycle, recording what the
// page asks of them into one shared log so tests can check the order.

#include "fakes.h"
#include "shell/main_page_parts.h"

#include <QStringList>
#include <memory>

// Only calls is written by the fakes; the other fields are inputs that a test sets, and they are
// read at the moment of the call, so they can change between calls.
struct PartsLog
{
    QStringList calls;
    int unreadTotal = 0;
    std::optional<QString> initialShortcut;
    QHash<QString, DeepLinkSource::Action> links;
    // Compares whole entries, so one with a reason or content after the colon is counted only when
    // that suffix is given too.
    int count(const QString &call) const { return int(calls.count(call)); }
};

class RecordingDeepLinkSource final : public DeepLinkSource
{
public:
    explicit RecordingDeepLinkSource(std::shared_ptr<PartsLog> log)
        : m_log(std::move(log))
    {}
    QCoro::Task<> initialize() override
    {
        m_log->calls << QStringLiteral("links.initialize");
        co_return;
    }
    std::optional<Action> parseLink(const QString &link) const override
    {
        // Without this check an unknown link would come back as a default-made Action instead of
        // no action.
        if (!m_log->links.contains(link))
            return std::nullopt;
        return m_log->links.value(link);
    }
    void dispose() override { m_log->calls << QStringLiteral("links.dispose"); }
    void deliver(const QString &link) { emit linkReceived(link); }

private:
    std::shared_ptr<PartsLog> m_log;
};

class RecordingShortcutSource final : public ShortcutSource
{
public:
    explicit RecordingShortcutSource(std::shared_ptr<PartsLog> log)
        : m_log(std::move(log))
    {}
    QCoro::Task<std::optional<QString>> getInitialShortcut() override { co_return m_log->initialShortcut; }
    void deliver(const QString &token) { emit shortcutReceived(token); }

private:
    std::shared_ptr<PartsLog> m_log;
};

class RecordingReminderPresenter final : public ReminderPresenter
{
public:
    explicit RecordingReminderPresenter(std::shared_ptr<PartsLog> log)
        : m_log(std::move(log))
    {}
    void enqueueReminderDialog(QVariantMap reminder) override
    {
        m_log->calls << QStringLiteral("reminders.enqueue:") + reminder.value(QStringLiteral("content")).toString();
    }
    QCoro::Task<> suspendForegroundReminderNotifications(QString reason) override
    {
        m_log->calls << QStringLiteral("reminders.suspend:") + reason;
        co_return;
    }
    QCoro::Task<> restoreBackgroundReminderNotifications() override
    {
        m_log->calls << QStringLiteral("reminders.restore");
        co_return;
    }
    QCoro::Task<> replayPendingRemindersAsTopBanners(QString reason) override
    {
        m_log->calls << QStringLiteral("reminders.replay:") + reason;
        co_return;
    }
    void removeResumeReminderBannerOverlay() override { m_log->calls << QStringLiteral("reminders.removeOverlay"); }

private:
    std::shared_ptr<PartsLog> m_log;
};

class RecordingUnreadTotals final : public UnreadTotals
{
public:
    explicit RecordingUnreadTotals(std::shared_ptr<PartsLog> log)
        : m_log(std::move(log))
    {}
    int total() const override { return m_total; }
    QCoro::Task<> checkNewGuestbookMessages() override
    {
        m_log->calls << QStringLiteral("unread.checkGuestbook");
        // The call is logged before the total changes, so a slot on totalChanged already finds
        // this entry in the log.
        setTotal(m_log->unreadTotal);
        co_return;
    }
    QCoro::Task<> updateTotalUnreadCount() override
    {
        m_log->calls << QStringLiteral("unread.update");
        setTotal(m_log->unreadTotal);
        co_return;
    }
    void setTotal(int total)
    {
        if (total == m_total)
            return;
        // The new value is stored before the signal, so a slot that calls total() reads it. With
        // unreadTotal at 3, a first update emits 3 and a second one emits nothing.
        m_total = total;
        emit totalChanged(total);
    }

private:
    std::shared_ptr<PartsLog> m_log;
    int m_total = 0;
};
