// The chat page's view offscreen with messages of every kind: it loads
// without a QML warning, draws each kind with its own piece, and its input
// bar sends.

#include "chat/chat_page_parts.h"
#include "chat/main_chat_page_state.h"
#include "chat_page_fakes.h"
#include "core/api_service.h"
#include "core/notification_service.h"
#include "core/theme_palette.h"
#include "core/websocket_service.h"
#include "fakes.h"
#include "qml_test_support.h"
#include "shell/tessel_app_state.h"
#include "test_http_server.h"

#include <QJsonDocument>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

// Stays outside the anonymous namespace: declared in there, it would name a different function
// with internal linkage and the call in initTestCase would not link.
extern void qml_register_types_Marlow();

namespace {

// Filled through collectWarnings for as long as it is installed. The tests share it, so one that
// judges it has to clear it first.
QStringList s_warnings;
// The handler in place before collectWarnings. Lines are passed on to it, so they still reach the
// test's output, and cleanupTestCase puts it back.
QtMessageHandler s_previous = nullptr;

// Keeps warnings and everything graver; debug and info lines are passed on without being kept.
void collectWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        s_warnings << message;
    if (s_previous)
        s_previous(type, context, message);
}

// Delegates have no QObject parent: walk the item tree instead.
void collectItems(QQuickItem *item, const QString &name, QList<QQuickItem *> &found)
{
    // isVisible() also takes the parents into account: an item inside a hidden parent counts as
    // hidden. Being scrolled out of sight or covered does not.
    if (item->objectName() == name && item->isVisible())
        found << item;
    // Goes on below an item that matched too. Parents come before children and siblings in their
    // childItems() order, which is what lets a caller take the second button by its index.
    for (QQuickItem *child : item->childItems())
        collectItems(child, name, found);
}

// Gives a snapshot, empty when `root` is no window. Delegates may come a few frames later, so
// callers repeat the call inside QTRY_ macros until the expected items are there.
QList<QQuickItem *> visibleChildren(QObject *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (auto *window = qobject_cast<QQuickWindow *>(root))
        collectItems(window->contentItem(), name, found);
    return found;
}

// The row's two buttons; a tap folds the row, as the chat page does.
class FoldingQuickButtons final : public ChatQuickButtons
{
public:
    explicit FoldingQuickButtons(std::function<void()> fold)
        : m_fold(std::move(fold))
    {}
    // Nothing to fetch: the names in buttons() are there from the start, so the row needs no
    // answer from the server.
    void loadAll(MainChatPageState &) override {}
    QStringList buttons() const override { return {QStringLiteral("提醒"), QStringLiteral("工作")}; }
    void tap(const QString &name) override
    {
        // Recorded before the fold, so the tap is on record whatever hiding the row sets off.
        tapped << name;
        m_fold();
    }

    // Names in the order tapped, repeats included: comparing the whole list also catches a click
    // that was counted twice.
    QStringList tapped;

private:
    std::function<void()> m_fold;
};

} // namespace

// The server, the services and the app state are made once and shared by all the tests, while each
// test builds its own engine and window. Requests and collected warnings therefore carry over from
// one test to the next, and a test has to clear them or count from where it started.
class TestMainChatPageView : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    FakeClock m_clock;
    // Made in initTestCase, as the address it needs is known once the server listens.
    std::unique_ptr<ApiService> m_api;
    NotificationService m_notifications;
    WebSocketService m_socket;
    // Holds plain pointers to the three services above. Declared after them, it is destroyed
    // before them.
    std::unique_ptr<TesselAppState> m_app;

    // A window showing the assistant chat.
    // `look`: the window's Material settings, as the client's root sets them.
    std::unique_ptr<QObject> showChat(QQmlEngine &engine, const QByteArray &look = {})
    {
        // The resource path under which the engine looks for the Marlow module; without it the
        // import in the source below is not found.
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        // `look` is pasted as source into the window's body, so it has to be whole property lines;
        // empty leaves the Material defaults. The page reaches the app state through its window,
        // and an unread count of 120 is over what the menu badge spells out.
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import QtQuick.Controls.Material
            import Marlow
            ApplicationWindow {
                width: 480; height: 900; visible: true
                required property TesselAppState appState
                property var user
                )" + look + R"(
                MainChatPage { anchors.fill: parent; environment: parent.Window.window.appState; unreadCount: 120 }
            })",
                          QUrl(QStringLiteral("qrc:/test/ChatPageTest.qml")));
        // appState is a required property: it has to be given at creation, or the component makes
        // no object. The object must not outlive the engine, so callers declare the engine first.
        std::unique_ptr<QObject> root(
            component.createWithInitialProperties({{QStringLiteral("appState"), QVariant::fromValue(m_app.get())}}));
        // The caller's QVERIFY would say no more than that the pointer is null; this line tells
        // which QML error caused it.
        if (!root)
            qWarning("%s", qPrintable(component.errorString()));
        return root;
    }

    // The chat's state once its window is shown; none when it could not be.
    static MainChatPageState *shownState(QObject *root)
    {
        // A null root is fine here: the cast gives null and so does the function. The state is
        // looked up after the window is exposed, so a test that goes on has a window that draws
        // and takes keys.
        auto *window = qobject_cast<QQuickWindow *>(root);
        return window && QTest::qWaitForWindowExposed(window) ? root->findChild<MainChatPageState *>() : nullptr;
    }

private slots:
    void initTestCase()
    {
        // Called by hand so that the module's types are known before the first engine loads QML
        // that imports Marlow.
        qml_register_types_Marlow();
        // The style has to be chosen before the first QML that imports Qt Quick Controls is
        // loaded; later calls have no effect.
        QQuickStyle::setStyle(QStringLiteral("Material"));
        QVERIFY(m_server.listen());
        m_server.addRoute("POST", QStringLiteral("/ai/api/ai/chat"),
                          ScriptedResponse::json(200, R"({"response": "收到"})"));
        m_server.addRoute("GET", QStringLiteral("/ai/api/user/profile"),
                          ScriptedResponse::json(200, R"({"user": {"id": 3, "username": "小明", "theme": "light"}})"));
        // The address ends in "/ai", which is why the routes above and the paths checked in the
        // tests start with it. The server must be listening by now, as its port is part of
        // baseUrl(). The setup serves twice, so both uses share the same stores.
        ApiService::Setup setup{ServerAddress{QUrl(m_server.baseUrl().toString() + "/ai")},
                                std::make_shared<FakeCredentialStore>(), std::make_shared<MemoryPreferenceStore>(),
                                &m_clock};
        ApiService::configure(setup);
        m_api = std::make_unique<ApiService>(setup);
        m_app = std::make_unique<TesselAppState>(
            TesselAppState::Services{m_api.get(), &m_notifications, &m_socket, nullptr});
        auto preferences = std::make_shared<MemoryPreferenceStore>();
        // Set for the whole process rather than handed to the window, hence the reset in
        // cleanupTestCase.
        ChatPageEnvironment::configure(std::make_shared<ChatPageEnvironment>(
            preferences, std::make_shared<BubbleCaches>(preferences, std::make_shared<NoItemsSource>())));
        // Installed last, so lines from the setup itself are not collected.
        s_previous = qInstallMessageHandler(collectWarnings);
    }

    void cleanupTestCase()
    {
        qInstallMessageHandler(s_previous);
        ChatPageEnvironment::configure(nullptr);
    }

    // A quick button clicked while the user types leaves the keys in the
    // field: the row folds away under the button, and typing went nowhere.
    void aQuickButtonClickedLeavesTheKeysInTheField()
    {
        // Declared before the component and the root: locals are destroyed in reverse order, and
        // the engine has to go last.
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        QQmlComponent component(&engine);
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Marlow
            ApplicationWindow {
                width: 480; height: 300; visible: true
                Column {
                    anchors.fill: parent
                    TextField { objectName: "field"; width: 300 }
                    QuickButtonArea { objectName: "area"; width: 480 }
                }
            })",
                          QUrl(QStringLiteral("qrc:/test/QuickButtonsTest.qml")));
        std::unique_ptr<QObject> root(component.create());
        QVERIFY2(root, qPrintable(component.errorString()));
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        QVERIFY(QTest::qWaitForWindowExposed(window));
        auto *area = root->findChild<QQuickItem *>(QStringLiteral("area"));
        auto *field = root->findChild<QQuickItem *>(QStringLiteral("field"));
        QVERIFY(area && field);
        // Hiding the area from within the tap puts the fold in the middle of the click. `area`
        // belongs to root, which was declared earlier and so outlives the lambda.
        FoldingQuickButtons buttons([area] { area->setVisible(false); });
        area->setProperty("buttons", QVariant::fromValue<QObject *>(&buttons));
        // The field must hold the focus before the click, or the check after it would prove
        // nothing about the button leaving it there.
        field->forceActiveFocus(Qt::MouseFocusReason);
        QList<QQuickItem *> shown;
        // The assignment stands inside the macro so that each try searches again; once it passes,
        // `shown` holds the two buttons found last.
        QTRY_COMPARE((shown = visibleChildren(root.get(), QStringLiteral("quickButton"))).size(), 2);
        QQuickItem *work = shown.at(1);
        QCOMPARE(work->property("text").toString(), QStringLiteral("工作"));
        // mouseClick wants window coordinates, so the button's centre is mapped from its own to
        // the scene's.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          work->mapToScene(QPointF(work->width() / 2, work->height() / 2)).toPoint());
        QCOMPARE(buttons.tapped, QStringList{QStringLiteral("工作")});
        QTRY_VERIFY(!work->isVisible());
        QVERIFY2(field->hasActiveFocus(), qPrintable(window->activeFocusItem() ? window->activeFocusItem()->objectName()
                                                                               : QStringLiteral("nothing")));
        // Focus alone does not show that typing arrives: a key sent to the window has to end up in
        // the field's text.
        QTest::keyClick(window, Qt::Key_Z);
        QCOMPARE(field->property("text").toString(), QStringLiteral("z"));
    }

    // The message field's hint is drawn in the colours of the user's theme,
    // as the field and its text are, not in those of the desktop's look.
    void theHintFollowsTheUsersTheme_data()
    {
        QTest::addColumn<bool>("darkLook");
        QTest::addColumn<QString>("theme");
        // Four rows. The two where look and theme differ are the telling ones: where they agree, a
        // hint that follows the wrong one still has a fitting colour.
        for (const bool dark : {false, true}) {
            for (const QString &theme : {QStringLiteral("light"), QStringLiteral("dark")})
                QTest::addRow("%s look, %s theme", dark ? "dark" : "light", qPrintable(theme)) << dark << theme;
        }
    }

    void theHintFollowsTheUsersTheme()
    {
        QFETCH(bool, darkLook);
        QFETCH(QString, theme);
        QQmlEngine engine;
        // Each look sets a foreground of its own as well, so the desktop's colour is a definite
        // one that the hint could wrongly take.
        std::unique_ptr<QObject> root =
            showChat(engine, darkLook ? "Material.theme: Material.Dark; Material.foreground: \"#E3E2E6\""
                                      : "Material.theme: Material.Light; Material.foreground: \"#1A1C1E\"");
        QVERIFY(root);
        auto *state = root->findChild<MainChatPageState *>();
        QVERIFY(state);
        User user;
        user.id = 3;
        user.theme = theme;
        state->setUser(user);
        auto *field = root->findChild<QQuickItem *>(QStringLiteral("chatInput"));
        QVERIFY(field);
        const QColor text = field->property("color").value<QColor>();
        const QColor hint = field->property("placeholderTextColor").value<QColor>();
        // A hint is a fainter text: on the text's side of grey.
        QVERIFY2((hint.lightnessF() > 0.5) == (text.lightnessF() > 0.5),
                 qPrintable(hint.name(QColor::HexArgb) + QStringLiteral(" with text ") + text.name()));
    }

    // The quick buttons' names and the arrow that unfolds them read on the
    // chat's background in every theme: near-black on the "dark" theme's
    // background was all but invisible.
    void theQuickButtonsRead_data()
    {
        QTest::addColumn<QString>("theme");
        // The rows come from the palette itself, so a theme added there is tested without a change
        // here.
        for (const QString &theme : ThemePalette::keys())
            QTest::newRow(qPrintable(theme)) << theme;
    }

    void theQuickButtonsRead()
    {
        QFETCH(QString, theme);
        QQmlEngine engine;
        std::unique_ptr<QObject> root = showChat(engine);
        QVERIFY(root);
        MainChatPageState *state = shownState(root.get());
        QVERIFY(state);
        User user;
        user.id = 3;
        user.theme = theme;
        state->setUser(user);
        // Read after setUser, since the user's theme decides the background against which
        // everything below is measured.
        const QColor ground = state->backgroundColor();
        // Buttons of its own: the test server keeps no categories.
        auto *area = root->findChild<QQuickItem *>(QStringLiteral("quickButtonArea"));
        QVERIFY(area);
        // An empty fold: here the buttons must stay in sight to be measured.
        FoldingQuickButtons buttons([] {});
        area->setProperty("buttons", QVariant::fromValue<QObject *>(&buttons));
        QList<QQuickItem *> shown;
        QTRY_VERIFY(!(shown = visibleChildren(root.get(), QStringLiteral("quickButton"))).isEmpty());
        for (QQuickItem *button : std::as_const(shown)) {
            // The colour is taken from the content item, the piece that draws the name, and not
            // from the button around it.
            auto *label = button->property("contentItem").value<QQuickItem *>();
            QVERIFY(label);
            const double ratio = QmlTestSupport::contrast(label->property("color").value<QColor>(), ground);
            QVERIFY2(ratio >= QmlTestSupport::kReadableContrast,
                     qPrintable(button->property("text").toString() + QStringLiteral(": ") + QString::number(ratio)));
        }
        // Comes after the names are measured: the arrow belongs to the folded row, so the two are
        // checked one after the other.
        state->setQuickButtonState(MainChatPageState::QuickButtonState::Collapsed);
        QList<QQuickItem *> expand;
        QTRY_COMPARE((expand = visibleChildren(root.get(), QStringLiteral("expandQuickButtons"))).size(), 1);
        auto *arrow = expand.constFirst()->property("contentItem").value<QQuickItem *>();
        QVERIFY(arrow);
        const double ratio = QmlTestSupport::contrast(arrow->property("color").value<QColor>(), ground);
        QVERIFY2(ratio >= QmlTestSupport::kReadableContrast, qPrintable(QString::number(ratio)));
    }

    // A long chat of rows of every height at its newest message stops
    // drawing once it settles (its list kept drawing for minutes after it).
    void aLongChatStopsDrawingOnceSettled()
    {
        QQmlEngine engine;
        std::unique_ptr<QObject> root = showChat(engine);
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        MainChatPageState *state = shownState(root.get());
        QVERIFY(state);
        for (int i = 1; i <= 300; ++i) {
            ChatResponse reply;
            // The repeat count runs through 1 to 13 in mixed order, as 7 and 13 share no factor: i
            // = 1 gives 8, i = 2 gives 2, i = 13 gives 1. Neighbouring rows so differ in height,
            // which makes the list's guess at its total height keep changing.
            reply.response = QStringLiteral("回答 %1 ").arg(i).repeated(1 + (i * 7) % 13);
            QCoro::waitFor(state->handleAssistantResponse(reply));
        }
        auto *list = root->findChild<QQuickItem *>(QStringLiteral("messageList"));
        QVERIFY(list);
        QTRY_VERIFY(list->property("count").toInt() > 300);
        // A list view estimates its height from the rows it has built, so the exact end is not
        // known beforehand. A position far past it makes the list come back to its end by itself.
        list->setProperty("contentY", list->property("contentY").toReal() + 1e6);
        QTRY_VERIFY(list->property("atYEnd").toBool());
        // The keys off the field, whose cursor blinks.
        auto *input = root->findChild<QQuickItem *>(QStringLiteral("chatInput"));
        QVERIFY(input);
        window->contentItem()->forceActiveFocus();
        QTRY_VERIFY(!input->hasActiveFocus());
        // Time to settle, not counted: the spy is made after it.
        QTest::qWait(1500);
        QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
        QTest::qWait(1000);
        // Two stray frames are allowed. A list that kept drawing at 60 frames a second would give
        // about 60 in this one second.
        QVERIFY2(swapped.size() <= 2, qPrintable(QString::number(swapped.size())));
    }

    void drawsEveryKindAndSends()
    {
        // Drops what earlier tests left behind, and does so before the engine is made, so that
        // warnings from loading the page count.
        s_warnings.clear();
        QQmlEngine engine;
        std::unique_ptr<QObject> root = showChat(engine);
        QVERIFY(root);
        auto *window = qobject_cast<QQuickWindow *>(root.get());
        MainChatPageState *state = shownState(root.get());
        QVERIFY(state);
        QCOMPARE(root->findChild<QQuickItem *>(QStringLiteral("menuBadge"))->property("text").toString(),
                 QStringLiteral("99+"));

        ChatResponse longText;
        // Four lines, the first of twenty wide characters: the text meant to be cut short and
        // given the fullTextLink looked for below.
        longText.response = QString(20, QChar(u'长')) + QStringLiteral("\n第二行\n第三行\n第四行");
        QCoro::waitFor(state->handleAssistantResponse(longText));
        ChatResponse category;
        // The reply's text is all that marks it as a list of a category; no other field is set.
        category.response = QStringLiteral("未完成工作（共2个）");
        QCoro::waitFor(state->handleAssistantResponse(category));
        // No route is set for /missing.png, so the server refuses it and the bubble has to show
        // its failure box.
        QCoro::waitFor(state->sendMessageWithFile(QStringLiteral("发送了图片"), 1,
                                                  m_server.baseUrl().toString() + QStringLiteral("/missing.png"),
                                                  std::nullopt, std::nullopt));
        QCoro::waitFor(state->sendMessageWithFile(QStringLiteral("发送了文件: 报告.pdf"), 2, std::nullopt,
                                                  QStringLiteral("报告.pdf"), QStringLiteral("application/pdf")));

        // One welcome message, the two replies handed in above, and two rows for each of the two
        // files sent: 1 + 2 + 4.
        QCOMPARE(state->messages()->rowCount(), 7);
        QTRY_VERIFY(!visibleChildren(root.get(), QStringLiteral("fileCard")).isEmpty());
        QTRY_VERIFY(!visibleChildren(root.get(), QStringLiteral("bubbleImage")).isEmpty());
        // The picture cannot be had: the failure box stands in its place.
        QTRY_VERIFY(!visibleChildren(root.get(), QStringLiteral("imageFailedBox")).isEmpty());
        QVERIFY(!visibleChildren(root.get(), QStringLiteral("categoryListSlot")).isEmpty());
        QVERIFY(!visibleChildren(root.get(), QStringLiteral("fullTextLink")).isEmpty());
        // For looking at the page by hand: MARLOW_SCREENSHOT_DIR=/tmp/shots.
        if (const QString shots = qEnvironmentVariable("MARLOW_SCREENSHOT_DIR"); !shots.isEmpty()) {
            QTest::qWait(200);
            // save() creates no directory: a path that does not exist gives false and fails the
            // test.
            QVERIFY(window->grabWindow().save(shots + QStringLiteral("/chat_page.png")));
        }

        // Typed text goes out from the send button, and the field empties.
        auto *input = root->findChild<QQuickItem *>(QStringLiteral("chatInput"));
        QVERIFY(input);
        input->setProperty("text", QStringLiteral("你好呀"));
        QCOMPARE(state->inputText(), QStringLiteral("你好呀"));
        // Earlier sends may have reached the same route, so the checks below count on from here
        // rather than from zero.
        const qsizetype before = m_server.requests(QStringLiteral("/ai/api/ai/chat")).size();
        // Emits the button's signal directly, so neither its place in the window nor the focus
        // matters.
        QMetaObject::invokeMethod(root->findChild<QObject *>(QStringLiteral("sendButton")), "clicked");
        QTRY_COMPARE(m_server.requests(QStringLiteral("/ai/api/ai/chat")).size(), before + 1);
        QTRY_COMPARE(input->property("text").toString(), QString());

        // Arrow Up in the field recalls the sent text.
        input->forceActiveFocus();
        // The key goes to the item with the focus. The field is empty at this point, so the text
        // found next can come from the recall alone.
        QTest::keyClick(window, Qt::Key_Up);
        QCOMPARE(input->property("text").toString(), QStringLiteral("你好呀"));

        // Shift+Enter breaks the line; Enter sends both lines.
        input->setProperty("text", QStringLiteral("第一行"));
        // After the third and last character, so the break lands at the end of the line.
        input->setProperty("cursorPosition", 3);
        QTest::keyClick(window, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(input->property("text").toString(), QStringLiteral("第一行\n"));
        QCOMPARE(m_server.requests(QStringLiteral("/ai/api/ai/chat")).size(), before + 1);
        input->setProperty("text", QStringLiteral("第一行\n第二行"));
        // Three characters, the line break and three more: the cursor stands at the very end.
        input->setProperty("cursorPosition", 7);
        QTest::keyClick(window, Qt::Key_Return);
        QTRY_COMPARE(m_server.requests(QStringLiteral("/ai/api/ai/chat")).size(), before + 2);
        // JSON writes a line break as a backslash and an n, so the raw body is searched for those
        // two characters, not for a real break.
        QVERIFY(m_server.requests(QStringLiteral("/ai/api/ai/chat"))
                    .constLast()
                    .body.contains(QStringLiteral("第一行\\n第二行").toUtf8()));
        QTRY_COMPARE(input->property("text").toString(), QString());

        // A new conversation: the welcome message alone.
        QMetaObject::invokeMethod(root->findChild<QObject *>(QStringLiteral("newConversationButton")), "clicked");
        QCOMPARE(state->messages()->rowCount(), 1);
        // The one expected line: Qt reports the picture it could not fetch.
        s_warnings.removeIf(
            [](const QString &line) { return line.contains(QStringLiteral("/missing.png - server replied")); });
        QVERIFY2(s_warnings.isEmpty(), qPrintable(s_warnings.join(QLatin1Char('\n'))));
        // The window goes while its engine is still alive. Objects it left to deleteLater() are
        // then deleted by hand, as no event loop runs between here and the end of the test.
        root.reset();
        // The scene graph hands its textures back through deferred deletes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTest::qWait(50);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the moc output has to be included below
// it for the test to link.
QTEST_MAIN(TestMainChatPageView)
#include "tst_main_chat_page_view.moc"
