#include "client_startup.h"

#include "core/api_service.h"
#include "core/log_service.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "core/widget_data_manager.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/preference_store.h"
#include "reminders/local_reminder_scheduler_service.h"
#include "reminders/reminder_schedule_hooks.h"
#include "tessel_app_state.h"
#include "ui/assistant_avatar_looks.h"

#include <QCoroTask>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQuickStyle>
#include <QTimeZone>
#include <QTranslator>

namespace {

void installTranslations(QGuiApplication &app)
{
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const char *catalogue : {"qtbase", "qtdeclarative"}) {
        auto *translator = new QTranslator(&app);
        if (translator->load(QLocale(QLocale::Chinese, QLocale::China), QString::fromLatin1(catalogue),
                             QStringLiteral("_"), folder))
            app.installTranslator(translator);
        else
            delete translator;
    }
}

} // namespace

void ClientStartup::nameApplication(QGuiApplication &app)
{
    app.setOrganizationName(QStringLiteral("marlow"));
    app.setApplicationName(QStringLiteral("marlow"));
    app.setApplicationDisplayName(QStringLiteral("marlow"));
    app.setDesktopFileName(QStringLiteral("marlow"));
}

ClientStartup::ClientStartup(QGuiApplication &app, const ServerAddress &server)
{
    ApiService::configure({server, std::make_shared<KeychainCredentialStore>(),
                           std::make_shared<SettingsPreferenceStore>(), &Clock::system()});

    LogService &log = logger();
    log.setReminderOnlyMode();
    log.initialize();
    log.info(QStringLiteral("App"), QStringLiteral("应用启动"));
    print(QStringLiteral("⏭️ [Firebase] 已禁用 Google/Firebase 推送，提醒仅使用本地排程"));

    // Reads the zone database once, so later zone look-ups are cheap.
    (void)QTimeZone::availableTimeZoneIds();
    QCoro::waitFor(WidgetDataManager::initialize());

    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    installTranslations(app);
    QFont font = app.font();
    // Emoji (moods, reactions) in colour after the CJK face.
    font.setFamilies(
        {QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    app.setFont(font);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    AssistantAvatarLooks::setServerAddressRule([] { return ApiService::instance().baseText(); });
    m_appState = std::make_unique<TesselAppState>(TesselAppState::Services{
        &ApiService::instance(), &NotificationService::instance(), &WebSocketService::instance(), &m_appearance});

    // The reminder flows reach the local schedule through these; each returns the service's own task.
    m_appState->setReminderScheduleHooks(
        {[] { return LocalReminderSchedulerService::instance().syncFromServer(); },
         [] { return LocalReminderSchedulerService::instance().restoreForBackground(); },
         [] { return LocalReminderSchedulerService::instance().suspendForForeground(); }});
}

ClientStartup::~ClientStartup() = default;

bool ClientStartup::load()
{
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    m_engine.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(m_appState.get())}});
    QObject::connect(
        &m_engine, &QQmlApplicationEngine::objectCreationFailed, &m_engine, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    m_engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/shell/TesselApp.qml")));
    return !m_engine.rootObjects().isEmpty();
}

void ClientStartup::start()
{
    m_appState->start();
}
