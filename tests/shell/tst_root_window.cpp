// The root window offscreen: the first page takes the progress page's place
// without a transition, and a message shown while a dialog is open is drawn
// above the dialog and its dimming, as it is with none open, and above a
// bottom sheet, clear of its buttons.

#include "offline_app_state.h"
#include "qml_test_support.h"
#include "startup_probe.h"
#include "ui/date_picker.h"
#include "ui/message_bar_queue.h"
#include "ui/time_wheel.h"

#include <QImage>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

template<typename Answer> QCoro::Task<> keepOpen(QCoro::Task<Answer> shown)
{
    try {
        (void)co_await std::move(shown);
    } catch (const std::exception &error) {
        qWarning("the picker did not open: %s", error.what());
    }
}

} // namespace

class TestRootWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QmlTestSupport::registerModule(); }

    void firstPageShowsInFullFromItsFirstFrame()
    {
        OfflineAppState offline; // no saved sign-in: the sign-in page follows the check
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> root = offline.createRootWindow(engine);
        QVERIFY(root);
        QQuickWindow *window = root.get();
        QStringList frames; // how each frame showed the sign-in page
        connect(window, &QQuickWindow::frameSwapped, this, [&] {
            if (!StartupProbe::showsItem(window->contentItem(), QStringLiteral("loginPage")))
                frames << QStringLiteral("none");
            else
                frames << (StartupProbe::showsPageSettled(window, QStringLiteral("loginPage"))
                               ? QStringLiteral("full")
                               : QStringLiteral("moving"));
        });
        offline.state.startSavedLoginCheck();
        QTRY_VERIFY2_WITH_TIMEOUT(frames.contains(QStringLiteral("full")), qPrintable(frames.join(u' ')), 10000);
        QVERIFY2(!frames.contains(QStringLiteral("moving")), qPrintable(frames.join(u' ')));
    }

    void messageFloatsAboveAnOpenSheet()
    {
        OfflineAppState offline;
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> root = offline.showRootWindow(engine);
        QVERIFY(root);
        QQuickWindow *window = root.get();

        QObject *sheet = nullptr;
        offline.state.dialogHost()->setDialogObserver([&sheet](QObject *made) { sheet = made; });
        WindowTimeWheelOpener opener(offline.state.dialogHost());
        keepOpen(opener.openTimeWheel(QTime(9, 30)));
        QVERIFY(sheet);
        QTRY_VERIFY(sheet->property("opened").toBool());
        offline.state.messageBar()->show(QStringLiteral("提醒已创建"));
        auto *bar = root->findChild<QQuickItem *>(QStringLiteral("messageBar"));
        QVERIFY(bar);
        QTRY_COMPARE(bar->opacity(), 1.0);
        const qreal barBottom = bar->mapToScene(QPointF(0, bar->height())).y();
        QVERIFY2(barBottom <= sheet->property("y").toReal(),
                 qPrintable(QStringLiteral("the bar ends at %1, the sheet begins at %2")
                                .arg(barBottom)
                                .arg(sheet->property("y").toReal())));

        // Once the sheet is gone the bar is at the window's foot again.
        QMetaObject::invokeMethod(sheet, "close");
        QTRY_COMPARE(bar->mapToScene(QPointF(0, bar->height())).y(), window->height() - 16.0);
        offline.state.dialogHost()->setDialogObserver({});
    }

    void messageShowsAboveAnOpenDialog_data()
    {
        QTest::addColumn<bool>("dialogOpen");
        QTest::newRow("no dialog") << false;
        QTest::newRow("a modal dialog open") << true;
    }

    void messageShowsAboveAnOpenDialog()
    {
        QFETCH(bool, dialogOpen);
        OfflineAppState offline;
        QQmlEngine engine;
        std::unique_ptr<QQuickWindow> root = offline.showRootWindow(engine);
        QVERIFY(root);
        QQuickWindow *window = root.get();

        if (dialogOpen) {
            QObject *dialog = nullptr;
            offline.state.dialogHost()->setDialogObserver([&dialog](QObject *made) { dialog = made; });
            WindowDatePickerOpener opener(offline.state.dialogHost());
            // The dialog's wait ends when the window goes with it.
            keepOpen(
                opener.openDatePicker({QDate(2025, 3, 7), QDate(2025, 3, 7), QDate(2026, 3, 7), QDate(2025, 3, 7)}));
            QVERIFY(dialog);
            QTRY_VERIFY(dialog->property("opened").toBool());
        }
        offline.state.messageBar()->show(QStringLiteral("请输入提醒内容"));
        auto *bar = root->findChild<QQuickItem *>(QStringLiteral("messageBar"));
        QVERIFY(bar);
        QTRY_COMPARE(bar->opacity(), 1.0);

        // Its white text is drawn as white: a dialog's dimming, drawn over
        // it, greys the text (the bar's own grey is about the dimming's).
        const QImage frame = window->grabWindow();
        const QRect area = bar->mapRectToScene(QRectF(0, 0, bar->width(), bar->height())).toRect();
        int brightest = 0;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                brightest = qMax(brightest, qGray(frame.pixel(QPoint(x, y) * frame.devicePixelRatio())));
        QVERIFY2(brightest >= 240, qPrintable(QStringLiteral("the text's brightest grey: %1").arg(brightest)));
        offline.state.dialogHost()->setDialogObserver({});
    }
};

QTEST_MAIN(TestRootWindow)
#include "tst_root_window.moc"
