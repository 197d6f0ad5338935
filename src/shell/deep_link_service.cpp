#include "deep_link_service.h"

#include "core/log_service.h"
#include "platform/launch_request.h"

#include <QUrl>

DeepLinkService::DeepLinkService(LaunchRequests *source, QObject *parent)
    : DeepLinkSource(parent)
    , m_source(source)
{}

DeepLinkService::~DeepLinkService()
{
    dispose();
}

QCoro::Task<> DeepLinkService::initialize()
{
    if (!m_source) {
        print(QStringLiteral("❌ [DeepLink] 初始化失败: 没有应用链接来源"));
        co_return;
    }
    if (const std::optional<QString> launching = m_source->takeLaunchingLink()) {
        print(QStringLiteral("🔗 [DeepLink] 初始链接: ") + *launching);
        emit linkReceived(*launching);
    }
    if (m_closed)
        co_return;
    m_subscription = connect(m_source, &LaunchRequests::linkArrived, this, &DeepLinkService::receive);
    print(QStringLiteral("✅ [DeepLink] 服务初始化成功"));
}

void DeepLinkService::receive(const QString &link)
{
    print(QStringLiteral("🔗 [DeepLink] 接收到链接: ") + link);
    emit linkReceived(link);
}

std::optional<DeepLinkSource::Action> DeepLinkService::parseLink(const QString &link) const
{
    return parse(link);
}

std::optional<DeepLinkSource::Action> DeepLinkService::parse(const QString &link)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("tessel") && scheme != QLatin1String("assistant")) {
        print(QStringLiteral("⚠️ [DeepLink] 不支持的 scheme: ") + scheme);
        return std::nullopt;
    }
    const QString host = url.host(QUrl::FullyDecoded).toLower();
    QString action = host;
    if (action.isEmpty()) {
        action = url.path(QUrl::FullyDecoded);
        if (action.startsWith(QLatin1Char('/')))
            action.remove(0, 1);
    }
    print(QStringLiteral("🔗 [DeepLink] 解析动作: ") + action);
    if (action == QLatin1String("voice-record"))
        return Action::VoiceRecord;
    if (action == QLatin1String("chat"))
        return Action::Chat;
    if (action == QLatin1String("plans"))
        return Action::Plans;
    if (action == QLatin1String("reminders"))
        return Action::Reminders;
    print(QStringLiteral("⚠️ [DeepLink] 未知的动作: ") + action);
    return std::nullopt;
}

void DeepLinkService::dispose()
{
    m_closed = true;
    disconnect(m_subscription);
}

SiriShortcutSource::SiriShortcutSource(std::shared_ptr<HostChannel> channel, QObject *parent)
    : ShortcutSource(parent)
    , m_service(std::move(channel))
{
    connect(&m_service, &SiriShortcutService::shortcutReceived, this, &ShortcutSource::shortcutReceived);
}

QCoro::Task<std::optional<QString>> SiriShortcutSource::getInitialShortcut()
{
    return m_service.getInitialShortcut();
}
