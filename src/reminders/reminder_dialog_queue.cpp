/*
 * Presents reminders in two lanes, action sheets from m_queue and banners from
 * m_resumeBannerQueue, with a shared registry consulted by both. In each lane an enqueue step
 * refuses duplicates, a drain step starts the next item if the lane is free, and the end of an
 * item schedules another drain for after the next frame. A tapped banner crosses over into the
 * sheet lane. The sheet's answers start server calls, and a snooze also asks for a resync of the
 * local schedule, which is spaced out in time. Coroutines that touch the queue after a wait hold a
 * QPointer and check it first.
 */
#include "reminder_dialog_queue.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "platform/clock.h"
#include "reminder_action_sheet.h"
#include "reminder_presentation.h"
#include "reminder_record.h"
#include "ui/message_bar_queue.h"

#include <QMetaObject>
#include <QPointer>
#include <algorithm>
#include <chrono>

namespace {

const QString kTag = QStringLiteral("Reminder");
const QString kId = QStringLiteral("id");
const QString kContent = QStringLiteral("content");

bool isPresent(const QJsonValue &value)
{
    return !value.isUndefined() && !value.isNull();
}

QString textOf(const QJsonValue &value)
{
    return isPresent(value) ? jsonread::valueText(value) : QString();
}

// For the log: undefined becomes null first, so a missing field and an explicit null are written
// alike.
QString shownText(const QJsonValue &value)
{
    return jsonread::valueText(value.isUndefined() ? QJsonValue() : value);
}

// The id rule as the queue reads it: absent counts as the empty text.
std::optional<qint64> queueId(const QJsonValue &value)
{
    return parseReminderId(value);
}

// Confirmation failures are not the user's concern.
QCoro::Task<> confirmQuietly(ApiService *api, qint64 flag, qint64 id)
{
    // Works on the service pointer alone, so a confirmation under way does not depend on the queue
    // still existing. The service itself must outlive the call.
    try {
        co_await confirmReminderByType(*api, flag, id);
    } catch (const std::exception &) {}
}

// A sync that failed in the TLS handshake: Qt reports every TLS failure of a
// request, a broken handshake as much as a certificate it refuses, as
// SslHandshakeFailedError, and the server calls keep that code when they wrap.
bool isHandshakeFailure(const std::exception &error)
{
    const auto *api = dynamic_cast<const ApiError *>(&error);
    return api && api->networkError() == QNetworkReply::SslHandshakeFailedError;
}

} // namespace

ReminderDialogQueue::ReminderDialogQueue(Setup setup, QObject *parent)
    : QObject(parent)
    , m_setup(std::move(setup))
{
    Q_ASSERT(m_setup.api && m_setup.sheets);
    // Registry, clock and timers get defaults here because later code uses them without a null
    // check. Messages and banners may stay null and are tested at each use.
    if (!m_setup.registry)
        m_setup.registry = &ReminderPresentationRegistry::instance();
    if (!m_setup.clock)
        m_setup.clock = &Clock::system();
    if (!m_setup.timers)
        m_setup.timers = TimerFactory::system();
    m_setup.registry->setListener(this, [self = QPointer<ReminderDialogQueue>(this)] {
        if (self)
            self->dropBannersPresentedElsewhere();
    });
}

ReminderDialogQueue::~ReminderDialogQueue()
{
    // The registry may be the process-wide one, which outlives this queue, so the listener
    // registered under this pointer has to be taken out.
    m_setup.registry->removeListener(this);
}

bool ReminderDialogQueue::isPageShown() const
{
    return !m_setup.isPageShown || m_setup.isPageShown();
}

void ReminderDialogQueue::afterNextFrame(std::function<void()> step)
{
    if (m_setup.afterNextFrame) {
        m_setup.afterNextFrame(std::move(step));
        return;
    }
    // With this object as context, Qt drops the queued step if the queue is destroyed first. A
    // scheduler from the setup receives only the step, so the steps passed in carry their own
    // QPointer check.
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void ReminderDialogQueue::showMessage(const QString &text)
{
    if (m_setup.messages && isPageShown())
        m_setup.messages->show(text, MessageBarQueue::Tone::Normal, kMessageDuration);
}

void ReminderDialogQueue::enqueueReminderDialog(QVariantMap reminder)
{
    enqueueReminderDialog(QJsonObject::fromVariantMap(reminder));
}

void ReminderDialogQueue::enqueueReminderDialog(const QJsonObject &reminder)
{
    const QJsonObject copy = reminder;
    const QString content = textOf(copy.value(kContent));
    // The shared registry is asked before the queue's own records, since it also covers
    // presentations made through other entry points. A refusal here ends the call.
    if (!m_setup.registry->registerPresentation(copy)) {
        logger().warn(QStringLiteral("跳过跨入口重复弹窗: id=") + shownText(copy.value(kId))
                      + QStringLiteral(", content=") + shownText(copy.value(kContent)));
        return;
    }
    // With a readable id only the id counts: a second id 7 is refused even if its content differs,
    // while id 8 with the same content is accepted. Content decides only when there is no such id,
    // and a reminder with neither is queued without a duplicate check.
    if (const std::optional<qint64> id = queueId(copy.value(kId))) {
        const bool queued = std::any_of(m_queue.cbegin(), m_queue.cend(),
                                        [&](const QJsonObject &waiting) { return queueId(waiting.value(kId)) == id; });
        if (m_shownReminderIds.contains(*id) || queued) {
            logger().warn(QStringLiteral("跳过重复入队弹窗: id=") + QString::number(*id));
            return;
        }
    } else if (!content.isEmpty()) {
        const bool queued = std::any_of(m_queue.cbegin(), m_queue.cend(), [&](const QJsonObject &waiting) {
            return textOf(waiting.value(kContent)) == content;
        });
        if (m_shownReminderContents.contains(content) || queued) {
            logger().warn(QStringLiteral("跳过重复入队弹窗: content=") + content);
            return;
        }
    }
    m_queue.append(copy);
    drainReminderDialogQueue();
}

void ReminderDialogQueue::drainReminderDialogQueue()
{
    // Without a window the reminder waits in the queue rather than being spent on no sheet.
    if (!isPageShown() || m_isShowingReminderDialog || m_queue.isEmpty() || !m_setup.sheets->canOpen())
        return;
    // Raised before the sheet starts, so a reminder that arrives meanwhile is only appended.
    // runSheet lowers it after the sheet, or showReminderDialog does when it skips a duplicate.
    m_isShowingReminderDialog = true;
    showReminderDialog(m_queue.takeFirst());
}

void ReminderDialogQueue::rememberShownId(qint64 id)
{
    m_shownReminderIds.insert(id);
    // The id and its timer handle are stored under the same key and leave together after 300,000
    // ms. For those five minutes enqueueReminderDialog refuses the id.
    m_idTimers.insert(id, m_setup.timers->startSingleShot(std::chrono::milliseconds(kShownLifetimeMs), [this, id] {
        m_shownReminderIds.remove(id);
        m_idTimers.remove(id);
    }));
}

void ReminderDialogQueue::rememberShownContent(const QString &content)
{
    m_shownReminderContents.insert(content);
    // Same lifetime as for ids, kept apart for reminders that carry no id and are recognised by
    // their text.
    m_contentTimers.insert(
        content, m_setup.timers->startSingleShot(std::chrono::milliseconds(kShownLifetimeMs), [this, content] {
            m_shownReminderContents.remove(content);
            m_contentTimers.remove(content);
        }));
}

void ReminderDialogQueue::showReminderDialog(QJsonObject reminder)
{
    const QJsonValue contentValue = reminder.value(kContent);
    // The fallback text serves the log and the memory of shown contents only; the sheet receives
    // the map unchanged.
    const QString content =
        isPresent(contentValue) ? jsonread::valueText(contentValue) : QStringLiteral("您有一个新提醒");
    const QJsonValue rawId = reminder.value(kId);
    const qint64 flag = ReminderRecord(reminder).isMarkedFriendReminder() ? 1 : 0;
    std::optional<qint64> id;

    if (isPresent(rawId)) {
        id = parseReminderId(rawId);
        if (id) {
            if (m_shownReminderIds.contains(*id)) {
                logger().warn(QStringLiteral("跳过重复弹窗: id=") + QString::number(*id));
                // No sheet opens on this path, so runSheet will not lower the flag; left up, it
                // would block every later reminder. The next one is tried from a deferred step,
                // which keeps drain and show from calling each other recursively.
                m_isShowingReminderDialog = false;
                afterNextFrame([self = QPointer(this)] {
                    if (self)
                        self->drainReminderDialogQueue();
                });
                return;
            }
            rememberShownId(*id);
        }
    } else if (!content.isEmpty() && !m_shownReminderContents.contains(content)) {
        rememberShownContent(content);
    }

    logger().info(kTag,
                  QStringLiteral("显示提醒弹窗: id=") + shownText(rawId) + QStringLiteral(", content=") + content);
    // The id and flag are worked out before the map is moved away, and the sheet's callbacks use
    // these values rather than reading the map again.
    runDetached(runSheet(std::move(reminder), id, flag), QStringLiteral("ReminderDialogQueue.sheet"));
}

QCoro::Task<> ReminderDialogQueue::runSheet(QJsonObject reminder, std::optional<qint64> id, qint64 flag)
{
    // Taken before the first wait: the queue can be destroyed while the sheet is open, and the
    // callbacks below may then still be called.
    QPointer<ReminderDialogQueue> self(this);
    ReminderSheetCallbacks callbacks;
    callbacks.onComplete = [self, id, flag] {
        if (self && id)
            runDetached(confirmQuietly(self->m_setup.api, flag, *id), QStringLiteral("ReminderDialogQueue.confirm"));
    };
    // Dismissing the sheet confirms the reminder just as completing it does, unlike closing a
    // banner. Without an id neither sends anything.
    callbacks.onDismiss = callbacks.onComplete;
    // The id is passed on even when there is none, because the snooze handler is what tells the
    // user so.
    callbacks.onSnooze1h = [self, id] {
        if (self)
            runDetached(self->handleReminderSnooze(id, QStringLiteral("minutes")),
                        QStringLiteral("ReminderDialogQueue.snooze"));
    };
    callbacks.onSnoozeTomorrow = [self, id] {
        if (self)
            runDetached(self->handleReminderSnooze(id, QStringLiteral("tomorrow_same_time")),
                        QStringLiteral("ReminderDialogQueue.snooze"));
    };
    try {
        co_await showReminderActionSheet(m_setup.sheets, std::move(callbacks), ReminderPresentation(reminder));
    } catch (const std::exception &error) {
        // A sheet that failed to open is logged and then treated like one that ended, so the code
        // below still frees the lane for the next reminder.
        logger().error(kTag, QStringLiteral("提醒弹窗打开失败: ") + describeFailure(error));
    }
    if (!self)
        co_return;
    m_isShowingReminderDialog = false;
    afterNextFrame([self] {
        if (self)
            self->drainReminderDialogQueue();
    });
}

QCoro::Task<> ReminderDialogQueue::handleReminderSnooze(std::optional<qint64> id, QString snoozeType)
{
    if (!id) {
        showMessage(QStringLiteral("无法延迟提醒：提醒ID不存在"));
        co_return;
    }
    QPointer<ReminderDialogQueue> self(this);
    ApiService *api = m_setup.api;
    logger().info(kTag, QStringLiteral("snooze: id=") + QString::number(*id) + QStringLiteral(", type=") + snoozeType
                            + QStringLiteral(", minutes=60"));
    QString failure;
    try {
        // Acknowledge, snooze, then resync: the steps run strictly in turn, so a failed
        // acknowledgement means no snooze is requested. Each wait is followed by a check that the
        // queue still exists.
        co_await api->recordReminderAck(*id);
        if (!self)
            co_return;
        const QJsonObject reply = co_await api->snoozeReminderV2(*id, snoozeType);
        if (!self)
            co_return;
        // The sync catches its own standard exceptions, so a failed or postponed resync does not
        // turn a successful snooze into an error message.
        co_await syncLocalReminderSchedule();
        if (!self)
            co_return;
        // The server's wording wins when the reply has one; otherwise the text follows the snooze
        // type.
        const QJsonValue message = reply.value(QStringLiteral("message"));
        if (isPresent(message))
            showMessage(jsonread::valueText(message));
        else if (snoozeType == QLatin1String("tomorrow_same_time"))
            showMessage(QStringLiteral("已设置明天同一时间再次提醒"));
        else
            showMessage(QStringLiteral("已设置60分钟后再次提醒"));
        co_return;
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    // The failure is logged even if the queue has gone; only the message bar needs the queue.
    logger().error(kTag, QStringLiteral("snooze失败: ") + failure);
    if (self)
        showMessage(QStringLiteral("延迟提醒失败: ") + failure);
}

void ReminderDialogQueue::armTrailingSync(qint64 delayMicros)
{
    // One pending sync is enough, since it will cover every request refused before it starts.
    if (m_trailingSync)
        return;
    // Rounds up to whole milliseconds so that the timer does not aim short of the spacing and get
    // refused again: 2,500,001 µs become 2,501 ms. A time already past comes out negative and is
    // clamped to 0.
    const qint64 delayMs = std::max<qint64>(0, (delayMicros + 999) / 1000);
    m_trailingSync = m_setup.timers->startSingleShot(std::chrono::milliseconds(delayMs), [this] {
        // The slot is emptied first, so the sync started next could arm a new timer if it is
        // refused.
        m_trailingSync.reset();
        runDetached(syncLocalReminderSchedule(), QStringLiteral("ReminderDialogQueue.trailingSync"));
    });
}

QCoro::Task<> ReminderDialogQueue::syncLocalReminderSchedule()
{
    const qint64 now = m_setup.clock->currentUSecsSinceEpoch();
    // Tested before the spacing, so a call during a running sync leaves a mark instead of arming a
    // timer. The delay is worked out once that sync has ended.
    if (m_isSyncingReminderSchedule) {
        print(QStringLiteral("⏭️ [提醒同步] 已有同步任务在执行，跳过重复触发"));
        // The running sync may have read the server before this snooze.
        m_syncAgainAfterRunning = true;
        co_return;
    }
    if (m_lastReminderScheduleSyncAt && now - *m_lastReminderScheduleSyncAt < kSyncSpacingMicros) {
        print(QStringLiteral("⏭️ [提醒同步] 距离上次同步过近，跳过重复触发"));
        // Not lost: one sync follows when the spacing is over.
        armTrailingSync(*m_lastReminderScheduleSyncAt + kSyncSpacingMicros - now);
        co_return;
    }
    QPointer<ReminderDialogQueue> self(this);
    m_isSyncingReminderSchedule = true;
    // Stamped before the work begins, so the spacing runs from start to start and a failed sync
    // uses up its slot as well.
    m_lastReminderScheduleSyncAt = now;
    // Copied into the coroutine, so the step does not depend on m_setup while it is awaited.
    const ReminderScheduleHooks::Step sync = m_setup.schedule.syncFromServer;
    print(QStringLiteral("🔄 [提醒同步] 开始同步本地提醒排程: 延后提醒"));
    try {
        co_await ReminderScheduleHooks::run(sync);
        print(QStringLiteral("✅ [提醒同步] 本地提醒排程同步完成"));
    } catch (const std::exception &error) {
        const QString text = describeFailure(error);
        if (isHandshakeFailure(error))
            print(QStringLiteral("⚠️ [提醒同步] 网络握手波动，本次保持现有本地提醒不变: ")
                  + text);
        else
            print(QStringLiteral("❌ [提醒同步] 同步本地提醒排程失败: ") + text);
    }
    if (!self)
        co_return;
    // Reached after success and after a caught failure alike; without this, each later call would
    // take the sync for still running.
    m_isSyncingReminderSchedule = false;
    // The exchange clears the mark, so several calls during one sync lead to a single follow-up.
    // If that sync took 3 seconds, the follow-up waits 5 more; if it took 9, the delay is negative
    // and becomes 0.
    if (std::exchange(m_syncAgainAfterRunning, false))
        armTrailingSync(*m_lastReminderScheduleSyncAt + kSyncSpacingMicros - m_setup.clock->currentUSecsSinceEpoch());
}

QCoro::Task<> ReminderDialogQueue::restoreBackgroundReminderNotifications()
{
    // The hook is copied out first and no member is used after the wait, so this coroutine needs
    // no check that the queue still exists. The same holds for the suspend step below.
    const ReminderScheduleHooks::Step restore = m_setup.schedule.restoreForBackground;
    print(QStringLiteral("🔔 [提醒同步] 后台恢复系统通知: 应用进入后台"));
    try {
        co_await ReminderScheduleHooks::run(restore);
    } catch (const std::exception &error) {
        print(QStringLiteral("⚠️ [提醒同步] 后台恢复系统通知失败: ") + describeFailure(error));
    }
}

QCoro::Task<> ReminderDialogQueue::suspendForegroundReminderNotifications(QString reason)
{
    const ReminderScheduleHooks::Step suspend = m_setup.schedule.suspendForForeground;
    print(QStringLiteral("🔕 [提醒同步] 前台停用系统通知")
          + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason));
    try {
        co_await ReminderScheduleHooks::run(suspend);
    } catch (const std::exception &error) {
        print(QStringLiteral("⚠️ [提醒同步] 前台停用系统通知失败: ") + describeFailure(error));
    }
}

QCoro::Task<> ReminderDialogQueue::replayPendingRemindersAsTopBanners(QString reason)
{
    QPointer<ReminderDialogQueue> self(this);
    if (m_isReplayingResumeBanners) {
        print(QStringLiteral("⏭️ [MainPage] 顶部补提醒正在加载，跳过重复触发"));
        co_return;
    }
    m_isReplayingResumeBanners = true;
    print(QStringLiteral("🔔 [MainPage] 开始补发顶部提醒: ") + reason);
    try {
        // Both lists load together; each gives an empty list on its own failure.
        QCoro::Task<QList<QJsonObject>> personalCall = m_setup.api->getUnconfirmedPersonalReminders();
        QCoro::Task<QList<QJsonObject>> friendCall = m_setup.api->getUnconfirmedFriendReminders();
        const QList<QJsonObject> personal = co_await std::move(personalCall);
        const QList<QJsonObject> friends = co_await std::move(friendCall);
        if (!self)
            co_return;
        QList<QJsonObject> banners;
        for (const QJsonObject &record : personal)
            banners << ReminderPresentation::forBanner(record, false).json();
        for (const QJsonObject &record : friends)
            banners << ReminderPresentation::forBanner(record, true).json();
        // The page is asked again after the fetch, since it may have been hidden while the lists
        // were loading.
        if (!isPageShown() || banners.isEmpty()) {
            print(QStringLiteral("ℹ️ [MainPage] 当前没有需要补发的未确认提醒"));
        } else {
            // Sorted before queueing although each enqueue sorts too: the first banner added can
            // go on screen at once. With 09:00 ahead of 08:00 in the list, the later reminder
            // would be shown first.
            std::stable_sort(banners.begin(), banners.end(), reminderbanner::comesBefore);
            for (const QJsonObject &banner : std::as_const(banners))
                enqueueResumeReminderBanner(banner);
            print(QStringLiteral("✅ [MainPage] 已加入顶部补提醒队列: %1 条").arg(banners.size()));
        }
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainPage] 顶部补提醒失败: ") + describeFailure(error));
    }
    // Lowered outside the try block, so a failed replay does not block the next one.
    if (self)
        m_isReplayingResumeBanners = false;
}

void ReminderDialogQueue::enqueueResumeReminderBanner(const QJsonObject &banner)
{
    // The banner is compared with those waiting, with the dialog queue and with the one on screen;
    // the registry then answers for reminders already presented as a sheet.
    const auto same = [&](const QJsonObject &other) { return reminderbanner::isSame(banner, other); };
    if (std::any_of(m_resumeBannerQueue.cbegin(), m_resumeBannerQueue.cend(), same)
        || std::any_of(m_queue.cbegin(), m_queue.cend(), same) || (m_activeResumeBanner && same(*m_activeResumeBanner))
        || wasJustPresented(banner))
        return;
    m_resumeBannerQueue.append(banner);
    std::stable_sort(m_resumeBannerQueue.begin(), m_resumeBannerQueue.end(), reminderbanner::comesBefore);
    // With a banner on screen the drain below returns at once, so a new head of the queue reaches
    // the preview only through this call.
    if (m_bannerState)
        m_bannerState->setPreview(bannerPreview());
    drainResumeReminderBannerQueue();
}

void ReminderDialogQueue::dropBannersPresentedElsewhere()
{
    m_resumeBannerQueue.removeIf([this](const QJsonObject &banner) { return wasJustPresented(banner); });
    // The one on screen goes as if closed: the next comes after a frame.
    if (m_activeResumeBanner && wasJustPresented(*m_activeResumeBanner)) {
        // Dismissing also schedules the next drain, which builds a fresh state with its own
        // preview, so there is no preview left to update here.
        dismissActiveResumeReminderBanner();
        return;
    }
    if (m_bannerState)
        m_bannerState->setPreview(bannerPreview());
}

std::optional<QJsonObject> ReminderDialogQueue::bannerPreview() const
{
    if (m_resumeBannerQueue.isEmpty())
        return std::nullopt;
    return m_resumeBannerQueue.constFirst();
}

void ReminderDialogQueue::drainResumeReminderBannerQueue()
{
    if (!isPageShown() || m_activeResumeBanner)
        return;
    // Filtered again at this point, because a reminder may have been presented elsewhere since its
    // banner was queued.
    m_resumeBannerQueue.removeIf([this](const QJsonObject &banner) { return wasJustPresented(banner); });
    if (m_resumeBannerQueue.isEmpty())
        return;
    // Taken out before the overlay is built, so the preview shows the one after it: from A and B,
    // A becomes active and B the preview.
    m_activeResumeBanner = m_resumeBannerQueue.takeFirst();
    showResumeReminderBannerOverlay();
}

bool ReminderDialogQueue::wasJustPresented(const QJsonObject &banner) const
{
    // A sheet, from here or from a notification's click, ends in a confirm or
    // a snooze: the server's list may not know yet, the banner would be stale.
    return m_setup.registry->holds(ReminderPresentation(banner));
}

void ReminderDialogQueue::showResumeReminderBannerOverlay()
{
    const std::shared_ptr<ReminderBannerOpener> banners = m_setup.banners;
    if (!isPageShown() || !m_activeResumeBanner || !banners || !banners->canOpen())
        return;
    // Clears an earlier entry and moves the generation on, so the number handed to awaitBanner
    // below belongs to the new entry alone.
    removeResumeReminderBannerOverlay();
    auto state = std::make_unique<ReminderBannerState>(*m_activeResumeBanner, bannerPreview());
    // Noted before ownership passes to the opener. The QPointer turns null by itself when the
    // state is destroyed.
    m_bannerState = state.get();
    runDetached(awaitBanner(banners->openBanner(std::move(state)), m_bannerGeneration),
                QStringLiteral("ReminderBanner.show"));
}

QCoro::Task<> ReminderDialogQueue::awaitBanner(QCoro::Task<std::optional<QVariant>> shown, int generation)
{
    QPointer<ReminderDialogQueue> self(this);
    const std::optional<QVariant> answer = co_await std::move(shown);
    // An entry this presenter removed itself answers nothing.
    if (!self || generation != m_bannerGeneration)
        co_return;
    if (answer && answer->toString() == QLatin1String(ReminderBannerState::kOpen))
        openActiveResumeReminderBanner();
    else
        dismissActiveResumeReminderBanner();
}

void ReminderDialogQueue::removeResumeReminderBannerOverlay()
{
    // Raised before dismiss, which may resume awaitBanner: an entry opened at generation 3 then
    // finds 4 and ignores its answer. The pointer is emptied first as well, so code run by the
    // dismissal sees no overlay.
    ++m_bannerGeneration;
    if (QPointer<ReminderBannerState> state = std::exchange(m_bannerState, nullptr))
        state->dismiss();
}

void ReminderDialogQueue::dismissActiveResumeReminderBanner()
{
    removeResumeReminderBannerOverlay();
    if (!isPageShown() || !m_activeResumeBanner)
        return;
    // Not confirmed: it stays unconfirmed on the server and comes back at the next replay.
    m_activeResumeBanner.reset();
    const QPointer<ReminderDialogQueue> self(this);
    afterNextFrame([self] {
        if (self)
            self->drainResumeReminderBannerQueue();
    });
}

void ReminderDialogQueue::openActiveResumeReminderBanner()
{
    if (!m_activeResumeBanner)
        return;
    removeResumeReminderBannerOverlay();
    // Emptied right away, so a second tap before the deferred step finds no active banner and
    // returns. The step carries its own copy of the map.
    const QJsonObject banner = *std::exchange(m_activeResumeBanner, std::nullopt);
    const QPointer<ReminderDialogQueue> self(this);
    afterNextFrame([self, banner] {
        if (!self)
            return;
        // The sheet goes first: enqueueing asks the registry to register the reminder, and the
        // drain that follows filters waiting banners against that registry.
        self->enqueueReminderDialog(banner);
        self->drainResumeReminderBannerQueue();
    });
}
