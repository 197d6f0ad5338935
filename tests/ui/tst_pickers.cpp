// The shared date picker and time wheel: what can be picked and where the
// keyboard goes (states without a window), and each view offscreen driven
// by the keyboard and clicks, through its window opener.

#include "await_task.h"
#include "qml_test_support.h"
#include "ui/date_picker.h"
#include "ui/time_wheel.h"

#include <QAbstractItemModelTester>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

using QmlTestSupport::accessibleName;
using QmlTestSupport::centreOf;
using QmlTestSupport::findItem;

namespace {

// 7 March 2025 is a Friday.
const QDate kToday(2025, 3, 7);

// Both ends of the range belong to it. The last day is 7 March 2026, as no 29 February lies
// between. All dates are fixed, so the results do not depend on the day the tests run.
DatePickerRequest aYearFromToday(QDate initial)
{
    return {initial, kToday, kToday.addDays(365), kToday};
}

// Asks the model through the role a view would use, row by row. Rows follow the calendar, so
// first() and last() of the result are the earliest and latest day that can be picked in the month
// shown.
QList<QDate> selectableDays(const DatePickerState &picker)
{
    QList<QDate> days;
    const DatePickerDayModel *model = picker.days();
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->data(model->index(row), DatePickerDayModel::SelectableRole).toBool())
            days << model->dateAt(row);
    }
    return days;
}

// What a picker's task came to. Not ended means that it is still open; ended without a value means
// that it was cancelled.
template<typename T> struct Outcome
{
    bool ended = false;
    std::optional<T> value;
};

// Waits for a picker's answer in the background while the test drives the dialog. The coroutine
// shares ownership of the outcome, so it can still write there if the test function has already
// returned.
template<typename T> QCoro::Task<> keep(QCoro::Task<std::optional<T>> task, std::shared_ptr<Outcome<T>> outcome)
{
    // Callers discard the task returned here, so an exception leaving this coroutine would reach
    // nobody.
    try {
        outcome->value = co_await std::move(task);
    } catch (const std::exception &error) {
        // Reported as a warning, which fails the test.
        qWarning("the picker did not open: %s", error.what());
    }
    // Set last and on both paths, so a test that sees `ended` can read the final value, and a
    // failed opening does not leave it waiting until its timeout.
    outcome->ended = true;
}

} // namespace

class TestPickers : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    WindowDialogHost m_host;
    // Becomes null by itself when the dialog is destroyed, which is how the tests see that a
    // closed dialog is really gone.
    QPointer<QObject> m_dialog;
    QList<QPointer<QObject>> m_opened; // every dialog made, oldest first

    // The search starts at the parent of the content item, the popup's own item, so it also finds
    // parts that stand beside the content, such as a header or footer. A dialog must be open, as
    // m_dialog is used without a check.
    QQuickItem *dialogItem(const QString &name) const
    {
        return findItem(m_dialog->property("contentItem").value<QQuickItem *>()->parentItem(), name);
    }

    // For looking at the views by hand: MARLOW_SCREENSHOT_DIR=/tmp/shots.
    void screenshot(const QString &name)
    {
        // Without the variable this does nothing, so a normal run neither waits nor writes files.
        // The pause lets running transitions finish before the grab.
        if (const QString shots = qEnvironmentVariable("MARLOW_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QTest::qWait(300);
            QVERIFY(m_window->grabWindow().save(shots + QLatin1Char('/') + name + QStringLiteral(".png")));
        }
    }

    // Opens the time wheel on 08:05 through its window opener; its body once
    // opened, or null. `outcome` gets the answer.
    QQuickItem *openTimeWheel(const std::shared_ptr<Outcome<QTime>> &outcome)
    {
        // The opener is gone when this method returns, while the dialog is still open. The answer
        // arrives all the same, through the task that keep() holds.
        WindowTimeWheelOpener opener(&m_host);
        keep(opener.openTimeWheel(QTime(8, 5)), outcome);
        // The dialog has to exist as soon as the opening call returns; the wait is for its opening
        // to finish. The pointer is tested again inside the wait because events run there and may
        // destroy the dialog.
        if (!m_dialog || !QTest::qWaitFor([this] { return m_dialog && m_dialog->property("opened").toBool(); }))
            return nullptr;
        return m_dialog->property("contentItem").value<QQuickItem *>();
    }

    // The check for null fails the test but returns from this helper alone, so the caller goes on
    // to its next line.
    void click(QQuickItem *item)
    {
        QVERIFY(item);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(item));
    }

private slots:
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
    }

    void cleanupTestCase() { QmlTestSupport::removeWarningCollector(); }

    void init()
    {
        QmlTestSupport::warnings().clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        // An empty window is enough, since the dialogs are put into it by the host.
        m_window = QmlTestSupport::createWindow(*m_engine,
                                                "import QtQuick\nWindow { width: 420; height: 760; visible: true }");
        QVERIFY(m_window);
        m_host.setWindow(m_window.get());
        m_opened.clear();
        // Reports each dialog the host makes. m_dialog follows the newest, while m_opened keeps
        // the earlier ones reachable when a second dialog is opened over the first.
        m_host.setDialogObserver([this](QObject *dialog) {
            m_dialog = dialog;
            m_opened << dialog;
        });
    }

    void cleanup()
    {
        // The window goes before the engine that its items depend on, and the warnings are read
        // after both, so that teardown is covered as well.
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    // `focused` is the day the keyboard starts on, and `selected` tells whether a day counts as
    // picked from the outset.
    void datePickerOpensOnItsInitialDay_data()
    {
        QTest::addColumn<QDate>("initial");
        QTest::addColumn<QDate>("focused");
        QTest::addColumn<bool>("selected");
        QTest::newRow("inside the range") << QDate(2025, 4, 20) << QDate(2025, 4, 20) << true;
        QTest::newRow("the first day") << kToday << kToday << true;
        // An edited reminder whose day has passed: shown at the first day, nothing picked.
        QTest::newRow("before the first day") << QDate(2024, 12, 31) << kToday << false;
        // Beyond the end, the focus goes to the nearest allowed day, 7 March 2026, but nothing is
        // picked for the user.
        QTest::newRow("after the last day") << QDate(2027, 1, 1) << kToday.addDays(365) << false;
        // An invalid date means that no day was asked for, so today is focused and picked. That
        // differs from a date outside the range, which leaves the selection empty.
        QTest::newRow("no day") << QDate() << kToday << true;
    }

    void datePickerOpensOnItsInitialDay()
    {
        QFETCH(QDate, initial);
        QFETCH(QDate, focused);
        QFETCH(bool, selected);
        DatePickerState picker(aYearFromToday(initial));
        // Stays attached for the whole test and checks the model's signals and indexes as the
        // picker changes it.
        QAbstractItemModelTester tester(picker.days(), QAbstractItemModelTester::FailureReportingMode::QtTest);
        QCOMPARE(picker.focusedDate(), focused);
        QCOMPARE(picker.shownMonth(), QDate(focused.year(), focused.month(), 1));
        QCOMPARE(picker.hasSelection(), selected);
        QCOMPARE(picker.days()->data(picker.days()->index(picker.focusedIndex()), DatePickerDayModel::FocusedRole),
                 QVariant(true));
        // confirm() must do nothing while no day is picked, so the dialog asks to close once for a
        // selection and not at all without one.
        QSignalSpy answered(&picker, &DialogState::closeRequested);
        picker.confirm();
        QCOMPARE(answered.size(), selected ? 1 : 0);
    }

    void datePickerOffersOnlyItsRange()
    {
        DatePickerState picker(aYearFromToday(kToday));
        // Weeks from Monday: 24 February is the first cell of March 2025.
        QCOMPARE(picker.days()->dateAt(0), QDate(2025, 2, 24));
        QCOMPARE(picker.monthTitle(), QStringLiteral("2025年3月"));
        const QList<QDate> march = selectableDays(picker);
        // 1 to 6 March are in the grid but before the range, so the 7th is the first day on offer.
        // At the other end the list stops at the 31st, although the grid also shows days of April.
        QCOMPARE(march.first(), kToday);
        QCOMPARE(march.last(), QDate(2025, 3, 31));
        QVERIFY(!picker.canShowPreviousMonth());

        // A day before the first cannot be picked, nor one of the next month shown in March's grid.
        picker.pick(picker.days()->rowOf(QDate(2025, 3, 6)));
        // 1 April lies within the range, yet it is refused because March is the month shown; it
        // can be picked after moving on to April.
        picker.pick(picker.days()->rowOf(QDate(2025, 4, 1)));
        QCOMPARE(picker.selectedDate(), std::optional<QDate>(kToday));

        picker.showNextMonth();
        QCOMPARE(picker.monthTitle(), QStringLiteral("2025年4月"));
        // Changing the month keeps the day of the month: from 7 March the focus goes to 7 April.
        QCOMPARE(picker.focusedDate(), QDate(2025, 4, 7));
        picker.pick(picker.days()->rowOf(QDate(2025, 4, 30)));
        QCOMPARE(picker.selectedDate(), std::optional<QDate>(QDate(2025, 4, 30)));
        QCOMPARE(picker.selectedText(), QStringLiteral("4月30日 周三"));

        // The last month holds the last day and nothing after it.
        picker.moveFocusByMonths(20);
        // Twenty months on from April 2025 is December 2026, beyond the range, so the focus stops
        // at the last day allowed.
        QCOMPARE(picker.focusedDate(), QDate(2026, 3, 7));
        QVERIFY(!picker.canShowNextMonth());
        QCOMPARE(selectableDays(picker).last(), QDate(2026, 3, 7));
    }

    void datePickerKeyboardStopsAtTheEnds_data()
    {
        QTest::addColumn<QList<int>>("moves");
        QTest::addColumn<QDate>("focused");
        QTest::newRow("a day on") << QList<int>{1} << QDate(2025, 3, 8);
        QTest::newRow("a week back from the first") << QList<int>{-7} << kToday;
        // Four weeks are 28 days: 24 of them use up March from the 7th, and the other 4 lead to 4
        // April. The month shown has to follow the focus.
        QTest::newRow("across the month") << QList<int>{7, 7, 7, 7} << QDate(2025, 4, 4);
        // The move is cut at the end of the range, not refused: 400 days on would be past the 365
        // allowed, so the focus lands on the last day.
        QTest::newRow("past the last") << QList<int>{400} << kToday.addDays(365);
    }

    void datePickerKeyboardStopsAtTheEnds()
    {
        QFETCH(QList<int>, moves);
        QFETCH(QDate, focused);
        DatePickerState picker(aYearFromToday(kToday));
        for (int days : moves)
            picker.moveFocus(days);
        QCOMPARE(picker.focusedDate(), focused);
        QCOMPARE(picker.shownMonth(), QDate(focused.year(), focused.month(), 1));
        // The focus is kept within the range, so the focused day can be picked after any of these
        // moves.
        picker.pickFocused();
        QCOMPARE(picker.selectedDate(), std::optional<QDate>(focused));
    }

    void timeWheelTurnsRound_data()
    {
        QTest::addColumn<QTime>("initial");
        QTest::addColumn<int>("hourSteps");
        QTest::addColumn<int>("minuteSteps");
        QTest::addColumn<QTime>("chosen");
        QTest::newRow("unchanged") << QTime(8, 5) << 0 << 0 << QTime(8, 5);
        // The wheels turn independently. The minute going from 59 to 0 adds nothing to the hour;
        // with a carry the result would be 1:00.
        QTest::newRow("past midnight") << QTime(23, 59) << 1 << 1 << QTime(0, 0);
        // The same holds backwards: the minute going from 0 to 59 takes nothing from the hour,
        // which would otherwise end at 22.
        QTest::newRow("back below zero") << QTime(0, 0) << -1 << -1 << QTime(23, 59);
        QTest::newRow("seconds dropped") << QTime(14, 30, 45) << 0 << 0 << QTime(14, 30);
    }

    void timeWheelTurnsRound()
    {
        QFETCH(QTime, initial);
        QFETCH(int, hourSteps);
        QFETCH(int, minuteSteps);
        QFETCH(QTime, chosen);
        TimeWheelState wheel(initial);
        wheel.stepHour(hourSteps);
        wheel.stepMinute(minuteSteps);
        // 24 and -1 are just outside what the wheels hold. They must be ignored, not wrapped or
        // cut to the nearest value, since the expected time is the one reached by the steps.
        wheel.setHour(24);
        wheel.setMinute(-1);
        wheel.confirm();
        QVERIFY(wheel.answer()->done());
        QCOMPARE(wheel.answer()->result()->toTime(), chosen);
        QCOMPARE(wheel.hourText(), TimeWheelState::twoDigits(chosen.hour()));
    }

    void datePickerViewByKeyboardAndClicks()
    {
        WindowDatePickerOpener opener(&m_host);
        auto outcome = std::make_shared<Outcome<QDate>>();
        keep(opener.openDatePicker(aYearFromToday(QDate(2025, 3, 10))), outcome);
        QVERIFY(m_dialog);
        QTRY_VERIFY(m_dialog->property("opened").toBool());
        QQuickItem *days = dialogItem(QStringLiteral("datePickerDays"));
        QVERIFY(days);
        // The grid takes the focus when the dialog opens, so the arrow keys work without a click
        // or Tab first.
        QTRY_VERIFY(days->hasActiveFocus());
        QCOMPARE(accessibleName(dialogItem(QStringLiteral("datePickerConfirm"))), QStringLiteral("确定"));
        QCOMPARE(accessibleName(dialogItem(QStringLiteral("nextMonthButton"))), QStringLiteral("下个月"));

        // Down a week, left a day, Enter: 16 March.
        QTest::keyClick(m_window.get(), Qt::Key_Down);
        QTest::keyClick(m_window.get(), Qt::Key_Left);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(dialogItem(QStringLiteral("datePickerSelection"))->property("text").toString(),
                     QStringLiteral("3月16日 周日"));
        screenshot(QStringLiteral("date_picker"));
        // Enter on a day picks it but does not answer; the dialog stays open until the confirm
        // button is used.
        QVERIFY(!outcome->ended);
        click(dialogItem(QStringLiteral("datePickerConfirm")));
        QTRY_VERIFY(outcome->ended);
        QCOMPARE(outcome->value, std::optional<QDate>(QDate(2025, 3, 16)));
        // After answering, the dialog is destroyed and not just hidden, so repeated openings do
        // not pile up in the window.
        QTRY_VERIFY(m_dialog.isNull());
    }

    void datePickerViewBeforeItsFirstDayCancels()
    {
        WindowDatePickerOpener opener(&m_host);
        auto outcome = std::make_shared<Outcome<QDate>>();
        keep(opener.openDatePicker(aYearFromToday(QDate(2024, 1, 1))), outcome);
        QVERIFY(m_dialog);
        QTRY_VERIFY(m_dialog->property("opened").toBool());
        // The day asked for is in January 2024, but the calendar opens on the first month that has
        // something to pick.
        QCOMPARE(dialogItem(QStringLiteral("datePickerMonth"))->property("text").toString(),
                 QStringLiteral("2025年3月"));
        // Nothing is picked, so the button is disabled, in step with confirm() refusing to answer
        // in the state test above.
        QVERIFY(!dialogItem(QStringLiteral("datePickerConfirm"))->isEnabled());
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QTRY_VERIFY(outcome->ended);
        QVERIFY(!outcome->value);
    }

    // Names beginning with "timeWheel" are object names of buttons to click; the others stand for
    // keys. Return and the keypad's Enter are separate key codes in Qt, so each has its own row.
    void timeWheelViewByKeyboard_data()
    {
        QTest::addColumn<QString>("how"); // a button clicked, or a key on the minute wheel
        QTest::addColumn<bool>("confirm");
        QTest::newRow("确定") << "timeWheelConfirm" << true;
        QTest::newRow("取消") << "timeWheelCancel" << false;
        QTest::newRow("Enter") << "Return" << true;
        QTest::newRow("keypad Enter") << "Enter" << true;
        QTest::newRow("Escape") << "Escape" << false;
    }

    void timeWheelViewByKeyboard()
    {
        QFETCH(QString, how);
        QFETCH(bool, confirm);
        auto outcome = std::make_shared<Outcome<QTime>>();
        QQuickItem *body = openTimeWheel(outcome);
        QVERIFY(body);
        QQuickItem *hours = findItem(body, QStringLiteral("hourWheel"));
        QQuickItem *minutes = findItem(body, QStringLiteral("minuteWheel"));
        QVERIFY(hours && minutes);
        QCOMPARE(accessibleName(hours), QStringLiteral("小时"));
        QCOMPARE(accessibleName(findItem(body, QStringLiteral("timeWheelConfirm"))), QStringLiteral("确定"));
        QTRY_VERIFY(hours->hasActiveFocus());
        // A wheel's index is the value itself, so hour 8 is index 8.
        QCOMPARE(hours->property("currentIndex").toInt(), 8);

        QTest::keyClick(m_window.get(), Qt::Key_Down);
        // Moves the focus from the hours to the minutes, so the keys that follow turn the other
        // wheel.
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QVERIFY(minutes->hasActiveFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        QTest::keyClick(m_window.get(), Qt::Key_Up);
        // Down goes to the larger value and Up to the smaller: the hour goes from 8 to 9 and the
        // minute in two steps from 5 to 3, which makes the 9:03 expected at the end. The index may
        // lag behind the keys while the wheel turns, so it is waited for.
        QTRY_COMPARE(hours->property("currentIndex").toInt(), 9);
        QTRY_COMPARE(minutes->property("currentIndex").toInt(), 3);
        screenshot(QStringLiteral("time_wheel"));

        if (how.startsWith(QLatin1String("timeWheel")))
            click(findItem(body, how));
        else
            QTest::keyClick(m_window.get(), how == QLatin1String("Return")  ? Qt::Key_Return
                                            : how == QLatin1String("Enter") ? Qt::Key_Enter
                                                                            : Qt::Key_Escape);
        QTRY_VERIFY(outcome->ended);
        // Cancelling gives no value at all, although the wheels had been turned by then.
        QCOMPARE(outcome->value, confirm ? std::optional<QTime>(QTime(9, 3)) : std::nullopt);
        QTRY_VERIFY(m_dialog.isNull());
    }

    // Qt reports 120 units for one notch of an ordinary mouse wheel. A negative delta goes on to
    // larger values, a positive one back to smaller. Each row starts from 8:05.
    void timeWheelViewByMouseWheel_data()
    {
        QTest::addColumn<QString>("wheel");
        QTest::addColumn<QList<int>>("turns"); // angle deltas, one wheel event each
        QTest::addColumn<bool>("overADialog"); // opened over another modal dialog, as over a reminder's
        QTest::addColumn<QTime>("chosen");
        QTest::newRow("two notches down the minutes")
            << QStringLiteral("minuteWheel") << QList<int>{-120, -120} << false << QTime(8, 7);
        QTest::newRow("a notch up the hours") << QStringLiteral("hourWheel") << QList<int>{120} << false << QTime(7, 5);
        // Nine notches back from hour 8 pass 0 and end at 23. The minute keeps its 5, as the other
        // wheel is not touched.
        QTest::newRow("up round midnight")
            << QStringLiteral("hourWheel") << QList<int>{120, 120, 120, 120, 120, 120, 120, 120, 120} << false
            << QTime(23, 5);
        // Five turns of 30 make 150 units: one full step at 120, with the remaining 30 too little
        // for another, so the minute goes from 5 to 6.
        QTest::newRow("a touchpad's small turns add up")
            << QStringLiteral("minuteWheel") << QList<int>{-30, -30, -30, -30, -30} << false << QTime(8, 6);
        // The sum is carried through a change of direction: -90, then -30, then -120, which is one
        // step. Starting afresh at each turn back would leave the last -90 short of a step.
        QTest::newRow("back and forth") << QStringLiteral("minuteWheel") << QList<int>{-90, 60, -90} << false
                                        << QTime(8, 6);
        QTest::newRow("over another dialog")
            << QStringLiteral("minuteWheel") << QList<int>{-120, -120} << true << QTime(8, 7);
    }

    void timeWheelViewByMouseWheel()
    {
        QFETCH(QString, wheel);
        QFETCH(QList<int>, turns);
        QFETCH(bool, overADialog);
        QFETCH(QTime, chosen);
        // Lives for the whole test, since the dialog it may open stays beneath the time wheel
        // until the end.
        WindowDatePickerOpener pickers(&m_host);
        auto beneath = std::make_shared<Outcome<QDate>>();
        if (overADialog) {
            keep(pickers.openDatePicker(aYearFromToday(kToday)), beneath);
            QVERIFY(m_dialog);
            QTRY_VERIFY(m_dialog->property("opened").toBool());
        }
        auto outcome = std::make_shared<Outcome<QTime>>();
        QQuickItem *body = openTimeWheel(outcome);
        QVERIFY(body);
        QQuickItem *turned = findItem(body, wheel);
        QVERIFY(turned);
        // Taken once before turning, so all events hit the same spot, as from a pointer held still
        // over the wheel.
        const QPointF at = centreOf(turned);
        for (const int delta : std::as_const(turns)) {
            // Built by hand to give exact angle deltas. The pixel delta is left empty and no
            // scroll phase is set, as for a plain mouse wheel.
            QWheelEvent event(at, m_window->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized);
            // Sent to the window and not to the wheel item, so the event takes the normal way
            // through Qt Quick to what lies under the pointer, past any modal dialog.
            QCoreApplication::sendEvent(m_window.get(), &event);
        }
        const int index = wheel == QStringLiteral("hourWheel") ? chosen.hour() : chosen.minute();
        QTRY_COMPARE(turned->property("currentIndex").toInt(), index);

        click(findItem(body, QStringLiteral("timeWheelConfirm")));
        QTRY_VERIFY(outcome->ended);
        QCOMPARE(outcome->value, std::optional<QTime>(chosen));
        if (overADialog) {
            // Once the wheel is gone, the dialog beneath is as it was: open, modal and dimming the window.
            QObject *picker = m_opened.constFirst();
            QVERIFY(picker);
            // The last dialog made is the time wheel. Its destruction is waited for first, so that
            // the checks below see the dialog beneath after everything has been taken down.
            QTRY_VERIFY(m_opened.constLast().isNull());
            QVERIFY(picker->property("opened").toBool());
            QVERIFY(picker->property("modal").toBool());
            QVERIFY(picker->property("dim").toBool());
            // Answering the time wheel must not answer the date picker under it.
            QVERIFY(!beneath->ended);
            // Closing the picker without a choice ends its task as well, so no coroutine is left
            // waiting when the window is destroyed.
            QMetaObject::invokeMethod(picker, "close");
            QTRY_VERIFY(beneath->ended);
        }
    }
};

QTEST_MAIN(TestPickers)
#include "tst_pickers.moc"
