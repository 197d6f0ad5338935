// The host channel in both directions: our calls get the host's value or its
// failure, and the host's calls reach the one handler, fail as not
// implemented without one, and finish even when the channel goes first.

#include "await_task.h"
#include "scripted_host_channel.h"

#include <QCoroSignal>
#include <QTest>
#include <chrono>

// Holds a handler's answer back until the test opens it.
class Gate : public QObject
{
    Q_OBJECT
signals:
    void opened();
};

namespace {

// The arguments are taken by value because the coroutine's frame must own them while it is
// suspended. The gate is a plain pointer, so it has to outlive the wait.
QCoro::Task<QVariant> answerAfter(Gate *gate, QString method, QVariantMap arguments)
{
    // If the gate stays shut for five seconds the coroutine goes on anyway and gives its answer,
    // so a test cannot hang here.
    co_await qCoro(gate, &Gate::opened, std::chrono::seconds(5));
    co_return method + QLatin1Char(':') + arguments.value(QStringLiteral("id")).toString();
}

QCoro::Task<QVariant> echo(QString method, QVariantMap arguments)
{
    // Thrown inside a coroutine, the failure is kept in the task and comes out where the task is
    // awaited, not where the handler is called.
    if (method == QLatin1String("refuse"))
        throw HostChannelError(QStringLiteral("denied"), QStringLiteral("不允许"));
    co_return QVariantMap{{QStringLiteral("method"), method}, {QStringLiteral("arguments"), arguments}};
}

} // namespace

// A scripted channel stands for the host. invoke() sends our calls to the scripted answers and
// records them, while callFromHost() plays the host and goes to whatever handler is set.
class TestHostChannel : public QObject
{
    Q_OBJECT

private slots:
    void ourCallsGetTheHostsAnswer_data()
    {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("value");  // the answer, when there is one
        QTest::addColumn<QString>("failure"); // the failure's code, else empty
        QTest::newRow("a scripted value") << "hasAccess" << QVariant(false) << "";
        // The channel hands the value on unchecked: a string where a list is expected still counts
        // as an answer, and judging its form is left to the caller.
        QTest::newRow("a value of the wrong form") << "getLists" << QVariant(QStringLiteral("not a list")) << "";
        QTest::newRow("a scripted failure") << "saveReminder" << QVariant() << "unavailable";
        // No script below names this method, so the call must fail as not implemented instead of
        // giving an empty value.
        QTest::newRow("an unknown method") << "nothing" << QVariant() << HostChannelError::kNotImplemented;
    }

    void ourCallsGetTheHostsAnswer()
    {
        QFETCH(QString, method);
        QFETCH(QVariant, value);
        QFETCH(QString, failure);
        ScriptedHostChannel channel;
        channel.answer(QStringLiteral("hasAccess"), false);
        channel.answer(QStringLiteral("getLists"), QStringLiteral("not a list"));
        channel.fail(QStringLiteral("saveReminder"), QStringLiteral("unavailable"),
                     QStringLiteral("此桌面没有系统提醒事项"));
        const QVariantMap arguments{{QStringLiteral("title"), QStringLiteral("喝水")}};
        // The call goes through the base class, the way the client makes it.
        HostChannel &asUsed = channel;
        if (failure.isEmpty()) {
            QCOMPARE(awaitTask(asUsed.invoke(method, arguments)), value);
        } else {
            try {
                awaitTask(asUsed.invoke(method, arguments));
                // QFAIL returns from the test and throws nothing, so the handler below does not
                // mistake it for the expected failure.
                QFAIL("the call did not fail");
            } catch (const HostChannelError &error) {
                QCOMPARE(error.code(), failure);
                QVERIFY(!error.message().isEmpty());
                QCOMPARE(QString::fromUtf8(error.what()), error.message());
            }
        }
        // A call is recorded with its arguments whether it was answered or failed.
        QCOMPARE(channel.methods(), QStringList{method});
        QCOMPARE(channel.calls.at(0).arguments, arguments);
    }

    void hostCallsReachTheHandler()
    {
        ScriptedHostChannel channel;
        QVERIFY(!channel.hasHandler());
        try {
            awaitTask(channel.callFromHost(QStringLiteral("onShortcut")));
            QFAIL("a call without a handler succeeded");
        } catch (const HostChannelError &error) {
            QCOMPARE(error.code(), QString::fromLatin1(HostChannelError::kNotImplemented));
        }

        channel.setHandler(echo);
        // The handler's map comes back whole, with the arguments nested in it, so the 1 sent here
        // is read again two levels down.
        const QVariantMap answer =
            awaitTask(channel.callFromHost(QStringLiteral("onShortcut"), {{QStringLiteral("type"), 1}})).toMap();
        QCOMPARE(answer.value(QStringLiteral("method")).toString(), QStringLiteral("onShortcut"));
        QCOMPARE(answer.value(QStringLiteral("arguments")).toMap().value(QStringLiteral("type")).toInt(), 1);
        try {
            awaitTask(channel.callFromHost(QStringLiteral("refuse")));
            QFAIL("the handler's failure was lost");
        } catch (const HostChannelError &error) {
            QCOMPARE(error.code(), QStringLiteral("denied"));
        }

        // A null handler counts as none, so calls fail again just as they did before one was set.
        channel.setHandler(nullptr);
        QVERIFY(!channel.hasHandler());
        QVERIFY_THROWS_EXCEPTION(HostChannelError, awaitTask(channel.callFromHost(QStringLiteral("onShortcut"))));
        QVERIFY(channel.calls.isEmpty()); // the host's calls are not ours
    }

    void hostCallOutlivesItsChannel()
    {
        Gate gate;
        auto channel = std::make_unique<ScriptedHostChannel>();
        // The lambda is a plain function that passes the gate's address to the coroutine as a
        // parameter. Were it a coroutine itself, its captures would live in the handler and be
        // gone with the channel while the answer still waited.
        channel->setHandler([&gate](QString method, QVariantMap arguments) {
            return answerAfter(&gate, std::move(method), std::move(arguments));
        });
        QCoro::Task<QVariant> call = channel->callFromHost(QStringLiteral("onShortcut"), {{QStringLiteral("id"), 7}});
        channel.reset();
        // Queued, so the signal is sent from the event loop while the call is being awaited, after
        // the channel has gone.
        QMetaObject::invokeMethod(&gate, &Gate::opened, Qt::QueuedConnection);
        QCOMPARE(awaitTask(std::move(call)).toString(), QStringLiteral("onShortcut:7"));
    }
};

QTEST_MAIN(TestHostChannel)
#include "tst_host_channel.moc"
