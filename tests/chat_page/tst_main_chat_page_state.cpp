// The chat page's state against the test server and fakes: what is sent,
// the input history, the reply handling, the failures, the background, the
// badge and the scroll decision.

#include "await_task.h"
#include "chat/main_chat_page_state.h"
#include "chat_page_fakes.h"
#include "core/api_service.h"
#include "dictation_script.h"
#include "fakes.h"
#include "test_http_server.h"
#include "ui/message_bar_queue.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Both paths carry the "/ai" prefix because init() puts it into the ApiService address. Routes and
// recorded requests are looked up by the full path, so these must change together with that
// address.
const QString kChat = QStringLiteral("/ai/api/ai/chat");
const QString kProfile = QStringLiteral("/ai/api/user/profile");

// Builds a reply holding the "response" key alone. Tests that need plans, reminders or flags write
// their JSON out by hand.
QByteArray replyBody(const QString &text)
{
    return QJsonDocument(QJsonObject{{QStringLiteral("response"), text}}).toJson(QJsonDocument::Compact);
}

// The user has no chat background and no assistant look, so a page built from it falls back to the
// theme unless the preferences hold something. The id 7 is also the suffix of the
// "ai_assistant_avatar_7" key that the profile tests read.
User signedInUser()
{
    User user;
    user.id = 7;
    user.username = QStringLiteral("小明");
    user.theme = QStringLiteral("light");
    return user;
}

// A body that is not JSON, or has no "message", gives an empty string, so a malformed request
// shows up as a failed comparison.
QString sentMessage(const RecordedRequest &request)
{
    return QJsonDocument::fromJson(request.body).object().value(QStringLiteral("message")).toString();
}

} // namespace

// Every test gets fresh fakes from init(), adjusts routes, preferences or speech, and only then
// calls makePage(), because the page takes its parts at construction and starts working at once.
// Tests then drive the page directly and wait for its tasks with awaitTask(). Only the server, the
// clock and the fixture object itself live on from one test to the next.
class TestMainChatPageState : public QObject
{
    Q_OBJECT

private:
    TestHttpServer m_server;
    // The page is given raw pointers to the clock, the ApiService and the message bar. They are
    // declared before m_page, so they are destroyed after it; keep that order when adding members.
    FakeClock m_clock;
    std::unique_ptr<ApiService> m_api;
    std::shared_ptr<MemoryPreferenceStore> m_preferences;
    std::shared_ptr<BubbleCaches> m_caches;
    std::unique_ptr<MessageBarQueue> m_bar;
    std::shared_ptr<FakeSpeechInput> m_speech;
    std::shared_ptr<ChatSpeechInput> m_speechInput; // what the page dictates with: m_speech unless a test says
    std::shared_ptr<RecordingReminderHandOff> m_reminders;
    std::shared_ptr<ScriptedSecurityDialogs> m_security;
    std::unique_ptr<MainChatPageState> m_page;
    std::unique_ptr<QAbstractItemModelTester> m_tester;

    // Call this last in a test's preparation. It may be called again in the same test: the new
    // page replaces the old one but shares its preferences, caches and bar, which is how a later
    // visit to the page is imitated.
    void makePage(User user = signedInUser())
    {
        MainChatPageState::Setup setup;
        setup.api = m_api.get();
        setup.preferences = m_preferences;
        setup.caches = m_caches;
        setup.messageBar = m_bar.get();
        setup.clock = &m_clock;
        setup.parts.speech = m_speechInput;
        setup.parts.reminders = m_reminders;
        setup.parts.security = m_security;
        m_page = std::make_unique<MainChatPageState>(std::move(setup), std::move(user));
        // Attached before start(), so the model changes made by start() are checked too. An
        // inconsistent row signal or index then fails the running test, even one that never looks
        // at the model itself.
        m_tester = std::make_unique<QAbstractItemModelTester>(m_page->messages(),
                                                              QAbstractItemModelTester::FailureReportingMode::QtTest);
        m_page->start();
    }

    // Every message bar text shown or waiting, oldest first.
    QStringList barTexts() const
    {
        QStringList texts;
        // The message on display is not part of pending(), so both have to be read; with one
        // message shown and none waiting the result has one entry.
        if (m_bar->current())
            texts << m_bar->current()->text;
        for (const auto &message : m_bar->pending())
            texts << message.text;
        return texts;
    }

    // Row 0 is the welcome message, so one question with its answer gives three texts, and a
    // question without an answer gives two.
    QStringList messageTexts() const
    {
        QStringList texts;
        for (int row = 0; row < m_page->messages()->rowCount(); ++row)
            texts << m_page->messages()->messageAt(row).text;
        return texts;
    }

    // Sends by way of the input field, as typing does, so the field is empty afterwards. It
    // returns once the send task has ended, which does not cover work the page hands on without
    // waiting.
    void sendAndWait(const QString &text)
    {
        m_page->setInputText(text);
        awaitTask(m_page->sendMessage());
    }

private slots:
    // Sets up the shared ApiService configuration once for the whole run. The pages do not use it:
    // they get m_api, which init() points at the test server.
    void initTestCase()
    {
        ApiService::configure({ServerAddress{QUrl(QStringLiteral("http://127.0.0.1:9/ai"))},
                               std::make_shared<FakeCredentialStore>(), std::make_shared<MemoryPreferenceStore>(),
                               &m_clock});
    }

    // Qt Test runs this before each test function and again before each data row, so no row sees
    // the page, history or preferences of the row before it.
    void init()
    {
        QVERIFY(m_server.listen());
        m_server.addRoute("POST", kChat, ScriptedResponse::json(200, replyBody(QStringLiteral("好的"))));
        // The profile request fails by default, so the page keeps the user it was given. A test
        // about the refresh has to replace this route.
        m_server.addRoute("GET", kProfile, ScriptedResponse::json(500, "{}"));
        // The service gets a preference store of its own, not m_preferences, so what a test finds
        // in m_preferences did not come from the service.
        m_api = std::make_unique<ApiService>(ApiService::Setup{
            ServerAddress{QUrl(m_server.baseUrl().toString() + "/ai")}, std::make_shared<FakeCredentialStore>(),
            std::make_shared<MemoryPreferenceStore>(), &m_clock});
        m_preferences = std::make_shared<MemoryPreferenceStore>();
        // The caches share m_preferences with the page, so both see the same stored values.
        m_caches = std::make_shared<BubbleCaches>(m_preferences, std::make_shared<NoItemsSource>());
        m_bar = std::make_unique<MessageBarQueue>();
        m_speech = std::make_shared<FakeSpeechInput>();
        // The default dictation is the fake whose callbacks the tests call by hand. A test that
        // wants another one must replace m_speechInput before makePage().
        m_speechInput = m_speech;
        m_reminders = std::make_shared<RecordingReminderHandOff>();
        m_security = std::make_shared<ScriptedSecurityDialogs>();
    }

    void cleanup()
    {
        // Lets a reminder hand-off that is still waiting finish while the page and the service
        // exist. With nothing waiting the signal has no effect.
        emit m_reminders->released();
        // The tester watches the page's model, so it goes first; the page in turn goes before the
        // service it points to.
        m_tester.reset();
        m_page.reset();
        m_server.close();
        // m_server outlives the test, so its routes and recorded requests are dropped here. Left
        // in place, they would be added to the request counts of the next test.
        m_server.clearRoutes();
        m_server.clearRequests();
        m_api.reset();
    }

    void startsWithTheWelcomeMessageAlone()
    {
        makePage();
        QCOMPARE(messageTexts(), QStringList{QString::fromUtf8(MainChatPageState::kWelcomeText)});
        QVERIFY(!m_page->messages()->messageAt(0).isUser);
        QCOMPARE(m_page->quickButtonState(), MainChatPageState::QuickButtonState::Visible);
    }

    // The rows fix the order of choice: the given text, then the field, then the speech result,
    // each skipped when it is blank. The chosen text is trimmed, so a given "  " with the field "
    // 你好 " sends "你好".
    void choosesTheTextToSend_data()
    {
        QTest::addColumn<std::optional<QString>>("given");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("voice");
        QTest::addColumn<QString>("sent"); // empty: nothing is sent

        const std::optional<QString> none;
        QTest::newRow("given text wins") << std::optional<QString>(QStringLiteral("工作")) << "field"
                                         << "voice"
                                         << "工作";
        QTest::newRow("blank given: the field") << std::optional<QString>(QStringLiteral("  ")) << " 你好 "
                                                << "voice"
                                                << "你好";
        QTest::newRow("no text: the field") << none << "写日记"
                                            << "voice"
                                            << "写日记";
        QTest::newRow("blank field: the speech result") << none << "   "
                                                        << " 明天开会 "
                                                        << "明天开会";
        QTest::newRow("all blank: nothing") << std::optional<QString>(QStringLiteral(" ")) << " "
                                            << ""
                                            << "";
        QTest::newRow("speech of blanks only: nothing") << none << ""
                                                        << "   "
                                                        << "";
    }

    void choosesTheTextToSend()
    {
        QFETCH(std::optional<QString>, given);
        QFETCH(QString, field);
        QFETCH(QString, voice);
        QFETCH(QString, sent);
        makePage();
        // The row with a voice of three blanks does start a dictation, since only an empty string
        // skips this step. It therefore tests a blank result that really arrived, not a missing
        // one.
        if (!voice.isEmpty()) {
            awaitTask(m_page->startListening());
            m_speech->dictations.constLast().onResult(voice);
        }
        // This has to follow the speech result, because a result also writes into the field. Set
        // earlier, the row's field text would be overwritten and the speech rows would prove
        // nothing.
        m_page->setInputText(field);
        awaitTask(m_page->sendMessage(given));

        // When nothing is sent, the welcome message is still the only row and the history stays
        // empty. Returning here also keeps constFirst() below from being called on an empty list.
        if (sent.isEmpty()) {
            QCOMPARE(m_server.requests(kChat).size(), 0);
            QCOMPARE(m_page->messages()->rowCount(), 1);
            QVERIFY(m_page->inputHistory().isEmpty());
            return;
        }
        QCOMPARE(m_server.requests(kChat).size(), 1);
        QCOMPARE(sentMessage(m_server.requests(kChat).constFirst()), sent);
        QCOMPARE(messageTexts(), (QStringList{QString::fromUtf8(MainChatPageState::kWelcomeText), sent, "好的"}));
        QVERIFY(m_page->messages()->messageAt(1).isUser);
        QCOMPARE(m_page->inputHistory(), QStringList{sent});
        // The speech result is used up by the send. If it stayed, a later send with a blank field
        // would send the same words again.
        QCOMPARE(m_page->voiceText(), QString());
        QVERIFY(!m_page->isListening()); // a send ends the dictation
        QVERIFY(!m_page->isLoading());
    }

    // Only a repeat of the latest entry is dropped: A, A gives one A, but A, B, A keeps all three
    // because B stands between them.
    void historyKeepsRepeatsOnceAndTheLatestHundred()
    {
        makePage();
        sendAndWait(QStringLiteral("A"));
        sendAndWait(QStringLiteral("A"));
        QCOMPARE(m_page->inputHistory(), QStringList{"A"});
        sendAndWait(QStringLiteral("B"));
        sendAndWait(QStringLiteral("A"));
        QCOMPARE(m_page->inputHistory(), (QStringList{"A", "B", "A"}));

        // The history already holds three entries, so a hundred more make 103 and the three oldest
        // fall out. What remains runs from "0" to "99".
        for (int i = 0; i < 100; ++i)
            sendAndWait(QString::number(i));
        QCOMPARE(m_page->inputHistory().size(), MainChatPageState::kHistoryLimit);
        QCOMPARE(m_page->inputHistory().constFirst(), QStringLiteral("0"));
        QCOMPARE(m_page->inputHistory().constLast(), QStringLiteral("99"));
    }

    void recallWalksTheHistory()
    {
        makePage();
        QSignalSpy replaced(m_page.get(), &MainChatPageState::inputTextReplaced);

        // An empty history: the key is taken and nothing changes.
        m_page->setInputText(QStringLiteral("草稿"));
        QVERIFY(m_page->handleHistoryKey(Qt::Key_Up, false));
        QCOMPARE(m_page->inputText(), QStringLiteral("草稿"));
        QCOMPARE(replaced.size(), 0);

        // The history becomes 一, 二 with 二 the newest. The draft is typed after the sends because
        // each of them empties the field.
        sendAndWait(QStringLiteral("一"));
        sendAndWait(QStringLiteral("二"));
        m_page->setInputText(QStringLiteral("新草稿"));

        QVERIFY(m_page->handleHistoryKey(Qt::Key_Down, false)); // not recalling: nothing
        QCOMPARE(m_page->inputText(), QStringLiteral("新草稿"));
        QVERIFY(!m_page->handleHistoryKey(Qt::Key_Up, true)); // the input method's key
        QCOMPARE(m_page->inputText(), QStringLiteral("新草稿"));
        // A false result means the key was not taken and is left to the field, here to move the
        // caret.
        QVERIFY(!m_page->handleHistoryKey(Qt::Key_Left, false));

        // The first Up leaves the draft for the newest entry, and the draft must be remembered for
        // the way back. The walk gives 二, 一, 一 again at index 0, then 二, and at last the draft
        // with index -1, which means no recall is going on.
        QVERIFY(m_page->handleHistoryKey(Qt::Key_Up, false));
        QCOMPARE(m_page->inputText(), QStringLiteral("二"));
        QVERIFY(m_page->handleHistoryKey(Qt::Key_Up, false));
        QCOMPARE(m_page->inputText(), QStringLiteral("一"));
        QVERIFY(m_page->handleHistoryKey(Qt::Key_Up, false)); // the oldest stays
        QCOMPARE(m_page->inputText(), QStringLiteral("一"));
        QCOMPARE(m_page->historyIndex(), 0);
        QVERIFY(m_page->handleHistoryKey(Qt::Key_Down, false));
        QCOMPARE(m_page->inputText(), QStringLiteral("二"));
        QVERIFY(m_page->handleHistoryKey(Qt::Key_Down, false)); // past the newest: the draft
        QCOMPARE(m_page->inputText(), QStringLiteral("新草稿"));
        QCOMPARE(m_page->historyIndex(), -1);
        // Three Ups and two Downs make the five moves. The spy has been listening since before the
        // sends, so this is a lower bound and not an exact count.
        QVERIFY(replaced.size() >= 5); // each move puts the caret at the end

        // A new conversation keeps the history.
        m_page->startNewConversation();
        QCOMPARE(m_page->messages()->rowCount(), 1);
        QCOMPARE(m_page->inputHistory(), (QStringList{"一", "二"}));
    }

    // The decision rests on the distance between the end and the offset, whatever its sign: under
    // 2 nothing happens, from 2 up to but not including 24 the view jumps, and from 24 it
    // animates. So 523.9 against 500 is 23.9 and jumps, while 500 against 530 is 30 past the end
    // and animates.
    void scrollDecision_data()
    {
        QTest::addColumn<double>("maxExtent");
        QTest::addColumn<double>("offset");
        QTest::addColumn<MainChatPageState::ScrollAction>("action");
        using A = MainChatPageState::ScrollAction;
        QTest::newRow("at the end") << 500.0 << 500.0 << A::None;
        QTest::newRow("1.9 stays") << 501.9 << 500.0 << A::None;
        QTest::newRow("2 jumps") << 502.0 << 500.0 << A::Jump;
        QTest::newRow("10 jumps") << 510.0 << 500.0 << A::Jump;
        QTest::newRow("23.9 jumps") << 523.9 << 500.0 << A::Jump;
        QTest::newRow("24 animates") << 524.0 << 500.0 << A::Animate;
        QTest::newRow("past the end by 30 animates") << 500.0 << 530.0 << A::Animate;
    }

    void scrollDecision()
    {
        QFETCH(double, maxExtent);
        QFETCH(double, offset);
        QFETCH(MainChatPageState::ScrollAction, action);
        makePage();
        QCOMPARE(m_page->scrollActionFor(maxExtent, offset), action);
    }

    void scrollIsAskedAfterTheNextFrame()
    {
        makePage();
        QSignalSpy scroll(m_page.get(), &MainChatPageState::scrollToEndRequested);
        sendAndWait(QStringLiteral("你好"));
        QVERIFY(m_page->waitingForFrame());
        QCOMPARE(scroll.size(), 0);
        // The test has no window, so it reports the frame itself. One frame releases both requests
        // that were held, which is why two signals arrive together.
        m_page->onFrameSwapped();
        QCOMPARE(scroll.size(), 2); // the user message's and the reply's, both after the frame
        QVERIFY(!m_page->waitingForFrame());
    }

    // 99 and 100 are the two sides of the limit: up to 99 the number is shown as it is, above that
    // the text stays "99+". Zero gives an empty text, meaning no badge.
    void badge_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0: none") << 0 << "";
        QTest::newRow("1") << 1 << "1";
        QTest::newRow("99") << 99 << "99";
        QTest::newRow("100: 99+") << 100 << "99+";
    }

    void badge()
    {
        QFETCH(int, count);
        QFETCH(QString, text);
        makePage();
        m_page->setUnreadCount(count);
        QCOMPARE(m_page->badgeText(), text);
    }

    // A stored value decides alone whenever there is one, even if it is empty or unreadable; the
    // user's own background counts only when nothing is stored.
    void background_data()
    {
        QTest::addColumn<std::optional<QString>>("stored");
        QTest::addColumn<std::optional<QString>>("userBackground");
        QTest::addColumn<MainChatPageState::BackgroundKind>("kind");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("image");
        using K = MainChatPageState::BackgroundKind;
        const std::optional<QString> none;
        // An empty literal still gives an optional that holds a value, which keeps "stored empty"
        // apart from "nothing stored". The two rows expect different results.
        const auto text = [](const char *t) { return std::optional<QString>(QString::fromUtf8(t)); };
        QTest::newRow("nothing: theme") << none << none << K::ThemeColor << QColor() << "";
        QTest::newRow("user colour") << none << text("#112233") << K::Color << QColor(0x11, 0x22, 0x33) << "";
        QTest::newRow("user image") << none << text("/uploads/bg.png") << K::Image << QColor()
                                    << "http://127.0.0.1/uploads/bg.png";
        QTest::newRow("user value of another form: theme") << none << text("red") << K::ThemeColor << QColor() << "";
        QTest::newRow("stored colour wins")
            << text("#00FF00") << text("#112233") << K::Color << QColor(0, 255, 0) << "";
        QTest::newRow("stored empty: theme, user not consulted")
            << text("") << text("#112233") << K::ThemeColor << QColor() << "";
        QTest::newRow("stored not hexadecimal: theme") << text("#zz") << none << K::ThemeColor << QColor() << "";
        // With eight digits the first pair is the alpha: 80 is 128, then FF, 00, 00 give red 255,
        // green 0, blue 0. Six digits give an opaque colour.
        QTest::newRow("stored eight digits: the low 32 bits")
            << text("#80FF0000") << none << K::Color << QColor(255, 0, 0, 128) << "";
    }

    void background()
    {
        QFETCH(std::optional<QString>, stored);
        QFETCH(std::optional<QString>, userBackground);
        QFETCH(MainChatPageState::BackgroundKind, kind);
        QFETCH(QColor, colour);
        QFETCH(QString, image);
        User user = signedInUser();
        user.chatBackground = userBackground;
        // backgroundFor() is static and works from its two arguments alone, so this test builds no
        // page.
        const MainChatPageState::Background shown = MainChatPageState::backgroundFor(stored, user);
        QCOMPARE(shown.kind, kind);
        // The colour is compared only for rows of that kind; the others carry a default QColor as
        // a filler.
        if (kind == MainChatPageState::BackgroundKind::Color)
            QCOMPARE(shown.color, colour);
        if (kind == MainChatPageState::BackgroundKind::Image)
            QVERIFY2(shown.imageUrl.endsWith(QStringLiteral("/uploads/bg.png")), qPrintable(shown.imageUrl));
        Q_UNUSED(image)
    }

    void themeChangeDropsTheStoredBackground()
    {
        // Stored before makePage(), because the page reads the key as it is set up and would not
        // notice a later change here.
        m_preferences->setValue(QStringLiteral("chat_background"), QStringLiteral("#00FF00"));
        makePage();
        QCOMPARE(m_page->backgroundKind(), MainChatPageState::BackgroundKind::Color);
        QCOMPARE(m_page->backgroundColor(), QColor(0, 255, 0));

        User dark = signedInUser();
        dark.theme = QStringLiteral("dark");
        // The theme goes from light to dark. This user has no background of its own, so once the
        // stored one is dropped only the theme colour is left.
        m_page->setUser(dark);
        QCOMPARE(m_page->backgroundKind(), MainChatPageState::BackgroundKind::ThemeColor);
        QCOMPARE(m_page->backgroundColor(), m_page->backdropColor());
        QCOMPARE(m_page->inputTextColor(), QColor(Qt::white));
        QVERIFY(m_preferences->value(QStringLiteral("chat_background"))); // the key stays

        makePage(dark); // a later page reads it again
        QCOMPARE(m_page->backgroundKind(), MainChatPageState::BackgroundKind::Color);
    }

    void failedBackgroundImageShowsTheThemeColour()
    {
        m_preferences->setValue(QStringLiteral("chat_background"), QStringLiteral("/bg.png"));
        makePage();
        QCOMPARE(m_page->backgroundKind(), MainChatPageState::BackgroundKind::Image);
        // Stands in for the view, which reports that the image could not be loaded. The page must
        // then fall back by itself, without a new user or a new stored value.
        m_page->backgroundImageFailed();
        QCOMPARE(m_page->backgroundKind(), MainChatPageState::BackgroundKind::ThemeColor);
    }

    void replyWithPlansAndNoText()
    {
        // Drops the default routes from init(), including the ordinary chat reply, before the one
        // this test needs is added.
        m_server.clearRoutes();
        m_server.addRoute("POST", kChat,
                          ScriptedResponse::json(200, R"({"response": "", "detected_plans": [{}, {}]})"));
        makePage();
        sendAndWait(QStringLiteral("安排下周"));
        QCOMPARE(messageTexts().size(), 2); // no assistant message
        QVERIFY(!m_page->isLoading());
        QCOMPARE(barTexts(), QStringList{QStringLiteral("已自动添加 2 个工作计划")});
    }

    void replyKeepsItsCategoryFlags()
    {
        m_server.clearRoutes();
        m_server.addRoute("POST", kChat, ScriptedResponse::json(200, R"({"response": "工作为空", "empty_list": true,
            "subcategory_name": "工作", "add_action": true})"));
        makePage();
        sendAndWait(QStringLiteral("工作"));
        // Row 2 is the reply, after the welcome message and the user's own message. The flags must
        // survive into the stored message, because the bubble's kind is worked out from them and
        // not from the text.
        const ChatMessage &reply = m_page->messages()->messageAt(2);
        QCOMPARE(reply.emptyList, std::optional<bool>(true));
        QCOMPARE(reply.subcategoryName, std::optional<QString>(QStringLiteral("工作")));
        QCOMPARE(m_page->messages()->contentAt(2).kind, BubbleContent::Kind::EmptyCategoryList);
    }

    // The fake hand-off finishes only after released() is emitted, which happens after the send
    // has returned. A page that waited for the hand-off would never get past sendAndWait().
    void detectedRemindersAreHandedOnWithoutWaiting()
    {
        m_server.clearRoutes();
        m_server.addRoute("POST", kChat, ScriptedResponse::json(200, R"({"response": "好",
            "detected_reminders": [{"content": "开会", "remind_time": "2024-05-01 09:00"}]})"));
        makePage();
        sendAndWait(QStringLiteral("明天九点开会"));
        // The send ended while the hand-off still runs.
        QCOMPARE(m_reminders->synced.size(), 1);
        QCOMPARE(m_reminders->synced.constFirst().constFirst().content, QStringLiteral("开会"));
        QCOMPARE(m_reminders->finished, 0);
        emit m_reminders->released();
        // The hand-off goes on through the event loop, so its end is polled for and not expected
        // straight after the signal.
        QTRY_COMPARE(m_reminders->finished, 1);
    }

    // The reply that asks for verification is shown like any other, then the security step runs
    // once, and the reply it returns is added as a further message. One send therefore gives two
    // assistant rows here.
    void heldReplyResumesThroughTheSameHandling()
    {
        m_server.clearRoutes();
        m_server.addRoute("POST", kChat, ScriptedResponse::json(200, R"({"response": "请输入安全码",
            "needs_verification": true})"));
        ChatResponse resumed;
        resumed.response = QStringLiteral("这是你的密码本");
        m_security->resumed = resumed;
        makePage();
        sendAndWait(QStringLiteral("看密码本"));
        QCOMPARE(m_security->presented.size(), 1);
        // mid(1) leaves out the welcome message.
        QCOMPARE(messageTexts().mid(1), (QStringList{"看密码本", "请输入安全码", "这是你的密码本"}));
    }

    // The two rows cover the two sources of the description: the server's own "error" text, and a
    // fixed text for a 401 whose body says nothing.
    void failureShowsTheDescription_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("inner");
        QTest::newRow("server refusal") << 500 << QByteArray(R"({"error": "服务繁忙"})") << "服务繁忙";
        QTest::newRow("expired sign-in") << 401 << QByteArray("{}") << "未登录或登录已过期";
    }

    void failureShowsTheDescription()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, inner);
        m_server.clearRoutes();
        m_server.addRoute("POST", kChat, ScriptedResponse::json(status, body));
        makePage();
        sendAndWait(QStringLiteral("你好"));
        QCOMPARE(barTexts().size(), 1);
        const QString text = barTexts().constFirst();
        // Only the beginning and the end are fixed, so wording in between may change without
        // breaking the test.
        QVERIFY2(text.startsWith(QStringLiteral("发送失败: Exception: ")) && text.endsWith(inner), qPrintable(text));
        QCOMPARE(m_bar->current()->tone, MessageBarQueue::Tone::Error);
        QCOMPARE(messageTexts().size(), 2); // the user message stays
        QVERIFY(!m_page->isLoading());
        // The failed text is not put back into the field; the user finds it in the message list.
        QCOMPARE(m_page->inputText(), QString());
    }

    // The field empties as its text goes out: a double click on the send
    // button sent it twice, and what was typed while the reply was awaited
    // went out joined to it.
    void aReplyKeepsWhatWasTypedSinceTheSend()
    {
        m_server.clearRoutes();
        ScriptedResponse slow = ScriptedResponse::json(200, replyBody(QStringLiteral("好的")));
        // The delay leaves time to press again and to type while the reply is still awaited. An
        // immediate reply would not exercise either case.
        slow.delayMs = 150;
        m_server.addRoute("POST", kChat, slow);
        makePage();

        m_page->setInputText(QStringLiteral("第一句"));
        auto first = m_page->sendMessage();
        // Checked before the event loop runs again, so the field must be emptied within the call
        // itself and not when the reply comes.
        QCOMPARE(m_page->inputText(), QString());
        // This press finds a blank field and no speech result, so it sends nothing. That is why a
        // single request and a single history entry are expected below.
        auto again = m_page->sendMessage(); // the double click's second press
        // Makes sure the first request has reached the server before the new text is typed, so the
        // typing falls between the request and its reply.
        QVERIFY(m_server.waitForRequests(1));
        m_page->setInputText(QStringLiteral("正在写的第二句"));
        awaitTask(std::move(first));
        awaitTask(std::move(again));
        QCOMPARE(m_page->inputText(), QStringLiteral("正在写的第二句"));
        QCOMPARE(m_server.requests(kChat).size(), 1);
        QCOMPARE(m_page->inputHistory(), QStringList{QStringLiteral("第一句")});

        // A quick button's text leaves the field as it is.
        awaitTask(m_page->sendMessage(QStringLiteral("工作")));
        QCOMPARE(m_page->inputText(), QStringLiteral("正在写的第二句"));
    }

    // Two sends overlap and the later one is answered first. A plain flag cleared by the first
    // reply would hide the thinking row too early, so the page has to keep track of every awaited
    // reply.
    void thinkingRowStaysWhileAnyReplyIsAwaited()
    {
        m_server.clearRoutes();
        ScriptedResponse fast = ScriptedResponse::json(200, replyBody(QStringLiteral("快")));
        fast.delayMs = 50;
        ScriptedResponse slow = ScriptedResponse::json(200, replyBody(QStringLiteral("慢")));
        slow.delayMs = 600;
        // Both questions go to the same path, so the handler tells them apart by the message text.
        // The replies are captured by value, because the handler remains with the server and must
        // not depend on these locals.
        m_server.addHandler("POST", kChat, [fast, slow](const RecordedRequest &request) {
            return sentMessage(request) == QStringLiteral("慢问题") ? slow : fast;
        });
        makePage();

        auto slowSend = m_page->sendMessage(QStringLiteral("慢问题"));
        auto fastSend = m_page->sendMessage(QStringLiteral("快问题"));
        QVERIFY(m_page->isLoading());
        awaitTask(std::move(fastSend));
        QCOMPARE(messageTexts().constLast(), QStringLiteral("快"));
        QVERIFY(m_page->isLoading()); // the slow reply is still awaited
        awaitTask(std::move(slowSend));
        QCOMPARE(messageTexts().constLast(), QStringLiteral("慢"));
        QVERIFY(!m_page->isLoading());
    }

    void aNewConversationStillTakesTheAwaitedReply()
    {
        m_server.clearRoutes();
        ScriptedResponse slow = ScriptedResponse::json(200, replyBody(QStringLiteral("迟到的回复")));
        slow.delayMs = 100;
        m_server.addRoute("POST", kChat, slow);
        makePage();
        auto send = m_page->sendMessage(QStringLiteral("问题"));
        // Clears the list while the reply is on its way but does not cancel the send. The question
        // is gone, the page is still loading, and the reply lands below the new welcome message,
        // giving two rows.
        m_page->startNewConversation();
        QVERIFY(m_page->isLoading());
        awaitTask(std::move(send));
        QCOMPARE(messageTexts(), (QStringList{QString::fromUtf8(MainChatPageState::kWelcomeText), "迟到的回复"}));
    }

    void profileRefreshTakesTheFreshUserAndLook()
    {
        m_server.clearRoutes();
        m_server.addRoute("GET", kProfile, ScriptedResponse::json(200, R"({"user": {"id": 7, "username": "小明",
            "theme": "dark", "ai_avatar_url": "preset:tech"}})"));
        makePage();
        // Nothing waits for the refresh started with the page, so its effect is polled for. The
        // theme turning dark shows that the fresh user has been taken over.
        QTRY_COMPARE(m_page->currentUser().theme, std::optional<QString>(QStringLiteral("dark")));
        const std::optional<QString> stored = m_preferences->value(QStringLiteral("ai_assistant_avatar_7"));
        QVERIFY(stored);
        // The stored look is compared with the shown one instead of with a literal, so the test
        // requires the two to agree without fixing how a look is written down.
        QCOMPARE(m_page->assistantLook(), *stored);
    }

    void failedProfileRefreshKeepsTheUser()
    {
        m_preferences->setValue(QStringLiteral("ai_assistant_avatar_7"), QStringLiteral("old"));
        makePage(); // the page's user has no look: its key goes
        // The pause that follows gives the page time to handle the failed answer. The test expects
        // no change, so there is no signal to wait for; without the pause it could pass before the
        // failure had been handled.
        QVERIFY(m_server.waitForRequests(1));
        QTest::qWait(50);
        QCOMPARE(m_page->currentUser().username, QStringLiteral("小明"));
        QVERIFY(!m_preferences->value(QStringLiteral("ai_assistant_avatar_7")));
        QCOMPARE(m_page->assistantLook(), QString());
    }

    // The fake keeps the callbacks of every dictation it started, so the first one can still
    // report after it was stopped and a second one has begun. The page has to tell them apart by
    // dictation, since it is listening again when the late calls come.
    void resultsOfAStoppedDictationAreIgnored()
    {
        makePage();
        awaitTask(m_page->startListening());
        awaitTask(m_page->stopListening());
        awaitTask(m_page->startListening());
        QCOMPARE(m_speech->dictations.size(), 2);
        m_speech->dictations.constFirst().onResult(QStringLiteral("旧的"));
        QCOMPARE(m_page->inputText(), QString());
        m_speech->dictations.constLast().onResult(QStringLiteral("新的"));
        QCOMPARE(m_page->inputText(), QStringLiteral("新的"));
        QCOMPARE(m_page->voiceText(), QStringLiteral("新的"));
        // A late error must neither end the running dictation nor reach the bar. The single bar
        // text at the end proves the second part.
        m_speech->dictations.constFirst().onError(QStringLiteral("旧错误"));
        QVERIFY(m_page->isListening());
        m_speech->dictations.constLast().onError(QStringLiteral("没听清"));
        QVERIFY(!m_page->isListening());
        QCOMPARE(barTexts(), QStringList{QStringLiteral("语音识别错误: 没听清")});
    }

    // The rows come from dictation_script.h, so a new dictation case is added there and not in
    // this class.
    void dictatesOverTheSpeechService_data() { addDictationRows(); }

    void dictatesOverTheSpeechService()
    {
        QFETCH(DictationScript, script);
        QFETCH(QStringList, shown);
        DictationWorld world(script);
        // Replaces the hand-driven fake with one that follows the row's script. It has to happen
        // before makePage(), which passes m_speechInput to the page.
        m_speechInput = world.makeSpeech();
        makePage();
        world.run(*m_page, script);
        // A failed check inside run() returns only from run(). Stopping here keeps the comparison
        // below from adding a second, misleading failure.
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(barTexts(), shown);
    }

    // This writes to the clipboard of the running platform, so whatever it held before is lost.
    void copyAllPutsTheTextOnTheClipboard()
    {
        makePage();
        m_page->copyAllText(QStringLiteral("整段文字"));
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("整段文字"));
        QCOMPARE(m_bar->current()->text, QStringLiteral("已复制全部内容"));
        QCOMPARE(m_bar->current()->duration, std::chrono::milliseconds(1000));
    }
};

// QTEST_MAIN creates the GUI application object that the clipboard test depends on; the guiless
// variant would not do. The .moc file is included because the Q_OBJECT class is defined in a
// source file.
QTEST_MAIN(TestMainChatPageState)
#include "tst_main_chat_page_state.moc"
