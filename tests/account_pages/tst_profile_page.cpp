// The profile page: the level by the account's age, the phone's save, and
// the account's deletion with its dialog.

#include "account_page_fixture.h"
#include "scripted_dialogs.h"
#include "shell/profile_page_state.h"

#include <QTest>
#include <QTimeZone>

namespace {

const QString kProfile = QStringLiteral("/api/user/profile");
const QString kUpdateProfile = QStringLiteral("/api/user/update-profile");
const QString kDelete = QStringLiteral("/api/user/delete-account");

// Records each dialog; the test drives the attempt it was handed.
class FakeDeleteAccountOpener final : public DeleteAccountOpener
{
public:
    bool canOpen() const override { return true; }
    // Finishes at once without running the attempt, so awaiting showDeleteAccountDialog() returns
    // while the deletion is still unstarted. The test then runs the stored attempt through its own
    // DeleteAccountDialogState.
    QCoro::Task<> openDeleteAccount(DeleteAccountDialogState::Attempt attempt) override
    {
        attempts.append(std::move(attempt));
        co_return;
    }
    // The attempts are kept apart from the page that made them, so a test can destroy the page and
    // still run or finish one.
    QList<DeleteAccountDialogState::Attempt> attempts;
};

} // namespace

// Qt Test runs each private slot as a test, with init() before and cleanup() after each data row.
// A slot named with _data supplies the rows for the slot of the same name without that ending.
class TestProfilePage : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each row. Pages are given a raw pointer to its app, so they must be gone before
    // cleanup() resets it; as locals of the test functions they are.
    std::unique_ptr<AccountPageFixture> m_fx;
    // Lives as long as the test object, not the fixture, so init() has to empty it. Otherwise
    // constFirst() would hand a test the attempt of an earlier row.
    FakeDeleteAccountOpener m_deleteDialog;

    // Ownership passes to the caller, which lets a test destroy the page with reset() while a call
    // is still running.
    std::unique_ptr<ProfilePageState> makePage(const User &user)
    {
        auto page = std::make_unique<ProfilePageState>(m_fx->app.get(), m_fx->services(), &m_deleteDialog, nullptr);
        page->setUser(user);
        return page;
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<AccountPageFixture>();
        QVERIFY(m_fx->start());
        // A token must be present at the start: the deletion tests tell success from failure by
        // whether it is gone afterwards.
        m_fx->fx.signIn(QStringLiteral("tok"));
        m_deleteDialog.attempts.clear();
    }

    void cleanup() { m_fx.reset(); }

    void level_data()
    {
        QTest::addColumn<QString>("createdAt"); // "-": none
        QTest::addColumn<qint64>("ageSeconds"); // now minus the text's time
        QTest::addColumn<QString>("level");
        const qint64 day = 86'400;
        QTest::newRow("none") << QStringLiteral("-") << qint64(0) << QStringLiteral("新手");
        QTest::newRow("unreadable") << QStringLiteral("yesterday") << qint64(0) << QStringLiteral("新手");
        // 604800 - 3600 = 601200 seconds, which is six whole days and so still under the limit of
        // seven.
        QTest::newRow("6 days 23 hours") << QString() << (7 * day - 3600) << QStringLiteral("新手");
        QTest::newRow("exactly 7 days") << QString() << 7 * day << QStringLiteral("初级会员");
        QTest::newRow("29 days") << QString() << 29 * day << QStringLiteral("初级会员");
        QTest::newRow("30 days") << QString() << 30 * day << QStringLiteral("中级会员");
        QTest::newRow("90 days") << QString() << 90 * day << QStringLiteral("高级会员");
        QTest::newRow("364 days") << QString() << 364 * day << QStringLiteral("高级会员");
        QTest::newRow("365 days") << QString() << 365 * day << QStringLiteral("VIP会员");
        // The text lies 604810 seconds after now, at 2026-06-08 12:00:10. Cut towards zero that is
        // -7 days, and a negative age must give the lowest level, not the one for 7 days.
        QTest::newRow("in the future, cut towards zero") << QString() << -(7 * day + 10) << QStringLiteral("新手");
    }

    void level()
    {
        QFETCH(QString, createdAt);
        QFETCH(qint64, ageSeconds);
        QFETCH(QString, level);
        const QTimeZone zone("Asia/Shanghai");
        // A fixed moment keeps the rows independent of the machine's clock and zone. The zone has
        // no daylight saving in the dates used, so whole days back land on the same wall-clock
        // time.
        const QDateTime now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), zone);
        std::optional<QString> text;
        // The dash stands for a missing value because the empty string already means "work the
        // text out from ageSeconds". For "30 days" that gives 2026-05-02 12:00:00, exactly on the
        // limit.
        if (createdAt == QStringLiteral("-"))
            text = std::nullopt;
        else if (createdAt.isEmpty()) // a wall-clock text without a zone: the zone's local time
            text = now.addSecs(-ageSeconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        else
            text = createdAt;
        QCOMPARE(profileLevel(text, now, zone).text, level);
    }

    void levelReadsZonesAndTheInjectedClock()
    {
        // 2026-01-01 00:00 UTC, a year before the fake clock's moment.
        const QDateTime created(QDate(2026, 1, 1), QTime(0, 0), QTimeZone::utc());
        // 365 days on is 2027-01-01 00:00 UTC, as 2026 is no leap year.
        m_fx->fx.clock.setMSecsSinceEpoch(created.addDays(365).toMSecsSinceEpoch());
        User user;
        // The same instant as created, written with an offset. Were the offset dropped and the
        // text read as UTC, the age would be 364 days and 16 hours, and the level one step lower.
        user.createdAt = QStringLiteral("2026-01-01T08:00:00+08:00");
        auto page = makePage(user);
        QCOMPARE(page->levelText(), QStringLiteral("VIP会员"));
        // One second less leaves 364 whole days. The same page is asked again without a reload, so
        // the level has to be worked out from the clock at each call and not stored by setUser().
        m_fx->fx.clock.advance(-1000);
        QCOMPARE(page->levelText(), QStringLiteral("高级会员"));
    }

    void shownTexts_data()
    {
        QTest::addColumn<QString>("createdAt"); // "-": none
        QTest::addColumn<QString>("createdText");
        QTest::addColumn<QString>("idText");
        QTest::newRow("date and time") << QStringLiteral("2026-01-02 08:00:00") << QStringLiteral("2026-01-02")
                                       << QStringLiteral("7");
        QTest::newRow("unreadable, up to its first space")
            << QStringLiteral("some day soon") << QStringLiteral("some") << QStringLiteral("7");
        QTest::newRow("no creation time") << QStringLiteral("-") << QStringLiteral("未知") << QStringLiteral("未知");
    }

    void shownTexts()
    {
        QFETCH(QString, createdAt);
        QFETCH(QString, createdText);
        QFETCH(QString, idText);
        User user;
        // In the "-" row neither the time nor the id is set, so a single default User checks both
        // fallback texts.
        if (createdAt != QStringLiteral("-")) {
            user.createdAt = createdAt;
            user.id = 7;
        }
        auto page = makePage(user);
        QCOMPARE(page->createdText(), createdText);
        QCOMPARE(page->userIdText(), idText);
    }

    void loadTakesTheServersValues()
    {
        m_fx->fx.route("GET", kProfile, 200,
                       R"({"success":true,"user":{"id":7,"username":"li","phone":"138","email":"li@example.com"}})");
        // The page starts with another name and no phone or address, so the values compared below
        // can only come from the reply.
        User handed;
        handed.username = QStringLiteral("old");
        auto page = makePage(handed);
        awaitTask(page->loadUserProfile());
        QCOMPARE(page->username(), QStringLiteral("li"));
        QCOMPARE(page->phone(), QStringLiteral("138"));
        QCOMPARE(page->email(), QStringLiteral("li@example.com"));
    }

    void savingThePhone_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("saveStatus");
        QTest::addColumn<int>("loadStatus");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("fieldAfter");
        QTest::newRow("trimmed and reloaded")
            << QStringLiteral(" 139 ") << 200 << 200 << QStringLiteral("保存成功") << QStringLiteral("139");
        // The field ends as 139 although nothing was typed: after a successful save the reloaded
        // profile replaces the field's text.
        QTest::newRow("emptied") << QString() << 200 << 200 << QStringLiteral("保存成功") << QStringLiteral("139");
        QTest::newRow("reload fails: the typed text stays")
            << QStringLiteral("150") << 200 << 500 << QStringLiteral("保存成功") << QStringLiteral("150");
        // The profile route would answer 139 here, so a field still holding 150 shows that a
        // failed save does not take in the server's phone.
        QTest::newRow("save fails") << QStringLiteral("150") << 500 << 200
                                    << QStringLiteral("保存失败: Exception: 网络错误: Exception: 更新资料失败")
                                    << QStringLiteral("150");
    }

    void savingThePhone()
    {
        QFETCH(QString, typed);
        QFETCH(int, saveStatus);
        QFETCH(int, loadStatus);
        QFETCH(QString, shown);
        QFETCH(QString, fieldAfter);
        m_fx->fx.route("POST", kUpdateProfile, saveStatus, saveStatus == 200 ? "{\"success\":true}" : "{}");
        m_fx->fx.route("GET", kProfile, loadStatus,
                       R"({"success":true,"user":{"id":7,"username":"li","phone":"139"}})");
        auto page = makePage(User());
        page->setPhone(typed);
        awaitTask(page->saveProfile());
        // The whole body is compared, so a further key would fail the test. The emptied field is
        // sent as an empty phone, not left out. The extra parentheses keep the comma inside the
        // braces from splitting the macro's arguments.
        QCOMPARE(m_fx->lastBody(kUpdateProfile), (QJsonObject{{QStringLiteral("phone"), typed.trimmed()}}));
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(m_fx->app->messageBar()->current()->tone,
                 saveStatus == 200 ? MessageBarQueue::Tone::Success : MessageBarQueue::Tone::Error);
        QCOMPARE(page->phone(), fieldAfter);
        QVERIFY(!page->busy());
    }

    void deletion_data()
    {
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<int>("status"); // 0: no call expected
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("no password") << QString() << QStringLiteral("DELETE") << 0 << QStringLiteral("请输入当前密码")
                                     << false;
        QTest::newRow("wrong word") << QStringLiteral("pw") << QStringLiteral("DELET") << 0
                                    << QStringLiteral("请输入 DELETE 以确认删除账号") << false;
        QTest::newRow("lower case word, sent upper-cased")
            << QStringLiteral("pw") << QStringLiteral("delete") << 200 << QStringLiteral("账号已永久删除") << true;
        QTest::newRow("blanks around the password are sent")
            << QStringLiteral(" pw ") << QStringLiteral("DELETE") << 200 << QStringLiteral("账号已永久删除") << true;
        QTest::newRow("blanks only are a password")
            << QStringLiteral("   ") << QStringLiteral("DELETE") << 200 << QStringLiteral("账号已永久删除") << true;
        QTest::newRow("refused") << QStringLiteral("pw") << QStringLiteral("DELETE") << 400
                                 << QStringLiteral("删除失败: Exception: 网络错误: Exception: 密码错误") << false;
    }

    void deletion()
    {
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(bool, deleted);
        // Rows with status 0 get a reply registered too; that no call was made is then shown by
        // the request count alone.
        m_fx->fx.route("POST", kDelete, status == 0 ? 200 : status,
                       status == 200 ? QByteArray(R"({"success":true})") : QByteArray(R"({"message":"密码错误"})"));
        Navigator &stack = *m_fx->app->navigator();
        stack.clearAndPush(PageRoutes::mainPage(User()));
        // Two pages are stacked so that a successful deletion has to remove both, while a failed
        // one has to leave both. The page state below is made by the test itself, apart from the
        // navigator's entries.
        stack.push(PageRoutes::profilePage(User()));
        auto page = makePage(User());
        awaitTask(page->showDeleteAccountDialog());
        // A failed comparison leaves the function here, so constFirst() is not reached with an
        // empty list.
        QCOMPARE(m_deleteDialog.attempts.size(), 1);
        // The dialog trims the word, never the password.
        DeleteAccountDialogState dialog(m_deleteDialog.attempts.constFirst());
        dialog.setTexts(password, QStringLiteral(" ") + confirmation + QStringLiteral(" "));
        awaitTask(dialog.runAttempt());
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(m_fx->requestCount(kDelete), status == 0 ? 0 : 1);
        if (status != 0) {
            const QJsonObject body = m_fx->lastBody(kDelete);
            QCOMPARE(body.value(QStringLiteral("password")).toString(), password);
            // In the lower case row the dialog is given " delete ", and the request must still
            // carry DELETE: the word is trimmed and upper-cased before it is sent.
            QCOMPARE(body.value(QStringLiteral("confirm_text")).toString(), QStringLiteral("DELETE"));
        }
        // Only a successful deletion counts as an answer. A refusal by the server and a failed
        // check of the texts both leave the dialog unanswered, ready for another try.
        QCOMPARE(dialog.answered(), deleted);
        QVERIFY(!dialog.running());
        QCOMPARE(stack.routeNames(), deleted
                                         ? QStringList{QStringLiteral("LoginPage")}
                                         : (QStringList{QStringLiteral("MainPage"), QStringLiteral("ProfilePage")}));
        QCOMPARE(m_fx->fx.api->token().has_value(), !deleted);
    }

    void dialogIsBusyWhileTheDeletionRuns()
    {
        ScriptedResponse slow = ScriptedResponse::json(400, R"({"message":"密码错误"})");
        // The delay keeps the first call in flight long enough for the second confirm() to meet
        // it.
        slow.delayMs = 200;
        m_fx->fx.route("POST", kDelete, slow);
        auto page = makePage(User());
        awaitTask(page->showDeleteAccountDialog());
        DeleteAccountDialogState dialog(m_deleteDialog.attempts.constFirst());
        dialog.setTexts(QStringLiteral("pw"), QStringLiteral("DELETE"));
        // Unlike runAttempt(), this gives the test nothing to await, so the end is polled for
        // below. running() must already be true when it returns.
        dialog.confirm();
        QVERIFY(dialog.running());
        dialog.confirm(); // ignored while it runs
        QTRY_VERIFY(!dialog.running());
        QCOMPARE(m_fx->requestCount(kDelete), 1);
        QVERIFY(!dialog.answered()); // stays open after the failure
    }

    void deletionAnsweredAfterThePageWentEndsOnTheSignInPage_data()
    {
        // Where the user went while the deletion ran.
        QTest::addColumn<bool>("furtherPage");
        QTest::newRow("back on the settings page") << false;
        QTest::newRow("on to another page") << true;
    }

    void deletionAnsweredAfterThePageWentEndsOnTheSignInPage()
    {
        QFETCH(bool, furtherPage);
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        slow.delayMs = 300;
        m_fx->fx.route("POST", kDelete, slow);
        Navigator &stack = *m_fx->app->navigator();
        stack.clearAndPush(PageRoutes::mainPage(User()));
        stack.push(PageRoutes::profilePage(User()));
        auto page = makePage(User());
        awaitTask(page->showDeleteAccountDialog());
        DeleteAccountDialogState dialog(m_deleteDialog.attempts.constFirst());
        dialog.setTexts(QStringLiteral("pw"), QStringLiteral("DELETE"));
        dialog.confirm();
        // The page may go only once the server has the request. Going before the attempt starts is
        // a different case, in which attemptAfterThePageWentDoesNothing() expects no request at
        // all.
        QTRY_COMPARE(m_fx->requestCount(kDelete), 1);
        // The back arrow: the profile page goes while the call runs.
        stack.pop();
        // Only the dialog and its copy of the attempt remain, so the rest of the deletion must
        // work without the page state.
        page.reset();
        if (furtherPage)
            stack.push(PageRoutes::themeSelectionPage());
        QTRY_VERIFY(dialog.answered());
        // The stack was MainPage alone or MainPage with ThemeSelectionPage above it; either way
        // the sign-in page must replace all of it.
        QCOMPARE(stack.routeNames(), QStringList{QStringLiteral("LoginPage")});
        QCOMPARE(m_fx->shownMessage(), QStringLiteral("账号已永久删除"));
        QVERIFY(!m_fx->fx.api->token());
    }

    void attemptAfterThePageWentDoesNothing()
    {
        auto page = makePage(User());
        awaitTask(page->showDeleteAccountDialog());
        page.reset();
        DeleteAccountDialogState dialog(m_deleteDialog.attempts.constFirst());
        // Both texts would pass the dialog's checks, so the missing request is due to the page
        // being gone and not to the input.
        dialog.setTexts(QStringLiteral("pw"), QStringLiteral("DELETE"));
        awaitTask(dialog.runAttempt());
        QCOMPARE(m_fx->requestCount(kDelete), 0);
        QVERIFY(!dialog.answered());
    }
};

// Runs on a QCoreApplication, so no display is needed. The moc include after it is required
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestProfilePage)
#include "tst_profile_page.moc"
