#pragma once

#include "core/siri_shortcut_service.h"
#include "main_page_parts.h"

#include <QMetaObject>
#include <QPointer>
#include <memory>

class LaunchRequests;

// A main page's application links: the launching one and every one a later
// start hands over, each passed on as its text; parseLink turns a text into
// the page it asks for.
class DeepLinkService final : public DeepLinkSource
{
    Q_OBJECT
public:
    explicit DeepLinkService(LaunchRequests *source, QObject *parent = nullptr);
    ~DeepLinkService() override;

    QCoro::Task<> initialize() override;
    std::optional<Action> parseLink(const QString &link) const override;
    void dispose() override;

    // "tessel" or "assistant"; the action is the host, or the path without
    // its first "/" when there is no host. Scheme and host are taken in
    // lower case, the path as it is.
    static std::optional<Action> parse(const QString &link);

private:
    void receive(const QString &link);

    QPointer<LaunchRequests> m_source;
    QMetaObject::Connection m_subscription;
    bool m_closed = false;
};

// The main page's shortcut events, from its own shortcut service.
class SiriShortcutSource final : public ShortcutSource
{
    Q_OBJECT
public:
    explicit SiriShortcutSource(std::shared_ptr<HostChannel> channel, QObject *parent = nullptr);

    QCoro::Task<std::optional<QString>> getInitialShortcut() override;

private:
    SiriShortcutService m_service;
};
