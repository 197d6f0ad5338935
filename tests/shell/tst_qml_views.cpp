// Every view of the QML module loads offscreen without a QML warning. Views
// are found by walking the module's resources, so new ones are covered too.

#include "offline_app_state.h"
#include "qml_test_support.h"

#include <QDirIterator>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QTest>

class TestQmlViews : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<OfflineAppState> m_offline;

    // Objects handed to a view's properties of the same name, where it has them.
    QVariantMap fixtures() const
    {
        return {{QStringLiteral("appState"), QVariant::fromValue(&m_offline->state)},
                {QStringLiteral("environment"), QVariant::fromValue<PageEnvironment *>(&m_offline->state)}};
    }

private slots:
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        m_offline = std::make_unique<OfflineAppState>();
        QmlTestSupport::installWarningCollector();
    }

    void cleanupTestCase() { QmlTestSupport::removeWarningCollector(); }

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
        QmlTestSupport::warnings().clear();
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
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
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestQmlViews)
#include "tst_qml_views.moc"
