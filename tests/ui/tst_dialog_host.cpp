// The window's dialog host and the answer a dialog shares with its waiter:
// one answer per dialog, closing any other way is a dismissal, a state or
// window that goes first ends the wait, the dialog goes once closed, and of
// stacked dialogs only the topmost is modal.

#include "await_task.h"
#include "qml_test_support.h"
#include "scripted_dialogs.h"
#include "ui/dialog_state.h"
#include "ui/transfer_progress.h"
#include "ui/window_dialog_host.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <vector>

using namespace std::chrono_literals;

namespace {

const QUrl kProbeView(QStringLiteral("qrc:/tests/views/ProbeSheet.qml"));
const QUrl kNoCloseView(QStringLiteral("qrc:/tests/views/NoCloseSignal.qml"));

// A feature's state reduced to its answer and one call it may send.
class ProbeState final : public DialogState
{
public:
    using DialogState::DialogState;
    void choose(const QVariant &value) { finish(value); }
    void send() { m_call.emplace(*this); }
    // The call's end: its answer, or (a failure) none.
    void callEnded(std::optional<QVariant> value)
    {
        if (value)
            finish(*value);
        m_call.reset();
    }

private:
    std::optional<DialogCall> m_call;
};

// Records whether, and with what, a wait ended.
struct Waiter
{
    bool ended = false;
    std::optional<QVariant> result;
};

QCoro::Task<> waitFor(QCoro::Task<std::optional<QVariant>> task, std::shared_ptr<Waiter> waiter)
{
    waiter->result = co_await std::move(task);
    waiter->ended = true;
}

} // namespace

class TestDialogHost : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    WindowDialogHost m_host;
    QList<QPointer<QObject>> m_dialogs;

    QCoro::Task<std::optional<QVariant>> openProbe(QPointer<ProbeState> *state = nullptr)
    {
        auto made = std::make_unique<ProbeState>();
        if (state)
            *state = made.get();
        return m_host.open(kProbeView, QStringLiteral("dialogState"), std::move(made),
                           {{QStringLiteral("caption"), QStringLiteral("探针")}});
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
        m_dialogs.clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        m_window = QmlTestSupport::createWindow(*m_engine,
                                                "import QtQuick\nWindow { width: 400; height: 700; visible: true }");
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

    void answerComesBackOnce()
    {
        QPointer<ProbeState> state;
        QCoro::Task<std::optional<QVariant>> shown = openProbe(&state);
        QCOMPARE(m_dialogs.size(), 1);
        QTRY_VERIFY(m_dialogs.at(0)->property("opened").toBool());
        QCOMPARE(m_dialogs.at(0)->property("title").toString(), QStringLiteral("探针"));
        QSignalSpy closeRequests(state.data(), &DialogState::closeRequested);

        state->choose(QStringLiteral("第一"));
        state->choose(QStringLiteral("第二"));
        state->dismiss();
        const std::optional<QVariant> result = awaitTask(std::move(shown));
        QVERIFY(result.has_value());
        QCOMPARE(result->toString(), QStringLiteral("第一"));
        QCOMPARE(closeRequests.size(), 1);
        // Closed on the state's word, then deleted with its state.
        QTRY_VERIFY(m_dialogs.at(0).isNull());
        QVERIFY(state.isNull());
    }

    // The view opens a moment after it is asked for; a state answered in
    // that moment (a newer sheet took its place) never shows and goes.
    void anAnswerBeforeTheViewShowsLeavesNothingOpen()
    {
        QPointer<ProbeState> state;
        QCoro::Task<std::optional<QVariant>> shown = openProbe(&state);
        QCOMPARE(m_dialogs.size(), 1);
        state->choose(QStringLiteral("先答"));
        const std::optional<QVariant> result = awaitTask(std::move(shown));
        QVERIFY(result.has_value());
        QCOMPARE(result->toString(), QStringLiteral("先答"));
        QTRY_VERIFY(m_dialogs.at(0).isNull() || !m_dialogs.at(0)->property("visible").toBool());
        QTest::qWait(50);
        QVERIFY2(m_dialogs.at(0).isNull() || !m_dialogs.at(0)->property("visible").toBool(),
                 "the answered dialog opened after all");
        QTRY_VERIFY(m_dialogs.at(0).isNull());
    }

    void closingOtherwiseDismisses_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("closed by the view") << "close";
        QTest::newRow("Escape") << "escape";
        QTest::newRow("the window goes") << "window";
    }

    void closingOtherwiseDismisses()
    {
        QFETCH(QString, how);
        auto waiter = std::make_shared<Waiter>();
        QCoro::Task<> waiting = waitFor(openProbe(), waiter);
        QTRY_VERIFY(m_dialogs.at(0)->property("opened").toBool());
        if (how == QLatin1String("close"))
            QVERIFY(QMetaObject::invokeMethod(m_dialogs.at(0), "close"));
        else if (how == QLatin1String("escape"))
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        else
            m_window.reset();
        awaitTask(std::move(waiting));
        QVERIFY(waiter->ended);
        QVERIFY(!waiter->result.has_value());
        QTRY_VERIFY(m_dialogs.at(0).isNull());
    }

    // The control a dialog was opened from has the keys again once it
    // closes, and shows it as it did: a keyboard user who opened it with
    // Space, closed it with Escape or by its answer, still sees where they
    // are; a control clicked shows no ring it did not show before.
    void theOpenerHasTheFocusBackAsItShowedIt_data()
    {
        QTest::addColumn<int>("reason");
        QTest::addColumn<QString>("how");
        QTest::newRow("reached by Tab, Escape") << int(Qt::TabFocusReason) << "escape";
        QTest::newRow("reached by Tab, answered") << int(Qt::BacktabFocusReason) << "answer";
        QTest::newRow("clicked, Escape") << int(Qt::MouseFocusReason) << "escape";
    }

    void theOpenerHasTheFocusBackAsItShowedIt()
    {
        QFETCH(int, reason);
        QFETCH(QString, how);
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick.Controls\nButton { text: \"打开\" }", QUrl());
        std::unique_ptr<QQuickItem> opener(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY(opener);
        opener->setParentItem(m_window->contentItem());
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        opener->forceActiveFocus(static_cast<Qt::FocusReason>(reason));
        const bool ringBefore = opener->property("visualFocus").toBool();
        QCOMPARE(ringBefore, reason != Qt::MouseFocusReason);

        QPointer<ProbeState> state;
        auto waiter = std::make_shared<Waiter>();
        QCoro::Task<> waiting = waitFor(openProbe(&state), waiter);
        QTRY_VERIFY(m_dialogs.at(0)->property("opened").toBool());
        QVERIFY(!opener->hasActiveFocus());
        if (how == QLatin1String("escape"))
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        else
            state->choose(QStringLiteral("好"));
        awaitTask(std::move(waiting));
        QTRY_VERIFY(m_dialogs.at(0).isNull());
        QTRY_VERIFY(opener->hasActiveFocus());
        QCOMPARE(opener->property("visualFocus").toBool(), ringBefore);
    }

    // A dialog whose view starts the keys nowhere in particular starts them
    // on its first choice, ringed when a keyboard user asked for it; a view
    // that starts them on a control of its own keeps it.
    void theKeysStartOnTheFirstChoice_data()
    {
        QTest::addColumn<int>("reason"); // how the opener had the keys
        QTest::addColumn<bool>("focusesSecond");
        QTest::addColumn<QString>("title"); // a sheet with one has its "关闭" first
        QTest::addColumn<QString>("keysOn");
        QTest::addColumn<bool>("ringed");
        QTest::newRow("asked by keys") << int(Qt::TabFocusReason) << false << ""
                                       << "firstChoice" << true;
        QTest::newRow("asked by a click") << int(Qt::MouseFocusReason) << false << ""
                                          << "firstChoice" << false;
        QTest::newRow("past the sheet's 关闭") << int(Qt::TabFocusReason) << false << "选择"
                                               << "firstChoice" << true;
        QTest::newRow("the view's own start") << int(Qt::TabFocusReason) << true << ""
                                              << "secondChoice" << false;
    }

    void theKeysStartOnTheFirstChoice()
    {
        QFETCH(int, reason);
        QFETCH(bool, focusesSecond);
        QFETCH(QString, title);
        QFETCH(QString, keysOn);
        QFETCH(bool, ringed);
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick.Controls\nButton { text: \"打开\" }", QUrl());
        std::unique_ptr<QQuickItem> opener(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY(opener);
        opener->setParentItem(m_window->contentItem());
        opener->forceActiveFocus(static_cast<Qt::FocusReason>(reason));
        auto waiter = std::make_shared<Waiter>();
        QCoro::Task<> waiting =
            waitFor(m_host.open(kProbeView, QStringLiteral("dialogState"), std::make_unique<ProbeState>(),
                                {{QStringLiteral("withChoices"), true},
                                 {QStringLiteral("focusesSecond"), focusesSecond},
                                 {QStringLiteral("caption"), title}}),
                    waiter);
        QTRY_VERIFY(!m_dialogs.isEmpty() && m_dialogs.at(0)->property("opened").toBool());
        QQuickItem *expected = QmlTestSupport::findItem(m_window->contentItem(), keysOn);
        QVERIFY(expected);
        QTRY_COMPARE(m_window->activeFocusItem(), expected);
        QCOMPARE(expected->property("visualFocus").toBool(), ringed);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        awaitTask(std::move(waiting));
    }

    // A modal dialog takes the keys as it opens, even one with no control
    // to focus (a transfer's progress): Space, Return or Tab would
    // otherwise still reach the page under it and start a second action.
    void aModalDialogTakesTheKeysFromThePage()
    {
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick.Controls\nButton { text: \"上传\" }", QUrl());
        std::unique_ptr<QQuickItem> button(qobject_cast<QQuickItem *>(component.create()));
        QVERIFY(button);
        button->setParentItem(m_window->contentItem());
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        button->forceActiveFocus(Qt::TabFocusReason);
        QSignalSpy clicks(button.get(), SIGNAL(clicked()));

        auto progress = std::make_unique<TransferProgressState>(QString(), QStringLiteral("正在上传 1/1: a.txt"), true);
        QPointer<TransferProgressState> shown = progress.get();
        WindowTransferProgressOpener(&m_host).openProgress(std::move(progress));
        QTRY_VERIFY(!m_dialogs.isEmpty() && m_dialogs.at(0)->property("opened").toBool());
        QVERIFY(!button->hasActiveFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QCOMPARE(clicks.size(), 0);
        shown->closeDialog();
        QTRY_VERIFY(m_dialogs.at(0).isNull());
        QTRY_VERIFY(button->hasActiveFocus());
    }

    // The row clicked to open a dialog from another lost its pointer to
    // the new one's overlay; Qt 6.4 never told it, so it stayed grey as if
    // hovered, after the dialog, until the pointer crossed it again.
    void theOpenerIsNotLeftHovered_data()
    {
        QTest::addColumn<bool>("pointerBack"); // the pointer on the opener again when the dialog goes
        QTest::newRow("pointer elsewhere") << false;
        QTest::newRow("pointer back on the opener") << true;
    }

    void theOpenerIsNotLeftHovered()
    {
        QFETCH(bool, pointerBack);
        auto first = std::make_shared<Waiter>();
        QCoro::Task<> firstOpen =
            waitFor(m_host.open(kProbeView, QStringLiteral("dialogState"), std::make_unique<ProbeState>(),
                                {{QStringLiteral("withRow"), true}}),
                    first);
        QTRY_VERIFY(!m_dialogs.isEmpty() && m_dialogs.at(0)->property("opened").toBool());
        QQuickItem *row = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("probeRow"));
        QVERIFY(row);
        const QPoint on = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        const QPoint off = on - QPoint(0, int(row->height()));
        QTest::mouseMove(m_window.get(), off);
        QTest::mouseMove(m_window.get(), on);
        QTRY_VERIFY(row->property("hovered").toBool());

        auto second = std::make_shared<Waiter>();
        QCoro::Task<> secondOpen = waitFor(openProbe(), second);
        QTRY_VERIFY(m_dialogs.size() == 2 && m_dialogs.at(1)->property("opened").toBool());
        QTest::mouseMove(m_window.get(), QPoint(20, 20));
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        awaitTask(std::move(secondOpen));
        QTRY_VERIFY(m_dialogs.at(1).isNull());
        QTest::mouseMove(m_window.get(), pointerBack ? on : off);
        QTest::mouseMove(m_window.get(), (pointerBack ? on : off) + QPoint(5, 0));
        QTRY_COMPARE(row->property("hovered").toBool(), pointerBack);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        awaitTask(std::move(firstOpen));
    }

    // A quick second (and third) click after the one that asked for a dialog
    // goes on from it and answers nothing in the dialog; a later one does.
    void aClickGoingOnFromTheAskingOneIsDropped_data()
    {
        QTest::addColumn<int>("gap"); // ms between the presses
        QTest::addColumn<int>("rowClicks");
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::newRow("double click") << 80 << 0;
        QTest::newRow("just inside the interval") << interval - 20 << 0;
        QTest::newRow("a click of its own") << interval + 200 << 2;
    }

    void aClickGoingOnFromTheAskingOneIsDropped()
    {
        QFETCH(int, gap);
        QFETCH(int, rowClicks);
        const QPoint at(200, 650);
        const int start = QTest::lastMouseTimestamp;
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, at);
        auto waiter = std::make_shared<Waiter>();
        QCoro::Task<> opening =
            waitFor(m_host.open(kProbeView, QStringLiteral("dialogState"), std::make_unique<ProbeState>(),
                                {{QStringLiteral("withRow"), true}}),
                    waiter);
        QTRY_VERIFY(!m_dialogs.isEmpty() && m_dialogs.at(0)->property("opened").toBool());
        QQuickItem *row = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("probeRow"));
        QVERIFY(row);
        QSignalSpy clicked(row, SIGNAL(clicked()));
        const QPoint onRow = row->mapToScene(QPointF(row->width() / 2, row->height() / 2)).toPoint();
        for (int click = 1; click <= 2; ++click) {
            // The press lands `gap` after the one before.
            QTest::lastMouseTimestamp = start + click * gap;
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, onRow);
        }
        QCOMPARE(clicked.count(), rowClicks);
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        awaitTask(std::move(opening));
    }

    // A dialog whose call runs is closed by nothing but that call's end:
    // should its view go meanwhile, the state stays (the window holds it)
    // and the call's answer still reaches the waiter.
    void aBusyDialogEndsWithItsCall_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("taken"); // the call answers 7, else fails
        for (const char *how : {"dismissed", "closed", "escape"}) {
            QTest::addRow("%s, the call taken", how) << how << true;
            QTest::addRow("%s, the call failed", how) << how << false;
        }
    }

    void aBusyDialogEndsWithItsCall()
    {
        QFETCH(QString, how);
        QFETCH(bool, taken);
        QPointer<ProbeState> state;
        auto waiter = std::make_shared<Waiter>();
        QCoro::Task<> waiting = waitFor(openProbe(&state), waiter);
        QTRY_VERIFY(m_dialogs.at(0)->property("opened").toBool());
        state->send();
        QVERIFY(state->busy());
        if (how == QLatin1String("dismissed"))
            state->dismiss();
        else if (how == QLatin1String("closed"))
            QVERIFY(QMetaObject::invokeMethod(m_dialogs.at(0), "close"));
        else
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // Closed by the view or a key, the view goes; the state stays with the window.
        if (how != QLatin1String("dismissed"))
            QTRY_VERIFY_WITH_TIMEOUT(m_dialogs.at(0).isNull(), 5000);
        QTest::qWait(300); // and the held dismissal answers nothing, even later
        QVERIFY(state);
        QVERIFY(!waiter->ended);
        state->callEnded(taken ? std::optional<QVariant>(7) : std::nullopt);
        awaitTask(std::move(waiting));
        QVERIFY(waiter->ended);
        QCOMPARE(waiter->result, taken ? std::optional<QVariant>(7) : std::nullopt);
        QTRY_VERIFY(state.isNull());
        QTRY_VERIFY(m_dialogs.at(0).isNull());
    }

    void aBusyDialogGoesWithItsWindow()
    {
        QPointer<ProbeState> state;
        auto waiter = std::make_shared<Waiter>();
        QCoro::Task<> waiting = waitFor(openProbe(&state), waiter);
        QTRY_VERIFY(m_dialogs.at(0)->property("opened").toBool());
        state->send();
        QVERIFY(QMetaObject::invokeMethod(m_dialogs.at(0), "close"));
        QTRY_VERIFY_WITH_TIMEOUT(m_dialogs.at(0).isNull(), 5000);
        QVERIFY(state);
        m_window.reset();
        awaitTask(std::move(waiting));
        QVERIFY(!waiter->result.has_value());
        QVERIFY(state.isNull());
    }

    void dialogsStack()
    {
        QPointer<ProbeState> lower;
        QPointer<ProbeState> upper;
        auto lowerWaiter = std::make_shared<Waiter>();
        auto upperWaiter = std::make_shared<Waiter>();
        QCoro::Task<> lowerWait = waitFor(openProbe(&lower), lowerWaiter);
        QCoro::Task<> upperWait = waitFor(openProbe(&upper), upperWaiter);
        QCOMPARE(m_dialogs.size(), 2);
        QTRY_VERIFY(m_dialogs.at(1)->property("opened").toBool());

        upper->choose(2);
        awaitTask(std::move(upperWait));
        QCOMPARE(upperWaiter->result, std::optional<QVariant>(2));
        QVERIFY(!lowerWaiter->ended);
        QVERIFY(m_dialogs.at(0)->property("opened").toBool());
        lower->choose(1);
        awaitTask(std::move(lowerWait));
        QCOMPARE(lowerWaiter->result, std::optional<QVariant>(1));
    }

    // A modal popup beneath another keeps wheel turns from it, so only the
    // topmost is modal; every one of them keeps dimming what is below it.
    void onlyTheTopmostIsModal()
    {
        const auto modality = [this] {
            QList<bool> modal;
            for (const QPointer<QObject> &dialog : std::as_const(m_dialogs))
                if (dialog)
                    modal << (dialog->property("modal").toBool() && dialog->property("dim").toBool());
            return modal;
        };
        QList<QPointer<ProbeState>> states(3);
        QList<std::shared_ptr<Waiter>> waiters;
        std::vector<QCoro::Task<>> waits;
        for (QPointer<ProbeState> &state : states) {
            waiters << std::make_shared<Waiter>();
            waits.push_back(waitFor(openProbe(&state), waiters.last()));
        }
        QTRY_VERIFY(m_dialogs.at(2)->property("opened").toBool());
        QCOMPARE(modality(), (QList<bool>{false, false, true}));
        for (const QPointer<QObject> &dialog : std::as_const(m_dialogs))
            QVERIFY(dialog->property("dim").toBool());

        // The middle one goes first: the topmost stays the modal one.
        states.at(1)->choose(1);
        QTRY_VERIFY(m_dialogs.at(1).isNull());
        QCOMPARE(modality(), (QList<bool>{false, true}));
        states.at(2)->choose(2);
        QTRY_VERIFY(m_dialogs.at(2).isNull());
        QCOMPARE(modality(), QList<bool>{true});
        QVERIFY(m_dialogs.at(0)->property("dim").toBool());
        states.at(0)->choose(0);
        for (QCoro::Task<> &wait : waits)
            awaitTask(std::move(wait));
    }

    // A state that dies unanswered tells its waiter at once: the wait ends
    // well before its own one-second step would notice.
    void unansweredStateCountsAsDismissed()
    {
        auto state = std::make_unique<ProbeState>();
        auto waiter = std::make_shared<Waiter>();
        QCoro::Task<> waiting = waitFor(awaitDialogAnswer(state->answer()), waiter);
        QVERIFY(!waiter->ended); // suspended on the answer
        state.reset();
        awaitTask(std::move(waiting), 400);
        QVERIFY(waiter->ended);
        QVERIFY(!waiter->result.has_value());
    }

    // An answer given as the wait's one-second step runs out: the step's end
    // resumes the wait first, and the answer's word, still queued, must find
    // nothing of the finished wait to touch (a sanitizer build sees it).
    void anAnswerAsTheStepRunsOutLeavesNothingBehind()
    {
        auto answer = std::make_shared<DialogAnswer>();
        // Due just before the step; the busy thread lets both fall due, so
        // one pass over the timers fires the answer and then the step.
        QTimer::singleShot(900ms, Qt::PreciseTimer, answer.get(), [raw = answer.get()] { raw->answer(QVariant(7)); });
        auto waiter = std::make_shared<Waiter>();
        QCoro::Task<> waiting = waitFor(awaitDialogAnswer(answer), waiter);
        QThread::msleep(1500);
        awaitTask(std::move(waiting), 5000);
        QCOMPARE(waiter->result, std::optional<QVariant>(7));
        // What the answer queued is delivered here, not in a later case.
        QCoreApplication::sendPostedEvents();
    }

    void nothingShownCannotBeWaitedFor_data()
    {
        QTest::addColumn<QString>("problem");
        QTest::newRow("no window") << "window";
        QTest::newRow("a view without open() and closed()") << "signal";
        QTest::newRow("a view without the state's property") << "property";
        QTest::newRow("a view that does not load") << "view";
    }

    void nothingShownCannotBeWaitedFor()
    {
        QFETCH(QString, problem);
        WindowDialogHost host;
        bool observed = false;
        host.setDialogObserver([&observed](QObject *) { observed = true; });
        if (problem != QLatin1String("window"))
            host.setWindow(m_window.get());
        QCOMPARE(host.canOpen(), problem != QLatin1String("window"));
        auto state = std::make_unique<ProbeState>();
        const QPointer<ProbeState> watched(state.get());
        QUrl view = problem == QLatin1String("signal") ? kNoCloseView : kProbeView;
        if (problem == QLatin1String("view"))
            view = QUrl(QStringLiteral("qrc:/tests/views/NoSuchView.qml"));
        const QString property =
            problem == QLatin1String("property") ? QStringLiteral("missing") : QStringLiteral("dialogState");
        QVERIFY_THROWS_EXCEPTION(DialogError, awaitTask(host.open(view, property, std::move(state))));
        QVERIFY(watched.isNull());
        QVERIFY(!observed);
        QVERIFY(!m_window->findChild<QObject *>(QStringLiteral("probeSheet")));
        QmlTestSupport::warnings().clear(); // the missing property is reported as it should be
    }

    // The double behind feature openers: each dialog recorded and answered on the test's word.
    void scriptedDialogsAnswerWhenTold()
    {
        ScriptedDialogs<QString> dialogs;
        auto first = std::make_shared<Waiter>();
        auto second = std::make_shared<Waiter>();
        QCoro::Task<> firstWait = waitFor(dialogs.open(QStringLiteral("甲")), first);
        QCoro::Task<> secondWait = waitFor(dialogs.open(QStringLiteral("乙")), second);
        QCOMPARE(dialogs.opened.size(), 2);
        QCOMPARE(dialogs.opened.at(1).request, QStringLiteral("乙"));
        QCOMPARE(dialogs.openCount(), 2);

        dialogs.answer(1, true);
        awaitTask(std::move(secondWait));
        QCOMPARE(second->result, std::optional<QVariant>(true));
        QCOMPARE(dialogs.openCount(), 1);
        dialogs.dismissAll();
        awaitTask(std::move(firstWait));
        QVERIFY(first->ended && !first->result);
        QCOMPARE(dialogs.openCount(), 0);
    }
};

QTEST_MAIN(TestDialogHost)
#include "tst_dialog_host.moc"
