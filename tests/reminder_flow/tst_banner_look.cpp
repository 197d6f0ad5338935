// The reminder banner as drawn: its card lies over the page blurred and
// casts a shadow below. Drawn with OpenGL on a display of the test's own:
// the blur and the shadow are shader effects, which the software renderer
// the offscreen platform defaults to leaves out.

#include "drawing_suite.h"
#include "qml_test_support.h"
#include "reminders/reminder_banners.h"
#include "ui/window_dialog_host.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

bool s_ownDisplay = false;

} // namespace

class TestBannerLook : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    WindowDialogHost m_host;
    QList<QObject *> m_dialogs;

private slots:
    void initTestCase()
    {
        QVERIFY2(s_ownDisplay, "no display of our own (Xvfb) to draw with OpenGL on");
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
    }

    void cleanupTestCase()
    {
        keepGlDriversLoaded();
        QmlTestSupport::removeWarningCollector();
    }

    void init()
    {
        QmlTestSupport::warnings().clear();
        m_dialogs.clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        // A thin red line across the page, where the card will lie over it.
        m_window = QmlTestSupport::createWindow(
            *m_engine, "import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 480; height: 800; "
                       "visible: true; color: '#fafafa'; "
                       "Rectangle { y: 60; width: 480; height: 2; color: 'red' } }");
        QVERIFY(m_window);
        m_host.setWindow(m_window.get());
        m_host.setDialogObserver([this](QObject *dialog) { m_dialogs << dialog; });
    }

    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    void theCardBlursThePageAndCastsAShadow()
    {
        QCOMPARE(m_window->rendererInterface()->graphicsApi(), QSGRendererInterface::OpenGL);
        WindowReminderBannerOpener banners(&m_host);
        auto state = std::make_unique<ReminderBannerState>(
            QJsonObject{{QStringLiteral("id"), 1}, {QStringLiteral("content"), QStringLiteral("喝水")}});
        QPointer<ReminderBannerState> banner = state.get();
        QCoro::Task<std::optional<QVariant>> shown = banners.openBanner(std::move(state));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QObject *popup = m_dialogs.first();
        QTRY_VERIFY(popup->property("opened").toBool());
        QTest::qWait(300); // the fade
        // The card alone, from y 6 to 132.
        QCOMPARE(popup->property("height").toReal(), 126.0);
        const QImage shot = m_window->grabWindow();

        const QColor onLine = shot.pixelColor(240, 61);
        const QColor page = shot.pixelColor(240, 400);
        const QColor underEdge = shot.pixelColor(240, 138);
        // Seen sharp through the card, the line would tint it by about 20.
        QVERIFY2(onLine.red() - onLine.green() < 8, qPrintable(onLine.name()));
        QVERIFY2(underEdge.lightness() < page.lightness() - 12,
                 qPrintable(underEdge.name() + QLatin1Char(' ') + page.name()));

        banner->dismiss();
        QTRY_VERIFY(!banner);
    }
};

int main(int argc, char **argv)
{
    return runDrawingSuite<TestBannerLook>(argc, argv, s_ownDisplay);
}

#include "tst_banner_look.moc"
