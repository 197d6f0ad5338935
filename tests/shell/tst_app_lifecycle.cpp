// How the desktop's window states become lifecycle events.

#include "platform/app_lifecycle_source.h"

#include <QTest>

using Event = AppLifecycleSource::Event;
using Facts = LifecycleTracker::WindowFacts;
using Steps = QList<QList<Event>>;

// QTest stores column values by their meta type, which addColumn and QFETCH need for this list.
Q_DECLARE_METATYPE(QList<Facts>)

namespace {

// The four constants differ by flag: only kActive sets the third, only kMinimised the second, and
// only kHidden clears the first.
const Facts kActive{true, false, true};
const Facts kInactive{true, false, false};
const Facts kMinimised{true, true, false};
const Facts kHidden{false, false, false};

} // namespace

class TestAppLifecycle : public QObject
{
    Q_OBJECT

private slots:
    // Each row pairs a list of window facts with an equally long list of event lists, so an empty
    // inner list states that this fact must report nothing.
    void windowStates_data()
    {
        QTest::addColumn<QList<Facts>>("facts");
        QTest::addColumn<Steps>("events"); // what each fact in turn reports

        QTest::newRow("first activation is no resume")
            << QList<Facts>{kHidden, kInactive, kActive} << Steps{{}, {}, {}};
        QTest::newRow("losing and regaining focus")
            << QList<Facts>{kActive, kInactive, kActive} << Steps{{}, {Event::Inactive}, {Event::Resumed}};
        // Moves pass through the states in between: going down reports three events in one update,
        // and coming back reports Hidden and Inactive before Resumed, without a second Paused.
        QTest::newRow("minimised and restored") << QList<Facts>{kActive, kMinimised, kActive}
                                                << Steps{{},
                                                         {Event::Inactive, Event::Hidden, Event::Paused},
                                                         {Event::Hidden, Event::Inactive, Event::Resumed}};
        QTest::newRow("hidden from an inactive window") << QList<Facts>{kActive, kInactive, kHidden}
                                                        << Steps{{}, {Event::Inactive}, {Event::Hidden, Event::Paused}};
        QTest::newRow("restored without focus") << QList<Facts>{kActive, kMinimised, kInactive, kActive}
                                                << Steps{{},
                                                         {Event::Inactive, Event::Hidden, Event::Paused},
                                                         {Event::Hidden, Event::Inactive},
                                                         {Event::Resumed}};
        // Minimised and hidden windows count as the same paused state, so going from one to the
        // other reports nothing either.
        QTest::newRow("repeated facts report once")
            << QList<Facts>{kActive, kMinimised, kMinimised, kHidden}
            << Steps{{}, {Event::Inactive, Event::Hidden, Event::Paused}, {}, {}};
        // Nothing is reported until the window has been active once. The third fact is that first
        // activation, so only the fourth, a loss of focus, yields an event.
        QTest::newRow("minimised before the first activation counts nothing")
            << QList<Facts>{kInactive, kMinimised, kActive, kInactive} << Steps{{}, {}, {}, {Event::Inactive}};
    }

    void windowStates()
    {
        QFETCH(QList<Facts>, facts);
        QFETCH(Steps, events);
        // Guards the loop below, which indexes events by the position of the fact.
        QCOMPARE(facts.size(), events.size());
        // One tracker lives through the whole row, because what a fact reports depends on the
        // facts before it.
        LifecycleTracker tracker;
        for (int i = 0; i < facts.size(); ++i)
            QCOMPARE(tracker.update(facts.at(i)), events.at(i));
    }

    // Quitting from the active state gives Detached alone, without the Inactive, Hidden and Paused
    // steps that minimising reports. Detached is final: a second quit and a later window change
    // both report nothing, and the state stays as it was.
    void quittingIsDetachedOnce()
    {
        LifecycleTracker tracker;
        tracker.update(kActive);
        QCOMPARE(tracker.quit(), QList<Event>{Event::Detached});
        QCOMPARE(tracker.quit(), QList<Event>{});
        QCOMPARE(tracker.update(kMinimised), QList<Event>{});
        QCOMPARE(tracker.state(), Event::Detached);
    }
};

QTEST_MAIN(TestAppLifecycle)
#include "tst_app_lifecycle.moc"
