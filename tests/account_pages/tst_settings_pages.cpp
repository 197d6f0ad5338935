// The settings page (routes, web pages, sign-out, the theme route), the theme
// page's save and self-close, and the user guide's colour.

#include "account_page_fixture.h"
#include "shell/settings_page_state.h"
#include "shell/theme_selection_page_state.h"
#include "shell/user_guide_page_state.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Paths as the fixture's route(), requestCount() and lastBody() take them. The server itself holds
// them under /ai, which themeSaveClosesWithTrue() has to write out.
const QString kProfile = QStringLiteral("/api/user/profile");
const QString kUpdateProfile = QStringLiteral("/api/user/update-profile");
const QString kLogout = QStringLiteral("/api/auth/logout");

QByteArray profileWithTheme(const QString &theme)
{
    // The theme is put into the JSON as it stands, without escaping, so it must hold no quotes or
    // backslashes. An empty theme gives an empty string in the reply, not a missing key.
    return QStringLiteral(R"({"success":true,"user":{"id":7,"username":"li","theme":"%1"}})").arg(theme).toUtf8();
}

// The default name equals the one in profileWithTheme(). Tests that must tell a handed-in user
// from a reloaded one pass a name of their own.
User userWith(qint64 id, const QString &theme, const QString &name = QStringLiteral("li"))
{
    User user;
    user.id = id;
    user.username = name;
    user.theme = theme;
    return user;
}

} // namespace

class TestSettingsPages : public QObject
{
    Q_OBJECT

private:
    // Rebuilt for each row. Page states get a raw pointer to its app, so they have to be destroyed
    // before cleanup() runs.
    std::unique_ptr<AccountPageFixture> m_fx;

    std::unique_ptr<SettingsPageState> makeSettings(const User &user)
    {
        auto page = std::make_unique<SettingsPageState>(m_fx->app.get(), m_fx->services());
        page->setUser(user);
        return page;
    }

    // The theme page's save, run while the test moves time: the success
    // message, then the 500 ms wait before the page closes itself.
    void runSave(ThemeSelectionPageState &page, const QString &key, const QString &title)
    {
        // The task starts running with the call, up to its first real wait, and is only held here
        // so that the test can move the clock meanwhile.
        auto task = page.saveTheme(key, title);
        bool done = false;
        // The task and the flag are parameters, not captures: a coroutine keeps its parameters in
        // its own frame, while captures would belong to the temporary lambda, which is gone after
        // this statement. The flag is a reference, so done must outlive the watcher. The other
        // watchers follow the same pattern.
        auto watcher = [](QCoro::Task<> inner, bool &flag) -> QCoro::Task<> {
            co_await std::move(inner);
            flag = true;
        }(std::move(task), done);
        // The order matters: the message comes before the wait, so time moved on earlier would be
        // spent before there was a wait to end.
        QTRY_VERIFY(!m_fx->shownMessage().isEmpty());
        m_fx->fx.timers->advance(ThemeSelectionPageState::kCloseDelay.count());
        QTRY_VERIFY(done);
    }

private slots:
    void init()
    {
        m_fx = std::make_unique<AccountPageFixture>();
        QVERIFY(m_fx->start());
        m_fx->fx.signIn(QStringLiteral("tok"));
        // Puts a page at the bottom of the stack, which is why the expected routes below start
        // with MainPage until a sign-out replaces it.
        m_fx->app->navigator()->clearAndPush(PageRoutes::mainPage(userWith(7, QStringLiteral("light"))));
    }

    void cleanup() { m_fx.reset(); }

    void rowsOpenTheirPages_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("route");
        // The first column is the name of a method, looked up at run time. Renaming one in
        // SettingsPageState still compiles and shows up only as a failing row.
        QTest::newRow("profile") << QStringLiteral("openProfile") << QStringLiteral("ProfilePage");
        QTest::newRow("assistant look") << QStringLiteral("openAssistantLook") << QStringLiteral("AIAvatarPage");
        QTest::newRow("theme") << QStringLiteral("openTheme") << QStringLiteral("ThemeSelectionPage");
        QTest::newRow("chat background") << QStringLiteral("openChatBackground")
                                         << QStringLiteral("ChatBackgroundPage");
        QTest::newRow("password") << QStringLiteral("openChangePassword") << QStringLiteral("ChangePasswordPage");
    }

    void rowsOpenTheirPages()
    {
        QFETCH(QString, row);
        QFETCH(QString, route);
        auto page = makeSettings(userWith(7, QStringLiteral("light")));
        // invokeMethod() returns false when no invokable method has that name. The temporary byte
        // array lives until the whole statement ends, so the pointer into it stays valid for the
        // call.
        QVERIFY(QMetaObject::invokeMethod(page.get(), row.toUtf8().constData()));
        QCOMPARE(m_fx->routes(), (QStringList{QStringLiteral("MainPage"), route}));
    }

    void profileClosedReloadsTheUser()
    {
        m_fx->fx.route("GET", kProfile, 200,
                       R"({"success":true,"user":{"id":7,"username":"li","avatar_url":"/up/a.png"}})");
        auto page = makeSettings(userWith(7, QStringLiteral("light")));
        page->openProfile();
        const User handed = m_fx->app->navigator()->top()->properties.value(QStringLiteral("user")).value<User>();
        QCOMPARE(handed, page->currentUser());
        // Opening the profile page must not fetch anything; the single request counted below
        // belongs to the return from it.
        QCOMPARE(m_fx->requestCount(kProfile), 0);
        m_fx->app->navigator()->pop();
        // openProfile() gives no task to await, so the reload is polled for. The server's relative
        // path comes out with the API's base address in front.
        QTRY_COMPARE(page->avatarUrl(), m_fx->fx.api->baseText() + QStringLiteral("/up/a.png"));
        QCOMPARE(m_fx->requestCount(kProfile), 1);
    }

    void avatarAddress_data()
    {
        QTest::addColumn<QString>("avatar"); // empty: none
        QTest::addColumn<bool>("shown");
        QTest::newRow("none") << QString() << false;
        QTest::newRow("server path") << QStringLiteral("/up/a.png") << true;
    }

    void avatarAddress()
    {
        QFETCH(QString, avatar);
        QFETCH(bool, shown);
        User user = userWith(7, QStringLiteral("light"));
        // For the empty row the optional field stays unset, which is not the same as setting it to
        // an empty string.
        if (!avatar.isEmpty())
            user.avatarUrl = avatar;
        auto page = makeSettings(user);
        QCOMPARE(page->avatarUrl(), shown ? m_fx->fx.api->baseText() + avatar : QString());
    }

    void handedInUserReplacesOnlyOnIdOrTheme()
    {
        m_fx->fx.route("GET", kProfile, 200,
                       R"({"success":true,"user":{"id":7,"username":"reloaded","theme":"light"}})");
        auto page = makeSettings(userWith(7, QStringLiteral("light")));
        awaitTask(page->refreshUserProfile());
        QCOMPARE(page->username(), QStringLiteral("reloaded"));
        // Same id and same theme as the held user, so this one is ignored, although its name
        // differs.
        page->setUser(userWith(7, QStringLiteral("light"), QStringLiteral("older")));
        QCOMPARE(page->username(), QStringLiteral("reloaded")); // the reload is newer
        const QColor before = page->gradientStart();
        // Only the theme differs, yet the whole user is replaced: the name goes back to "older"
        // along with the new colours.
        page->setUser(userWith(7, QStringLiteral("ocean"), QStringLiteral("older")));
        QCOMPARE(page->username(), QStringLiteral("older"));
        QVERIFY(page->gradientStart() != before);
        // The number is read as alpha, red, green, blue, so the leading FF makes the colour
        // opaque.
        QCOMPARE(page->gradientStart(), QColor::fromRgba(0xFF0066FF));
        // Here the theme stays the same and the id alone causes the replacement.
        page->setUser(userWith(8, QStringLiteral("ocean"), QStringLiteral("other")));
        QCOMPARE(page->username(), QStringLiteral("other"));
    }

    void failedReloadKeepsTheUser()
    {
        m_fx->fx.route("GET", kProfile, 500, "{}");
        auto page = makeSettings(userWith(7, QStringLiteral("light"), QStringLiteral("kept")));
        awaitTask(page->refreshUserProfile());
        QCOMPARE(page->username(), QStringLiteral("kept"));
    }

    void webPages_data()
    {
        QTest::addColumn<QString>("row");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("label");
        QTest::newRow("privacy") << QStringLiteral("openPrivacyPolicy") << QStringLiteral("/privacy-policy.html")
                                 << QStringLiteral("隐私政策");
        QTest::newRow("support") << QStringLiteral("openSupport") << QStringLiteral("/support.html")
                                 << QStringLiteral("支持页面");
        QTest::newRow("terms") << QStringLiteral("openTerms") << QStringLiteral("/terms.html")
                               << QStringLiteral("用户协议");
    }

    void webPages()
    {
        QFETCH(QString, row);
        QFETCH(QString, file);
        QFETCH(QString, label);
        auto page = makeSettings(userWith(7, QStringLiteral("light")));
        QVERIFY(QMetaObject::invokeMethod(page.get(), row.toUtf8().constData()));
        // For the terms row this is the server's address followed by /ai/terms.html.
        const QUrl expected(m_fx->fx.server.baseUrl().toString() + QStringLiteral("/ai") + file);
        QCOMPARE(m_fx->urls->webPages, QList<QUrl>{expected});
        // A page that opened leaves the message bar empty, so the message compared below can only
        // come from the second, failing call.
        QVERIFY(!m_fx->app->messageBar()->current());
        m_fx->urls->desktopSucceeds = false;
        QVERIFY(QMetaObject::invokeMethod(page.get(), row.toUtf8().constData()));
        QCOMPARE(m_fx->shownMessage(), QStringLiteral("无法打开") + label);
    }

    void signOutLeavesOnlyTheSignInPage_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::newRow("server answers") << true;
        QTest::newRow("server unreachable") << false;
    }

    void signOutLeavesOnlyTheSignInPage()
    {
        QFETCH(bool, reachable);
        // Stored before the sign-out so that the check below can tell that sign-out does not clear
        // the preferences as a whole.
        m_fx->fx.preferences->setValue(QStringLiteral("chat_background"), QStringLiteral("#FFE5EC"));
        if (reachable)
            m_fx->fx.route("POST", kLogout, 200, R"({"success":true})");
        else
            m_fx->fx.route("POST", kLogout, ScriptedResponse::closeBeforeReply());
        auto page = makeSettings(userWith(7, QStringLiteral("light")));
        awaitTask(page->signOut());
        QCOMPARE(m_fx->routes(), QStringList{QStringLiteral("LoginPage")});
        QVERIFY(!m_fx->fx.api->token());
        // The token must leave the credential store as well as the running API client; otherwise
        // it would still be there for a later start.
        QVERIFY(!m_fx->fx.credentials->entries.contains(QStringLiteral("auth_token")));
        // The background belongs to the installation.
        QCOMPARE(m_fx->fx.preferences->value(QStringLiteral("chat_background")),
                 std::optional<QString>(QStringLiteral("#FFE5EC")));
        // Going back on the last page must change nothing, so no page from before the sign-out can
        // be reached again.
        m_fx->app->navigator()->pop();
        QCOMPARE(m_fx->routes(), QStringList{QStringLiteral("LoginPage")});
    }

    void signOutAnsweredAfterThePageWentStillSignsOut_data()
    {
        // Where the user is when the server's answer comes.
        QTest::addColumn<bool>("pageAbove");
        QTest::newRow("the main page shows another of its pages") << false;
        QTest::newRow("a page opened above the main page") << true;
    }

    void signOutAnsweredAfterThePageWentStillSignsOut()
    {
        QFETCH(bool, pageAbove);
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        slow.delayMs = 300;
        m_fx->fx.route("POST", kLogout, slow);
        auto page = makeSettings(userWith(7, QStringLiteral("light")));
        // Held instead of awaited, so the page can be destroyed while the server's answer is
        // outstanding.
        QCoro::Task<> signingOut = page->signOut();
        // The request must have reached the server before the page goes; this test is about an
        // answer that comes too late for the page.
        QTRY_COMPARE(m_fx->requestCount(kLogout), 1);
        page.reset();
        if (pageAbove)
            m_fx->app->navigator()->push(PageRoutes::themeSelectionPage());
        awaitTask(std::move(signingOut), 5000);
        // The stack held MainPage alone or with ThemeSelectionPage above it, and both must end as
        // the sign-in page only.
        QCOMPARE(m_fx->routes(), QStringList{QStringLiteral("LoginPage")});
        QVERIFY(!m_fx->fx.api->token());
    }

    void themeRoute_data()
    {
        QTest::addColumn<QVariant>("result");
        // Serves two checks: the number of profile requests and the number of themeChanged
        // signals. Only a result of true causes either; the back button gives an invalid QVariant,
        // which counts like false.
        QTest::addColumn<int>("reloads");
        QTest::newRow("saved") << QVariant(true) << 1;
        QTest::newRow("back button") << QVariant() << 0;
        QTest::newRow("false") << QVariant(false) << 0;
    }

    void themeRoute()
    {
        QFETCH(QVariant, result);
        QFETCH(int, reloads);
        m_fx->fx.route("GET", kProfile, 200, profileWithTheme(QStringLiteral("candy")));
        auto page = makeSettings(userWith(7, QStringLiteral("light")));
        // Connected before the route opens, so no signal can be missed.
        QSignalSpy told(page.get(), &SettingsPageState::themeChanged);
        bool done = false;
        auto watcher = [](QCoro::Task<> inner, bool &flag) -> QCoro::Task<> {
            co_await std::move(inner);
            flag = true;
        }(page->themeRoute(), done);
        // The page is already on the stack when themeRoute() returns its task. The pop below then
        // ends the wait and hands over the row's result.
        QCOMPARE(m_fx->routes().constLast(), QStringLiteral("ThemeSelectionPage"));
        m_fx->app->navigator()->pop(result);
        QTRY_VERIFY(done);
        QCOMPARE(m_fx->requestCount(kProfile), reloads);
        QCOMPARE(told.size(), reloads);
        // Only the saved row reloads, and the candy profile then replaces the light colours the
        // page began with.
        if (reloads)
            QCOMPARE(page->gradientStart(), QColor::fromRgba(0xFFFF69B4));
    }

    void theThemeInUseIsMarkedAsThePageOpens_data()
    {
        QTest::addColumn<QString>("profileTheme");
        QTest::addColumn<QString>("marked");
        QTest::newRow("dark") << QStringLiteral("dark") << QStringLiteral("dark");
        QTest::newRow("candy") << QStringLiteral("candy") << QStringLiteral("candy");
        // A user with an empty theme gets light marked, the same card as when nothing is handed
        // in.
        QTest::newRow("none given") << QString() << QStringLiteral("light");
    }

    void theThemeInUseIsMarkedAsThePageOpens()
    {
        QFETCH(QString, profileTheme);
        QFETCH(QString, marked);
        auto settings = makeSettings(userWith(7, profileTheme));
        // Kept in a variable because the route stays open while the test reads what was handed to
        // it.
        auto route = settings->themeRoute();
        QCOMPARE(m_fx->routes().constLast(), QStringLiteral("ThemeSelectionPage"));
        const QVariant handed = m_fx->app->navigator()->top()->properties.value(QStringLiteral("currentTheme"));
        ThemeSelectionPageState page(m_fx->app.get(), m_fx->services());
        // The navigator holds only the route's properties here, so the test passes the value on to
        // a page state of its own.
        page.setCurrentTheme(handed.toString());
        QCOMPARE(page.selectedTheme(), marked);
        // Ends the route that is still waiting, before the settings page and the fixture go.
        m_fx->app->navigator()->pop();
    }

    void themeCatalogueOrderAndKeys()
    {
        QStringList keys;
        for (const ThemeCard &card : themeCatalogue())
            keys << card.key;
        // Lists are compared in order, so moving a card fails the test just as a missing key does.
        QCOMPARE(keys, (QStringList{QStringLiteral("light"), QStringLiteral("dark"), QStringLiteral("auto"),
                                    QStringLiteral("candy"), QStringLiteral("sunset"), QStringLiteral("ocean"),
                                    QStringLiteral("grass")}));
        ThemeSelectionPageState page(m_fx->app.get(), m_fx->services());
        // The two groups together must be as large as the catalogue; a card left out of both would
        // make the sum too small.
        QCOMPARE(page.basicThemes().size() + page.youngThemes().size(), themeCatalogue().size());
    }

    void themeSaveClosesWithTrue_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("profileTheme");
        QTest::addColumn<int>("profileStatus");
        QTest::addColumn<QString>("marked");
        QTest::newRow("saved and reloaded")
            << QStringLiteral("ocean") << QStringLiteral("ocean") << 200 << QStringLiteral("ocean");
        // Light is marked from the start, and choosing it must still send the save and close the
        // page.
        QTest::newRow("the already marked card")
            << QStringLiteral("light") << QStringLiteral("light") << 200 << QStringLiteral("light");
        // The reload has the last word: ocean is saved, the profile says grass, and grass is
        // marked.
        QTest::newRow("profile answers another key")
            << QStringLiteral("ocean") << QStringLiteral("grass") << 200 << QStringLiteral("grass");
        // Without a usable reload the mark stays on the key that was saved. The empty theme only
        // fills the body of the 500 reply.
        QTest::newRow("reload fails") << QStringLiteral("sunset") << QString() << 500 << QStringLiteral("sunset");
    }

    void themeSaveClosesWithTrue()
    {
        QFETCH(QString, key);
        QFETCH(QString, profileTheme);
        QFETCH(int, profileStatus);
        QFETCH(QString, marked);
        m_fx->fx.route("POST", kUpdateProfile, 200, R"({"success":true})");
        // The update's own profile fetch, then the page's reload.
        m_fx->fx.server.addRoute(
            "GET", QStringLiteral("/ai") + kProfile,
            QList<ScriptedResponse>{ScriptedResponse::json(200, profileWithTheme(key)),
                                    ScriptedResponse::json(profileStatus, profileWithTheme(profileTheme))});
        bool closedWith = false;
        // A plain back gives an invalid QVariant, which toBool() turns into false, so the flag
        // becomes true only if the page closes itself with true.
        auto waiter = [](QCoro::Task<QVariant> closed, bool &flag) -> QCoro::Task<> {
            flag = (co_await std::move(closed)).toBool();
        }(m_fx->app->navigator()->pushForResult(PageRoutes::themeSelectionPage()), closedWith);
        ThemeSelectionPageState page(m_fx->app.get(), m_fx->services());
        QCOMPARE(page.selectedTheme(), QStringLiteral("light")); // none handed in
        runSave(page, key, QStringLiteral("标题"));
        QCOMPARE(m_fx->lastBody(kUpdateProfile).value(QStringLiteral("theme")).toString(), key);
        QCOMPARE(page.selectedTheme(), marked);
        QCOMPARE(m_fx->shownMessage(), QStringLiteral("✅ 已切换到 标题"));
        // The message lasts longer than the 500 ms before the page closes, so it is still there to
        // compare after runSave().
        QCOMPARE(m_fx->app->messageBar()->current()->duration, std::chrono::milliseconds(2000));
        QCOMPARE(m_fx->routes(), QStringList{QStringLiteral("MainPage")});
        QTRY_VERIFY(closedWith);
    }

    void themeSaveFailureKeepsThePageOpen()
    {
        m_fx->fx.route("POST", kUpdateProfile, 500, R"({"message":"坏了"})");
        m_fx->app->navigator()->push(PageRoutes::themeSelectionPage());
        ThemeSelectionPageState page(m_fx->app.get(), m_fx->services());
        // A failed save does not enter the closing wait, so the task can be awaited directly
        // without moving the fake time.
        awaitTask(page.saveTheme(QStringLiteral("dark"), QStringLiteral("深色主题")));
        // Only the start is compared, as the rest carries the error's own text.
        QVERIFY(m_fx->shownMessage().startsWith(QStringLiteral("❌ 保存主题失败: ")));
        QCOMPARE(m_fx->app->messageBar()->current()->tone, MessageBarQueue::Tone::Error);
        QCOMPARE(page.selectedTheme(), QStringLiteral("light"));
        QVERIFY(!page.busy());
        QCOMPARE(m_fx->routes(), (QStringList{QStringLiteral("MainPage"), QStringLiteral("ThemeSelectionPage")}));
    }

    void tapsDuringASaveStartNothing()
    {
        ScriptedResponse slow = ScriptedResponse::json(200, R"({"success":true})");
        slow.delayMs = 200;
        m_fx->fx.route("POST", kUpdateProfile, slow);
        m_fx->fx.route("GET", kProfile, 200, profileWithTheme(QStringLiteral("dark")));
        ThemeSelectionPageState page(m_fx->app.get(), m_fx->services());
        bool done = false;
        auto watcher = [](QCoro::Task<> inner, bool &flag) -> QCoro::Task<> {
            co_await std::move(inner);
            flag = true;
        }(page.saveTheme(QStringLiteral("dark"), QStringLiteral("深色主题")), done);
        // The page must be busy as soon as saveTheme() hands back its task, since the next tap may
        // come before any reply.
        QVERIFY(page.busy());
        page.chooseTheme(QStringLiteral("candy")); // a tap while the save runs
        QTRY_VERIFY(!m_fx->shownMessage().isEmpty());
        m_fx->fx.timers->advance(ThemeSelectionPageState::kCloseDelay.count());
        QTRY_VERIFY(done);
        QCOMPARE(m_fx->requestCount(kUpdateProfile), 1);
        // Had the tap on candy been sent, the count would be 2 and the last body would name candy.
        QCOMPARE(m_fx->lastBody(kUpdateProfile).value(QStringLiteral("theme")).toString(), QStringLiteral("dark"));
    }

    void backPressDuringTheCloseDelayPopsNothingMore()
    {
        m_fx->fx.route("POST", kUpdateProfile, 200, R"({"success":true})");
        m_fx->fx.route("GET", kProfile, 200, profileWithTheme(QStringLiteral("dark")));
        m_fx->app->navigator()->push(PageRoutes::profilePage(User())); // stands for the settings' page below
        m_fx->app->navigator()->push(PageRoutes::themeSelectionPage());
        ThemeSelectionPageState page(m_fx->app.get(), m_fx->services());
        bool done = false;
        auto watcher = [](QCoro::Task<> inner, bool &flag) -> QCoro::Task<> {
            co_await std::move(inner);
            flag = true;
        }(page.saveTheme(QStringLiteral("dark"), QStringLiteral("深色主题")), done);
        QTRY_VERIFY(!m_fx->shownMessage().isEmpty());
        // Happens after the message and before the clock moves, so it falls inside the closing
        // wait. ThemeSelectionPage goes and ProfilePage is on top.
        m_fx->app->navigator()->pop(); // the user goes back meanwhile
        m_fx->fx.timers->advance(ThemeSelectionPageState::kCloseDelay.count());
        QTRY_VERIFY(done);
        // When the wait ends, the page must notice that its route is no longer there to close. A
        // second pop would take ProfilePage away and leave MainPage alone.
        QCOMPARE(m_fx->routes(), (QStringList{QStringLiteral("MainPage"), QStringLiteral("ProfilePage")}));
    }

    void guideColour_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("theme");
        QTest::addColumn<QColor>("colour");
        // A failed load keeps the starting colour. A loaded profile whose key is auto or unknown
        // gets a different one, so the two fallbacks can be told apart.
        QTest::newRow("unreadable profile") << 500 << QString() << QColor::fromRgba(0xFF667EEA);
        QTest::newRow("auto") << 200 << QStringLiteral("auto") << QColor::fromRgba(0xFF1E90FF);
        QTest::newRow("unknown key") << 200 << QStringLiteral("neon") << QColor::fromRgba(0xFF1E90FF);
        QTest::newRow("light") << 200 << QStringLiteral("light") << QColor::fromRgba(0xFF667EEA);
    }

    void guideColour()
    {
        QFETCH(int, status);
        QFETCH(QString, theme);
        QFETCH(QColor, colour);
        m_fx->fx.route("GET", kProfile, status, profileWithTheme(theme));
        UserGuidePageState page(m_fx->app.get(), m_fx->services());
        // Checked before loadUserTheme() is called, as the page needs a colour to show while the
        // profile is on its way.
        QCOMPARE(page.pageColor(), QColor::fromRgba(0xFF667EEA)); // before the profile arrives
        awaitTask(page.loadUserTheme());
        QCOMPARE(page.pageColor(), colour);
    }
};

// The page states are tested without any window, so a QCoreApplication is enough; QColor works
// without a GUI application.
QTEST_GUILESS_MAIN(TestSettingsPages)
#include "tst_settings_pages.moc"
