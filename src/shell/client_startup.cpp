#include "client_startup.h"

#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/notification_service.h"
#include "core/siri_shortcut_service.h"
#include "core/websocket_service.h"
#include "core/widget_data_manager.h"
#include "page_routes.h"
#include "platform/clock.h"
#include "platform/credential_store.h"
#include "platform/launch_request.h"
#include "platform/preference_store.h"
#include "platform/single_instance.h"
#include "platform/window_activation.h"
#include "reminders/local_reminder_scheduler_service.h"
#include "reminders/reminder_schedule_hooks.h"
#include "tessel_app_state.h"
#include "ui/assistant_avatar_looks.h"
#include "ui/camera_capture.h"
#include "ui/material_icons.h"
#include "ui/server_pictures.h"
#include "ui/text_looks.h"

#include <QCoroTask>
#include <QFont>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QQmlComponent>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTimeZone>
#include <QTimer>
#include <QTranslator>
#include <functional>
#include <memory>
#include <utility>

namespace {

// What the first frame does not need starts after it, or this long after the view was made at the latest.
constexpr std::chrono::milliseconds kAfterFirstFrameAtLatest{2000};

// Runs `step` once: after the first frame `window` draws, or (a window never
// shown) a little later all the same.
void runAfterFirstFrame(QQuickWindow *window, QObject *context, std::function<void()> step)
{
    auto pending = std::make_shared<std::function<void()>>(std::move(step));
    const auto run = [pending] {
        if (const std::function<void()> once = std::exchange(*pending, {}))
            once();
    };
    QTimer::singleShot(kAfterFirstFrameAtLatest, context, run);
    if (window)
        QObject::connect(window, &QQuickWindow::frameSwapped, context, run, Qt::SingleShotConnection);
}

// Words of Qt's own file dialog that its Chinese catalogue lacks.
class DialogWordsTranslator final : public QTranslator
{
public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char *context, const char *sourceText, const char *, int) const override
    {
        if (qstrcmp(context, "FileDialog") != 0)
            return {};
        if (qstrcmp(sourceText, "File name") == 0)
            return QStringLiteral("文件名");
        if (qstrcmp(sourceText, "Filter") == 0)
            return QStringLiteral("文件类型");
        return {};
    }
};

void installTranslations(QGuiApplication &app)
{
    app.installTranslator(new DialogWordsTranslator(&app));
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

// The window's message bar and the sign-in page's texts and icons: its
// title, subtitle, fields and their messages, buttons and links.
QList<TextLook> firstFrameLooks()
{
    const QString icons = loadMaterialIconFont();
    return {
        TextLook::text(12, QFont::Normal),
        TextLook::text(14, QFont::Normal),
        TextLook::text(14, QFont::Medium),
        TextLook::text(16, QFont::Normal),
        TextLook::text(16, QFont::Bold),
        TextLook::text(32, QFont::Bold),
        TextLook::icon(icons, 22, materialIconGlyph(QStringLiteral("person"))),
        TextLook::icon(icons, 60, materialIconGlyph(QStringLiteral("smart_toy"))),
    };
}

// The QML loader thread hands each module it imports to this thread to set
// up its engine side, and waits for the answer; between two long steps of the
// start-up this thread answers what is waiting.
void answerLoaderThread()
{
    QCoreApplication::processEvents();
}

QUrl rootViewUrl()
{
    return QUrl(QStringLiteral("qrc:/qt/qml/Marlow/shell/TesselApp.qml"));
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
    // The locale, the font and the style first: with them set, the QML loader
    // thread can read the root view's types and the sign-in page's while this
    // thread opens the log, reads the system's fonts and makes the services.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    QFont font = app.font();
    // Emoji (moods, reactions) in colour after the CJK face.
    font.setFamilies(
        {QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    app.setFont(font);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    loadViewsAhead();

    ApiService::configure({server, std::make_shared<KeychainCredentialStore>(),
                           std::make_shared<SettingsPreferenceStore>(), &Clock::system()});

    LogService &log = logger();
    log.setReminderOnlyMode();
    log.initialize();
    log.info(QStringLiteral("App"), QStringLiteral("应用启动"));
    print(QStringLiteral("⏭️ [Firebase] 已禁用 Google/Firebase 推送，提醒仅使用本地排程"));
    installTranslations(app);
    // Before any view is made: a font added once texts exist makes every
    // window lay them all out and shape them again.
    (void)loadMaterialIconFont();
    answerLoaderThread();
    // The desktop's look is asked for meanwhile too; its answer comes later.
    m_appearance = std::make_unique<PortalAppearanceSource>();

    AssistantAvatarLooks::setServerAddressRule([] { return ApiService::instance().baseText(); });
    m_appState = std::make_unique<TesselAppState>(TesselAppState::Services{
        &ApiService::instance(), &NotificationService::instance(), &WebSocketService::instance(), m_appearance.get()});

    // The reminder flows reach the local schedule through these; each returns the service's own task.
    m_appState->setReminderScheduleHooks(
        {[] { return LocalReminderSchedulerService::instance().syncFromServer(); },
         [] { return LocalReminderSchedulerService::instance().restoreForBackground(); },
         [] { return LocalReminderSchedulerService::instance().suspendForForeground(); }});

    // The link or shortcut of this start, and the shortcut channel the pages share.
    m_launch = std::make_unique<LaunchRequests>(LaunchRequest::fromArguments(app.arguments()));
    auto shortcuts = std::make_shared<DesktopShortcutChannel>(m_launch.get());
    SiriShortcutService::setRunChannel(shortcuts);
    m_appState->setLaunchSources(m_launch.get(), shortcuts);

    // "拍照" everywhere opens the capture dialog on the window.
    PhotoCamera::setRunCamera(std::make_shared<WindowPhotoCamera>(m_appState->dialogHost()));

    // A click on a notification, or its "打开助理", brings the window forward as a later start does.
    NotificationService::instance().setForegroundRequest([this](const QString &token) { bringForward(token); });

    // The saved-login check first: its keyring read goes on while the view is
    // made, so the first frame mostly shows the page it decides.
    m_appState->startSavedLoginCheck();

    // The fonts of the window and of the sign-in page are made while the
    // loader reads the views, not while the page is made; one at a time, so
    // that the loader never waits long for this thread.
    for (const TextLook &look : firstFrameLooks()) {
        prepareTextLooks({look});
        answerLoaderThread();
    }
}

ClientStartup::~ClientStartup()
{
    NotificationService::instance().setForegroundRequest({});
    SiriShortcutService::setRunChannel(nullptr);
    PhotoCamera::setRunCamera(nullptr);
}

void ClientStartup::listenTo(SingleInstance &instance)
{
    QObject::connect(&instance, &SingleInstance::requestReceived, m_launch.get(), &LaunchRequests::deliver);
    QObject::connect(m_launch.get(), &LaunchRequests::raiseRequested, &m_engine, [this] { bringForward({}); });
}

void ClientStartup::bringForward(const QString &activationToken)
{
    const QList<QObject *> roots = m_engine.rootObjects();
    bringWindowForward(roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst()), activationToken);
}

void ClientStartup::loadViewsAhead()
{
    m_engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    for (const QUrl &view : {rootViewUrl(), PageRoutes::loginPage().source})
        m_viewsAhead.push_back(std::make_unique<QQmlComponent>(&m_engine, view, QQmlComponent::Asynchronous));
}

bool ClientStartup::load()
{
    m_engine.addImageProvider(QString::fromLatin1(ServerPictures::kProviderId),
                              new ServerPictureProvider(&ServerPictures::instance()));
    m_engine.setInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(m_appState.get())}});
    QObject::connect(
        &m_engine, &QQmlApplicationEngine::objectCreationFailed, &m_engine, [] { QCoreApplication::exit(1); },
        Qt::QueuedConnection);
    // Waits for the loader thread where it is still reading the view.
    m_engine.load(rootViewUrl());
    return !m_engine.rootObjects().isEmpty();
}

void ClientStartup::start()
{
    const QList<QObject *> roots = m_engine.rootObjects();
    auto *window = roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow *>(roots.constFirst());
    // What the first frame does not need waits until it is drawn: the
    // notification set-up (its D-Bus start), the zone database, the widget data.
    runAfterFirstFrame(window, &m_engine, [this] {
        m_appState->startNotifications();
        // Read once, so later zone look-ups are cheap.
        (void)QTimeZone::availableTimeZoneIds();
        runDetached(WidgetDataManager::initialize(), QStringLiteral("WidgetDataManager.initialize"));
    });
}
