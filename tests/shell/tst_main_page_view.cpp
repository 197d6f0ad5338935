// The main page's view offscreen: its drawer entries, the loader that keeps
// only the current page alive, and the chat page made with its user.

#include "chat/bubble_caches.h"
#include "chat/main_chat_page_state.h"
#include "fake_timer_factory.h"
#include "offline_app_state.h"
#include "qml_test_support.h"
#include "shell/main_page_state.h"
#include "shell/page_routes.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTest>

namespace {

class NoCategoryItems final : public CategoryItemsSource
{
public:
    QCoro::Task<QList<QJsonObject>> pendingItems(QString) override { co_return QList<QJsonObject>(); }
};

// The client's root window of a root state of its own, signed in as the
// root's navigator does it, on fake timers. Members go in reverse order.
struct SignedInRoot
{
    OfflineAppState offline;
    std::shared_ptr<FakeTimerFactory> timers = std::make_shared<FakeTimerFactory>();
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> root;

    // The main page of `user` shown and its first frame reported.
    [[nodiscard]] bool show(const User &user, QSize size = {})
    {
        offline.state.setTimers(timers);
        root = offline.showRootWindow(engine, size);
        if (!root)
            return false;
        offline.state.navigator()->clearAndPush(PageRoutes::mainPage(user));
        return QTest::qWaitFor([this] { return offline.state.isMainPageReady(); });
    }

    // The warm-up started by the first frame reaches its pause and runs
    // out once the window is gone; false when it was not at its pause.
    [[nodiscard]] bool endWarmUp()
    {
        if (!QTest::qWaitFor([this] { return timers->singleShotCount() == 1; }))
            return false;
        root.reset();
        timers->advance(MainPageState::kWarmupPauseMs);
        return timers->singleShotCount() == 0;
    }
};

} // namespace

class TestMainPageView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<OfflineAppState> m_offline;
    std::shared_ptr<FakeTimerFactory> m_timers = std::make_shared<FakeTimerFactory>();

private slots:
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        m_offline = std::make_unique<OfflineAppState>();
        m_offline->state.setTimers(m_timers);
    }

    void drawerSwitchesTheOnePage()
    {
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Marlow
            ApplicationWindow {
                width: 600; height: 500; visible: true
                required property TesselAppState appState
                MainPage { anchors.fill: parent; appState: parent.Window.window.appState }
            })",
                          QUrl(QStringLiteral("qrc:/test/MainPageTest.qml")));
        std::unique_ptr<QObject> root(component.createWithInitialProperties(
            {{QStringLiteral("appState"), QVariant::fromValue(&m_offline->state)}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(m_offline->state.isMainPageReady()); // the first frame was reported

        auto *loader = root->findChild<QQuickItem *>(QStringLiteral("mainPageLoader"));
        QVERIFY(loader);
        QCOMPARE(loader->property("item").value<QObject *>()->objectName(), QStringLiteral("mainChatPage"));

        const QList<QPair<QString, QString>> entries = {{"drawerChat", "对话"},
                                                        {"drawerFiles", "文件管理"},
                                                        {"drawerFriends", "朋友"},
                                                        {"drawerGuide", "点我成精"},
                                                        {"drawerSettings", "设置"}};
        for (const auto &[name, text] : entries) {
            QObject *entry = root->findChild<QObject *>(name);
            QVERIFY2(entry, qPrintable(name));
            QCOMPARE(entry->property("text").toString(), text);
        }

        QMetaObject::invokeMethod(root->findChild<QObject *>(QStringLiteral("drawerSettings")), "clicked");
        QTRY_COMPARE(loader->property("item").value<QObject *>()->objectName(), QStringLiteral("settingsPage"));
        QTRY_VERIFY(!root->findChild<QObject *>(QStringLiteral("mainChatPage")));

        // The warm-up started by the first frame reaches its pause (the profile
        // refresh failed at the closed port) and runs out before the server client goes.
        QTRY_COMPARE(m_timers->singleShotCount(), 1);
        root.reset();
        QVERIFY(!m_offline->state.isMainPageReady());
        m_timers->advance(MainPageState::kWarmupPauseMs);
        QCOMPARE(m_timers->singleShotCount(), 0);
    }

    // The chat page shows the stored background from its start: made before
    // it had its user, it took the user it got next for another theme's and
    // dropped the stored choice.
    void chatPageStartsWithTheSignedInUser()
    {
        auto preferences = std::make_shared<MemoryPreferenceStore>();
        preferences->setValue(QStringLiteral("chat_background"), QStringLiteral("#112233"));
        ChatPageEnvironment::configure(std::make_shared<ChatPageEnvironment>(
            preferences, std::make_shared<BubbleCaches>(preferences, std::make_shared<NoCategoryItems>())));
        const auto restore = qScopeGuard([] { ChatPageEnvironment::configure(nullptr); });

        User user;
        user.id = 5;
        user.username = QStringLiteral("小明");
        user.theme = QStringLiteral("candy");
        SignedInRoot signedIn;
        QVERIFY(signedIn.show(user));

        auto *chat = signedIn.root->findChild<MainChatPageState *>();
        QVERIFY(chat);
        QCOMPARE(chat->userValue().value<User>().theme, std::optional<QString>(QStringLiteral("candy")));
        QCOMPARE(chat->backgroundKind(), MainChatPageState::BackgroundKind::Color);
        QCOMPARE(chat->backgroundColor(), QColor(QStringLiteral("#112233")));
        QVERIFY(signedIn.endWarmUp());
    }

    // In a window lower than the drawer's entries (a screen at 200 %) the
    // drawer scrolls: by the wheel, and to the entry Tab reaches.
    void theDrawerScrollsInALowWindow()
    {
        User user;
        user.id = 6;
        user.username = QStringLiteral("小明");
        SignedInRoot signedIn;
        QVERIFY(signedIn.show(user, QSize(420, 400)));
        QQuickWindow *window = signedIn.root.get();
        auto *drawer = window->findChild<QObject *>(QStringLiteral("mainDrawer"));
        QVERIFY(drawer);
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        auto *drawerItem = drawer->property("contentItem").value<QQuickItem *>();
        auto *settings = window->findChild<QQuickItem *>(QStringLiteral("drawerSettings"));
        QVERIFY(drawerItem && settings);
        const auto shownWhole = [&] {
            const QRectF at = settings->mapRectToItem(drawerItem, settings->boundingRect());
            return at.top() >= -0.5 && at.bottom() <= drawerItem->height() + 0.5;
        };
        QVERIFY2(!shownWhole(), "the window is low enough to hide the last entry");

        const QPointF middle = drawerItem->mapToScene(QPointF(drawerItem->width() / 2, drawerItem->height() / 2));
        for (int i = 0; i < 5; ++i) {
            QWheelEvent wheel(middle, window->mapToGlobal(middle), QPoint(), QPoint(0, -120), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QGuiApplication::sendEvent(window, &wheel);
        }
        QTRY_VERIFY2(shownWhole(), "the wheel scrolls the drawer to its end");

        QMetaObject::invokeMethod(drawer, "close");
        QTRY_VERIFY(!drawer->property("visible").toBool());
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        for (int i = 0; i < 5 && window->activeFocusItem() != settings; ++i)
            QTest::keyClick(window, Qt::Key_Tab);
        QCOMPARE(window->activeFocusItem(), settings);
        QTRY_VERIFY2(shownWhole(), "the entry with the keys is shown");
        QVERIFY(signedIn.endWarmUp());
    }

    // A keyboard reaches the drawer's entries and the settings rows, and a
    // long user name stays inside the drawer and the profile page.
    void keyboardAndALongNameReachEveryEntry()
    {
        User user;
        user.id = 6;
        user.username = QStringLiteral("a_very_long_user_name_") + QString(60, QLatin1Char('x'));
        SignedInRoot signedIn;
        // The smallest window: the settings run past its foot.
        QVERIFY(signedIn.show(user, QSize(420, 560)));
        OfflineAppState &offline = signedIn.offline;
        QQuickWindow *window = signedIn.root.get();

        auto *drawer = window->findChild<QObject *>(QStringLiteral("mainDrawer"));
        QVERIFY(drawer);
        QMetaObject::invokeMethod(drawer, "open");
        QTRY_VERIFY(drawer->property("opened").toBool());
        auto *drawerItem = drawer->property("contentItem").value<QQuickItem *>();
        auto *name = window->findChild<QQuickItem *>(QStringLiteral("drawerUsername"));
        QVERIFY(drawerItem && name);
        QVERIFY2(name->mapRectToItem(drawerItem, name->boundingRect()).right() <= drawerItem->width(),
                 "the name runs out of the drawer");

        // Tab walks the entries in order; Space opens the one that has the focus.
        for (const char *entry : {"drawerChat", "drawerFiles", "drawerFriends", "drawerGuide", "drawerSettings"}) {
            QTest::keyClick(window, Qt::Key_Tab);
            QQuickItem *focused = window->activeFocusItem();
            QVERIFY2(
                focused && focused->objectName() == QLatin1String(entry),
                qPrintable(QStringLiteral("%1 has not the focus but %2")
                               .arg(QLatin1String(entry), focused ? focused->objectName() : QStringLiteral("none"))));
        }
        auto *loader = window->findChild<QQuickItem *>(QStringLiteral("mainPageLoader"));
        QVERIFY(loader);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(loader->property("item").value<QObject *>()->objectName(), QStringLiteral("settingsPage"));
        QTRY_VERIFY(!drawer->property("visible").toBool());

        // Every row Tab reaches is shown: the list scrolls down to the last.
        QStringList reached;
        QStringList hidden;
        for (int i = 0; i < 12 && !reached.contains(QStringLiteral("logoutRow")); ++i) {
            QTest::keyClick(window, Qt::Key_Tab);
            if (QQuickItem *focused = window->activeFocusItem()) {
                reached << focused->objectName();
                const QRectF shown = focused->mapRectToScene(focused->boundingRect());
                if (shown.center().y() < 0 || shown.center().y() > window->height())
                    hidden
                        << QStringLiteral("%1 %2..%3").arg(focused->objectName()).arg(shown.top()).arg(shown.bottom());
            }
        }
        QVERIFY2(hidden.isEmpty(), qPrintable(QStringLiteral("out of sight: ") + hidden.join(QLatin1Char(' '))));
        for (const char *row : {"profileRow", "themeRow", "changePasswordRow", "logoutRow"})
            QVERIFY2(reached.contains(QLatin1String(row)), qPrintable(reached.join(QLatin1Char(' '))));
        while (window->activeFocusItem() && window->activeFocusItem()->objectName() != QLatin1String("profileRow"))
            QTest::keyClick(window, Qt::Key_Backtab);
        QTest::keyClick(window, Qt::Key_Space);
        QTRY_COMPARE(offline.state.navigator()->routeNames().constLast(), QStringLiteral("ProfilePage"));

        // The profile's column, its name and its "用户名" row keep to the page.
        QQuickItem *profile = nullptr;
        QTRY_VERIFY((profile = window->findChild<QQuickItem *>(QStringLiteral("profilePage"))));
        QTRY_VERIFY(profile->property("visible").toBool() && profile->width() > 0);
        QTest::qWait(50); // the layouts run
        const QList<QQuickItem *> texts = profile->findChildren<QQuickItem *>();
        int checked = 0;
        for (QQuickItem *item : texts) {
            if (!item->inherits("QQuickText") || item->property("text").toString() != user.username)
                continue;
            ++checked;
            const QRectF rect = item->mapRectToItem(profile, item->boundingRect());
            QVERIFY2(rect.left() >= 0 && rect.right() <= profile->width(),
                     qPrintable(QStringLiteral("the name spans %1 to %2 of %3")
                                    .arg(rect.left())
                                    .arg(rect.right())
                                    .arg(profile->width())));
        }
        QCOMPARE(checked, 2); // the heading and the "用户名" row

        // Back on the settings page, whose wait for the profile then ends.
        offline.state.navigator()->pop();
        QTRY_COMPARE(offline.state.navigator()->routeNames().constLast(), QStringLiteral("MainPage"));
        QTest::qWait(200); // the refresh after the profile fails at the closed port

        QVERIFY(signedIn.endWarmUp());
    }
};

QTEST_MAIN(TestMainPageView)
#include "tst_main_page_view.moc"
