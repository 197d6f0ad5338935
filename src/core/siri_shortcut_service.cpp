/*
 * Passes shortcut events and requests between the host and the client over a HostChannel. A later
 * start arrives as a name from LaunchRequests, is mapped to an activity type and delivered as
 * "onShortcut"; the service's handler compares the type and emits its token. In the other
 * direction the service calls invoke() to ask for the initial activity or to donate the shortcut.
 */
#include "siri_shortcut_service.h"

#include "api_error.h"
#include "async.h"
#include "log_service.h"
#include "platform/launch_request.h"

namespace {

std::shared_ptr<HostChannel> &runChannelSlot()
{
    // Created empty on first use, so it does not depend on the initialisation order of other
    // statics.
    static std::shared_ptr<HostChannel> slot;
    return slot;
}

QString voiceRecordActivity()
{
    return QString::fromLatin1(SiriShortcutService::kVoiceRecordActivity);
}

} // namespace

SiriShortcutService::SiriShortcutService(std::shared_ptr<HostChannel> channel, QObject *parent)
    : QObject(parent)
    , m_channel(std::move(channel))
{
    // A call that arrives after this service went is answered with nothing.
    const QPointer<SiriShortcutService> self(this);
    m_channel->setHandler([self](QString method, QVariantMap arguments) -> QCoro::Task<QVariant> {
        // This handler is not a coroutine itself, so an empty answer still has to be wrapped in a
        // task.
        if (!self)
            return []() -> QCoro::Task<QVariant> { co_return QVariant(); }();
        return self->handleMethodCall(std::move(method), std::move(arguments));
    });
}

QCoro::Task<std::optional<QString>> SiriShortcutService::getInitialShortcut()
{
    // The local copy keeps the channel alive while the call is suspended, even if the service is
    // destroyed meanwhile; no member is touched after the wait.
    const std::shared_ptr<HostChannel> channel = m_channel;
    try {
        const QVariant activity = co_await channel->invoke(QStringLiteral("getInitialActivity"), {});
        // The type is tested first because toString() would also convert other kinds of value.
        if (activity.typeId() == QMetaType::QString && activity.toString() == voiceRecordActivity()) {
            print(QStringLiteral("🎤 [SiriShortcut] 从语音记录快捷指令启动"));
            co_return QString::fromLatin1(kVoiceRecordToken);
        }
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [SiriShortcut] 获取初始快捷指令失败: ") + describeFailure(error));
    }
    // No activity, a different activity and a failed call all end here alike.
    co_return std::nullopt;
}

QCoro::Task<> SiriShortcutService::donateVoiceRecordShortcut()
{
    // The leading :: is needed to reach the free function, as the plain name would find this
    // member.
    return ::donateVoiceRecordShortcut(m_channel);
}

QCoro::Task<QVariant> SiriShortcutService::handleMethodCall(QString method, QVariantMap arguments)
{
    const QVariant activity = arguments.value(QStringLiteral("activityType"));
    if (method == QLatin1String("onShortcut") && activity.typeId() == QMetaType::QString
        && activity.toString() == voiceRecordActivity()) {
        print(QStringLiteral("🎤 [SiriShortcut] 收到 Siri 快捷指令事件"));
        emit shortcutReceived(QString::fromLatin1(kVoiceRecordToken));
    }
    // Each call gets the same empty answer, whether or not the method or activity was recognised.
    co_return QVariant();
}

std::shared_ptr<HostChannel> SiriShortcutService::runChannel()
{
    return runChannelSlot();
}

void SiriShortcutService::setRunChannel(std::shared_ptr<HostChannel> channel)
{
    runChannelSlot() = std::move(channel);
}

// The pointer is taken by value so the coroutine owns a share of the channel across the wait. It
// must not be empty, which runChannel() can return before one is set.
QCoro::Task<> donateVoiceRecordShortcut(std::shared_ptr<HostChannel> channel)
{
    QVariantMap shortcut;
    shortcut.insert(QStringLiteral("activityType"), voiceRecordActivity());
    shortcut.insert(QStringLiteral("title"), QStringLiteral("Tessel语音记录"));
    shortcut.insert(QStringLiteral("suggestedInvocationPhrase"), QStringLiteral("用Tessel记录"));
    shortcut.insert(QStringLiteral("description"), QStringLiteral("打开Tessel并开始语音记录"));
    try {
        co_await channel->invoke(QStringLiteral("donateShortcut"), shortcut);
        print(QStringLiteral("✅ [SiriShortcut] 已捐赠语音记录快捷指令"));
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [SiriShortcut] 捐赠快捷指令失败: ") + describeFailure(error));
    }
}

DesktopShortcutChannel::DesktopShortcutChannel(LaunchRequests *requests, QObject *parent)
    : QObject(parent)
    , m_requests(requests)
{
    // Without a request source the channel still works, but forwards nothing and reports no
    // initial activity.
    if (m_requests)
        connect(m_requests, &LaunchRequests::shortcutArrived, this, &DesktopShortcutChannel::forward);
}

QString DesktopShortcutChannel::activityFor(const QString &name)
{
    return name == QLatin1String(SiriShortcutService::kVoiceRecordToken) ? voiceRecordActivity() : name;
}

QCoro::Task<QVariant> DesktopShortcutChannel::invoke(QString method, QVariantMap)
{
    if (method == QLatin1String("getInitialActivity")) {
        // The guarded pointer also turns null when the request source is destroyed, so it is
        // tested on each call.
        const std::optional<QString> launching = m_requests ? m_requests->takeLaunchingShortcut() : std::nullopt;
        co_return launching ? QVariant(activityFor(*launching)) : QVariant();
    }
    if (method == QLatin1String("donateShortcut"))
        co_return QVariant();
    // Thrown inside a coroutine, this reaches the caller when it awaits the task.
    throw HostChannelError::notImplemented(method);
}

void DesktopShortcutChannel::forward(const QString &name)
{
    // A slot cannot await, so the delivery runs detached with a label naming it.
    runDetached(deliver(activityFor(name)), QStringLiteral("SiriShortcut.onShortcut"));
}

QCoro::Task<> DesktopShortcutChannel::deliver(QString activity)
{
    QVariantMap arguments;
    arguments.insert(QStringLiteral("activityType"), activity);
    try {
        // Only a channel error means a dropped shortcut; other exceptions pass on to the detached
        // run.
        co_await deliverFromHost(QStringLiteral("onShortcut"), arguments);
    } catch (const HostChannelError &) {
        // No main page takes shortcuts now: the shortcut is dropped.
    }
}
