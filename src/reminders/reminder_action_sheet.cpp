#include "reminder_action_sheet.h"

#include "core/json_read.h"
#include "reminder_occurrences.h"

#include <QCoroSignal>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimeZone>
#include <chrono>
#include <stdexcept>

namespace {

const QUrl kSheetView(QStringLiteral("qrc:/qt/qml/Marlow/reminders/ReminderActionSheet.qml"));

} // namespace

QCoro::Task<> showReminderActionSheet(ReminderSheetOpener *opener, ReminderSheetCallbacks callbacks,
                                      ReminderPresentation reminder)
{
    const std::optional<QString> result = co_await opener->openSheet(std::move(reminder));
    const QString chosen = result.value_or(QString());
    const std::function<void()> *callback = &callbacks.onDismiss;
    if (chosen == QLatin1String(ReminderSheetResult::kComplete))
        callback = &callbacks.onComplete;
    else if (chosen == QLatin1String(ReminderSheetResult::kSnooze1h))
        callback = &callbacks.onSnooze1h;
    else if (chosen == QLatin1String(ReminderSheetResult::kSnoozeTomorrow))
        callback = &callbacks.onSnoozeTomorrow;
    if (*callback)
        (*callback)();
}

void ReminderSheetAnswer::answer(std::optional<QString> value)
{
    if (done)
        return;
    done = true;
    result = std::move(value);
    emit answered();
}

ReminderActionSheetState::ReminderActionSheetState(const ReminderPresentation &reminder, bool darkMode,
                                                   std::shared_ptr<ReminderSheetAnswer> answer, QObject *parent)
    : QObject(parent)
    , m_darkMode(darkMode)
    , m_answer(answer ? std::move(answer) : std::make_shared<ReminderSheetAnswer>())
{
    const QJsonObject &map = reminder.json();
    const QJsonValue content = map.value(QStringLiteral("content"));
    if (content.isUndefined() || content.isNull())
        m_content = QStringLiteral("您有一个新提醒");
    else
        m_content = jsonread::valueText(content);

    // Only the integer 1 marks a friend's reminder here.
    const QJsonValue flag = map.value(QStringLiteral("is_friend_reminder"));
    const bool isFriend = flag.isDouble() && flag.toDouble() == 1.0;
    const QJsonValue creator = map.value(QStringLiteral("creator_name"));
    const QString creatorName = creator.isUndefined() || creator.isNull() ? QString() : jsonread::valueText(creator);
    if (isFriend && !creatorName.isEmpty())
        m_headerText = QStringLiteral("来自 ") + creatorName + QStringLiteral(" 的提醒");

    m_timeText = formatTimeText(map.value(QStringLiteral("remind_time")));
}

QString ReminderActionSheetState::formatTimeText(const QJsonValue &remindTime)
{
    if (remindTime.isUndefined() || remindTime.isNull())
        return {};
    const QString raw = jsonread::valueText(remindTime);
    const ReminderOccurrences occurrences(QTimeZone::systemTimeZone());
    const std::optional<ReminderTime> time = occurrences.parseDateTime(QStringView(raw));
    if (!time)
        return raw;
    return time->toDateTime(occurrences.zone()).toString(QStringLiteral("MM月dd日 HH:mm"));
}

void ReminderActionSheetState::choose(const QString &result)
{
    finish(result);
}

void ReminderActionSheetState::dismiss()
{
    finish(std::nullopt);
}

void ReminderActionSheetState::finish(std::optional<QString> result)
{
    if (m_answer->done)
        return;
    m_answer->answer(std::move(result));
    emit answeredChanged();
    emit closeRequested();
}

bool WindowReminderSheetOpener::canOpen() const
{
    return m_window && m_window->contentItem() && qmlEngine(m_window);
}

QCoro::Task<std::optional<QString>> WindowReminderSheetOpener::openSheet(ReminderPresentation reminder)
{
    if (!canOpen())
        throw std::runtime_error("no window for the reminder sheet");
    auto answer = std::make_shared<ReminderSheetAnswer>();
    QQmlEngine *engine = qmlEngine(m_window);
    QQmlComponent component(engine, kSheetView);
    auto *state = new ReminderActionSheetState(reminder, m_darkMode && m_darkMode(), answer);
    QQmlEngine::setObjectOwnership(state, QQmlEngine::CppOwnership);
    QObject *sheet = component.createWithInitialProperties(
        {{QStringLiteral("sheet"), QVariant::fromValue(state)},
         {QStringLiteral("parent"), QVariant::fromValue(m_window->contentItem())}});
    if (!sheet) {
        delete state;
        throw std::runtime_error("reminder sheet: " + component.errorString().toStdString());
    }
    // The sheet goes once closed and takes its state along; a state that goes
    // unanswered (the window closed first) counts as a dismissal.
    state->setParent(sheet);
    QObject::connect(state, &QObject::destroyed, answer.get(), [weak = std::weak_ptr(answer)] {
        if (const auto held = weak.lock(); held && !held->done) {
            held->done = true;
            held->result.reset();
        }
    });
    sheet->setParent(m_window);
    QObject::connect(sheet, SIGNAL(closed()), sheet, SLOT(deleteLater()));
    if (m_observer)
        m_observer(sheet);
    QMetaObject::invokeMethod(sheet, "open");
    // The shared answer outlives the opener, so the wait always ends; the
    // timeout only bounds each single wait.
    while (!answer->done)
        co_await qCoro(answer.get(), &ReminderSheetAnswer::answered, std::chrono::seconds(1));
    co_return answer->result;
}
