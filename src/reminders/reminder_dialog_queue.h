#pragma once

#include "platform/timer_factory.h"
#include "reminder_banners.h"
#include "reminder_presentation.h"
#include "reminder_presenter.h"
#include "reminder_schedule_hooks.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class ApiService;
class Clock;
class MessageBarQueue;
class ReminderSheetOpener;

// The main page's presenter of due reminders that arrive in the foreground
// (socket events, opened banners): a first-in first-out queue that shows one
// action sheet at a time, refuses a reminder shown or waiting already, carries
// out the sheet's answer, and resynchronises the local schedule after a
// snooze at most once every 8 seconds (a refused resync runs once when the
// 8 seconds are over). It also shows the reminders still unconfirmed on the
// server, after the first frame and on every resume, as banners at the top
// of the window: one at a time, by due time, none twice (not while it waits
// here or in the dialog queue); a tap on one hands it to the dialog queue,
// closing it confirms nothing.
class ReminderDialogQueue final : public QObject, public ReminderPresenter
{
    Q_OBJECT

public:
    static constexpr qint64 kShownLifetimeMs = 300'000;
    static constexpr qint64 kSyncSpacingMicros = 8'000'000;
    static constexpr std::chrono::milliseconds kMessageDuration{4000};

    // Runs a step after the page's next frame.
    using FrameScheduler = std::function<void(std::function<void()> step)>;

    struct Setup
    {
        ApiService *api = nullptr;
        ReminderSheetOpener *sheets = nullptr;
        ReminderPresentationRegistry *registry = nullptr; // the process-wide one when null
        MessageBarQueue *messages = nullptr;              // no message bars when null
        std::function<bool()> isPageShown;                // shown when empty
        FrameScheduler afterNextFrame;                    // the next event-loop turn when empty
        const Clock *clock = nullptr;                     // the system clock when null
        std::shared_ptr<TimerFactory> timers;             // Qt timers when null
        ReminderScheduleHooks schedule;
        std::shared_ptr<ReminderBannerOpener> banners; // no banners when null
    };

    explicit ReminderDialogQueue(Setup setup, QObject *parent = nullptr);
    ~ReminderDialogQueue() override;

    void enqueueReminderDialog(QVariantMap reminder) override;
    void enqueueReminderDialog(const QJsonObject &reminder);
    QCoro::Task<> suspendForegroundReminderNotifications(QString reason) override;
    QCoro::Task<> restoreBackgroundReminderNotifications() override;
    // Fetches both unconfirmed lists and queues them as banners; a replay
    // while one runs is skipped.
    QCoro::Task<> replayPendingRemindersAsTopBanners(QString reason) override;
    void removeResumeReminderBannerOverlay() override;
    void enqueueResumeReminderBanner(const QJsonObject &banner);
    // The close button and a tap on the active banner.
    void dismissActiveResumeReminderBanner();
    void openActiveResumeReminderBanner();

    // After a snooze: one resync at a time, starts at least 8 seconds apart.
    QCoro::Task<> syncLocalReminderSchedule();

    bool isShowingReminderDialog() const { return m_isShowingReminderDialog; }
    qsizetype queuedCount() const { return m_queue.size(); }
    bool isSyncingReminderSchedule() const { return m_isSyncingReminderSchedule; }
    bool hasTrailingSync() const { return bool(m_trailingSync); }
    bool isReplayingResumeBanners() const { return m_isReplayingResumeBanners; }
    const std::optional<QJsonObject> &activeResumeBanner() const { return m_activeResumeBanner; }
    const QList<QJsonObject> &resumeBannerQueue() const { return m_resumeBannerQueue; }
    bool hasResumeBannerOverlay() const { return !m_bannerState.isNull(); }

private:
    void drainReminderDialogQueue();
    void showReminderDialog(QJsonObject reminder);
    QCoro::Task<> runSheet(QJsonObject reminder, std::optional<qint64> id, qint64 flag);
    QCoro::Task<> handleReminderSnooze(std::optional<qint64> id, QString snoozeType);
    void rememberShownId(qint64 id);
    void rememberShownContent(const QString &content);
    void armTrailingSync(qint64 delayMicros);
    void showMessage(const QString &text);
    bool isPageShown() const;
    void afterNextFrame(std::function<void()> step);
    void drainResumeReminderBannerQueue();
    void showResumeReminderBannerOverlay();
    QCoro::Task<> awaitBanner(QCoro::Task<std::optional<QVariant>> shown, int generation);
    std::optional<QJsonObject> bannerPreview() const;
    bool wasJustPresented(const QJsonObject &banner) const;
    // The banners of reminders just presented by another road go.
    void dropBannersPresentedElsewhere();

    Setup m_setup;
    QList<QJsonObject> m_queue;
    bool m_isShowingReminderDialog = false;
    QSet<qint64> m_shownReminderIds;
    QSet<QString> m_shownReminderContents;
    QHash<qint64, std::shared_ptr<TimerHandle>> m_idTimers;
    QHash<QString, std::shared_ptr<TimerHandle>> m_contentTimers;
    bool m_isSyncingReminderSchedule = false;
    std::optional<qint64> m_lastReminderScheduleSyncAt; // µs since the epoch
    bool m_syncAgainAfterRunning = false;
    std::unique_ptr<TimerHandle> m_trailingSync;
    bool m_isReplayingResumeBanners = false;
    QList<QJsonObject> m_resumeBannerQueue;
    std::optional<QJsonObject> m_activeResumeBanner;
    QPointer<ReminderBannerState> m_bannerState; // the overlay entry
    int m_bannerGeneration = 0;                  // which entry an answer belongs to
};
