// The start-once rule every page state follows, over a probe page: when a
// page its view makes starts, where its setup comes from, which environment
// it keeps, and that a page made with its setup starts on start().

#include "fakes.h"
#include "ui/page_environment.h"
#include "ui/page_start.h"

#include <QTest>

#include <map>
#include <memory>

namespace {

// An environment known by its name; the rule only holds and hands it on.
class NamedEnvironment final : public PageEnvironment
{
public:
    // The name is kept as the QObject's object name, so nameOf() and takeSetup() can read it
    // through the base class.
    explicit NamedEnvironment(const QString &name) { setObjectName(name); }
    ApiService *api() const override { return nullptr; }
    // Returned by reference, so unlike the pointer getters around it, which answer null, this one
    // needs a real object behind it.
    const Clock &clock() const override { return m_clock; }
    std::shared_ptr<TimerFactory> timers() const override { return nullptr; }
    Navigator *navigator() const override { return nullptr; }
    MessageBarQueue *messageBar() const override { return nullptr; }

private:
    FakeClock m_clock;
};

// Null becomes "none", the same word the steps use for handing no environment, so a cleared
// environment can be written in the expected lists.
QString nameOf(const PageEnvironment *environment)
{
    return environment ? environment->objectName() : QStringLiteral("none");
}

// Records each start that began, by where its setup came from, and each
// environment it announced.
class ProbePage final : public PageStart
{
public:
    // A given setup is marked at once, since takeSetup() is not called for such a page. Otherwise
    // the mark stays empty until an environment supplies it.
    explicit ProbePage(bool setupGiven)
        : PageStart(setupGiven ? SetupSource::Given : SetupSource::Environment)
        , m_setupFrom(setupGiven ? QStringLiteral("given") : QString())
    {}

    // beginStart() decides whether this call really starts the page; it refuses a second start and
    // one without a setup. Recording behind it means that `began` lists real starts, not calls.
    void start() override
    {
        if (beginStart())
            began << m_setupFrom;
    }
    // The callback runs when the change is accepted: not for the environment already held, and not
    // once the page has started. `announced` therefore lists changes, not calls.
    void setEnvironment(PageEnvironment *environment)
    {
        changeEnvironment(environment, [this, environment] { announced << nameOf(environment); });
    }
    // Stands for the view reporting that it is complete, which also starts the page if an
    // environment is held by then.
    void complete() { markComplete(); }

    QStringList began;
    QStringList announced;
    int setupsTaken = 0;

private:
    // Has to run before beginStart() returns true, because start() then appends the mark set here.
    // The counter shows that a setup is taken once at most, and not at all for a page that was
    // given one.
    void takeSetup(PageEnvironment &environment) override
    {
        ++setupsTaken;
        m_setupFrom = environment.objectName();
    }

    QString m_setupFrom;
};

} // namespace

class TestPageStart : public QObject
{
    Q_OBJECT

private slots:
    // Each row is a script of steps followed by the state expected at its end: the starts, the
    // announcements, the number of setups taken and the environment still held.
    void rule_data()
    {
        QTest::addColumn<bool>("setupGiven");
        // "A", "B": the view hands that environment; "none": it hands none;
        // "drop A": A goes away; "complete": the view is complete; "start": start() is called.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("began");
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<int>("setupsTaken");
        QTest::addColumn<QString>("environment");

        QTest::newRow("view: environment, then complete")
            << false << QStringList{"A", "complete"} << QStringList{"A"} << QStringList{"A"} << 1 << "A";
        QTest::newRow("view: complete, then environment")
            << false << QStringList{"complete", "A"} << QStringList{"A"} << QStringList{"A"} << 1 << "A";
        // A is announced when it is handed over, but its setup is not taken then. Taking waits for
        // the start, so B's is the one used and the count stays at 1.
        QTest::newRow("view: the latest environment before the start")
            << false << QStringList{"A", "B", "complete"} << QStringList{"B"} << QStringList{"A", "B"} << 1 << "B";
        QTest::newRow("view: the same environment is announced once")
            << false << QStringList{"A", "A", "complete"} << QStringList{"A"} << QStringList{"A"} << 1 << "A";
        // Once started, the page ignores both another environment and the taking back of its own:
        // neither is announced and A stays held.
        QTest::newRow("view: fixed once started")
            << false << QStringList{"A", "complete", "B", "none"} << QStringList{"A"} << QStringList{"A"} << 1 << "A";
        QTest::newRow("view: starts once") << false << QStringList{"A", "complete", "start", "complete"}
                                           << QStringList{"A"} << QStringList{"A"} << 1 << "A";
        QTest::newRow("view: no start without an environment")
            << false << QStringList{"start", "complete"} << QStringList{} << QStringList{} << 0 << "none";
        // The early start() is dropped without an error and takes no setup, although A is already
        // held.
        QTest::newRow("view: start() before complete has no setup yet")
            << false << QStringList{"A", "start"} << QStringList{} << QStringList{"A"} << 0 << "A";
        // The refused start() leaves nothing behind that would block or double the later one:
        // completion starts the page, once.
        QTest::newRow("view: complete after an early start()")
            << false << QStringList{"A", "start", "complete"} << QStringList{"A"} << QStringList{"A"} << 1 << "A";
        QTest::newRow("view: environment taken back") << false << QStringList{"A", "none", "complete"} << QStringList{}
                                                      << QStringList{"A", "none"} << 0 << "none";
        // The environment is destroyed, not taken back, so no "none" is announced; the page just
        // finds its environment null and does not start.
        QTest::newRow("view: environment gone before complete")
            << false << QStringList{"A", "drop A", "complete"} << QStringList{} << QStringList{"A"} << 0 << "none";
        QTest::newRow("given: start() starts")
            << true << QStringList{"start"} << QStringList{"given"} << QStringList{} << 0 << "none";
        QTest::newRow("given: starts once")
            << true << QStringList{"start", "start"} << QStringList{"given"} << QStringList{} << 0 << "none";
        // The page holds and announces A, yet takes no setup from it: the count stays at 0 and the
        // start is recorded as "given".
        QTest::newRow("given: a view's start keeps the given setup")
            << true << QStringList{"A", "complete"} << QStringList{"given"} << QStringList{"A"} << 0 << "A";
        // Here start() comes first, so A arrives too late to be held or announced, and the later
        // completion does not start the page again.
        QTest::newRow("given: no environment taken once started")
            << true << QStringList{"start", "A", "complete"} << QStringList{"given"} << QStringList{} << 0 << "none";
    }

    void rule()
    {
        QFETCH(bool, setupGiven);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, began);
        QFETCH(QStringList, announced);
        QFETCH(int, setupsTaken);
        QFETCH(QString, environment);

        // Declared before the page, so the environments outlive it unless a step drops one.
        // Dropping resets the pointer and leaves the key in the map.
        std::map<QString, std::unique_ptr<NamedEnvironment>> environments;
        for (const QString &name : {QStringLiteral("A"), QStringLiteral("B")})
            environments[name] = std::make_unique<NamedEnvironment>(name);
        ProbePage page(setupGiven);
        // The words with a meaning of their own are tried first, and what remains is taken as an
        // environment's name. "drop " is five characters long, so mid(5) of "drop A" gives "A". A
        // misspelt step makes at() throw instead of passing unnoticed.
        for (const QString &step : std::as_const(steps)) {
            if (step == QLatin1String("complete"))
                page.complete();
            else if (step == QLatin1String("start"))
                page.start();
            else if (step == QLatin1String("none"))
                page.setEnvironment(nullptr);
            else if (step.startsWith(QLatin1String("drop ")))
                environments.at(step.mid(5)).reset();
            else
                page.setEnvironment(environments.at(step).get());
        }
        QCOMPARE(page.began, began);
        // isStarted() has to agree with the record: a refused start() must not leave the page
        // marked as started.
        QCOMPARE(page.isStarted(), !began.isEmpty());
        QCOMPARE(page.announced, announced);
        QCOMPARE(page.setupsTaken, setupsTaken);
        QCOMPARE(nameOf(page.environment()), environment);
    }
};

QTEST_GUILESS_MAIN(TestPageStart)
#include "tst_page_start.moc"
