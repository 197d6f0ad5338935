// Every view of the QML module loads offscreen without a QML warning. Views
// are found by walking the module's resources, so new ones are covered too.

#include "core/api_service.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "fakes.h"
#include "shell/tessel_app_state.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QTest>

extern void qml_register_types_Marlow();

namespace {

QStringList s_warnings;
QtMessageHandler s_previous = nullptr;

void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        s_warnings << message;
    if (s_previous)
        s_previous(type, context, message);
}

} // namespace

class TestQmlViews : public QObject
{
    Q_OBJECT

private:
    FakeClock m_clock;
    std::unique_ptr<ApiService> m_api;
    NotificationService m_notifications;
    WebSocketService m_socket;
    std::unique_ptr<TesselAppState> m_appState;

    // Objects handed to a view's properties of the same name, where it has them.
    QVariantMap fixtures() const
    {
        return {{QStringLiteral("appState"), QVariant::fromValue(m_appState.get())}};
    }

private slots:
    void initTestCase()
    {
        qml_register_types_Marlow();
        QQuickStyle::setStyle(QStringLiteral("Material"));
        m_api = std::make_unique<ApiService>(ApiService::Setup{ServerAddress{QUrl(QStringLiteral("http://127.0.0.1:9/ai"))},
                                                               std::make_shared<FakeCredentialStore>(),
                                                               std::make_shared<MemoryPreferenceStore>(), &m_clock});
        m_appState = std::make_unique<TesselAppState>(
            TesselAppState::Services{m_api.get(), &m_notifications, &m_socket, nullptr});
        s_previous = qInstallMessageHandler(collectWarnings);
    }

    void cleanupTestCase() { qInstallMessageHandler(s_previous); }

    void viewLoads_data()
    {
        QTest::addColumn<QString>("url");
        QDirIterator it(QStringLiteral(":/qt/qml/Marlow"), {QStringLiteral("*.qml")}, QDir::Files,
                        QDirIterator::Subdirectories);
        int found = 0;
        while (it.hasNext()) {
            const QString path = it.next();
            QTest::newRow(qPrintable(path.mid(int(qstrlen(":/qt/qml/Marlow/"))))) << QStringLiteral("qrc") + path;
            ++found;
        }
        QVERIFY2(found >= 3, "the module's views are in the resources");
    }

    void viewLoads()
    {
        QFETCH(QString, url);
        s_warnings.clear();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine, QUrl(url));
        QVERIFY2(component.isReady(), qPrintable(component.errorString()));

        QObject *object = component.beginCreate(engine.rootContext());
        QVERIFY2(object, qPrintable(component.errorString()));
        QVariantMap wanted;
        const QVariantMap given = fixtures();
        for (auto it = given.begin(); it != given.end(); ++it) {
            if (object->metaObject()->indexOfProperty(it.key().toUtf8().constData()) >= 0)
                wanted.insert(it.key(), it.value());
        }
        component.setInitialProperties(object, wanted);
        component.completeCreate();
        QVERIFY2(!component.isError(), qPrintable(component.errorString()));
        QTest::qWait(50); // let bindings and first layouts run
        delete object;
        QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestQmlViews)
#include "tst_qml_views.moc"
