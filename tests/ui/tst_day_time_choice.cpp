// A reminder dialog's day and minute: what each picker is opened with, and
// which of its answers change the choice.

#include "await_task.h"
#include "fakes.h"
#include "scripted_pickers.h"
#include "ui/day_time_choice.h"
#include "ui/dialog_state.h"

#include <QTest>
#include <QTimeZone>

namespace {

// A fixed zone keeps the expected days and minutes the same on every machine.
const QTimeZone kZone("Asia/Shanghai");

QDateTime at(QDate date, QTime time)
{
    return QDateTime(date, time, kZone);
}

} // namespace

// Each choice is built from a clock, a zone and two pickers, and belongs to a dialog. The scripted
// pickers keep what they were opened with and stay open until the test answers or dismisses them,
// so it can act in between.
class TestDayTimeChoice : public QObject
{
    Q_OBJECT

private slots:
    void startsAtTheMinuteOfNow()
    {
        // One second before the new year: rounding to the nearest minute would give 2026-01-01
        // 00:00, so this shows that the seconds are cut off.
        FakeClock clock(at(QDate(2025, 12, 31), QTime(23, 59, 59)).toMSecsSinceEpoch());
        DialogState dialog;
        DayTimeChoice choice({&clock, kZone, nullptr, nullptr}, &dialog);
        QCOMPARE(choice.dateText(), QStringLiteral("2025-12-31"));
        QCOMPARE(choice.timeText(), QStringLiteral("23:59"));
        QCOMPARE(choice.moment(), at(QDate(2025, 12, 31), QTime(23, 59)));
        // Nothing opens without a picker, and nothing changes.
        awaitTask(choice.choose(true));
        awaitTask(choice.choose(false));
        QCOMPARE(choice.dateText(), QStringLiteral("2025-12-31"));
    }

    // A minute the clock skips still makes a moment to send: the one as far
    // past the skip, not an invalid one whose text is empty.
    void aSkippedMinuteStillMakesAMoment()
    {
        // Sydney's clocks go from 02:00 to 03:00 on 3 October 2027, so 02:30 does not exist that
        // day.
        const QTimeZone sydney("Australia/Sydney");
        QVERIFY(sydney.isValid());
        FakeClock clock(QDateTime(QDate(2027, 10, 1), QTime(9, 0), sydney).toMSecsSinceEpoch());
        DialogState dialog;
        DayTimeChoice choice({&clock, sydney, nullptr, nullptr}, &dialog);
        choice.set(QDate(2027, 10, 3), QTime(2, 30));
        // The text keeps the chosen minute; only the moment moves on to 03:30.
        QCOMPARE(choice.timeText(), QStringLiteral("02:30"));
        QVERIFY(choice.moment().isValid());
        QCOMPARE(choice.moment().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")),
                 QStringLiteral("2027-10-03 03:30:00"));
        // The same moment in UTC: 02:30 at the old offset of +10 is 16:30 the day before, which
        // reads 03:30 at the new +11.
        QCOMPARE(choice.moment(), QDateTime(QDate(2027, 10, 2), QTime(16, 30), Qt::UTC));
    }

    // The choice starts at 2025-12-30 08:05, so rows that expect both of these say that the answer
    // changed nothing. Each picker has a row for an answer, for closing without one and for an
    // answer that comes too late.
    void picks_data()
    {
        QTest::addColumn<bool>("date");
        QTest::addColumn<QVariant>("answer");    // invalid: the picker closed without one
        QTest::addColumn<bool>("answeredFirst"); // the dialog answered while the picker was open
        QTest::addColumn<QString>("dateText");
        QTest::addColumn<QString>("timeText");

        QTest::newRow("a picked day") << true << QVariant(QDate(2026, 1, 5)) << false << "2026-01-05"
                                      << "08:05";
        QTest::newRow("a closed calendar") << true << QVariant() << false << "2025-12-30"
                                           << "08:05";
        QTest::newRow("a day after the dialog answered") << true << QVariant(QDate(2026, 1, 5)) << true << "2025-12-30"
                                                         << "08:05";
        QTest::newRow("a picked minute, seconds dropped")
            << false << QVariant(QTime(21, 40, 33)) << false << "2025-12-30"
            << "21:40";
        QTest::newRow("a closed wheel") << false << QVariant() << false << "2025-12-30"
                                        << "08:05";
        QTest::newRow("a minute after the dialog answered") << false << QVariant(QTime(21, 40)) << true << "2025-12-30"
                                                            << "08:05";
    }

    // The calendar runs from the day of the tap, not of the opening, to 365
    // days later and opens on the chosen day; the wheel stands at the chosen minute.
    void picks()
    {
        QFETCH(bool, date);
        QFETCH(QVariant, answer);
        QFETCH(bool, answeredFirst);
        QFETCH(QString, dateText);
        QFETCH(QString, timeText);
        FakeClock clock(at(QDate(2025, 12, 30), QTime(8, 5, 50)).toMSecsSinceEpoch());
        auto dates = std::make_shared<ScriptedDatePicker>();
        auto times = std::make_shared<ScriptedTimeWheel>();
        DialogState dialog;
        DayTimeChoice choice({&clock, kZone, dates, times}, &dialog);
        // Moved on after the choice was made, so that the day of the opening and the day of the
        // tap differ and the request below shows which one was used.
        clock.setMSecsSinceEpoch(at(QDate(2025, 12, 31), QTime(23, 0)).toMSecsSinceEpoch());

        // Runs as far as the open picker and waits there, so the request can be checked before any
        // answer is given.
        QCoro::Task<> picking = choice.choose(date);
        if (date) {
            QCOMPARE(dates->dialogs.opened.size(), 1);
            // The chosen day, the 30th, is kept although it now lies before the first day on
            // offer. 365 days from 2025-12-31 is 2026-12-31.
            QCOMPARE(dates->dialogs.opened.first().request,
                     (DatePickerRequest{QDate(2025, 12, 30), QDate(2025, 12, 31), QDate(2026, 12, 31),
                                        QDate(2025, 12, 31)}));
        } else {
            QCOMPARE(times->dialogs.opened.size(), 1);
            QCOMPARE(times->dialogs.opened.first().request, QTime(8, 5));
        }
        // Has to come before the picker's answer: the choice must look at its dialog again once
        // the picker returns, not just when it opens.
        if (answeredFirst)
            dialog.dismiss();
        ScriptedDialogs<DatePickerRequest> *dateDialogs = &dates->dialogs;
        ScriptedDialogs<QTime> *timeDialogs = &times->dialogs;
        if (answer.isValid())
            date ? dateDialogs->answer(0, answer) : timeDialogs->answer(0, answer);
        else
            date ? dateDialogs->dismiss(0) : timeDialogs->dismiss(0);
        awaitTask(std::move(picking));
        QCOMPARE(choice.dateText(), dateText);
        QCOMPARE(choice.timeText(), timeText);
    }

    void aChoiceGoneWithItsDialogIgnoresTheAnswer()
    {
        FakeClock clock;
        auto times = std::make_shared<ScriptedTimeWheel>();
        auto dialog = std::make_unique<DialogState>();
        // Made with new and not deleted here: the dialog owns it, and resetting the dialog
        // destroys it while its choose() is still waiting for the wheel.
        auto *choice = new DayTimeChoice({&clock, kZone, nullptr, times}, dialog.get());
        QCoro::Task<> picking = choice->choose(false);
        dialog.reset();
        // Resumes a choose() whose object is gone. It must notice that before touching any member,
        // and still finish, or awaitTask() would have nothing to return from.
        times->dialogs.answer(0, QTime(9, 0));
        awaitTask(std::move(picking));
        QCOMPARE(times->dialogs.opened.size(), 1);
    }
};

// No window is shown, as the pickers are scripted, so an application without a GUI is enough.
QTEST_GUILESS_MAIN(TestDayTimeChoice)
#include "tst_day_time_choice.moc"
