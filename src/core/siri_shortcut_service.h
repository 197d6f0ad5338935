#pragma once

#include "platform/host_channel.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>
#include <optional>

class LaunchRequests;

// The voice-record shortcut over the host's shortcut channel: asks whether
// the client was started by it, hears of later ones, and offers it to the
// desktop. The main page owns one for its life; it alone takes the host's calls.
class SiriShortcutService : public QObject
{
    Q_OBJECT
public:
    static constexpr auto kVoiceRecordActivity = "com.vantrel.tessel.voiceRecord";
    static constexpr auto kVoiceRecordToken = "voice-record";

    // Takes the channel's calls from the host from now on.
    explicit SiriShortcutService(std::shared_ptr<HostChannel> channel, QObject *parent = nullptr);

    // "voice-record" when the client was started by that shortcut.
    QCoro::Task<std::optional<QString>> getInitialShortcut();
    QCoro::Task<> donateVoiceRecordShortcut();

    // The run's channel, for the chat page's donation; none until main sets one.
    static std::shared_ptr<HostChannel> runChannel();
    static void setRunChannel(std::shared_ptr<HostChannel> channel);

signals:
    void shortcutReceived(const QString &token);

private:
    QCoro::Task<QVariant> handleMethodCall(QString method, QVariantMap arguments);

    std::shared_ptr<HostChannel> m_channel;
};

// Offers the voice-record shortcut on `channel`; a failure is only printed.
QCoro::Task<> donateVoiceRecordShortcut(std::shared_ptr<HostChannel> channel);

// The desktop's side of the shortcut channel: the shortcut the client was
// started with ("--shortcut voice-record", the desktop action) answers
// "getInitialActivity" once, "donateShortcut" is taken as done (the desktop
// action is the shortcut), and a shortcut a later start hands over reaches
// the handler as "onShortcut".
class DesktopShortcutChannel final : public QObject, public HostChannel
{
    Q_OBJECT
public:
    explicit DesktopShortcutChannel(LaunchRequests *requests, QObject *parent = nullptr);

    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;

    // The activity type of a shortcut's name; an unknown name stays as it is.
    static QString activityFor(const QString &name);

private:
    void forward(const QString &name);
    QCoro::Task<> deliver(QString activity);

    QPointer<LaunchRequests> m_requests;
};
