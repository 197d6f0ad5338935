/*
 * Lets the user write a reminder about one friend, pick its moment and send it to the server. The
 * opener builds a setup from the page's services and hands a fresh dialog state to the window
 * host, which shows the view. The state keeps the text within its limit and holds the chosen
 * moment. Creating checks the text, awaits the API reply, then either finishes the dialog with
 * true or reports the failure in the message bar.
 */
#include "friend_reminder_dialog.h"

#include "core/api_service.h"
#include "core/async.h"
#include "social_page_setup.h"
#include "ui/date_picker.h"
#include "ui/message_bar_queue.h"
#include "ui/text_limit.h"
#include "ui/time_wheel.h"
#include "ui/window_dialog_host.h"

#include <QJsonObject>

namespace {

const QUrl kFriendReminderView(QStringLiteral("qrc:/qt/qml/Marlow/social/FriendReminderDialog.qml"));

} // namespace

FriendReminderDialogState::FriendReminderDialogState(qint64 friendId, QString friendName, FriendReminderSetup setup,
                                                     std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_friendId(friendId)
    , m_friendName(std::move(friendName))
    , m_setup(std::move(setup))
    , m_messageBar(m_setup.messageBar)
    , m_moment(new DayTimeChoice({m_setup.clock, m_setup.zone, m_setup.datePicker, m_setup.timeWheel}, this))
{
    // An hour from now: within a day's last hour that is the next day.
    const QDateTime start = m_moment->now().addSecs(3600);
    // Date and time both come from the shifted value: at 23:30 the start is 00:30 on the following
    // date, so pairing the new time with today's date would put it in the past.
    m_moment->set(start.date(), start.time());
}

void FriendReminderDialogState::show(const QString &text, bool failure)
{
    // Without a message bar the text is dropped silently.
    if (m_messageBar)
        m_messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal);
}

QString FriendReminderDialogState::title() const
{
    return QStringLiteral("给 ") + m_friendName + QStringLiteral(" 设置提醒");
}

void FriendReminderDialogState::setContent(const QString &content)
{
    if (!TextLimit::keepWithin(m_content, content, kLimit))
        return;
    emit contentChanged();
    // A stored text that differs from what the view passed in means the field shows something
    // else, so it gets a second signal.
    if (m_content != content)
        emit contentReplaced();
}

QString FriendReminderDialogState::counterText() const
{
    return TextLimit::counterText(m_content, kLimit);
}

QString FriendReminderDialogState::remindTimeText() const
{
    // Wall-clock text without a zone offset, such as 2030-03-05 14:07:09; the request sends this
    // same string.
    return m_moment->moment().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

void FriendReminderDialogState::create()
{
    runDetached(createReminder(), QStringLiteral("FriendReminderDialog.create"));
}

QCoro::Task<> FriendReminderDialogState::createReminder()
{
    // Taken before the await, because the dialog can be destroyed while the request is pending.
    QPointer<FriendReminderDialogState> self(this);
    if (busy())
        co_return;
    // Text of spaces alone counts as empty, and the request carries the trimmed form.
    const QString content = m_content.trimmed();
    if (content.isEmpty()) {
        show(QStringLiteral("请输入提醒内容"), false);
        co_return;
    }
    // Lives in the coroutine frame, so it spans the request and ends on whichever return is taken.
    DialogCall call(*this);
    const QJsonObject result = co_await m_setup.api->createFriendReminder(content, m_friendId, remindTimeText());
    // An answer after the window went is dropped.
    if (!self)
        co_return;
    // A missing or non-boolean "success" reads as false and takes the failure path, which does not
    // finish the dialog.
    if (result.value(QStringLiteral("success")).toBool()) {
        finish(QVariant(true));
        show(QStringLiteral("好友提醒已创建"), false);
        co_return;
    }
    // A missing, non-string or empty message falls back to the fixed text.
    const QJsonValue message = result.value(QStringLiteral("message"));
    show(message.isString() && !message.toString().isEmpty() ? message.toString() : QStringLiteral("创建失败"), true);
}

WindowFriendReminderOpener::WindowFriendReminderOpener(std::shared_ptr<WindowDialogHost> host)
    : m_host(std::move(host))
{}

void WindowFriendReminderOpener::openFriendReminder(const SocialPageSetup &page, qint64 friendId, QString friendName)
{
    if (!m_host || !m_host->canOpen())
        return;
    FriendReminderSetup setup{page.api,
                              page.messageBar,
                              page.clock,
                              QTimeZone::systemTimeZone(),
                              std::make_shared<WindowDatePickerOpener>(m_host.get()),
                              std::make_shared<WindowTimeWheelOpener>(m_host.get())};
    runDetached(show(std::move(setup), friendId, std::move(friendName)), QStringLiteral("FriendReminderDialog.show"));
}

// Parameters are taken by value since the detached coroutine outlives the caller's arguments.
QCoro::Task<> WindowFriendReminderOpener::show(FriendReminderSetup setup, qint64 friendId, QString friendName)
{
    // This copy keeps the host alive while the dialog is open, even if the opener goes; the
    // pickers in the setup were given only its raw pointer.
    const std::shared_ptr<WindowDialogHost> host = m_host;
    auto state = std::make_unique<FriendReminderDialogState>(friendId, std::move(friendName), std::move(setup));
    QCoro::Task<std::optional<QVariant>> shown =
        host->open(kFriendReminderView, QStringLiteral("dialogState"), std::move(state));
    co_await std::move(shown);
}
