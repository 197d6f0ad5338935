// The security-code dialogs: what each accepts, the calls its main button
// makes and in which order, the errors it shows, a reply that arrives after
// it was closed, and the chat page's flow around them (the create and verify
// dialogs, the reset flow, a resumed reply that is held again).

#include "api_fixture.h"
#include "chat/main_chat_page_state.h"
#include "chat/security_dialogs.h"
#include "chat_page_fakes.h"
#include "scripted_dialogs.h"
#include "ui/message_bar_queue.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// Drives the security dialogs' state objects and the chat page's flow against a scripted server,
// with no real dialog on screen. Some tests build a SecurityCodeDialogState directly, type into it
// and await runSubmit. The others build a whole page with makePage and answer its dialogs through
// ScriptedSecurityOpener, so the dialog's own calls do not run there. All of them share the
// members that init creates and cleanup takes down, and a route has to be registered before the
// call that needs it. Routes are registered without the /ai prefix, while recorded requests carry
// it, which is why these constants include it.
const QString kSetCode = QStringLiteral("/ai/api/security/set-code");
const QString kVerify = QStringLiteral("/ai/api/security/verify-and-resume");
const QString kRequestReset = QStringLiteral("/ai/api/security/request-reset-code");
const QString kReset = QStringLiteral("/ai/api/security/reset-code");

// Body of a successful call that hands back a reply. needs_verification is left out, not sent as
// false, unless heldAgain is set.
QByteArray resumedBody(const QString &text, bool heldAgain = false)
{
    QJsonObject body{{QStringLiteral("success"), true}, {QStringLiteral("response"), text}};
    if (heldAgain)
        body.insert(QStringLiteral("needs_verification"), true);
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// The action picks the dialog: the tests below expect "create_code" to open Create and
// "verify_code" to open Verify. The response text doubles as the prompt the dialog shows.
ChatResponse heldReply(const QString &action, bool resetAvailable = false)
{
    ChatResponse reply;
    reply.response = QStringLiteral("这条回复需要验证");
    reply.needsVerification = true;
    reply.securityAction = action;
    reply.resetAvailable = resetAvailable;
    return reply;
}

// Leaves resetAvailable and lateReply at their defaults; a test that needs them sets them on the
// returned request before building the state.
SecurityDialogRequest requestOf(SecurityDialogKind kind)
{
    SecurityDialogRequest request;
    request.kind = kind;
    request.prompt = QStringLiteral("请验证");
    return request;
}

// The window's opener as the tests answer it.
class ScriptedSecurityOpener final : public SecurityDialogOpener
{
public:
    bool canOpen() const override { return dialogs.available; }
    // Suspends until the test answers or dismisses the entry that dialogs.open recorded. A
    // dismissal arrives as an empty optional and is passed on as nullopt, which is how the flow
    // tells giving up from an outcome.
    QCoro::Task<std::optional<SecurityDialogOutcome>> openSecurityDialog(SecurityDialogRequest request) override
    {
        QCoro::Task<std::optional<QVariant>> shown = dialogs.open(std::move(request));
        const std::optional<QVariant> answer = co_await std::move(shown);
        if (!answer)
            co_return std::nullopt;
        // QVariant::value gives a default outcome when the variant holds another type, so answers
        // must be wrapped as SecurityDialogOutcome, as resume and chooseReset do.
        co_return answer->value<SecurityDialogOutcome>();
    }

    // Answers as if the code had been accepted. The index counts dialogs in the order they were
    // opened, from 0. With heldAgain the resumed reply itself needs verification, which sends the
    // page into another round.
    void resume(qsizetype index, const QString &text, bool heldAgain = false)
    {
        SecurityDialogOutcome outcome;
        ChatResponse reply;
        reply.response = text;
        reply.needsVerification = heldAgain;
        outcome.resumed = reply;
        dialogs.answer(index, QVariant::fromValue(outcome));
    }

    // Leaves outcome.resumed empty, so the flow gets the choice of a reset and no reply to show.
    void chooseReset(qsizetype index)
    {
        SecurityDialogOutcome outcome;
        outcome.resetChosen = true;
        dialogs.answer(index, QVariant::fromValue(outcome));
    }

    ScriptedDialogs<SecurityDialogRequest> dialogs;
};

// The page's part, bound to the flow once the page exists.
class BoundSecurity final : public ChatSecurityDialogs
{
public:
    QCoro::Task<std::optional<ChatResponse>> presentSecurityDialog(ChatResponse reply) override
    {
        // The local copy keeps the flow alive for the whole wait, even if this object or its
        // member goes away while a dialog is open. The flow must be set before the first call, as
        // the pointer is used unchecked.
        const std::shared_ptr<ChatSecurityDialogs> target = flow;
        co_return co_await target->presentSecurityDialog(std::move(reply));
    }

    // Breaks a cycle: the page wants its security part at construction, while ChatSecurityFlow
    // needs a finished page. The page gets this forwarder first and the real flow is filled in
    // afterwards.
    std::shared_ptr<ChatSecurityDialogs> flow;
};

} // namespace

class TestSecurityDialogs : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fixture;
    std::unique_ptr<MessageBarQueue> m_bar;
    std::shared_ptr<ScriptedSecurityOpener> m_opener;
    std::shared_ptr<BoundSecurity> m_security;
    // Stays null in tests that work on a dialog state alone; only makePage fills it.
    std::unique_ptr<MainChatPageState> m_page;

    void makePage()
    {
        MainChatPageState::Setup setup;
        // The page gets raw pointers to the api, the message bar and the clock, so the fixture and
        // the bar must outlive it. cleanup keeps to that order.
        setup.api = m_fixture->api.get();
        setup.preferences = m_fixture->preferences;
        setup.caches = std::make_shared<BubbleCaches>(m_fixture->preferences, std::make_shared<NoItemsSource>());
        setup.messageBar = m_bar.get();
        setup.clock = &m_fixture->clock;
        setup.parts.speech = std::make_shared<FakeSpeechInput>();
        setup.parts.security = m_security;
        User user;
        user.id = 7;
        m_page = std::make_unique<MainChatPageState>(std::move(setup), user);
        // Only possible now that the page exists, because the flow takes it by reference. It is
        // bound before start so that whatever the page does from then on finds a flow behind
        // m_security.
        m_security->flow = std::make_shared<ChatSecurityFlow>(
            ChatSecurityFlow::Setup{m_opener, m_fixture->api.get(), m_bar.get()}, *m_page);
        m_page->start();
    }

    // Lists the message on display first and the waiting ones after it, so a test sees a second
    // message even while the first is still up.
    QStringList barTexts() const
    {
        QStringList texts;
        if (m_bar->current())
            texts << m_bar->current()->text;
        for (const auto &message : m_bar->pending())
            texts << message.text;
        return texts;
    }

    QStringList replyTexts() const
    {
        QStringList texts;
        // Row 0 is skipped because it is already there before a reply comes in; the expected lists
        // begin with the held reply at row 1.
        for (int row = 1; row < m_page->messages()->rowCount(); ++row)
            texts << m_page->messages()->messageAt(row).text;
        return texts;
    }

    // The security calls made, in order (the page's own profile load aside).
    QStringList paths() const
    {
        QStringList list;
        for (const RecordedRequest &request : m_fixture->server.requests()) {
            if (request.path.startsWith(QStringLiteral("/ai/api/security/")))
                list << request.path;
        }
        return list;
    }

private slots:
    // Qt Test runs this before each test function and again before each data row, so every row
    // starts with an empty request list and an empty message bar.
    void init()
    {
        m_fixture = std::make_unique<ApiFixture>();
        QVERIFY(m_fixture->start());
        // The page loads the profile by itself. A fixed failing answer keeps that load from
        // bringing any data into the tests.
        m_fixture->route("GET", QStringLiteral("/api/user/profile"), 500, "{}");
        m_fixture->signIn(QStringLiteral("tok"));
        m_bar = std::make_unique<MessageBarQueue>();
        m_opener = std::make_shared<ScriptedSecurityOpener>();
        m_security = std::make_shared<BoundSecurity>();
    }

    // Open dialogs are dismissed first, while page and flow still exist, so that coroutines
    // waiting on an answer can run to their end. Processing events then lets queued continuations
    // finish. Only after that do the objects go, the page ahead of the bar and the fixture it
    // points into.
    void cleanup()
    {
        // The opener is null when init stopped at its QVERIFY.
        if (m_opener)
            m_opener->dialogs.dismissAll();
        QCoreApplication::processEvents();
        m_page.reset();
        m_security.reset();
        m_opener.reset();
        m_bar.reset();
        m_fixture.reset();
    }

    void checksWhatWasTyped_data()
    {
        QTest::addColumn<SecurityDialogKind>("kind");
        QTest::addColumn<QString>("emailCode");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("repetition");
        QTest::addColumn<QString>("error"); // empty: accepted

        const auto create = SecurityDialogKind::Create;
        const auto verify = SecurityDialogKind::Verify;
        const auto reset = SecurityDialogKind::Reset;
        // Shared by the create rows that break the form rule: after trimming, at least six
        // characters, all of them plain digits.
        const QString tooShort = QStringLiteral("请输入6位数及以上纯数字验证码");
        QTest::newRow("create: five digits") << create << ""
                                             << "12345"
                                             << "12345" << tooShort;
        QTest::newRow("create: a blank inside") << create << ""
                                                << "123 456"
                                                << "123 456" << tooShort;
        QTest::newRow("create: letters") << create << ""
                                         << "12345a"
                                         << "12345a" << tooShort;
        // Full-width digits count as digits in Unicode, and QChar::isDigit would accept them. This
        // row pins the rule to 0-9.
        QTest::newRow("create: wide digits") << create << ""
                                             << "１２３４５６"
                                             << "１２３４５６" << tooShort;
        // Both entries are six digits and pass the form rule, so only the comparison can refuse
        // them.
        QTest::newRow("create: repetition differs") << create << ""
                                                    << "123456"
                                                    << "123457" << QStringLiteral("两次输入的验证码不一致");
        // Trimming turns " 12345678 " into eight digits equal to the repetition. Six is therefore
        // a minimum, not a fixed length, and the comparison uses the trimmed text.
        QTest::newRow("create: trimmed, long") << create << ""
                                               << " 12345678 "
                                               << "12345678"
                                               << "";
        // Three blanks trim to nothing, which counts as no entry.
        QTest::newRow("verify: empty") << verify << ""
                                       << "   "
                                       << "" << QStringLiteral("请输入安全验证码");
        // Verify asks only for a non-empty code. "abc" passes here and the empty repetition is
        // ignored.
        QTest::newRow("verify: any form goes to the server") << verify << ""
                                                             << "abc"
                                                             << ""
                                                             << "";
        const QString emailWrong = QStringLiteral("请输入邮箱中的6位验证码");
        // Everything is wrong at once: a five-digit mail code, a one-digit new code and a
        // different repetition. Expecting the mail error fixes the order of the checks.
        QTest::newRow("reset: five-digit mail code first") << reset << "12345"
                                                           << "1"
                                                           << "2" << emailWrong;
        // The mail code must have exactly six digits, unlike the security code, where seven would
        // be accepted.
        QTest::newRow("reset: seven-digit mail code") << reset << "1234567"
                                                      << "123456"
                                                      << "123456" << emailWrong;
        QTest::newRow("reset: mail code with a letter") << reset << "12a456"
                                                        << "123456"
                                                        << "123456" << emailWrong;
        // The mail code is valid here, so the check gets as far as the new code, which has its own
        // wording in the reset dialog.
        QTest::newRow("reset: new code too short") << reset << "654321"
                                                   << "12345"
                                                   << "12345" << QStringLiteral("新安全验证码需为6位数及以上纯数字");
        QTest::newRow("reset: repetition differs") << reset << "654321"
                                                   << "123456"
                                                   << "1234567" << QStringLiteral("两次输入的新安全验证码不一致");
        // Blanks around the mail code and the repetition are dropped before checking, so " 123456"
        // matches "123456".
        QTest::newRow("reset: all good") << reset << " 654321 "
                                         << "123456"
                                         << " 123456"
                                         << "";
    }

    void checksWhatWasTyped()
    {
        QFETCH(SecurityDialogKind, kind);
        QFETCH(QString, emailCode);
        QFETCH(QString, code);
        QFETCH(QString, repetition);
        QFETCH(QString, error);
        // An accepted input yields no error, which value_or turns into the empty string that the
        // accepted rows expect.
        QCOMPARE(SecurityCodeDialogState::inputError(kind, code, repetition, emailCode).value_or(QString()), error);

        // A refused input makes no call and shows the error in the dialog.
        if (error.isEmpty())
            return;
        SecurityCodeDialogState state(requestOf(kind), m_fixture->api.get());
        state.setEmailCode(emailCode);
        state.setCode(code);
        state.setRepetition(repetition);
        awaitTask(state.runSubmit());
        QCOMPARE(state.errorText(), error);
        QVERIFY(!state.answered());
        // The unfiltered list can be used because no page exists in this test, so no profile
        // request gets in.
        QVERIFY(m_fixture->server.requests().isEmpty());
    }

    void removesTheFirstExceptionPrefix_data()
    {
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("shown");
        // Only the first "Exception: " goes. The second one, after the network error text, stays
        // in what the user sees.
        QTest::newRow("wrapped once more") << "Exception: 网络错误: Exception: 验证码错误"
                                           << "网络错误: Exception: 验证码错误";
        // The prefix is removed wherever it first occurs, not just at the start of the text.
        QTest::newRow("in the middle") << "网络错误: Exception: 超时"
                                       << "网络错误: 超时";
        QTest::newRow("none") << "Connection refused"
                              << "Connection refused";
    }

    void removesTheFirstExceptionPrefix()
    {
        QFETCH(QString, description);
        QFETCH(QString, shown);
        QCOMPARE(SecurityCodeDialogState::shownError(description), shown);
    }

    void eachDialogMakesItsCallsInOrder_data()
    {
        QTest::addColumn<SecurityDialogKind>("kind");
        QTest::addColumn<QStringList>("calls");
        QTest::addColumn<QStringList>("bodies");
        // Create needs two calls: the first stores the code with its repetition, the second uses
        // the new code to release the held reply.
        QTest::newRow("create: set, then verify")
            << SecurityDialogKind::Create << QStringList{kSetCode, kVerify}
            << QStringList{R"({"security_code":"123456","confirm_security_code":"123456"})",
                           R"({"security_code":"123456"})"};
        QTest::newRow("verify") << SecurityDialogKind::Verify << QStringList{kVerify}
                                << QStringList{R"({"security_code":"123456"})"};
        // The two adjacent literals join into one JSON text. Bodies are compared byte by byte, so
        // the order of the keys matters too.
        QTest::newRow("reset") << SecurityDialogKind::Reset << QStringList{kReset}
                               << QStringList{R"({"verification_code":"654321","new_security_code":"123456",)"
                                              R"("confirm_security_code":"123456"})"};
    }

    void eachDialogMakesItsCallsInOrder()
    {
        QFETCH(SecurityDialogKind, kind);
        QFETCH(QStringList, calls);
        QFETCH(QStringList, bodies);
        // All three routes succeed for every kind, so a call too many would show up in the list of
        // paths instead of ending in an error.
        m_fixture->route("POST", QStringLiteral("/api/security/set-code"), 200, R"({"success":true})");
        m_fixture->route("POST", QStringLiteral("/api/security/verify-and-resume"), 200, resumedBody("你的日记"));
        m_fixture->route("POST", QStringLiteral("/api/security/reset-code"), 200, resumedBody("你的日记"));

        SecurityCodeDialogState state(requestOf(kind), m_fixture->api.get());
        QSignalSpy submitting(&state, &SecurityCodeDialogState::submittingChanged);
        // The mail code and the code carry stray blanks that the expected bodies lack, so trimming
        // has to happen before sending as well as in the check.
        state.setEmailCode(QStringLiteral(" 654321"));
        state.setCode(QStringLiteral("123456 "));
        state.setRepetition(QStringLiteral("123456"));
        awaitTask(state.runSubmit());

        QCOMPARE(paths(), calls);
        // Indexing the raw request list matches the order of paths() only because nothing but the
        // dialog sends requests here.
        for (int i = 0; i < bodies.size(); ++i)
            QCOMPARE(m_fixture->server.requests().at(i).body, bodies.at(i).toUtf8());
        QVERIFY(state.answered());
        const SecurityDialogOutcome outcome = state.answer()->result()->value<SecurityDialogOutcome>();
        QVERIFY(outcome.resumed);
        QCOMPARE(outcome.resumed->response, QStringLiteral("你的日记"));
        QCOMPARE(submitting.size(), 2); // on, then off
        QVERIFY(!state.submitting());
    }

    void aRefusalStaysInTheDialog_data()
    {
        QTest::addColumn<SecurityDialogKind>("kind");
        QTest::addColumn<QString>("failingPath");
        QTest::addColumn<int>("calls");
        // A refused set-code ends the submission, so verify-and-resume is not tried and one
        // request is counted. In the next row set-code succeeds and the second call fails, giving
        // two.
        QTest::newRow("create: the code is refused") << SecurityDialogKind::Create << "/api/security/set-code" << 1;
        QTest::newRow("create: the check after it")
            << SecurityDialogKind::Create << "/api/security/verify-and-resume" << 2;
        QTest::newRow("verify") << SecurityDialogKind::Verify << "/api/security/verify-and-resume" << 1;
        QTest::newRow("reset") << SecurityDialogKind::Reset << "/api/security/reset-code" << 1;
    }

    void aRefusalStaysInTheDialog()
    {
        QFETCH(SecurityDialogKind, kind);
        QFETCH(QString, failingPath);
        QFETCH(int, calls);
        m_fixture->route("POST", QStringLiteral("/api/security/set-code"), 200, R"({"success":true})");
        m_fixture->route("POST", QStringLiteral("/api/security/verify-and-resume"), 200, resumedBody("你的日记"));
        // Registered last so that it replaces the success route set up above for the same path.
        m_fixture->route("POST", failingPath, 400, R"({"success":false,"message":"验证码错误"})");

        SecurityCodeDialogState state(requestOf(kind), m_fixture->api.get());
        state.setEmailCode(QStringLiteral("654321"));
        state.setCode(QStringLiteral("123456"));
        state.setRepetition(QStringLiteral("123456"));
        awaitTask(state.runSubmit());

        QCOMPARE(m_fixture->server.requests().size(), calls);
        QVERIFY(!state.answered());
        QVERIFY(!state.submitting());
        // The inner prefix remains because shownError removes just the first one, as in the
        // "wrapped once more" row.
        QCOMPARE(state.errorText(), QStringLiteral("网络错误: Exception: 验证码错误"));
        QCOMPARE(state.code(), QStringLiteral("123456")); // kept for a correction

        // Corrected and sent again: the error goes.
        m_fixture->route("POST", failingPath, 200,
                         failingPath.endsWith("set-code") ? QByteArray(R"({"success":true})")
                                                          : resumedBody("你的日记"));
        // Nothing is typed again. The state keeps its entries after a refusal and can be submitted
        // a second time.
        awaitTask(state.runSubmit());
        QVERIFY(state.answered());
        QCOMPARE(state.errorText(), QString());
    }

    void aReplyAfterTheDialogClosedStillGoesOn()
    {
        m_fixture->route("POST", QStringLiteral("/api/security/verify-and-resume"), 200, resumedBody("你的日记"));
        // Declared before the state because the callback holds a reference to it.
        QList<ChatResponse> late;
        SecurityDialogRequest request = requestOf(SecurityDialogKind::Verify);
        request.lateReply = [&late](ChatResponse reply) { late << reply; };
        SecurityCodeDialogState state(std::move(request), m_fixture->api.get());
        state.setCode(QStringLiteral("123456"));
        // A QCoro task starts running when it is called, so the request is already under way when
        // control comes back here and dismiss falls between request and reply.
        QCoro::Task<> submitted = state.runSubmit();
        state.dismiss(); // Escape while the call runs
        awaitTask(std::move(submitted));

        // With the dialog gone, the reply goes to lateReply exactly once instead of being lost.
        QCOMPARE(late.size(), 1);
        QCOMPARE(late.constFirst().response, QStringLiteral("你的日记"));
        QVERIFY(!state.answer()->result()); // closed without an answer
        QVERIFY(state.submitting());        // and not changed again
    }

    void theResetButtonOnlyWhereOffered_data()
    {
        QTest::addColumn<SecurityDialogKind>("kind");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<bool>("shown");
        QTest::newRow("verify, offered") << SecurityDialogKind::Verify << true << true;
        QTest::newRow("verify, not offered") << SecurityDialogKind::Verify << false << false;
        // An offer in the request is not enough: Create has no code to reset yet, so it does not
        // show the button.
        QTest::newRow("create never") << SecurityDialogKind::Create << true << false;
    }

    void theResetButtonOnlyWhereOffered()
    {
        QFETCH(SecurityDialogKind, kind);
        QFETCH(bool, offered);
        QFETCH(bool, shown);
        SecurityDialogRequest request = requestOf(kind);
        request.resetAvailable = offered;
        SecurityCodeDialogState state(std::move(request), m_fixture->api.get());
        QCOMPARE(state.resetAvailable(), shown);
        // Called directly, whether or not the button is there. Where no reset is available the
        // call must do nothing, so answered has to equal shown.
        state.chooseReset();
        QCOMPARE(state.answered(), shown);
    }

    void theReplyOfEachDialogReachesTheChat_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<SecurityDialogKind>("kind");
        QTest::addColumn<QStringList>("bars");
        // Creating a code is confirmed in the message bar; a plain verification adds no message.
        QTest::newRow("create") << "create_code" << SecurityDialogKind::Create
                                << QStringList{QStringLiteral("安全验证码创建成功")};
        QTest::newRow("verify") << "verify_code" << SecurityDialogKind::Verify << QStringList{};
    }

    void theReplyOfEachDialogReachesTheChat()
    {
        QFETCH(QString, action);
        QFETCH(SecurityDialogKind, kind);
        QFETCH(QStringList, bars);
        makePage();
        QCoro::Task<> handled = m_page->handleAssistantResponse(heldReply(action));
        // Checked without waiting: handling the reply has to reach the dialog before it first
        // suspends.
        QCOMPARE(m_opener->dialogs.opened.size(), 1);
        QCOMPARE(m_opener->dialogs.opened.constFirst().request.kind, kind);
        QCOMPARE(m_opener->dialogs.opened.constFirst().request.prompt, QStringLiteral("这条回复需要验证"));
        m_opener->resume(0, QStringLiteral("你的日记"));
        awaitTask(std::move(handled));

        // The resumed reply is added as a row of its own, and the held one stays above it.
        QCOMPARE(replyTexts(), (QStringList{QStringLiteral("这条回复需要验证"), QStringLiteral("你的日记")}));
        QCOMPARE(barTexts(), bars);
    }

    void givingUpLeavesTheReplyHeld()
    {
        makePage();
        QCoro::Task<> handled = m_page->handleAssistantResponse(heldReply("create_code"));
        m_opener->dialogs.dismiss(0);
        // The task must finish after a dismissal too; a page still waiting here would hang the
        // test.
        awaitTask(std::move(handled));
        QCOMPARE(replyTexts(), QStringList{QStringLiteral("这条回复需要验证")});
        QVERIFY(barTexts().isEmpty());
        QVERIFY(paths().isEmpty());
    }

    void aResumedReplyHeldAgainOpensANewDialog()
    {
        makePage();
        QCoro::Task<> handled = m_page->handleAssistantResponse(heldReply("verify_code"));
        // This reply needs verification but names no action, so the test checks the second
        // dialog's prompt and not its kind.
        m_opener->resume(0, QStringLiteral("还需要再验证一次"), true);
        // The second dialog opens from the continuation of the first wait, so the event loop gets
        // a chance to run before the count is judged.
        QTRY_COMPARE(m_opener->dialogs.opened.size(), 2);
        QCOMPARE(m_opener->dialogs.opened.at(1).request.prompt, QStringLiteral("还需要再验证一次"));
        m_opener->resume(1, QStringLiteral("你的日记"));
        awaitTask(std::move(handled));
        QCOMPARE(replyTexts(), (QStringList{QStringLiteral("这条回复需要验证"), QStringLiteral("还需要再验证一次"),
                                            QStringLiteral("你的日记")}));
    }

    void theResetFlowHandsItsReplyToThePage()
    {
        // The reset dialog opens only once the request for a mail code has succeeded, so this
        // route must exist before chooseReset.
        m_fixture->route("POST", QStringLiteral("/api/security/request-reset-code"), 200, R"({"success":true})");
        makePage();
        QCoro::Task<> handled = m_page->handleAssistantResponse(heldReply("verify_code", true));
        QVERIFY(m_opener->dialogs.opened.constFirst().request.resetAvailable);
        m_opener->chooseReset(0);
        // The verify dialog's wait ends there; the reset runs on its own.
        awaitTask(std::move(handled));
        // There is no task left to await for the reset, hence the polling here and after the
        // second answer.
        QTRY_COMPARE(m_opener->dialogs.opened.size(), 2);
        QCOMPARE(paths(), QStringList{kRequestReset});
        QCOMPARE(m_opener->dialogs.opened.at(1).request.kind, SecurityDialogKind::Reset);
        QCOMPARE(barTexts(), QStringList{QStringLiteral("重置验证码已发送到绑定邮箱")});

        m_opener->resume(1, QStringLiteral("你的日记"));
        QTRY_COMPARE(replyTexts(), (QStringList{QStringLiteral("这条回复需要验证"), QStringLiteral("你的日记")}));
        // Compared without polling, so the confirmation must already be queued by the time the
        // reply's row appears.
        QCOMPARE(barTexts(),
                 (QStringList{QStringLiteral("重置验证码已发送到绑定邮箱"), QStringLiteral("安全验证码已重置")}));
    }

    void aFailedResetRequestOpensNoDialog()
    {
        m_fixture->route("POST", QStringLiteral("/api/security/request-reset-code"), 400,
                         R"({"success":false,"message":"未绑定邮箱"})");
        makePage();
        QCoro::Task<> handled = m_page->handleAssistantResponse(heldReply("verify_code", true));
        m_opener->chooseReset(0);
        awaitTask(std::move(handled));
        QTRY_VERIFY(!barTexts().isEmpty());
        // The bar shows the whole error description behind its own lead-in, both "Exception: "
        // prefixes included. The text is not shortened as it is inside the dialogs.
        QCOMPARE(barTexts(),
                 QStringList{QStringLiteral("发送重置验证码失败: Exception: 网络错误: Exception: 未绑定邮箱")});
        // The one dialog is the verify dialog from the start; the failed request must not open a
        // reset dialog.
        QCOMPARE(m_opener->dialogs.opened.size(), 1);
    }

    void noDialogWhenThePageIsNotShown()
    {
        // Makes canOpen return false, as when the page is not on screen. The reply must then be
        // handled to its end without waiting for an answer.
        m_opener->dialogs.available = false;
        makePage();
        awaitTask(m_page->handleAssistantResponse(heldReply("create_code")));
        QVERIFY(m_opener->dialogs.opened.isEmpty());
    }
};

// Runs on a QCoreApplication, which supplies the event loop for the network calls and the QTRY
// checks without needing a display.
QTEST_GUILESS_MAIN(TestSecurityDialogs)
#include "tst_security_dialogs.moc"
