// The window's route stack and its message queue.

#include "fake_timer_factory.h"
#include "ui/message_bar_queue.h"
#include "ui/navigator.h"

#include <QSignalSpy>
#include <QTest>

using namespace std::chrono_literals;

namespace {

// A view that is in this test's resources (the suite links the QML module).
Route page(const QString &name)
{
    // The tag property repeats the route's name. All these routes share one view URL, so the tag
    // is what tells a test which route a signal carried.
    return {name, QUrl(QStringLiteral("qrc:/qt/qml/Marlow/shell/PlansPage.qml")), {{QStringLiteral("tag"), name}}};
}

// Its URL has the right form but names a file the resources do not hold, so the navigator has to
// look for the view itself to refuse it.
Route missingPage()
{
    return {QStringLiteral("Missing"), QUrl(QStringLiteral("qrc:/qt/qml/Marlow/nowhere/Missing.qml")), {}};
}

// Reduces messages to their texts, in queue order, so that an expected queue can be written as a
// plain string list. Tone and duration are lost and need checks of their own.
QStringList texts(const QList<MessageBarQueue::Message> &messages)
{
    QStringList list;
    for (const auto &message : messages)
        list << message.text;
    return list;
}

} // namespace

class TestNavigator : public QObject
{
    Q_OBJECT

private slots:
    // The spies count requests by kind. A and E arrive through clearAndPush(), which makes two
    // resets; B and C make two pushes and D one replace. Of the two pops, the one on the lone page
    // E asks the view for nothing, so one popRequested is expected.
    void stackOperations()
    {
        Navigator navigator;
        QSignalSpy pushes(&navigator, &Navigator::pushRequested);
        QSignalSpy replaces(&navigator, &Navigator::replaceRequested);
        QSignalSpy resets(&navigator, &Navigator::resetRequested);
        QSignalSpy pops(&navigator, &Navigator::popRequested);

        navigator.clearAndPush(page("A"));
        navigator.push(page("B"));
        navigator.push(page("C"));
        QCOMPARE(navigator.routeNames(), (QStringList{"A", "B", "C"}));
        navigator.replace(page("D"));
        QCOMPARE(navigator.routeNames(), (QStringList{"A", "B", "D"}));
        navigator.pop();
        QCOMPARE(navigator.routeNames(), (QStringList{"A", "B"}));
        navigator.clearAndPush(page("E"));
        QCOMPARE(navigator.routeNames(), QStringList{"E"});
        navigator.pop(); // the last page stays
        QCOMPARE(navigator.routeNames(), QStringList{"E"});

        QCOMPARE(resets.size(), 2);
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(replaces.size(), 1);
        QCOMPARE(pops.size(), 1);
        // The first recorded push is B, not A, because clearAndPush() asks for a reset instead.
        // Argument 0 is the view's URL and argument 1 the properties it is made with.
        QCOMPARE(pushes.at(0).at(0).toString(), QStringLiteral("qrc:/qt/qml/Marlow/shell/PlansPage.qml"));
        QCOMPARE(pushes.at(0).at(1).toMap().value(QStringLiteral("tag")).toString(), QStringLiteral("B"));
    }

    void missingViewsAreRefused()
    {
        Navigator navigator;
        navigator.clearAndPush(page("A"));
        // Made after A is on the stack, so that A's own change is not counted and the zero at the
        // end speaks for the refused calls alone.
        QSignalSpy changes(&navigator, &Navigator::stackChanged);
        QVERIFY_THROWS_EXCEPTION(RouteError, navigator.push(missingPage()));
        QVERIFY_THROWS_EXCEPTION(RouteError, navigator.replace(missingPage()));
        // The view has to be checked before the stack is cleared: if clearing came first, A would
        // be gone by the time the exception is thrown.
        QVERIFY_THROWS_EXCEPTION(RouteError, navigator.clearAndPush(missingPage()));
        QCOMPARE(navigator.routeNames(), QStringList{"A"});
        QCOMPARE(changes.size(), 0);
    }

    void namedRoutes()
    {
        Navigator navigator;
        navigator.clearAndPush(page("A"));
        // No resolver is set yet, so even a name that works further down is refused with
        // RouteError.
        QVERIFY_THROWS_EXCEPTION(RouteError, navigator.pushNamed(QStringLiteral("/chat"), QVariant()));
        // An empty optional is the resolver's way to say it has no such route, and pushNamed()
        // turns it into a RouteError. The arguments have to be a valid QVariant as well.
        navigator.setNamedRouteResolver([](const QString &name, const QVariant &arguments) -> std::optional<Route> {
            if (name != QLatin1String("/chat") || !arguments.isValid())
                return std::nullopt;
            return page(QStringLiteral("Chat"));
        });
        // The argument is valid here, so the name alone causes the refusal.
        QVERIFY_THROWS_EXCEPTION(RouteError, navigator.pushNamed(QStringLiteral("/other"), QVariant(1)));
        navigator.pushNamed(QStringLiteral("/chat"), QVariant(1));
        QCOMPARE(navigator.routeNames(), (QStringList{"A", "Chat"}));
    }

    // The three ways the awaited page can leave the stack. A pop can hand a value back; being
    // replaced or cleared away resumes the waiter with an invalid QVariant.
    void waitingForAResult_data()
    {
        QTest::addColumn<QString>("ending");
        QTest::addColumn<QVariant>("result");
        QTest::newRow("popped with a result") << "pop" << QVariant(QStringLiteral("done"));
        QTest::newRow("replaced") << "replace" << QVariant();
        QTest::newRow("cleared") << "clear" << QVariant();
    }

    void waitingForAResult()
    {
        QFETCH(QString, ending);
        QFETCH(QVariant, result);
        Navigator navigator;
        navigator.clearAndPush(page("A"));
        // The outer optional tells "not resumed yet" from "resumed with an invalid QVariant",
        // which is the expected answer in two of the rows.
        std::optional<QVariant> got;
        // The coroutine reads its captures from the lambda object after it resumes, so the lambda
        // is kept in a local that lives until the end of the test instead of being called as a
        // temporary.
        auto wait = [&navigator, &got]() -> QCoro::Task<> { got = co_await navigator.pushForResult(page("B")); };
        // A QCoro task runs at once up to its first suspension, so B is already on the stack at
        // the next line.
        QCoro::Task<> task = wait();
        QCOMPARE(navigator.routeNames(), (QStringList{"A", "B"}));
        // Gives the event loop time to resume the waiter wrongly; nothing has ended page B yet, so
        // `got` has to stay empty.
        QTest::qWait(20);
        QVERIFY(!got);
        if (ending == QLatin1String("pop"))
            navigator.pop(QStringLiteral("done"));
        else if (ending == QLatin1String("replace"))
            navigator.replace(page("C"));
        else
            navigator.clearAndPush(page("C"));
        QTRY_VERIFY(got.has_value());
        QCOMPARE(*got, result);
    }

    // A coroutine waiting on pushForResult() must be resumed when the navigator is destroyed.
    // Otherwise it would stay suspended for good and its frame would leak.
    void waiterOutlivesTheNavigator()
    {
        auto navigator = std::make_unique<Navigator>();
        navigator->clearAndPush(page("A"));
        bool ended = false;
        // After the wait the coroutine touches `ended` alone, since the navigator it was started
        // on no longer exists by then.
        auto wait = [&navigator, &ended]() -> QCoro::Task<> {
            co_await navigator->pushForResult(page("B"));
            ended = true;
        };
        QCoro::Task<> task = wait();
        navigator.reset();
        QTRY_VERIFY(ended);
    }

    void messagesShowOneAtATime()
    {
        // Time moves when advance() is called, so the 50 ms limits can be tested to the
        // millisecond without waiting.
        const auto timers = std::make_shared<FakeTimerFactory>();
        MessageBarQueue queue(timers);
        QSignalSpy changes(&queue, &MessageBarQueue::currentChanged);
        queue.show(QStringLiteral("first"), MessageBarQueue::Tone::Error, 50ms);
        // Takes the default tone and duration, the latter checked below through pending().
        queue.show(QStringLiteral("second"));
        queue.show(QStringLiteral("third"), MessageBarQueue::Tone::Success, 50ms);
        QVERIFY(queue.showing());
        QCOMPARE(queue.text(), QStringLiteral("first"));
        QCOMPARE(queue.tone(), MessageBarQueue::Tone::Error);
        // The message showing is not part of pending(), which holds those still waiting, oldest
        // first.
        QCOMPARE(texts(queue.pending()), (QStringList{"second", "third"}));
        QCOMPARE(queue.pending().constFirst().duration, MessageBarQueue::kDefaultDuration);

        timers->advance(49);
        QCOMPARE(queue.text(), QStringLiteral("first"));
        timers->advance(1); // its 50 ms are over
        QCOMPARE(queue.text(), QStringLiteral("second"));
        // Dismissed early: its own timer goes with it and never ends the next one.
        queue.dismiss();
        QCOMPARE(queue.text(), QStringLiteral("third"));
        // One timer is left, the third message's. Had dismiss() left the second one's running,
        // there would be two, and the older could end a later message early.
        QCOMPARE(timers->singleShotCount(), 1);
        timers->advance(49);
        QCOMPARE(queue.text(), QStringLiteral("third"));
        timers->advance(1);
        QVERIFY(!queue.showing());
        QVERIFY(queue.pending().isEmpty());
        QCOMPARE(timers->singleShotCount(), 0);
        // One change for each step of the bar: first shown, second shown, third shown, then
        // nothing. Queueing behind a showing message does not count as a change.
        QCOMPARE(changes.size(), 4);
    }

    // The same failure again and again (a refresh pressed ten times while the
    // server is away) waits once only: queued ten times, the bar would show
    // it for ten times as long. It still follows the one showing.
    void aRepeatedMessageWaitsOnceOnly()
    {
        // Of the ten presses the first is shown, the second waits and the other eight are dropped,
        // because an equal message is already waiting.
        const auto timers = std::make_shared<FakeTimerFactory>();
        MessageBarQueue queue(timers);
        const QString failed = QStringLiteral("加载失败: 网络错误");
        for (int press = 0; press < 10; ++press)
            queue.show(failed, MessageBarQueue::Tone::Error, 100ms);
        queue.show(QStringLiteral("已删除"), MessageBarQueue::Tone::Success, 100ms);
        // The repeat is compared with what waits in the queue, so it is dropped although the
        // message showing is a different one.
        queue.show(QStringLiteral("已删除"), MessageBarQueue::Tone::Success, 100ms);
        // The same text in another tone is another message.
        queue.show(failed, MessageBarQueue::Tone::Normal, 100ms);
        QCOMPARE(queue.text(), failed);
        QCOMPARE(texts(queue.pending()), (QStringList{failed, QStringLiteral("已删除"), failed}));

        // Covers two messages of 100 ms, the failure showing and its one queued repeat. With all
        // ten queued, the failure would still be on the bar here.
        timers->advance(200);
        QCOMPARE(queue.text(), QStringLiteral("已删除"));
        timers->advance(100);
        // The text equals the first failure's, so the tone is what proves that the last message is
        // the one showing.
        QCOMPARE(queue.tone(), MessageBarQueue::Tone::Normal);
        timers->advance(100);
        QVERIFY(!queue.showing());
    }
};

QTEST_MAIN(TestNavigator)
#include "tst_navigator.moc"
