// The report dialog's state against the test server: its reasons and
// targets, what it sends, the busy lock, success and failure, and a
// dialog or a calling page that goes while the report is under way.

#include "social/report_dialog.h"
#include "social_fakes.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

namespace {

// route() takes this path bare, while lookups in the server's recorded requests put "/ai" in front
// of it.
const QString kReport = QStringLiteral("/api/social/report");

} // namespace

// The tests drive the dialog's state object directly, with no window. A report is under way from
// submit() until busy() turns false, so tests wait on busy(), answered() or the number of requests
// received before they check an outcome.
class TestReportDialog : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<SocialFixture> m_fx;
    // Read through the context's callback when it is asked, so a test can change it after the
    // dialog has been built.
    bool m_callerShown = true;

    // The context points into m_fx and its callback captures this test object, so a dialog built
    // from it must not outlive the fixture.
    ReportContext context()
    {
        return ReportContext{m_fx->api.api.get(), &m_fx->messageBar, [this] { return m_callerShown; }};
    }

    int reports() const { return int(m_fx->api.server.requests(QStringLiteral("/ai") + kReport).size()); }

    // A delay holds the reply back so that a test can act while the report is under way. Routing
    // the path again changes the reply for later requests, which the retry test needs.
    void routeReport(int status, const QByteArray &body, int delayMs = 0)
    {
        ScriptedResponse response = ScriptedResponse::json(status, body);
        response.delayMs = delayMs;
        m_fx->api.route("POST", kReport, response);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<SocialFixture>();
        QVERIFY(m_fx->start());
        // One test object serves all tests, and the last test leaves this false, so it is set
        // again here.
        m_callerShown = true;
    }

    void cleanup() { m_fx.reset(); }

    void targets_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("type");
        QTest::newRow("private message") << 0 << "举报私信"
                                         << "private_message";
        QTest::newRow("guestbook note") << 1 << "举报留言"
                                        << "guestbook_message";
        // A reply shares its target type with a note; the title is what tells the two apart.
        QTest::newRow("guestbook reply") << 2 << "举报回复"
                                         << "guestbook_message";
    }

    void targets()
    {
        QFETCH(int, kind);
        QFETCH(QString, title);
        QFETCH(QString, type);
        const ReportTarget target = kind == 0   ? ReportTarget::privateMessage(5)
                                    : kind == 1 ? ReportTarget::guestbookNote(5)
                                                : ReportTarget::guestbookReply(5);
        QCOMPARE(target.title, title);
        QCOMPARE(target.targetType, type);
        QCOMPARE(target.targetId, 5);
    }

    void offersTheReasonsWithHarassmentFirstChosen()
    {
        ReportDialogState dialog(ReportTarget::privateMessage(5), context());
        // The order matters because setReasonIndex() counts in it: 0 gives "spam", 7 gives
        // "other", and the initial "harassment" is at 1.
        QCOMPARE(dialog.reasonLabels(),
                 (QStringList{"垃圾广告", "骚扰", "辱骂", "诈骗", "暴力", "色情", "违法", "其他"}));
        QCOMPARE(dialog.reasonKey(), QStringLiteral("harassment"));
        QCOMPARE(dialog.submitText(), QStringLiteral("提交举报"));
        dialog.setReasonIndex(7);
        QCOMPARE(dialog.reasonKey(), QStringLiteral("other"));
        // With eight labels the last index is 7, so 8 is out of range and the earlier choice
        // stays.
        dialog.setReasonIndex(8);
        QCOMPARE(dialog.reasonKey(), QStringLiteral("other"));
    }

    void sendsTheChoiceAndClosesOnSuccess()
    {
        routeReport(200, R"({"success":true})", 100);
        ReportDialogState dialog(ReportTarget::privateMessage(5), context());
        dialog.setReasonIndex(0);
        dialog.setDetails(QStringLiteral("  一直发广告  "));
        QSignalSpy closing(&dialog, &DialogState::closeRequested);
        dialog.submit();
        // No event loop has run since submit(), so the lock must be set before that call returns.
        QVERIFY(dialog.busy());
        QCOMPARE(dialog.submitText(), QStringLiteral("提交中..."));
        // While it runs the reason stays and a second press sends nothing.
        dialog.setReasonIndex(3);
        QCOMPARE(dialog.reasonKey(), QStringLiteral("spam"));
        dialog.submit();
        QVERIFY(QTest::qWaitFor([&] { return dialog.answered(); }));
        QCOMPARE(reports(), 1);
        // Comparing bytes fixes the key order too, and shows that the spaces around the details
        // were trimmed.
        QCOMPARE(
            m_fx->api.server.requests(QStringLiteral("/ai") + kReport).constFirst().body,
            QStringLiteral(R"({"target_type":"private_message","target_id":5,"reason":"spam","details":"一直发广告"})")
                .toUtf8());
        QCOMPARE(dialog.answer()->result(), std::optional<QVariant>(true));
        QCOMPARE(closing.size(), 1);
        QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("举报已提交，我们会尽快处理")});
    }

    void aFailureLeavesTheDialogOpenForAnotherTry()
    {
        // The status is 200, so the refusal comes from the success flag alone.
        routeReport(200, R"({"success":false,"message":"已举报过"})");
        ReportDialogState dialog(ReportTarget::guestbookNote(9), context());
        dialog.submit();
        // A failure gives no answer, so the wait has to be on the busy lock.
        QVERIFY(QTest::qWaitFor([&] { return !dialog.busy(); }));
        QVERIFY(!dialog.answered());
        // The text is built in layers: the dialog's own prefix, the call's network wrapper, then
        // the server's message.
        QCOMPARE(m_fx->messages(), QStringList{QStringLiteral("举报失败: Exception: 网络错误: Exception: 已举报过")});
        routeReport(200, R"({"success":true})");
        dialog.submit();
        QVERIFY(QTest::qWaitFor([&] { return dialog.answered(); }));
        QCOMPARE(reports(), 2);
        const QJsonObject body =
            QJsonDocument::fromJson(m_fx->api.server.requests(QStringLiteral("/ai") + kReport).constLast().body)
                .object();
        // toString() gives an empty string for a missing key as well, so this holds whether empty
        // details are sent or left out.
        QCOMPARE(body.value(QStringLiteral("details")).toString(), QString());
        QCOMPARE(body.value(QStringLiteral("reason")).toString(), QStringLiteral("harassment"));
    }

    // A click outside closes the dialog while its report is sent: the call's
    // end must find it gone and still tell the page.
    void theDialogMayCloseWhileTheReportIsSent_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("success") << true;
        QTest::newRow("failure") << false;
    }

    void theDialogMayCloseWhileTheReportIsSent()
    {
        QFETCH(bool, succeeds);
        routeReport(succeeds ? 200 : 500, succeeds ? R"({"success":true})" : R"({"error":"稍后再试"})", 200);
        auto dialog = std::make_unique<ReportDialogState>(ReportTarget::privateMessage(5), context());
        // The answer is shared, so it can still be read after the dialog is destroyed.
        const std::shared_ptr<DialogAnswer> answer = dialog->answer();
        dialog->submit();
        // The request must have arrived before the dialog goes; the 200 ms delay then leaves the
        // reply outstanding.
        QVERIFY(QTest::qWaitFor([&] { return reports() == 1; }));
        dialog.reset();
        QVERIFY(answer->done());
        // Destroying the dialog settles the answer at once with no value, even in the row where
        // the report later succeeds.
        QCOMPARE(answer->result(), std::nullopt);
        QVERIFY(QTest::qWaitFor([&] { return !m_fx->messages().isEmpty(); }));
        QCOMPARE(m_fx->messages().constFirst(),
                 succeeds ? QStringLiteral("举报已提交，我们会尽快处理")
                          : QStringLiteral("举报失败: Exception: 网络错误: Exception: 稍后再试"));
    }

    // Escape or a click outside while the report is sent: the closing waits
    // for the server, so the opener still learns that the report went out.
    void aClosingWaitsForTheReport_data()
    {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("success") << true;
        QTest::newRow("failure: closed then") << false;
    }

    void aClosingWaitsForTheReport()
    {
        QFETCH(bool, succeeds);
        routeReport(succeeds ? 200 : 500, succeeds ? R"({"success":true})" : R"({"error":"稍后再试"})", 150);
        ReportDialogState dialog(ReportTarget::guestbookReply(4), context());
        dialog.submit();
        QVERIFY(dialog.busy());
        QVERIFY(QTest::qWaitFor([&] { return reports() == 1; }));
        dialog.dismiss();
        // dismiss() during a report does not settle the answer; that happens when the reply comes.
        QVERIFY(!dialog.answered());
        QVERIFY(QTest::qWaitFor([&] { return dialog.answered(); }));
        QVERIFY(!dialog.busy());
        // Success still gives true despite the dismissal. After a failure the pending dismissal
        // closes the dialog with no value, where without one it would stay open for another try.
        QCOMPARE(dialog.answer()->result(), succeeds ? std::optional<QVariant>(true) : std::nullopt);
        QCOMPARE(reports(), 1);
    }

    void nothingIsShownOnceTheCallerIsGone()
    {
        routeReport(200, R"({"success":true})", 100);
        ReportDialogState dialog(ReportTarget::privateMessage(5), context());
        dialog.submit();
        // Changed after submit(), so the test passes only if the caller is asked again once the
        // report has been sent.
        m_callerShown = false;
        QVERIFY(QTest::qWaitFor([&] { return reports() == 1; }));
        // The call holds the dialog busy to its very end, past anything it shows.
        QTRY_VERIFY_WITH_TIMEOUT(!dialog.busy(), 10000);
        QVERIFY(m_fx->messages().isEmpty());
        // The server accepted the report, yet with the caller gone the dialog is not answered
        // either.
        QVERIFY(!dialog.answered());
    }
};

QTEST_GUILESS_MAIN(TestReportDialog)
#include "tst_report_dialog.moc"
