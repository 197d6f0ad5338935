// The main page's view offscreen: its drawer entries, and the loader that
// keeps only the current page alive.

#include "core/api_service.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "fakes.h"
#include "shell/tessel_app_state.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTest>

extern void qml_register_types_Marlow();

class TestMainPageView : public QObject
{
    Q_OBJECT

private:
    FakeClock m_clock;
    std::unique_ptr<ApiService> m_api;
    NotificationService m_notifications;
    WebSocketService m_socket;
    std::unique_ptr<TesselAppState> m_app;

private slots:
    void initTestCase()
    {
        qml_register_types_Marlow();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_api = std::make_unique<ApiService>(ApiService::Setup{ServerAddress{QUrl(QStringLiteral("http://127.0.0.1:9/ai"))},
                                                               std::make_shared<FakeCredentialStore>(),
                                                               std::make_shared<MemoryPreferenceStore>(), &m_clock});
        m_app = std::make_unique<TesselAppState>(
            TesselAppState::Services{m_api.get(), &m_notifications, &m_socket, nullptr});
    }

    void drawerSwitchesTheOnePage()
    {
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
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
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(m_app.get())}}));
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QTRY_VERIFY(m_app->isMainPageReady()); // the first frame was reported

        auto *loader = root->findChild<QQuickItem *>(QStringLiteral("mainPageLoader"));
        QVERIFY(loader);
        QCOMPARE(loader->property("item").value<QObject *>()->objectName(), QStringLiteral("mainChatPage"));

        const QList<QPair<QString, QString>> entries = {{"drawerChat", "对话"},   {"drawerFiles", "文件管理"},
                                                        {"drawerFriends", "朋友"}, {"drawerGuide", "点我成精"},
                                                        {"drawerSettings", "设置"}};
        for (const auto &[name, text] : entries) {
            QObject *entry = root->findChild<QObject *>(name);
            QVERIFY2(entry, qPrintable(name));
            QCOMPARE(entry->property("text").toString(), text);
        }

        QMetaObject::invokeMethod(root->findChild<QObject *>(QStringLiteral("drawerSettings")), "clicked");
        QTRY_COMPARE(loader->property("item").value<QObject *>()->objectName(), QStringLiteral("settingsPage"));
        QTRY_VERIFY(!root->findChild<QObject *>(QStringLiteral("mainChatPage")));

        // The warm-up started by the first frame runs out before the server client goes.
        root.reset();
        QTest::qWait(1500);
        QVERIFY(!m_app->isMainPageReady());
    }
};

QTEST_MAIN(TestMainPageView)
#include "tst_main_page_view.moc"
