// The reminder views in an offscreen window: "创建提醒" with its friend
// panel, a banner with its preview, which leaves the window usable, and
// "编辑提醒" and "全部提醒" that cannot be closed while their call runs;
// the limited text fields of the chat's and a friend's dialogs at their limit.

#include "api_fixture.h"
#include "chat/add_record_dialog.h"
#include "chat/chat_reminder_flows.h"
#include "chat/item_reminder_dialog.h"
#include "chat/quick_button_dialogs.h"
#include "chat/task_text_dialog.h"
#include "core/notification_service.h"
#include "fake_notification_center.h"
#include "qml_test_support.h"
#include "reminders/local_reminder_scheduler_service.h"
#include "reminders/reminder_banners.h"
#include "social/friend_reminder_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/desktop_keys.h"
#include "ui/message_bar_queue.h"
#include "ui/window_dialog_host.h"

#include <QInputMethodEvent>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// Says yes to every question.
class YesConfirm final : public ConfirmOpener
{
public:
    bool canOpen() const override { return true; }
    // The coroutine never suspends, so the answer is ready as soon as the call returns and no
    // question dialog is built. A test that counts dialogs therefore sees just the reminder views.
    QCoro::Task<bool> openConfirm(ConfirmRequest) override { co_return true; }
};

} // namespace

// Each test opens its view through m_host, whose observer appends the new dialog to m_dialogs; the
// test waits for that entry, then for "opened", before it sends input. Dialog states are handed
// over by unique_ptr, so a test that needs one later keeps a QPointer, which also shows when the
// state has been destroyed.
class TestChatReminderViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine that made its content, so it is destroyed first; cleanup() resets
    // the two in the same order.
    std::unique_ptr<QQuickWindow> m_window;
    // One host serves all tests of the run; init() points it at each new window.
    WindowDialogHost m_host;
    // In order of creation. Closing a dialog does not take its entry out, so the size counts the
    // dialogs opened since init(), and an entry may point to a dialog that is gone: hold a
    // QPointer where a dialog can die during the test.
    QList<QObject *> m_dialogs;

    // Looks in the newest dialog, so with a second one open it no longer finds items of the first.
    // The list must not be empty: wait for m_dialogs to grow before calling it.
    QQuickItem *inDialog(const QString &name) const
    {
        return QmlTestSupport::findItem(m_dialogs.constLast()->property("contentItem").value<QQuickItem *>(), name);
    }

    // Kept beside the build for looking at.
    void saveShot(const QString &name)
    {
        QTest::qWait(300); // the popup's fade
        // The name is relative, so the picture lands in the directory the test runs in. No check
        // depends on whether it was written.
        m_window->grabWindow().save(QStringLiteral("%1.png").arg(name));
    }

private slots:
    void initTestCase()
    {
        // Done once for the whole run, before an engine loads any QML.
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
    }
    void cleanupTestCase() { QmlTestSupport::removeWarningCollector(); }

    void init()
    {
        // Warnings are collected for the whole process; cleared here so that one test's warnings
        // do not fail the next.
        QmlTestSupport::warnings().clear();
        m_dialogs.clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        // A small page to stand behind the dialogs: "pageField" shows where keys go when no dialog
        // takes them, and "laterSheet" stays closed unless a test opens it. Tests find both by
        // objectName.
        m_window = QmlTestSupport::createWindow(
            *m_engine, "import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 480; height: 800; "
                       "visible: true; TextField { objectName: \"pageField\"; y: 400; width: 200 }\n"
                       // A sheet of the page's own, opened by a test.
                       "Popup { objectName: \"laterSheet\"; modal: true; focus: true\n"
                       "  Button { objectName: \"sheetButton\"; text: \"知道了\"; focus: true } } }");
        QVERIFY(m_window);
        m_host.setWindow(m_window.get());
        // The observer is what fills m_dialogs; without it the waits on its size would run out.
        m_host.setDialogObserver([this](QObject *dialog) { m_dialogs << dialog; });
    }

    // The ways a user closes a dialog: a key, a click outside, its own button.
    void tryToClose(QObject *dialog, const QString &how, const QString &buttonName)
    {
        // Keys go to the window, not to the dialog, so they take the same way through focus and
        // popups as a user's.
        if (how == QLatin1String("Escape")) {
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        } else if (how == QLatin1String("outside")) {
            // A point in the window's top left corner, which must stay clear of the dialog for
            // this to count as a click outside.
            QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, QPoint(4, 4));
        } else {
            // The search starts at the parent of contentItem, because a dialog's header and footer
            // are siblings of its content and a button placed there would not be found below
            // contentItem.
            QQuickItem *button = QmlTestSupport::findItem(
                dialog->property("contentItem").value<QQuickItem *>()->parentItem(), buttonName);
            // A failure here returns from this helper alone; the test is marked as failed but its
            // body goes on after the call.
            QVERIFY(button);
            QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, QmlTestSupport::centreOf(button));
        }
        // What the attempt queued runs, but no timer and no socket: the
        // server's answer, due soon, cannot close the dialog before the check.
        QCoreApplication::sendPostedEvents();
    }

    void cleanup()
    {
        // Window before engine, and both before the check, so that warnings raised while the QML
        // is torn down, such as a binding that reads a deleted object, count as well.
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    // One of two friends is chosen at first, so the button offers "全选"; pressing it chooses both
    // and turns it into "取消全选".
    void theCreateDialogWithFriends()
    {
        ChatReminderDraft draft;
        draft.content = QStringLiteral("周五交周报");
        draft.date = QDate(2025, 3, 7);
        draft.time = QTime(8, 5);
        draft.notifyFriends = true;
        draft.friends = {{3, QStringLiteral("小王")}, {4, QStringLiteral("未知用户")}};
        draft.chosen = {4};
        WindowChatReminderDialogs dialogs(&m_host);
        auto state = std::make_unique<ChatReminderEditorState>(draft, ChatReminderEditorSetup{});
        // Taken before the move below leaves the unique_ptr empty.
        QPointer<ChatReminderEditorState> editor = state.get();
        QCoro::Task<std::optional<QVariant>> shown = dialogs.openEditor(std::move(state));
        // The QTRY macros run the event loop while they poll, which a dialog needs in order to be
        // built and to finish its opening transition.
        QTRY_COMPARE(m_dialogs.size(), 1);
        QTRY_VERIFY(m_dialogs.first()->property("opened").toBool());
        QVERIFY(m_dialogs.first()->property("modal").toBool());
        QQuickItem *panel = inDialog(QStringLiteral("chatReminderFriendPanel"));
        QVERIFY(panel && panel->isVisible());
        QQuickItem *chooseAll = inDialog(QStringLiteral("chatReminderChooseAll"));
        QVERIFY(chooseAll && chooseAll->isVisible());
        QCOMPARE(chooseAll->property("text").toString(), QStringLiteral("全选"));
        saveShot(QStringLiteral("chat-reminder-create"));
        // The repeat chips, the chosen one too, show the keyboard's focus.
        const QList<QQuickItem *> chips = QmlTestSupport::findItems(
            m_dialogs.first()->property("contentItem").value<QQuickItem *>(), QStringLiteral("chatReminderRepeatChip"));
        // With a single chip the loop could not meet both a chosen chip and one that is not.
        QVERIFY(chips.size() >= 2);
        for (QQuickItem *chip : chips) {
            // The reason matters: Qt's controls set visualFocus for keyboard reasons such as Tab,
            // while a plain forceActiveFocus() counts as another reason and would not mark the
            // chip as reached by keys.
            chip->forceActiveFocus(Qt::TabFocusReason);
            QTRY_VERIFY(chip->hasActiveFocus());
            auto *ring = chip->findChild<QQuickItem *>(QStringLiteral("focusRing"));
            QVERIFY2(ring && ring->isVisible(), qPrintable(chip->property("text").toString()));
        }

        // Emits the signal directly, so the button's place in the dialog plays no part.
        QMetaObject::invokeMethod(chooseAll, "clicked");
        // The lists are compared in order: 4 was chosen before 3, yet the result is 3, 4, the
        // order of draft.friends. The draft has changed by the time the signal returns, while the
        // button's text below is given time to follow.
        QCOMPARE(editor->draft().chosen, (QList<qint64>{3, 4}));
        QTRY_COMPARE(chooseAll->property("text").toString(), QStringLiteral("取消全选"));
        editor->dismiss();
        // The pointer turns null when the state is destroyed, so a state left behind by its closed
        // dialog would fail here.
        QTRY_VERIFY(!editor);
    }

    // At its limit a field takes no more keys, at its end or its start, and
    // its dialog's state keeps what was typed: a state that cut an over-long
    // text and put it back moved the caret to the start, where every later
    // key went while the end was cut away.
    void aLimitedFieldKeepsItsTextAtTheLimit_data()
    {
        // The path below the module's root. The test also picks the state's class by a part of
        // this path, so a row for a new dialog needs its own branch there; without one it would
        // get AddCategoryDialogState.
        QTest::addColumn<QString>("view");
        QTest::addColumn<QString>("field");
        // The state's property that mirrors the field; it is "content", "text" or "name" depending
        // on the dialog.
        QTest::addColumn<QString>("property");
        // Must equal the limit the field itself has: with a smaller number the extra keys would
        // still fit, with a larger one the first text would already be cut.
        QTest::addColumn<int>("limit");
        QTest::newRow("创建提醒") << "chat/ChatReminderDialog.qml"
                                  << "chatReminderContent"
                                  << "content" << 5000;
        QTest::newRow("item reminder") << "chat/ItemReminderDialog.qml"
                                       << "itemReminderContent"
                                       << "content" << 5000;
        QTest::newRow("friend reminder") << "social/FriendReminderDialog.qml"
                                         << "friendReminderContent"
                                         << "content" << 200;
        QTest::newRow("record") << "chat/AddRecordDialog.qml"
                                << "addRecordField"
                                << "text" << 5000;
        QTest::newRow("task text") << "chat/TaskTextDialog.qml"
                                   << "taskTextField"
                                   << "text" << 5000;
        QTest::newRow("category") << "chat/AddCategoryDialog.qml"
                                  << "categoryNameField"
                                  << "name" << 10;
    }
    void aLimitedFieldKeepsItsTextAtTheLimit()
    {
        QFETCH(QString, view);
        QFETCH(QString, field);
        QFETCH(QString, property);
        QFETCH(int, limit);
        // The states get the clock by address, so it is declared before them and outlives them.
        FakeClock clock;
        std::unique_ptr<DialogState> made;
        // The parts looked for exclude one another, so the order of the branches does not matter.
        // Services are null where the dialog can do without them for typing; nothing here saves.
        if (view.contains(QLatin1String("ChatReminder")))
            made = std::make_unique<ChatReminderEditorState>(ChatReminderDraft{}, ChatReminderEditorSetup{});
        else if (view.contains(QLatin1String("ItemReminder")))
            made = std::make_unique<ItemReminderDialogState>(
                QString(), ItemReminderSetup{nullptr, nullptr, &clock, nullptr, nullptr});
        else if (view.contains(QLatin1String("FriendReminder")))
            made = std::make_unique<FriendReminderDialogState>(
                7, QStringLiteral("小红"),
                FriendReminderSetup{nullptr, nullptr, &clock, QTimeZone(0), nullptr, nullptr});
        else if (view.contains(QLatin1String("AddRecord")))
            made = std::make_unique<AddRecordDialogState>(QStringLiteral("工作"), nullptr, nullptr);
        else if (view.contains(QLatin1String("TaskText")))
            made = std::make_unique<TaskTextDialogState>(QString());
        else
            made = std::make_unique<AddCategoryDialogState>(AddCategorySetup{});
        // Kept as the common base class, since the rest of the test needs just property() and
        // dismiss(). It has to be read before made is moved into open().
        QPointer<DialogState> state = made.get();
        QCoro::Task<std::optional<QVariant>> shown = m_host.open(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/") + view),
                                                                 QStringLiteral("dialogState"), std::move(made));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QTRY_VERIFY(m_dialogs.first()->property("opened").toBool());
        QQuickItem *input = inDialog(field);
        QVERIFY(input);
        // Focus must really be in the field before typing, because typeAtBothEnds() is given the
        // window and its keys go to whatever holds the focus.
        input->forceActiveFocus();
        QTRY_VERIFY(input->hasActiveFocus());

        const QString full = QmlTestSupport::digits(limit);
        // Commits the whole text in one event, as an input method does, instead of sending up to
        // 5000 separate key presses.
        QInputMethodEvent typed;
        typed.setCommitString(full);
        QCoreApplication::sendEvent(input, &typed);
        // Waits until the text has gone from the field into the state; from here on both hold the
        // full text, and more keys must change neither.
        QTRY_COMPARE(state->property(property.toLatin1()).toString(), full);
        QmlTestSupport::typeAtBothEnds(m_window.get());
        // Both sides are compared, because a field can refuse a key while its state has been
        // altered, and the other way round.
        QCOMPARE(input->property("text").toString(), full);
        QCOMPARE(state->property(property.toLatin1()).toString(), full);

        state->dismiss();
        QTRY_VERIFY(!state);
    }

    void aReminderCallFinishesWhateverTheUserDoes_data()
    {
        // "edit": "保存" of "编辑提醒"; "delete": a card's delete in "全部提醒".
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("done");
        // Three ways of closing for two calls give six rows. The const char * values are stored as
        // QString by QTestData, so they fit the QString columns.
        for (const char *how : {"Escape", "outside", "button"}) {
            QTest::addRow("edit, closed by %s", how) << "edit" << how << QStringLiteral("提醒已更新");
            QTest::addRow("delete, closed by %s", how) << "delete" << how << QStringLiteral("提醒已删除");
        }
    }

    // The server takes the change while the user tries to close the dialog:
    // the dialog stays until the answer, then the schedule is synced, the
    // message shown and the list opened afresh.
    void aReminderCallFinishesWhateverTheUserDoes()
    {
        QFETCH(QString, call);
        QFETCH(QString, how);
        QFETCH(QString, done);
        ApiFixture fx;
        QVERIFY(fx.start());
        fx.signIn(QStringLiteral("tk"));
        // The time lies far ahead, so the reminder does not come due while the schedule is at work
        // in this test.
        const QJsonObject reminder{{QStringLiteral("id"), 5},
                                   {QStringLiteral("content"), QStringLiteral("交周报")},
                                   {QStringLiteral("remind_time"), QStringLiteral("2099-03-07 08:05")},
                                   {QStringLiteral("repeat_type"), QStringLiteral("once")}};
        // The same answer is given to each read, so the reminder is still listed after its
        // deletion. The test therefore counts the reads and does not look at what the new list
        // holds.
        fx.route("GET", QStringLiteral("/api/reminders"), 200,
                 QJsonDocument(QJsonObject{{QStringLiteral("success"), true},
                                           {QStringLiteral("reminders"), QJsonArray{reminder}}})
                     .toJson(QJsonDocument::Compact));
        const QString changePath = call == QLatin1String("edit") ? QStringLiteral("/api/reminder/update")
                                                                 : QStringLiteral("/api/reminder/delete");
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        // This is the span in which the dialog is attacked by keys and clicks: long enough for the
        // request to be noticed and the attempt made and checked before the answer arrives. A much
        // shorter delay would let a correctly closing dialog fail the test.
        slow.delayMs = 400;
        fx.route("POST", changePath, slow);
        MessageBarQueue bar(fx.timers);
        FakeNotificationCenter center;
        NotificationService notifications(
            NotificationService::Setup{&center, QString(), &fx.clock, {}, std::make_shared<FakeTimerFactory>()});
        // The order of these locals matters: each is built after the objects whose addresses it
        // takes, and flows comes last, so it is destroyed before the bar, the schedule and the
        // notifications it uses.
        LocalReminderSchedulerService schedule(fx.api.get(), &notifications, fx.preferences, &fx.clock,
                                               QTimeZone::systemTimeZone());
        ChatReminderFlowsSetup setup;
        setup.api = fx.api.get();
        setup.messageBar = &bar;
        setup.clock = &fx.clock;
        setup.preferences = fx.preferences;
        setup.schedule = &schedule;
        setup.dialogs = std::make_shared<WindowChatReminderDialogs>(&m_host);
        // Deleting asks first; this opener agrees at once, so the second entry in m_dialogs is the
        // fresh list and not a question.
        setup.confirm = std::make_shared<YesConfirm>();
        ChatReminderFlows flows(std::move(setup));

        // The task is kept to the end of the test, since it runs through the change, the sync and
        // the list opened after it.
        QCoro::Task<> flow = call == QLatin1String("edit") ? flows.editReminder(reminder) : flows.showAllReminders();
        QTRY_COMPARE(m_dialogs.size(), 1);
        QObject *dialog = m_dialogs.first();
        QTRY_VERIFY(dialog->property("opened").toBool());
        // The state is reached through the dialog's property because the flow created it and keeps
        // it to itself.
        const auto state = dialog->property("dialogState").value<DialogState *>();
        QVERIFY(state);
        // Calls by name what the buttons would set off; the 0 for remove is the index of the first
        // and sole reminder.
        if (call == QLatin1String("edit"))
            QVERIFY(QMetaObject::invokeMethod(state, "save"));
        else
            QVERIFY(QMetaObject::invokeMethod(state, "remove", Q_ARG(int, 0)));
        // Waits until the server has the request, so the attempt to close falls while the call is
        // running. Routes are set without "/ai", but the server records the paths with it.
        QTRY_COMPARE(fx.server.requests(QStringLiteral("/ai") + changePath).size(), 1);
        // Taken while the change is still unanswered, so reads made to open the first dialog do
        // not count towards the two expected after it.
        const qsizetype listsBefore = fx.server.requests(QStringLiteral("/ai/api/reminders")).size();

        tryToClose(dialog, how,
                   call == QLatin1String("edit") ? QStringLiteral("chatReminderCancel")
                                                 : QStringLiteral("chatReminderListClose"));
        // "visible" stays true during a closing fade, while "opened" turns false as soon as
        // closing begins. The first check alone would pass for a dialog already on its way out.
        QVERIFY(dialog->property("visible").toBool());
        QVERIFY(dialog->property("opened").toBool()); // not even closing

        // The resync and the fresh list each read the reminders.
        QTRY_COMPARE(fx.server.requests(QStringLiteral("/ai/api/reminders")).size(), listsBefore + 2);
        // Both rows end in the list, the edit too, although it began without one.
        QTRY_COMPARE(m_dialogs.size(), 2);
        QCOMPARE(m_dialogs.last()->objectName(), QStringLiteral("chatReminderListDialog"));
        QTRY_VERIFY(m_dialogs.last()->property("opened").toBool());
        // Checked before the next line reads through the pointer.
        QVERIFY(bar.current());
        QCOMPARE(bar.current()->text, done);
        QMetaObject::invokeMethod(m_dialogs.last(), "close");
        // The flow ends once the list is closed. Waiting for it here keeps it from running on
        // after the locals it uses are gone; 5000 is the longest wait in milliseconds.
        awaitTask(std::move(flow), 5000);
    }

    // A keyboard user sees which reminder of "全部提醒" Space would open:
    // the card that Tab reaches shows its ring, and only that one.
    void theListsCardShowsTheKeyboardsFocus()
    {
        WindowChatReminderDialogs dialogs(&m_host);
        const QJsonObject first{{QStringLiteral("id"), 5},
                                {QStringLiteral("content"), QStringLiteral("交周报")},
                                {QStringLiteral("remind_time"), QStringLiteral("2099-03-07 08:05")},
                                {QStringLiteral("repeat_type"), QStringLiteral("once")}};
        QJsonObject second = first;
        // Two cards that differ in nothing but their id, so a ring shown on both would be counted
        // as two.
        second.insert(QStringLiteral("id"), 6);
        QCoro::Task<std::optional<QVariant>> shown = dialogs.openList(
            std::make_unique<ChatReminderListState>(QList<QJsonObject>{first, second}, ChatReminderListSetup{}));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QTRY_VERIFY(m_dialogs.first()->property("opened").toBool());
        QQuickItem *list = inDialog(QStringLiteral("chatReminderList"));
        QVERIFY(list);
        // Counts the rings inside the list alone, so the one of "关闭" does not count if that button
        // lies outside it. isVisible() is also false when a parent is hidden.
        const auto ringsShown = [list] {
            int shown = 0;
            for (QQuickItem *ring : QmlTestSupport::findItems(list, QStringLiteral("focusRing")))
                shown += ring->isVisible() ? 1 : 0;
            return shown;
        };
        // Opening the list must not mark a card before a key has been pressed.
        QCOMPARE(ringsShown(), 0);
        // Compared by class name, because QQuickItemDelegate belongs to Qt's private headers;
        // inherits() also accepts the types QML derives from it.
        const auto onACard = [this] {
            QQuickItem *focused = m_window->activeFocusItem();
            return focused && focused->inherits("QQuickItemDelegate");
        };
        // "关闭" comes first, then the first card.
        for (int tab = 0; tab < 4 && !onACard(); ++tab)
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QVERIFY(onACard());
        QCOMPARE(ringsShown(), 1);
        QVERIFY(QMetaObject::invokeMethod(m_dialogs.first(), "close"));
        awaitTask(std::move(shown), 5000);
    }

    // A keyboard user who asks to delete a reminder and thinks better of
    // it is back on its delete button, ringed: the list did not go grey
    // (and drop the keys) for a question not yet answered.
    void aDeletionNotConfirmedLeavesTheKeysOnItsButton()
    {
        WindowChatReminderDialogs dialogs(&m_host);
        ChatReminderListSetup setup;
        // The real opener on the same host, unlike YesConfirm, so the question becomes the second
        // entry in m_dialogs and can be refused by a key.
        setup.confirm = std::make_shared<WindowConfirmOpener>(&m_host);
        const QJsonObject reminder{{QStringLiteral("id"), 5},
                                   {QStringLiteral("content"), QStringLiteral("交周报")},
                                   {QStringLiteral("remind_time"), QStringLiteral("2099-03-07 08:05")},
                                   {QStringLiteral("repeat_type"), QStringLiteral("once")}};
        QCoro::Task<std::optional<QVariant>> shown =
            dialogs.openList(std::make_unique<ChatReminderListState>(QList<QJsonObject>{reminder}, std::move(setup)));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QTRY_VERIFY(m_dialogs.first()->property("opened").toBool());
        QQuickItem *remove = inDialog(QStringLiteral("chatReminderDelete"));
        QVERIFY(remove);
        // Reached by Tab rather than forceActiveFocus(), since the way the keys arrive is part of
        // what must be restored afterwards.
        for (int tab = 0; tab < 5 && !remove->hasActiveFocus(); ++tab)
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QVERIFY(remove->hasActiveFocus());
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QTRY_COMPARE(m_dialogs.size(), 2);
        QPointer<QObject> question = m_dialogs.at(1);
        // Escape waits until the question is fully open; sent earlier, it could miss it and reach
        // the list.
        QTRY_VERIFY(question->property("opened").toBool());
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // Waits until the question is destroyed, not just hidden, so the focus checked next is the
        // one it leaves behind.
        QTRY_VERIFY(!question);
        QTRY_VERIFY(remove->hasActiveFocus());
        // Active focus alone is not enough: visualFocus is true when the focus came by keyboard,
        // so this fails if the focus is handed back for some other reason and the ring is lost.
        QVERIFY(remove->property("visualFocus").toBool());
        QVERIFY(QMetaObject::invokeMethod(m_dialogs.first(), "close"));
        awaitTask(std::move(shown), 5000);
    }

    void aBannerWithItsPreviewKeepsTheWindowUsable()
    {
        QQuickItem *pageField = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("pageField"));
        QVERIFY(pageField);
        // The page has the keys before the banner comes, so the checks below can tell whether the
        // banner took them.
        pageField->forceActiveFocus();
        WindowReminderBannerOpener banners(&m_host);
        const QJsonObject active{{QStringLiteral("id"), 1},
                                 {QStringLiteral("content"), QStringLiteral("给花浇水")},
                                 {QStringLiteral("is_friend_reminder"), 1},
                                 {QStringLiteral("creator_name"), QStringLiteral("好友甲")},
                                 {QStringLiteral("remind_time"), QStringLiteral("2026-03-05 08:07")}};
        const QJsonObject next{{QStringLiteral("id"), 2}, {QStringLiteral("content"), QStringLiteral("吃药")}};
        auto state = std::make_unique<ReminderBannerState>(active, next);
        QPointer<ReminderBannerState> banner = state.get();
        QCoro::Task<std::optional<QVariant>> shown = banners.openBanner(std::move(state));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QObject *popup = m_dialogs.first();
        QTRY_VERIFY(popup->property("opened").toBool());
        // A modal popup would block clicks and keys to the page.
        QVERIFY(!popup->property("modal").toBool());
        // The card's usual 126 plus 20 for the strip of the next reminder: 126 + 20 = 146.
        // aLongReminderStaysInsideItsCard uses the same two numbers.
        QCOMPARE(popup->property("height").toReal(), 146.0);
        QVERIFY(inDialog(QStringLiteral("bannerPreview"))->isVisible());
        QVERIFY(pageField->hasActiveFocus());
        saveShot(QStringLiteral("resume-banner"));

        // Typing still goes to the page under it.
        QTest::keyClick(m_window.get(), Qt::Key_O);
        QTest::keyClick(m_window.get(), Qt::Key_K);
        // Lower case, because the keys are sent without Shift.
        QCOMPARE(pageField->property("text").toString(), QStringLiteral("ok"));
        QQuickItem *close = inDialog(QStringLiteral("bannerClose"));
        QVERIFY(close);
        // The name assistive tools read out for the button.
        QCOMPARE(QmlTestSupport::accessibleName(close), QStringLiteral("关闭"));
        QMetaObject::invokeMethod(close, "clicked");
        QTRY_VERIFY(!banner);
    }

    // The banner takes no keys as it comes (typing goes on in the page),
    // and Tab cannot leave the page for it; F6 moves the keys to its card,
    // Tab then to its "关闭", each showing its ring, and Space or Enter does
    // what a click does. Escape gives the keys back to the page.
    void aKeyboardReachesTheBanner_data()
    {
        // The item that must hold the keys when the row's key is pressed.
        QTest::addColumn<QString>("target");
        QTest::addColumn<int>("key");
        // The task's result as text. "open" comes from pressing the card; "关闭" ends the task with
        // no value, which reads as an empty string.
        QTest::addColumn<QString>("answer"); // empty: none, "-": still open
        QTest::newRow("card, Space") << "bannerCard" << int(Qt::Key_Space) << "open";
        QTest::newRow("card, Enter") << "bannerCard" << int(Qt::Key_Return) << "open";
        QTest::newRow("关闭, Space") << "bannerClose" << int(Qt::Key_Space) << "";
        QTest::newRow("card, Escape") << "bannerCard" << int(Qt::Key_Escape) << "-";
        QTest::newRow("关闭, Escape") << "bannerClose" << int(Qt::Key_Escape) << "-";
    }

    void aKeyboardReachesTheBanner()
    {
        QFETCH(QString, target);
        QFETCH(int, key);
        QFETCH(QString, answer);
        // Enter presses a focused button through the window's desktop keys, as in the client.
        DesktopKeys desktopKeys;
        desktopKeys.setWindow(m_window.get());
        QQuickItem *pageField = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("pageField"));
        QVERIFY(pageField);
        pageField->forceActiveFocus();
        WindowReminderBannerOpener banners(&m_host);
        const QJsonObject active{{QStringLiteral("id"), 1}, {QStringLiteral("content"), QStringLiteral("给花浇水")}};
        auto state = std::make_unique<ReminderBannerState>(active, QJsonObject());
        QPointer<ReminderBannerState> banner = state.get();
        QCoro::Task<std::optional<QVariant>> shown = banners.openBanner(std::move(state));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QTRY_VERIFY(m_dialogs.first()->property("opened").toBool());
        // The banner is open by now and must not have moved the focus.
        QVERIFY(pageField->hasActiveFocus());
        QQuickItem *wanted = inDialog(target);
        QVERIFY(wanted);
        // Climbs from the focused item to its parents, because the focus may rest on an item
        // inside the target. With nothing focused the loop does not run and the answer is false.
        const auto reached = [this, wanted] {
            for (QQuickItem *item = m_window->activeFocusItem(); item; item = item->parentItem()) {
                if (item == wanted)
                    return true;
            }
            return false;
        };
        QTest::keyClick(m_window.get(), Qt::Key_F6);
        // F6 lands on the card; "关闭" is one Tab further.
        if (target == QLatin1String("bannerClose"))
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QVERIFY(reached());
        // Searches inside the target, so a ring shown on the other item does not satisfy the
        // check.
        const QList<QQuickItem *> rings = QmlTestSupport::findItems(wanted, QStringLiteral("focusRing"));
        QVERIFY(std::any_of(rings.begin(), rings.end(), [](QQuickItem *ring) { return ring->isVisible(); }));
        QTest::keyClick(m_window.get(), Qt::Key(key));
        // After Escape the keys are back in the page at once while the banner and its state live
        // on, so the test has to dismiss it itself or the wait below would run out.
        if (answer == QLatin1String("-")) {
            QVERIFY(pageField->hasActiveFocus());
            QVERIFY(m_dialogs.first()->property("opened").toBool());
            QVERIFY(banner);
            banner->dismiss();
        }
        const std::optional<QVariant> given = awaitTask(std::move(shown), 5000);
        // For a "-" row, dismiss() leaves no value: value_or gives an empty QVariant, whose text
        // equals QString(). A card row gives "open", a "关闭" row gives "".
        QCOMPARE(given.value_or(QVariant()).toString(), answer == QLatin1String("-") ? QString() : answer);
        // However the banner ended, the page has the keys again.
        QTRY_VERIFY(pageField->hasActiveFocus());
    }

    // A reminder of more lines than the card's usual height holds: the card,
    // and the banner with its preview, grow so no line is drawn outside it.
    void aLongReminderStaysInsideItsCard_data()
    {
        QTest::addColumn<bool>("preview");
        QTest::newRow("alone") << false;
        QTest::newRow("with the next one behind") << true;
    }

    void aLongReminderStaysInsideItsCard()
    {
        QFETCH(bool, preview);
        // Narrower than the 480 set in init(), so the text needs more lines.
        m_window->setWidth(420);
        WindowReminderBannerOpener banners(&m_host);
        const QString content = QStringLiteral("第一件事：把阳台上晾着的衣服收回来然后叠好放进柜子里，"
                                               "再给花浇水并检查一下门窗是否关好，最后把垃圾带下楼");
        const QJsonObject active{{QStringLiteral("id"), 1}, {QStringLiteral("content"), content}};
        const std::optional<QJsonObject> next =
            preview ? std::optional(
                QJsonObject{{QStringLiteral("id"), 2}, {QStringLiteral("content"), QStringLiteral("喝水")}})
                    : std::nullopt;
        auto state = std::make_unique<ReminderBannerState>(active, next);
        QPointer<ReminderBannerState> banner = state.get();
        QCoro::Task<std::optional<QVariant>> shown = banners.openBanner(std::move(state));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QTRY_VERIFY(m_dialogs.first()->property("opened").toBool());
        QQuickItem *card = inDialog(QStringLiteral("bannerCard"));
        QVERIFY(card);
        // 126 is the usual height; the wait lets the text be laid out and the card ask for more.
        QTRY_VERIFY(card->implicitHeight() > 126);
        QCOMPARE(card->height(), card->implicitHeight());
        // The banner follows the card: a card of 150 would need a banner of 170 with the preview
        // and of 150 without.
        QCOMPARE(m_dialogs.first()->property("height").toReal(), card->height() + (preview ? 20 : 0));
        banner->dismiss();
        awaitTask(std::move(shown), 5000);
    }

    // The card pressed by keys opens the reminder's sheet while the banner
    // fades: the keys stay in the sheet, not on the page under it.
    void aSheetOpenedFromTheBannerKeepsTheKeys()
    {
        DesktopKeys desktopKeys;
        desktopKeys.setWindow(m_window.get());
        QQuickItem *pageField = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("pageField"));
        // A Popup is a QObject but not a QQuickItem, so it is looked up among the window's
        // children and not in its tree of items.
        QObject *sheet = m_window->findChild<QObject *>(QStringLiteral("laterSheet"));
        QVERIFY(pageField && sheet);
        pageField->forceActiveFocus();
        WindowReminderBannerOpener banners(&m_host);
        const QJsonObject active{{QStringLiteral("id"), 1}, {QStringLiteral("content"), QStringLiteral("给花浇水")}};
        QCoro::Task<std::optional<QVariant>> shown =
            banners.openBanner(std::make_unique<ReminderBannerState>(active, QJsonObject()));
        QTRY_COMPARE(m_dialogs.size(), 1);
        // The banner may be destroyed once it has faded, and the check further down has to cope
        // with that.
        const QPointer<QObject> bannerView = m_dialogs.first();
        QTRY_VERIFY(bannerView->property("opened").toBool());
        QTest::keyClick(m_window.get(), Qt::Key_F6);
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        // Opened straight after the key, without waiting for the banner to go, so that the fade
        // and the sheet's opening overlap.
        QVERIFY(QMetaObject::invokeMethod(sheet, "open"));
        QQuickItem *sheetButton = nullptr;
        // The lookup is repeated at each poll, since the button may not be there at first; the &&
        // keeps a null result from being used.
        QTRY_VERIFY((sheetButton = QmlTestSupport::findItem(sheet->property("contentItem").value<QQuickItem *>(),
                                                            QStringLiteral("sheetButton")))
                    && sheetButton->hasActiveFocus());
        QCOMPARE(awaitTask(std::move(shown), 5000).value_or(QVariant()).toString(), QStringLiteral("open"));
        // Past the banner's fade, when it gives back the keys it took.
        QTRY_VERIFY(bannerView.isNull() || !bannerView->property("visible").toBool());
        // Leaves a little time for a focus change queued at the end of the fade. The check after
        // it does not poll, so focus that has strayed by then fails at once.
        QTest::qWait(50);
        QVERIFY(sheetButton->hasActiveFocus());
        QVERIFY(QMetaObject::invokeMethod(sheet, "close"));
    }
};

// The class is declared in this source file, so its moc output has to be included here, after the
// declaration.
QTEST_MAIN(TestChatReminderViews)
#include "tst_chat_reminder_views.moc"
