#pragma once

#include "reminder_presentation.h"
#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QCoroTask>
#include <QObject>
#include <QQuickWindow>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

// The answer texts of the sheet's buttons.
namespace ReminderSheetResult {
inline constexpr auto kComplete = "complete";
inline constexpr auto kSnooze1h = "snooze_1h";
inline constexpr auto kSnoozeTomorrow = "snooze_tomorrow";
inline constexpr auto kDismiss = "dismiss";
} // namespace ReminderSheetResult

// Where a reminder's action sheet is opened. The window's opener shows the
// QML sheet; tests hand in a double that answers when told.
class ReminderSheetOpener
{
public:
    virtual ~ReminderSheetOpener() = default;
    // Whether a sheet can be shown now (a window to show it in).
    virtual bool canOpen() const = 0;
    // Gives the chosen button's result text once the sheet has closed, or
    // none when it was closed without a button.
    virtual QCoro::Task<std::optional<QString>> openSheet(ReminderPresentation reminder) = 0;
};

// What each answer of one sheet does; each is started without being awaited.
struct ReminderSheetCallbacks
{
    std::function<void()> onComplete;
    std::function<void()> onDismiss;
    std::function<void()> onSnooze1h;
    std::function<void()> onSnoozeTomorrow;
};

// Opens one sheet and, once it has closed, starts exactly one callback:
// "complete", "snooze_1h", "snooze_tomorrow" by name, anything else (a
// dismissal included) as "dismiss". The opener must outlive the call.
QCoro::Task<> showReminderActionSheet(ReminderSheetOpener *opener, ReminderSheetCallbacks callbacks,
                                      ReminderPresentation reminder);

// What the sheet shows for one reminder and where its answer goes: the
// content (or "您有一个新提醒"), the friend header, the due time as
// "MM月dd日 HH:mm" (or the raw text when it does not parse).
// Its answer is the chosen button's result text; closing it without a button
// (outside tap, drag, Escape) is dismiss().
class ReminderActionSheetState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sheet opener")
    Q_PROPERTY(QString content READ content CONSTANT)
    Q_PROPERTY(QString headerText READ headerText CONSTANT)
    Q_PROPERTY(QString timeText READ timeText CONSTANT)
    Q_PROPERTY(bool darkMode READ darkMode CONSTANT)

public:
    ReminderActionSheetState(const ReminderPresentation &reminder, bool darkMode, std::shared_ptr<DialogAnswer> answer,
                             QObject *parent = nullptr);

    QString content() const { return m_content; }
    QString headerText() const { return m_headerText; }
    QString timeText() const { return m_timeText; }
    bool darkMode() const { return m_darkMode; }

    // A button: closes the sheet with its result text.
    Q_INVOKABLE void choose(const QString &result);

    // The time line for a "remind_time" value; empty when there is none.
    static QString formatTimeText(const QJsonValue &remindTime);

private:
    QString m_content;
    QString m_headerText;
    QString m_timeText;
    bool m_darkMode = false;
};

// Shows the sheets in the application window, above every page: each sheet
// is its own popup, so a second one stacks above the first.
class WindowReminderSheetOpener final : public ReminderSheetOpener
{
public:
    WindowReminderSheetOpener() = default;
    void setWindow(QQuickWindow *window) { m_host.setWindow(window); }
    void setDarkModeSource(std::function<bool()> darkMode) { m_darkMode = std::move(darkMode); }
    // Told of every sheet made, before it opens (tests drive the view through it).
    void setSheetObserver(std::function<void(QObject *sheet)> observer)
    {
        m_host.setDialogObserver(std::move(observer));
    }

    bool canOpen() const override { return m_host.canOpen(); }
    QCoro::Task<std::optional<QString>> openSheet(ReminderPresentation reminder) override;

private:
    WindowDialogHost m_host;
    std::function<bool()> m_darkMode;
};
