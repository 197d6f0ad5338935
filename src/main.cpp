// marlow: desktop client of a personal AI assistant.

#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/notification_service.h"
#include "core/server_address.h"
#include "core/websocket_service.h"
#include "core/widget_data_manager.h"
#include "platform/appearance_source.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/preference_store.h"
#include "reminders/local_reminder_scheduler_service.h"
#include "reminders/reminder_schedule_hooks.h"
#include "shell/tessel_app_state.h"
#include "social/social_page_environment.h"
#include "ui/assistant_avatar_looks.h"

#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimeZone>
#include <QTranslator>
#include <cstdio>
#include <exception>

extern void qml_register_types_Marlow();

namespace {

void logTermination()
{
    QString text = QStringLiteral("terminate called");
    if (const auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            text = describeFailure(error);
        } catch (...) {
            text = QStringLiteral("unknown exception");
        }
    }
    print(QStringLiteral("❌ [Zone Error] ") + text);
    LogService::instance().error(QString::fromLatin1(kQtErrorTag), text);
    std::abort();
}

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

int main(int argc, char *argv[])
{
    installConsoleFilter();
    std::set_terminate(logTermination);

    QGuiApplication app(argc, argv);
    app.setOrganizationName(QStringLiteral("marlow"));
    app.setApplicationName(QStringLiteral("marlow"));
    app.setApplicationDisplayName(QStringLiteral("marlow"));
    app.setDesktopFileName(QStringLiteral("marlow"));

    const QString serverText = ServerAddress::chooseText(app.arguments(), qEnvironmentVariable("MARLOW_SERVER"),
                                                         QStringLiteral(MARLOW_DEFAULT_SERVER));
    QString serverError;
    const std::optional<ServerAddress> server = ServerAddress::parse(serverText, &serverError);
    if (!server) {
        std::fprintf(stderr, "marlow: %s\n", qPrintable(serverError));
        return 2;
    }
    ApiService::configure({*server, std::make_shared<KeychainCredentialStore>(),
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
    font.setFamilies({QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC")});
    app.setFont(font);
    QQuickStyle::setStyle(QStringLiteral("Material"));

    qml_register_types_Marlow();
    AssistantAvatarLooks::setServerAddressRule([] { return ApiService::instance().baseText(); });
    PortalAppearanceSource appearance;
    TesselAppState appState(
        {&ApiService::instance(), &NotificationService::instance(), &WebSocketService::instance(), &appearance});

    // The reminder flows reach the local schedule through these; each returns the service's own task.
    appState.setReminderScheduleHooks(
        {[] { return LocalReminderSchedulerService::instance().syncFromServer(); },
         [] { return LocalReminderSchedulerService::instance().restoreForBackground(); },
         [] { return LocalReminderSchedulerService::instance().suspendForForeground(); }});

    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(&appState)}});
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/shell/TesselApp.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    // The social pages' dialogs open in the one window.
    SocialPageEnvironment::shared()->setWindow(qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()));

    appState.start();
    return app.exec();
}
