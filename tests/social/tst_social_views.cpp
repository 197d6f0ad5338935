// The social views offscreen against the test server: the chat page draws
// each kind of message, sends from Enter and the button (Shift+Enter breaks
// the line), and its dialogs open in the window and act; the friends page in
// the social centre shows its cards and banner and finds a user to ask.
// Every view loads without a QML warning.

#include "await_task.h"
#include "core/api_service.h"
#include "core/notification_service.h"
#include "core/websocket_service.h"
#include "qml_test_support.h"
#include "shell/tessel_app_state.h"
#include "social/chat_page_state.h"
#include "social/friends_page_state.h"
#include "social/guestbook_dialogs.h"
#include "social/guestbook_page_state.h"
#include "social/social_center_page_state.h"
#include "social/social_page_environment.h"
#include "social/sticky_note_composer.h"
#include "social_fakes.h"
#include "ui/desktop_keys.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using QmlTestSupport::centreOf;
using QmlTestSupport::findItem;

namespace {

// Searches depth first, an item before its children, and returns the matches in that order.
// isVisible() is false as well for an item under a hidden parent, so what sits in a closed page or
// dialog is not returned.
QList<QQuickItem *> visibleItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (root->objectName() == name && root->isVisible())
        found << root;
    for (QQuickItem *child : root->childItems())
        found << visibleItems(child, name);
    return found;
}

// The user is 3 and the friend 7. Tests address the messages by row, so row 0 is the text, 1 the
// picture and 2 the file, and the friend's latest message has id 3. The picture's path has no
// route on the server, and the warning about it is filtered out where a test checks the warnings.
const QByteArray kConversation =
    R"({"messages":[)"
    R"({"id":1,"sender_id":7,"receiver_id":3,"content":"你好 😀","message_type":"text","is_read":1,)"
    R"("created_at":"2023-11-15 06:00:00"},)"
    R"({"id":2,"sender_id":3,"receiver_id":7,"content":"发送了图片","message_type":"image","image_id":5,)"
    R"("image_info":{"path":"/missing.png","filename":"猫.png"},"is_read":0},)"
    R"({"id":3,"sender_id":7,"receiver_id":3,"content":"发送了文件: 报告.pdf","message_type":"file","file_id":6,)"
    R"("image_info":{"filename":"报告.pdf"},"is_read":1}]})";

} // namespace

// Each test runs between init and cleanup, also once per row of a table. init starts the server,
// sets the common routes and wires the environment; the test may route a path again, then calls
// show with a piece of QML, drives it through object names with click and type, and checks the
// items, the page's state object or the requests the server received. The page answers over HTTP
// and through the event loop, so what follows an action is mostly waited for with QTRY.
class TestSocialViews : public QObject
{
    Q_OBJECT

private:
    // The members stand in the order of use: the app state takes the fixture's service, the engine
    // runs the page, the window holds it. Members die in reverse, so the window goes first even
    // when cleanup did not get to it.
    std::unique_ptr<SocialFixture> m_fx;
    // This one and the socket live as long as the class and are not made anew by init, whereas the
    // app state made from their addresses is new for each test.
    NotificationService m_notifications;
    WebSocketService m_socket;
    std::unique_ptr<TesselAppState> m_app;
    // Shared between the test and the environment: init hands it over before there is a window,
    // and show gives it the window later.
    std::shared_ptr<WindowSocialDialogs> m_windowDialogs;
    std::shared_ptr<WindowConfirmOpener> m_windowConfirm;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;

    TestHttpServer &server() { return m_fx->api.server; }
    // The server sees the paths with "/ai" in front, though routes are given without it. The cast
    // to int lets QCOMPARE take plain numbers, as it wants the same type on both sides.
    int requestsTo(const QString &path) { return int(server().requests(QStringLiteral("/ai") + path).size()); }

    // A window holding `page`, the dialogs of the environment opening in it.
    void show(const QByteArray &page)
    {
        // A fresh engine for each test, so no page or component of an earlier one is left in it.
        // The window has to be gone by then, which cleanup sees to.
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        QQmlComponent component(m_engine.get());
        // `page` is pasted into the window as its content, so it can be a page, a property line
        // followed by a page, or an empty Item. It reaches the app state through the window's
        // required property.
        component.setData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Controls.Material\nimport Marlow\n"
                          "ApplicationWindow { width: 480; height: 800; visible: true\n"
                          "  required property TesselAppState appState\n"
                              + page + "\n}",
                          QUrl(QStringLiteral("qrc:/test/SocialViewTest.qml")));
        // A required property has to have its value when the object is created; setting it
        // afterwards would be too late. The result is null when creation fails or the root is no
        // window.
        m_window.reset(qobject_cast<QQuickWindow *>(
            component.createWithInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(m_app.get())}})));
        // The component's own error text goes into the failure, as a mistake in the QML text would
        // otherwise show as a bare null.
        QVERIFY2(m_window, qPrintable(component.errorString()));
        // Focus, clicks and drawing need a window that is really on show.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        // Only now is there a window for the dialogs; a test that opens one has to have called
        // show before.
        m_windowDialogs->setWindow(m_window.get());
        m_windowConfirm->setWindow(m_window.get());
    }

    // Gives null while nothing of that name is visible, so callers can ask again and again until
    // it appears or has gone. Of several matches the first in the item tree is taken.
    QQuickItem *item(const QString &name)
    {
        // Through a QQuickWindow pointer this is the root item of the window, which holds the
        // popups' layer besides the page. That is how items in dialogs and sheets are found too.
        QList<QQuickItem *> found = visibleItems(m_window->contentItem(), name);
        return found.isEmpty() ? nullptr : found.constFirst();
    }

    // Waits until the item is visible and enabled and has come to rest, then presses its centre
    // through the window. Whatever lies on top at that point gets the press, as it would with a
    // real mouse.
    void click(const QString &name)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = item(name)) != nullptr);
        QTRY_VERIFY(target->isEnabled());
        // A sheet or dialog may still be moving in.
        QPoint at;
        QTRY_VERIFY([&] {
            const QPoint now = centreOf(target);
            // At rest means the same centre in two looks running, and inside the window. `at`
            // starts at (0, 0), so the first look normally only records where the item is; a sheet
            // still sliding in gives another point each time.
            const bool settled = now == at && m_window->contentItem()->contains(now);
            at = now;
            return settled;
        }());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, at);
    }

    // Gives the field the focus itself, so it cannot prove that a page or dialog put the focus
    // there; tests about that send keys with keyClick. The text goes in at the cursor, in place of
    // a selection if there is one.
    void type(const QString &field, const QString &text)
    {
        QQuickItem *target = nullptr;
        QTRY_VERIFY((target = item(field)) != nullptr);
        target->forceActiveFocus();
        QTRY_VERIFY(target->hasActiveFocus());
        // Typed as input method text, which takes any character.
        QInputMethodEvent event;
        event.setCommitString(text);
        // sendEvent delivers before it returns, so the field's text can be compared right after
        // without waiting.
        QCoreApplication::sendEvent(target, &event);
    }

    // Does nothing unless the variable names a folder, so an ordinary run spends no time here. The
    // pause lets movements end before the window is grabbed.
    void saveShot(const QString &name)
    {
        if (const QString shots = qEnvironmentVariable("MARLOW_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QTest::qWait(300);
            m_window->grabWindow().save(shots + QLatin1Char('/') + name + QStringLiteral(".png"));
        }
    }

private slots:
    void initTestCase() { QmlTestSupport::registerModule(); }

    // The order matters: the server has to run before the app state takes its service, and the
    // environment has to be set before show creates a page.
    void init()
    {
        m_fx = std::make_unique<SocialFixture>();
        QVERIFY(m_fx->start());
        // The profile's id 3 is what makes messages sent by 3 the user's own and those from 7 the
        // friend's.
        m_fx->api.route("GET", QStringLiteral("/api/user/profile"), 200,
                        R"({"user":{"id":3,"username":"me","theme":"light"}})");
        // The usual answer for the chat; a test that wants other messages routes the same path
        // again before show.
        m_fx->api.route("GET", QStringLiteral("/api/social/messages/conversation"), 200, kConversation);
        m_fx->api.route("POST", QStringLiteral("/api/social/messages/mark-read"), 200, "{}");
        m_fx->api.route("POST", QStringLiteral("/api/social/messages/send"), 200, R"({"success":true})");
        // The services are handed over as plain pointers, so the app state has to go before the
        // fixture and the two members they point to.
        m_app = std::make_unique<TesselAppState>(
            TesselAppState::Services{m_fx->api.api.get(), &m_notifications, &m_socket, nullptr});
        // The window's own dialogs, and the system's timers for the page.
        m_windowDialogs = std::make_shared<WindowSocialDialogs>();
        m_windowConfirm = std::make_shared<WindowConfirmOpener>();
        // One object serves seven of the eight places, and the confirmation has its own opener.
        // With these in place the dialogs really open in the window, where click can reach them.
        m_fx->social->dialogs = SocialDialogs{m_windowDialogs, m_windowDialogs, m_windowDialogs, m_windowDialogs,
                                              m_windowConfirm, m_windowDialogs, m_windowDialogs, m_windowDialogs};
        // With the system's timers time passes for real, so tests have to wait for it and cannot
        // step it forward.
        m_fx->social->timers = TimerFactory::system();
        SocialPageEnvironment::configure(m_fx->social);
        QmlTestSupport::installWarningCollector();
        // The list is shared by all tests, so what an earlier one left would count against this
        // one.
        QmlTestSupport::warnings().clear();
    }

    // Takes everything down from the window inwards, each thing before what it uses. It runs after
    // a failed test too, so it must cope with parts that were never made.
    void cleanup()
    {
        // Taken off first, so that what the pages report while they are torn down is not
        // collected.
        QmlTestSupport::removeWarningCollector();
        // Null when the test stopped before show, or when the window could not be created.
        if (m_window)
            QmlTestSupport::releasePictures(m_window.get());
        // The window and its items belong to the engine's world and have to be gone before the
        // engine is.
        m_window.reset();
        m_engine.reset();
        // No event loop is running between tests to carry out deleteLater, so it is done here,
        // while the app state and the environment those objects may use still exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The environment comes from the fixture, so it is taken out of use before the fixture
        // goes.
        SocialPageEnvironment::configure(nullptr);
        m_app.reset();
        m_fx.reset();
    }

    // One pass through the chat: the three messages of kConversation are drawn, then one text is
    // sent by key and one by button, and at the end the collected warnings are looked through.
    void theChatDrawsEveryKindAndSends()
    {
        show(
            R"(ChatPage { anchors.fill: parent; appState: parent.Window.window.appState; friendId: 7; friendName: "小红" })");
        // The messages come from the server after the page is up, so the bubbles are waited for.
        QTRY_COMPARE(visibleItems(m_window->contentItem(), QStringLiteral("messageBubble")).size(), 3);
        QTRY_VERIFY(item(QStringLiteral("messagePicture")));
        QVERIFY(item(QStringLiteral("fileCard")));
        QCOMPARE(item(QStringLiteral("friendNameLabel"))->property("text").toString(), QStringLiteral("小红"));
        saveShot(QStringLiteral("chat"));

        // The pointer is kept across the typing: the same button has to change from disabled, with
        // the field empty, to enabled.
        QQuickItem *send = item(QStringLiteral("sendButton"));
        QVERIFY(!send->isEnabled());
        type(QStringLiteral("chatInput"), QStringLiteral("第一行"));
        QTRY_VERIFY(send->isEnabled());
        // Shift+Enter breaks the line; Enter sends.
        QTest::keyClick(m_window.get(), Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(item(QStringLiteral("chatInput"))->property("text").toString(), QStringLiteral("第一行\n"));
        type(QStringLiteral("chatInput"), QStringLiteral("第二行"));
        // The first Enter, with Shift, must not have sent anything; both lines have to go out in
        // one message.
        QCOMPARE(requestsTo(QStringLiteral("/api/social/messages/send")), 0);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/social/messages/send")), 1);
        // Parsed and read by key, so the rest of the body and the order of its keys do not matter
        // here.
        const QJsonObject body =
            QJsonDocument::fromJson(server().requests(QStringLiteral("/ai/api/social/messages/send")).constFirst().body)
                .object();
        QCOMPARE(body.value(QStringLiteral("content")).toString(), QStringLiteral("第一行\n第二行"));
        // The field empties once the message has been taken, which the next typing relies on: it
        // would otherwise add to the old text.
        QTRY_COMPARE(item(QStringLiteral("chatInput"))->property("text").toString(), QString());

        // The button sends too.
        type(QStringLiteral("chatInput"), QStringLiteral("按钮"));
        click(QStringLiteral("sendButton"));
        // The count goes on from the first message, so 2 means exactly one more request.
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/social/messages/send")), 2);

        QStringList warnings = QmlTestSupport::warnings();
        // The conversation's picture has no route, so its loading fails by design and is reported.
        // Any other line fails the test.
        warnings.removeIf([](const QString &line) { return line.contains(QStringLiteral("missing.png")); });
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // A long conversation of rows of every height, scrolled to its newest
    // message: once it settles the window stops drawing. Its list used to
    // move an unseen marker after its first row for minutes, drawing every
    // frame at full load.
    void aLongChatStopsDrawingOnceSettled()
    {
        QJsonArray messages;
        // Text i is repeated 1 + (i * 7) % 13 times, which is 8 times for 1, twice for 2 and once
        // for 13. As 7 and 13 share no factor, 13 rows running have 13 different lengths, so
        // neighbouring rows differ in height. Each third message is the user's own.
        for (int i = 1; i <= 400; ++i) {
            const QString text = QStringLiteral("消息 %1 ").arg(i).repeated(1 + (i * 7) % 13);
            messages.append(QJsonObject{{QStringLiteral("id"), i},
                                        {QStringLiteral("sender_id"), i % 3 ? 7 : 3},
                                        {QStringLiteral("receiver_id"), i % 3 ? 3 : 7},
                                        {QStringLiteral("content"), text},
                                        {QStringLiteral("message_type"), QStringLiteral("text")},
                                        {QStringLiteral("is_read"), 1},
                                        {QStringLiteral("created_at"), QStringLiteral("2023-11-15 06:00:00")}});
        }
        // Takes the place of the answer set in init; it has to be set before show, as the page
        // loads the conversation when it opens.
        m_fx->api.route("GET", QStringLiteral("/api/social/messages/conversation"), 200,
                        QJsonDocument(QJsonObject{{QStringLiteral("messages"), messages}}).toJson());
        show(
            R"(ChatPage { anchors.fill: parent; appState: parent.Window.window.appState; friendId: 7; friendName: "小红" })");
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = item(QStringLiteral("messageList"))) != nullptr);
        QTRY_COMPARE(list->property("count").toInt(), 400);
        // The start of the measurement: all rows are known and the view stands at the newest one.
        QTRY_VERIFY(list->property("atYEnd").toBool());
        // The keys off the input, whose cursor blinks: a tap on the messages.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, centreOf(list));
        // As long as the input has the focus its blinking cursor makes the window draw, which
        // would be counted as unrest of the list.
        QTRY_VERIFY(!item(QStringLiteral("chatInput"))->hasActiveFocus());
        // The scroll to the newest message is tried for a while after the load.
        QTest::qWait(2500);
        // Made only after the wait, so the frames of loading and scrolling are not counted.
        QSignalSpy swapped(m_window.get(), &QQuickWindow::frameSwapped);
        QTest::qWait(1000);
        // Two frames in a second are let through for a stray update. A window that keeps drawing
        // would show tens of them.
        QVERIFY2(swapped.size() <= 2, qPrintable(QString::number(swapped.size())));
        // A list that came to rest away from its newest message would be quiet as well, so the
        // place is checked again.
        QVERIFY(list->property("atYEnd").toBool());
    }

    // The typed text stands out from the field it is typed in, in either theme.
    void theTypedTextIsReadable_data()
    {
        QTest::addColumn<QString>("theme");
        QTest::newRow("light") << "light";
        QTest::newRow("dark") << "dark";
    }

    void theTypedTextIsReadable()
    {
        QFETCH(QString, theme);
        // The theme comes to the page through the user's profile, so the row's word is put into
        // that answer before the page loads it.
        m_fx->api.route("GET", QStringLiteral("/api/user/profile"), 200,
                        QStringLiteral(R"({"user":{"id":3,"username":"me","theme":"%1"}})").arg(theme).toUtf8());
        show(
            R"(ChatPage { anchors.fill: parent; appState: parent.Window.window.appState; friendId: 7; friendName: "小红" })");
        auto *page = m_window->findChild<ChatPageState *>();
        QVERIFY(page);
        // The colours mean something only once the profile has arrived; before that the page may
        // still be drawn in another look.
        QTRY_COMPARE(page->userTheme(), std::optional<QString>(theme));
        type(QStringLiteral("chatInput"), QStringLiteral("看得清吗"));
        QQuickItem *field = item(QStringLiteral("chatInput"));
        const QColor text = field->property("color").value<QColor>();
        // The fill is not the field's own property but that of its background item.
        const QColor fill = field->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        // Lightness runs from 0 to 1. More than half of that range has to lie between text and
        // fill, and the sign is dropped because the dark theme turns the two round.
        QVERIFY2(std::abs(text.lightnessF() - fill.lightnessF()) > 0.5,
                 qPrintable(QStringLiteral("%1 text on %2").arg(text.name(), fill.name())));
        saveShot(QStringLiteral("chat-") + theme);
    }

    // Goes through the chat's dialogs one after the other in the same window, so each has to be
    // closed before the next is asked for. The actions are started on the state object, and
    // everything after that goes through items on the screen.
    void theChatsDialogsOpenInTheWindowAndAct()
    {
        m_fx->api.route("POST", QStringLiteral("/api/social/report"), 200, R"({"success":true})");
        ScriptedResponse slowBlock = ScriptedResponse::json(200, R"({"success":true})");
        // The late answer keeps the block under way long enough for the checks at the end to see
        // it.
        slowBlock.delayMs = 400;
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/block"), slowBlock);
        show(
            R"(ChatPage { anchors.fill: parent; appState: parent.Window.window.appState; friendId: 7; friendName: "小红" })");
        auto *page = m_window->findChild<ChatPageState *>();
        QVERIFY(page);
        QTRY_COMPARE(page->messages()->rowCount(), 3);
        // Both the messages and the user's id are needed first: whose message it is decides which
        // entries the sheet offers.
        QTRY_VERIFY(page->currentUserId().has_value());

        // The long-press sheet: copy.
        page->openMessageSheet(0);
        // The entries' object names end in the keys that messageSheetEntries gives, here "copy".
        click(QStringLiteral("sheetEntry_copy"));
        // The whole list is compared, so the text must have been copied once and unchanged, emoji
        // included.
        QTRY_COMPARE(m_fx->copied, QStringList{QStringLiteral("你好 😀")});
        // Gone before the next opens: a press while one still slides out
        // lands on the closing one.
        QTRY_VERIFY(!m_window->findChild<QObject *>(QStringLiteral("messageActionSheet")));

        // The full text, then copy from it.
        page->openMessageSheet(0);
        QTRY_VERIFY(item(QStringLiteral("sheetEntry_fullText")));
        saveShot(QStringLiteral("sheet"));
        click(QStringLiteral("sheetEntry_fullText"));
        QTRY_VERIFY(item(QStringLiteral("fullText")));
        QCOMPARE(item(QStringLiteral("fullText"))->property("text").toString(), QStringLiteral("你好 😀"));
        click(QStringLiteral("copyButton"));
        // The second copy comes from the full text's own button; the first is still in the list.
        QTRY_COMPARE(m_fx->copied.size(), 2);

        // The report dialog sends the chosen reason.
        page->handleTopMenuAction(QStringLiteral("report"));
        QTRY_VERIFY(item(QStringLiteral("reportSubmitButton")));
        type(QStringLiteral("detailsField"), QStringLiteral("广告"));
        saveShot(QStringLiteral("report"));
        click(QStringLiteral("reportSubmitButton"));
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/social/report")), 1);
        // Compared byte for byte, order of the keys included. The target is 3, the friend's latest
        // message, and the reason is the one the dialog starts with, as the test picks none.
        QCOMPARE(
            server().requests(QStringLiteral("/ai/api/social/report")).constFirst().body,
            QStringLiteral(R"({"target_type":"private_message","target_id":3,"reason":"harassment","details":"广告"})")
                .toUtf8());
        // The dialog has to close itself once the report is sent, or it would lie over what comes
        // next.
        QTRY_VERIFY(!item(QStringLiteral("reportDialog")));

        // The picture over the window; its download goes to the downloads.
        page->openImage(1);
        QTRY_VERIFY(item(QStringLiteral("imageDownloadButton")));
        saveShot(QStringLiteral("image"));
        click(QStringLiteral("imageDownloadButton"));
        // The fixture's seam only records the download, so no file has to appear. Row 1 gives the
        // image id 5 and its own file name.
        QTRY_COMPARE(m_fx->seams->downloads.size(), 1);
        QCOMPARE(m_fx->seams->downloads.constFirst().fileId, std::optional<qint64>(5));
        QCOMPARE(m_fx->seams->downloads.constFirst().name, QStringLiteral("猫.png"));

        // Blocking asks first.
        page->handleTopMenuAction(QStringLiteral("block"));
        QTRY_VERIFY(item(QStringLiteral("confirmButton")));
        QQuickItem *confirm = item(QStringLiteral("confirmButton"));
        QCOMPARE(confirm->property("text").toString(), QStringLiteral("确认拉黑"));
        // White on the red fill, not the theme's dark text.
        const QColor label = confirm->property("contentItem").value<QQuickItem *>()->property("color").value<QColor>();
        const QColor fill = confirm->property("background").value<QQuickItem *>()->property("color").value<QColor>();
        // Here the sign is kept, unlike for the chat's field: the label has to be the lighter of
        // the two, whatever the theme.
        QVERIFY2(label.lightnessF() - fill.lightnessF() > 0.3,
                 qPrintable(QStringLiteral("%1 on %2").arg(label.name(), fill.name())));
        // Checked before the press, so that the indicator found afterwards must have come with the
        // block.
        QVERIFY(!item(QStringLiteral("blockingIndicator")));
        click(QStringLiteral("confirmButton"));
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/social/friends/block")), 1);
        // The page takes nothing while the block is on its way, and shows why.
        QVERIFY(page->blocking());
        QTRY_VERIFY(item(QStringLiteral("blockingIndicator")));

        QStringList warnings = QmlTestSupport::warnings();
        warnings.removeIf([](const QString &line) { return line.contains(QStringLiteral("missing.png")); });
        QVERIFY2(warnings.isEmpty(), qPrintable(warnings.join(QLatin1Char('\n'))));
    }

    // Opened, the composer takes the keys in its text field: typing writes the note.
    void theComposerOpensWithTheKeysInItsText()
    {
        // The page is the first item of a StackView, so it opens the way a pushed page does.
        // `ApplicationWindow.window` finds the app state from there, as the page's parent is not
        // written out.
        show(R"(StackView { anchors.fill: parent; initialItem: composerPage
    Component { id: composerPage
        PostStickyNotePage { appState: ApplicationWindow.window.appState; ownerId: 3 } } })");
        QQuickItem *field = nullptr;
        QTRY_VERIFY((field = item(QStringLiteral("noteTextField"))) != nullptr);
        // The focus is waited for and not given, since the page putting it there is what is being
        // tested.
        QTRY_VERIFY(field->hasActiveFocus());
        // A real key press goes to whatever has the focus, so the "a" lands in the note only if
        // the field has it.
        QTest::keyClick(m_window.get(), Qt::Key_A);
        QCOMPARE(field->property("text").toString(), QStringLiteral("a"));
    }

    // The composer's headings, choices and the note's hint read on the page in
    // a light and in a dark look, as the client's window sets them.
    void theComposersWordsRead_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void theComposersWordsRead()
    {
        QFETCH(bool, dark);
        // One mood and one colour are enough to have choices drawn. The colour is the light note
        // on which the hint has to be read in both looks.
        m_fx->api.route("GET", QStringLiteral("/api/social/guestbook/config"), 200,
                        QByteArray("{\"mood_tags\":{\"happy\":{\"emoji\":\"😊\",\"label\":\"开心\"}},"
                                   "\"bg_colors\":[\"#FFF9C4\"]}"));
        // Set on the window, from where the page and its controls inherit them.
        show(QByteArray(dark ? "Material.theme: Material.Dark; Material.foreground: \"#E3E2E6\"\n"
                             : "Material.theme: Material.Light; Material.foreground: \"#1A1C1E\"\n")
             + R"(PostStickyNotePage { anchors.fill: parent; appState: parent.Window.window.appState; ownerId: 3 })");
        auto *composer = m_window->findChild<PostStickyNotePageState *>();
        QVERIFY(composer);
        // The moods and colours are drawn only from the loaded configuration, so looking earlier
        // would miss their texts.
        QTRY_VERIFY(!composer->configLoading());
        QTest::qWait(100); // laid out and drawn

        // Pairs each text found under the root with the colour it stands on, so a heading added
        // later is checked without naming it here.
        const QList<QmlTestSupport::TextOnGround> texts =
            QmlTestSupport::textsOnTheirGround(QmlTestSupport::itemsUnder(m_window->contentItem()));
        // Collects what was looked at. Without the check for the three known words, a page that
        // drew no text would pass the loop.
        QStringList shown;
        for (const QmlTestSupport::TextOnGround &text : texts) {
            shown << text.text;
            QVERIFY2(text.ratio >= QmlTestSupport::kReadableContrast, qPrintable(text.describe()));
        }
        for (const QString &word :
             {QStringLiteral("选择心情"), QStringLiteral("可见范围"), QStringLiteral("仅自己可见")})
            QVERIFY2(shown.contains(word), qPrintable(word));
        // The hint is drawn by the field itself, on the note's colour.
        QQuickItem *field = item(QStringLiteral("noteTextField"));
        // The field has to be there before its colours are read through the pointer.
        QVERIFY(field);
        const QColor hint = field->property("placeholderTextColor").value<QColor>();
        const QColor note = QmlTestSupport::groundOf(field).value_or(QColor());
        QVERIFY2(QmlTestSupport::contrast(hint, note) >= QmlTestSupport::kReadableContrast,
                 qPrintable(hint.name(QColor::HexArgb) + QStringLiteral(" on ") + note.name()));
    }

    // A picture's remove button on the composer shows the keyboard's focus.
    void thePicturesRemoveButtonShowsTheKeys()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("a.png"));
        // A small but real picture file, so the composer can load it for its preview like a chosen
        // one. The folder lasts to the end of the test and is removed with `dir`.
        QImage picture(8, 8, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QVERIFY(picture.save(path));
        auto images = std::make_shared<FakeImagePicker>();
        // The answer the picker gives in place of a file dialog: one picture with its name and
        // path.
        images->libraryAnswers << QList<PickedImage>{{QStringLiteral("a.png"), path}};
        // Put in before show, so the page finds this picker when it is made. The environment
        // configured in init is the same object, and needs no second call.
        m_fx->social->noteImages = images;
        m_fx->api.route("POST", QStringLiteral("/api/image/upload"), 200, R"({"image":{"id":11}})");
        show(R"(PostStickyNotePage { anchors.fill: parent; appState: parent.Window.window.appState; ownerId: 3 })");
        auto *composer = m_window->findChild<PostStickyNotePageState *>();
        QVERIFY(composer);
        composer->addPictures();
        QQuickItem *remove = nullptr;
        QTRY_VERIFY((remove = item(QStringLiteral("removePictureButton"))) != nullptr);
        // The button may appear while the picture is still on its way to the server; the test goes
        // on when the upload has ended.
        QTRY_VERIFY(!composer->uploading());
        // The reason matters: Qt Quick Controls show their visual focus for focus that came by
        // keys, so plain forceActiveFocus would not call up the ring.
        remove->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(remove->hasActiveFocus());
        auto *ring = remove->findChild<QQuickItem *>(QStringLiteral("focusRing"));
        // The pointer is tested first, as a ring that does not exist must fail the test and not
        // crash it.
        QVERIFY(ring && ring->isVisible());
    }

    // At its limit the note's field takes no more keys, wherever they go,
    // and keeps what was typed.
    void theNoteKeepsItsTextAtTheLimit()
    {
        show(R"(PostStickyNotePage { anchors.fill: parent; appState: parent.Window.window.appState; ownerId: 3 })");
        auto *composer = m_window->findChild<PostStickyNotePageState *>();
        QVERIFY(composer);
        // Made from the page's own limit, so the test stays right when that number changes.
        const QString full = QmlTestSupport::digits(composer->textLimit());
        type(QStringLiteral("noteTextField"), full);
        // The text has to pass from the field to the state in full: a text of exactly the limit is
        // still allowed.
        QTRY_COMPARE(composer->text(), full);

        // Keys at the start are the hard case: a field that takes the key and then cuts the text
        // to length would lose its last character.
        QmlTestSupport::typeAtBothEnds(m_window.get());
        // The field and the state are both compared, as one could be cut while the other is not.
        QCOMPARE(item(QStringLiteral("noteTextField"))->property("text").toString(), full);
        QCOMPARE(composer->text(), full);
    }

    // An emoji chosen in the reply leaves the keys with the field.
    void theReplyTypesOnAfterAnEmoji()
    {
        // The dialogs are opened by hand here, so the window needs no page, only a place for them.
        show("Item {}");
        auto host = std::make_shared<WindowDialogHost>();
        host->setWindow(m_window.get());
        WindowGuestbookDialogs dialogs(host);
        // A QCoro task starts running when it is called, so the dialog opens now. The test works
        // it while the task waits and fetches the answer at the end.
        QCoro::Task<std::optional<QString>> reply = dialogs.openReplyDialog(QStringLiteral("light"));
        type(QStringLiteral("replyField"), QStringLiteral("abc"));
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = item(QStringLiteral("emojiTile"))) != nullptr);
        // Read from the tile, so the test does not depend on which emoji stands first.
        const QString emoji = tile->property("modelData").toString();
        click(QStringLiteral("emojiTile"));
        // Sent to the window and not through type(), which would put the focus back and hide its
        // loss.
        for (const char key : {'x', 'y', 'z'})
            QTest::keyClick(m_window.get(), key);
        // The letters have to follow the emoji, so the cursor must stand after it and not at the
        // start or on a selection.
        QCOMPARE(item(QStringLiteral("replyField"))->property("text").toString(), "abc" + emoji + "xyz");

        click(QStringLiteral("replySendButton"));
        // The task ends with the text once the dialog is sent; it is moved because a task cannot
        // be copied.
        QCOMPARE(awaitTask(std::move(reply)), std::optional<QString>("abc" + emoji + "xyz"));
    }

    // The reaction picker's tiles show the keyboard's focus; Space picks.
    void theReactionTilesShowTheKeys()
    {
        show("Item {}");
        auto host = std::make_shared<WindowDialogHost>();
        host->setWindow(m_window.get());
        WindowGuestbookDialogs dialogs(host);
        // Each pair is a key and its emoji. The tile's object name ends in the key, and the key is
        // what comes back.
        QCoro::Task<std::optional<QString>> picked = dialogs.openReactionPicker(
            {{QStringLiteral("like"), QStringLiteral("👍")}, {QStringLiteral("love"), QStringLiteral("❤️")}});
        QQuickItem *tile = nullptr;
        QTRY_VERIFY((tile = item(QStringLiteral("reactionTile_love"))) != nullptr);
        // Focus given as if by Tab, which is what makes the ring show.
        tile->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(tile->hasActiveFocus());
        auto *ring = tile->findChild<QQuickItem *>(QStringLiteral("focusRing"));
        QVERIFY(ring && ring->isVisible());
        // The press goes to the focused tile, so getting "love" and not "like" shows that the
        // focus decides and not the order.
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QCOMPARE(awaitTask(std::move(picked)), std::optional<QString>(QStringLiteral("love")));
    }

    // "发送" of an empty reply is refused and leaves the keys in the field.
    void aRefusedReplyLeavesTheKeysInTheField()
    {
        show("Item {}");
        auto host = std::make_shared<WindowDialogHost>();
        host->setWindow(m_window.get());
        WindowGuestbookDialogs dialogs(host);
        QCoro::Task<std::optional<QString>> reply = dialogs.openReplyDialog(QStringLiteral("light"));
        // Blanks only: the field is not empty, but there is nothing to send.
        type(QStringLiteral("replyField"), QStringLiteral("  "));
        click(QStringLiteral("replySendButton"));
        // The dialog has to be open still; had the blanks been accepted, the task would have ended
        // with them.
        QVERIFY(item(QStringLiteral("replyField")));
        for (const char key : {'o', 'k'})
            QTest::keyClick(m_window.get(), key);
        // The two letters come in after the blanks without a new click on the field, so the
        // refused press did not take the focus away.
        QCOMPARE(item(QStringLiteral("replyField"))->property("text").toString(), QStringLiteral("  ok"));
        click(QStringLiteral("replySendButton"));
        // The blanks that were typed first are still in the field, but the answer comes without
        // them.
        QCOMPARE(awaitTask(std::move(reply)), std::optional<QString>(QStringLiteral("ok")));
    }

    // "选择可见的好友" by keys alone: Tab reaches each friend's row, Space
    // ticks it at once.
    void theFriendSelectorTicksByKeys()
    {
        show("Item {}");
        auto host = std::make_shared<WindowDialogHost>();
        host->setWindow(m_window.get());
        WindowGuestbookDialogs dialogs(host);
        // Filled through the callback, which holds a reference, so it is declared before the task
        // and outlives it.
        QList<std::pair<qint64, bool>> toggled;
        QCoro::Task<> selecting = dialogs.openFriendSelector({{7, QStringLiteral("小红")}, {9, QStringLiteral("阿强")}},
                                                             {}, [&](qint64 id, bool ticked) {
                                                                 toggled.append({id, ticked});
                                                             });
        QQuickItem *dialog = nullptr;
        QTRY_VERIFY((dialog = item(QStringLiteral("friendSelectorDone"))) != nullptr);
        QTRY_VERIFY(dialog->isVisible());
        // The first friend has the keys as the dialog opens; the buttons come after the friends.
        QTRY_COMPARE(QmlTestSupport::accessibleName(m_window->activeFocusItem()), QStringLiteral("小红"));
        // Gathers the names a screen reader would give, as the rows and buttons are told apart by
        // them.
        QStringList order;
        // Four steps go once round: from 小红 to 阿强, the two buttons and back to 小红. The keys
        // therefore stay inside the dialog.
        for (int step = 0; step < 4; ++step) {
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
            order << QmlTestSupport::accessibleName(m_window->activeFocusItem());
        }
        QCOMPARE(order, (QStringList{QStringLiteral("阿强"), QStringLiteral("取消"), QStringLiteral("确定"),
                                     QStringLiteral("小红")}));
        // From 小红, where the round ended, one more step leads to 阿强, whose id is 9.
        QTest::keyClick(m_window.get(), Qt::Key_Tab);
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        // Compared while the dialog is still open: the tick is reported when it is made and not on
        // "确定".
        QCOMPARE(toggled, (QList<std::pair<qint64, bool>>{{9, true}}));
        // Closes the dialog so that the task can end; awaiting it before this would wait for a
        // dialog nobody closes.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // The coroutine has to finish inside the test, as its callback refers to a local variable.
        awaitTask(std::move(selecting));
    }

    // The friends tab's badge follows the tab's own list of requests: a
    // request accepted (the list loaded again without it) leaves no badge.
    // The wall loaded again (after a reaction, a reply, a deletion, F5)
    // shows the note the user was reading where it was, not the top of the wall.
    void theWallKeepsItsPlaceWhenLoadedAgain_data()
    {
        QTest::addColumn<bool>("atTheEnd");
        // Above 0 it is the id of a note to delete, below 0 it asks for a new note at the top.
        QTest::addColumn<int>("goneNote"); // 0: the same notes again
        QTest::newRow("scrolled to the end") << true << 0;
        QTest::newRow("scrolled part way") << false << 0;
        QTest::newRow("a note above deleted") << false << 2;
        QTest::newRow("a note posted meanwhile") << false << -1;
    }

    void theWallKeepsItsPlaceWhenLoadedAgain()
    {
        QFETCH(bool, atTheEnd);
        QFETCH(int, goneNote);
        // Builds the server's answer from a list of ids, in that order. The notes differ only in
        // id and text, so the wall before and after can be compared by id.
        const auto wallOf = [](const QList<int> &ids) {
            QJsonArray notes;
            for (int id : ids)
                notes.append(QJsonObject{{QStringLiteral("id"), id},
                                         {QStringLiteral("author_id"), 5},
                                         {QStringLiteral("owner_id"), 3},
                                         {QStringLiteral("author_username"), QStringLiteral("小红")},
                                         {QStringLiteral("content"), QStringLiteral("第 %1 张便签").arg(id)}});
            return QJsonDocument(QJsonObject{{QStringLiteral("messages"), notes}}).toJson(QJsonDocument::Compact);
        };
        QList<int> ids;
        for (int id = 1; id <= 12; ++id)
            ids << id;
        m_fx->api.route("GET", QStringLiteral("/api/social/guestbook/config"), 200, "{}");
        m_fx->api.route("POST", QStringLiteral("/api/social/guestbook/mark-viewed"), 200, "{}");
        // The wall starts with twelve notes, 1 at the top; the route is replaced before the second
        // load.
        m_fx->api.route("GET", QStringLiteral("/api/social/guestbook/list-v2"), 200, wallOf(ids));
        show(R"(GuestbookPage { anchors.fill: parent; appState: parent.Window.window.appState })");
        auto *wall = m_window->findChild<GuestbookPageState *>();
        QVERIFY(wall);
        QQuickItem *list = nullptr;
        QTRY_VERIFY((list = item(QStringLiteral("noteList"))) != nullptr);
        QTRY_COMPARE(list->property("count").toInt(), 12);
        // The contentY at which the list's end, margin included, meets the lower edge of the view.
        // originY is part of it because a ListView may move its origin as cards are made.
        const auto endY = [list] {
            return list->property("originY").toReal() + list->property("contentHeight").toReal()
                   + list->property("bottomMargin").toReal() - list->height();
        };
        // ListView reckons its content's height from the cards made so far.
        for (int settle = 0; settle < 5; ++settle) {
            // Each jump makes the cards near the end, whose real heights correct the estimate, and
            // with it the end moves. Going there several times with a pause lets the value settle.
            QMetaObject::invokeMethod(list, "positionViewAtEnd");
            QTest::qWait(30);
        }
        // Makes sure there is plenty to scroll; on a wall that nearly fits, keeping one's place
        // would prove nothing.
        QVERIFY(endY() > 1000);
        // Halfway down leaves notes above and below the view; at the end there are none below to
        // keep the place with.
        list->setProperty("contentY", atTheEnd ? endY() : endY() / 2);
        QTest::qWait(30);
        // The card at the list's top: its note, and how far it stands from the top.
        const auto topCard = [list]() -> std::pair<qint64, qreal> {
            int row = -1;
            const qreal top = list->property("contentY").toReal();
            // indexAt wants a point in the content, not in the view. It lies 40 below the upper
            // edge, so a gap or the last strip of a card there is not taken for the top card.
            QMetaObject::invokeMethod(list, "indexAt", Q_RETURN_ARG(int, row), Q_ARG(qreal, 20),
                                      Q_ARG(qreal, top + 40));
            QQuickItem *card = nullptr;
            if (row >= 0)
                QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem *, card), Q_ARG(int, row));
            // An id no note has, so a missing card fails the check below instead of being
            // compared.
            if (!card)
                return {-1, 0};
            // The distance is negative when the card begins above the view's edge, and it does not
            // change when cards further up come or go, as the raw contentY would.
            return {card->property("noteId").toLongLong(), card->y() - top};
        };
        const auto before = topCard();
        // The note being read must lie below note 2, which one row deletes: the deletion then
        // happens above it and shifts it up a row.
        QVERIFY(before.first > 2);

        // Leaves 11 notes when one goes, 13 when a new one is put on top, and the same 12
        // otherwise.
        if (goneNote > 0)
            ids.removeOne(goneNote);
        else if (goneNote < 0)
            ids.prepend(13);
        m_fx->api.route("GET", QStringLiteral("/api/social/guestbook/list-v2"), 200, wallOf(ids));
        // Counted now because the page has loaded the list on opening; only the load asked for
        // below should add to it.
        const int loads = requestsTo(QStringLiteral("/api/social/guestbook/list-v2"));
        wall->reload();
        // The request is waited for first. Looking at isLoading alone could pass before the load
        // has begun.
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/social/guestbook/list-v2")), loads + 1);
        QTRY_VERIFY(!wall->isLoading());
        QTRY_VERIFY(list->isVisible());
        // The new notes have to be in the list before the place is measured; with an unchanged
        // wall this holds at once.
        QTRY_COMPARE(list->property("count").toInt(), int(ids.size()));
        // Gives the list time to lay out its cards and to move back to the place.
        QTest::qWait(50);
        const auto after = topCard();
        // The same note, though its row may now be one higher or lower.
        QCOMPARE(after.first, before.first);
        // Two pixels are allowed for rounding. The id alone would not do, as a tall card can stand
        // under the point and still have jumped.
        QVERIFY2(std::abs(after.second - before.second) < 2,
                 qPrintable(QStringLiteral("%1 from the top, was %2").arg(after.second).arg(before.second)));
    }

    // Back from a chat opened by keys, the friends list is loaded again and
    // the card that opened it has the keys, ringed, so Tab goes on from it.
    void theCardThatOpenedAChatHasTheKeysBack()
    {
        m_fx->api.route(
            "GET", QStringLiteral("/api/social/friends/list"), 200,
            R"({"friends":[{"friend_id":7,"friend_username":"小红"},{"friend_id":8,"friend_username":"Bob"}]})");
        m_fx->api.route("GET", QStringLiteral("/api/social/friends/requests"), 200, R"({"requests":[]})");
        m_fx->api.route("GET", QStringLiteral("/api/social/messages/conversations"), 200, R"({"conversations":[]})");
        show(R"(SocialCenterPage { anchors.fill: parent; appState: parent.Window.window.appState })");
        DesktopKeys keys;
        // The window's key handling is attached to this window as well, so Space and the focus
        // pass through it here.
        keys.setWindow(m_window.get());
        QList<QQuickItem *> cards;
        QTRY_COMPARE((cards = visibleItems(m_window->contentItem(), QStringLiteral("friendCard"))).size(), 2);
        // A QPointer turns null when the card is destroyed, so a list that was rebuilt shows up as
        // a lost card and not as a stray pointer.
        QPointer<QQuickItem> second = cards.at(1);
        // The second card is used because a list that simply gave the focus to its first card
        // would otherwise pass.
        QCOMPARE(second->property("name").toString(), QStringLiteral("Bob"));
        second->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(second->hasActiveFocus());
        // Taken before the chat opens, so that the load on coming back can be told from the first.
        const int loads = requestsTo(QStringLiteral("/api/social/friends/list"));

        // The social centre stands on the main page, as in the client.
        Navigator *navigator = m_app->navigator();
        // Nothing draws this route here; it gives the navigator a page under the chat to come back
        // to.
        navigator->push(Route{QStringLiteral("MainPage"), QUrl(QStringLiteral("test:main")), {}});
        const int depth = navigator->depth();
        // Space on the focused card opens the chat, which shows as one more route on the
        // navigator. No chat page is drawn in this window.
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QTRY_COMPARE(navigator->depth(), depth + 1);
        navigator->pop();
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/social/friends/list")), loads + 1);
        auto *friends = m_window->findChild<FriendsPageState *>();
        QVERIFY(friends);
        QTRY_VERIFY(!friends->isLoading());
        // The list was loaded again with the same friends, and the card has to be the same object,
        // as a new one could not still have the focus.
        QVERIFY2(second, "the card was made anew");
        QTRY_VERIFY(second->hasActiveFocus());
        // The focus has to come back as keyboard focus, or the user could not see where Tab goes
        // on from.
        QVERIFY(second->property("visualFocus").toBool());
    }

    // Tab goes down the social centre: the back arrow, the open tab's
    // controls, then the tabs under them.
    void tabGoesDownTheSocialCentre()
    {
        m_fx->api.route("GET", QStringLiteral("/api/social/friends/list"), 200,
                        R"({"friends":[{"friend_id":7,"friend_username":"小红"}]})");
        m_fx->api.route("GET", QStringLiteral("/api/social/friends/requests"), 200, R"({"requests":[]})");
        m_fx->api.route("GET", QStringLiteral("/api/social/messages/conversations"), 200, R"({"conversations":[]})");
        show(R"(SocialCenterPage { anchors.fill: parent; appState: parent.Window.window.appState })");
        QTRY_COMPARE(visibleItems(m_window->contentItem(), QStringLiteral("friendCard")).size(), 1);
        QStringList stops;
        // Seven presses for six stops: the last has to come round to the back arrow, so no stop is
        // left out or added.
        for (int stop = 0; stop < 7; ++stop) {
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
            // With the focus nowhere an empty name is noted, and the comparison then shows at
            // which step it was lost.
            QQuickItem *focused = m_window->activeFocusItem();
            stops << (focused ? focused->objectName() : QString());
        }
        QCOMPARE(stops, (QStringList{"backButton", "friendCard", "friendMenuButton", "addFriendButton", "friendsTab",
                                     "guestbookTab", "backButton"}));
        // The tabs still sit under the list, across the page.
        const QQuickItem *tabs = item(QStringLiteral("socialTabs"));
        // The tabs' lower left corner has to meet the window's lower left corner. Their place in
        // the Tab order therefore says nothing about their place on the page.
        QCOMPARE(tabs->mapToScene(QPointF(0, tabs->height())), QPointF(0, m_window->height()));
        QCOMPARE(tabs->width(), qreal(m_window->width()));
    }

    void theFriendsBadgeFollowsTheRequestsShown()
    {
        m_fx->api.route("GET", QStringLiteral("/api/social/friends/list"), 200, R"({"friends":[]})");
        m_fx->api.route("GET", QStringLiteral("/api/social/friends/requests"), 200,
                        R"({"requests":[{"id":31,"username":"王五"}]})");
        m_fx->api.route("GET", QStringLiteral("/api/social/messages/conversations"), 200, R"({"conversations":[]})");
        show(R"(SocialCenterPage { anchors.fill: parent; appState: parent.Window.window.appState })");
        auto *centre = m_window->findChild<SocialCenterPageState *>();
        auto *friends = m_window->findChild<FriendsPageState *>();
        QVERIFY(centre && friends);
        // The badge belongs to the centre and the count to the friends tab, two state objects that
        // have to agree on the one request.
        QTRY_COMPARE(centre->friendsBadge(), QStringLiteral("1"));
        QTRY_COMPARE(friends->requestCount(), 1);

        // The next answer has no request in it, as after one was accepted; the reload below
        // fetches it.
        m_fx->api.route("GET", QStringLiteral("/api/social/friends/requests"), 200, R"({"requests":[]})");
        friends->reload();
        QTRY_COMPARE(friends->requestCount(), 0);
        // Not waited for: when the tab's count has gone to 0 the badge must already be empty, and
        // an empty text means no badge.
        QCOMPARE(centre->friendsBadge(), QString());
    }

    // Goes from the friends list to a sent request: cards, banner and badge first, then the
    // search, the choice of a user, the remark and the request the server receives.
    void theFriendsListFindsAUserToAsk()
    {
        m_fx->api.route(
            "GET", QStringLiteral("/api/social/friends/list"), 200,
            R"({"friends":[{"friend_id":7,"friend_username":"小红"},{"friend_id":8,"friend_username":"Bob"}]})");
        m_fx->api.route("GET", QStringLiteral("/api/social/friends/requests"), 200,
                        R"({"requests":[{"id":31,"username":"王五"},{"id":32,"username":"赵六"}]})");
        // A count of 120 is over what the badge writes out, so "99+" is expected. Bob has no
        // conversation, so his card shows no badge and the list of badges has one entry.
        m_fx->api.route("GET", QStringLiteral("/api/social/messages/conversations"), 200,
                        R"({"conversations":[{"friend_id":7,"unread_count":120,"last_message":"在吗"}]})");
        // One stranger and one friend: the status "accepted" is what keeps the second from being
        // asked again.
        m_fx->api.route(
            "GET", QStringLiteral("/api/social/users/search"), 200,
            R"({"users":[{"id":9,"username":"小明"},{"id":7,"username":"小红","friendship_status":"accepted"}]})");
        m_fx->api.route("POST", QStringLiteral("/api/social/friends/request"), 200, R"({"success":true})");
        show(R"(SocialCenterPage { anchors.fill: parent; appState: parent.Window.window.appState })");
        QTRY_COMPARE(visibleItems(m_window->contentItem(), QStringLiteral("friendCard")).size(), 2);
        QCOMPARE(item(QStringLiteral("requestBannerText"))->property("text").toString(),
                 QStringLiteral("你有 2 条好友请求"));
        QStringList badges;
        for (QQuickItem *badge : visibleItems(m_window->contentItem(), QStringLiteral("unreadBadge")))
            badges << badge->property("text").toString();
        QCOMPARE(badges, QStringList{QStringLiteral("99+")});
        saveShot(QStringLiteral("friends"));

        click(QStringLiteral("addFriendButton"));
        type(QStringLiteral("searchField"), QStringLiteral("小明"));
        click(QStringLiteral("searchButton"));
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/social/users/search")), 1);
        QTRY_VERIFY(item(QStringLiteral("searchResultList")));
        // Only the user who is no friend yet can be asked.
        QTRY_COMPARE(visibleItems(m_window->contentItem(), QStringLiteral("requestButton")).size(), 1);
        saveShot(QStringLiteral("search-results"));
        click(QStringLiteral("requestButton"));
        type(QStringLiteral("remarkField"), QStringLiteral("我是小李"));
        // Counts characters typed against the limit: "我是小李" has four.
        QTRY_COMPARE(item(QStringLiteral("remarkCounter"))->property("text").toString(), QStringLiteral("4/50"));
        click(QStringLiteral("remarkSendButton"));
        QTRY_COMPARE(requestsTo(QStringLiteral("/api/social/friends/request")), 1);
        // The id is that of the user found, 9, sent under "friend_id". The body is compared as
        // bytes, so nothing else may be in it.
        QCOMPARE(server().requests(QStringLiteral("/ai/api/social/friends/request")).constFirst().body,
                 QStringLiteral(R"({"friend_id":9,"remark":"我是小李"})").toUtf8());
        // After the request the results go away with their dialog, which leaves the button for
        // adding a friend free to be pressed again.
        QTRY_VERIFY(!item(QStringLiteral("searchResultList")));

        // Opened again, the dialog shows the last name chosen whole: what is
        // typed next is a new search, not the old name with more after it.
        click(QStringLiteral("addFriendButton"));
        QQuickItem *field = nullptr;
        // Visible and focused before anything is typed: the dialog has to put the focus there
        // itself.
        QTRY_VERIFY((field = item(QStringLiteral("searchField"))) && field->hasActiveFocus());
        QCOMPARE(field->property("text").toString(), QStringLiteral("小明"));
        type(QStringLiteral("searchField"), QStringLiteral("小红"));
        // type() commits its text over the selection. Had the old name not been selected, the
        // field would now hold both names.
        QCOMPARE(field->property("text").toString(), QStringLiteral("小红"));
        // No picture fails to load in this test, so unlike in the chat's tests no line is left
        // out.
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }
};

// Windows and key events need a GUI application here, not the bare core one.
QTEST_MAIN(TestSocialViews)
#include "tst_social_views.moc"
