// The chat background, the assistant's look, the profile's avatar and the
// colour dialog: what they store, send and show, and the replies without a
// picture's path.

#include "account_page_fixture.h"
#include "core/assistant_avatar.h"
#include "platform/transfer_folder.h"
#include "shell/color_picker_dialog.h"
#include "shell/picture_pages.h"
#include "shell/profile_page_state.h"

#include <QTemporaryDir>
#include <QTest>

namespace {

const QString kUpload = QStringLiteral("/api/image/upload");
const QString kUpdateProfile = QStringLiteral("/api/user/update-profile");
const QString kUpdateLook = QStringLiteral("/api/user/update-ai-avatar");
const QString kUploadAvatar = QStringLiteral("/api/user/upload-avatar");
const QString kProfile = QStringLiteral("/api/user/profile");
const QString kKey = QStringLiteral("chat_background");
// The 7 is the user id in the profile reply that init() routes. The key and that id have to change
// together, or the look tests read a key the page does not write.
const QString kLookKey = QStringLiteral("ai_assistant_avatar_7");

// Answers each pick from a script and keeps the limits it was asked with.
class ScriptedImagePicker final : public ImagePicker
{
public:
    // Notes the limits before it throws or answers, so a failing pick still leaves its trace in
    // asked. The throw happens inside a coroutine, so it reaches the page when the page awaits the
    // task, not at the call. The bool is ignored.
    QCoro::Task<QList<PickedImage>> pickFromLibrary(bool, std::optional<ImageLimits> limits) override
    {
        // A pick without limits is recorded as a default ImageLimits, so asked grows by one per
        // call either way.
        asked << limits.value_or(ImageLimits{});
        if (!failWith.isEmpty())
            throw PickerError(failWith);
        // An empty list plays the cancelled pick. next is copied and not used up, so a second pick
        // in the same test gets the same picture.
        co_return next ? QList<PickedImage>{*next} : QList<PickedImage>();
    }
    // Shares next with the library pick but does not look at failWith. photos is what tells a
    // camera pick from a library pick, since asked grows in both.
    QCoro::Task<std::optional<PickedImage>> takePhoto(std::optional<ImageLimits> limits) override
    {
        asked << limits.value_or(ImageLimits{});
        photos++;
        co_return next;
    }
    // Left empty, it stands for a user who closed the picker without choosing.
    std::optional<PickedImage> next;
    // Any non-empty text makes pickFromLibrary throw a PickerError carrying it.
    QString failWith;
    QList<ImageLimits> asked;
    int photos = 0;
};

// Answers at once with a prepared colour and keeps the colours the dialog was asked to start at.
// An empty answer stands for a cancelled dialog.
class FakeColorOpener final : public ColorPickerOpener
{
public:
    bool canOpen() const override { return true; }
    QCoro::Task<std::optional<QColor>> openColorPicker(QColor start) override
    {
        starts << start;
        co_return answer;
    }
    std::optional<QColor> answer;
    QList<QColor> starts;
};

// Says where the avatar should come from without showing a dialog. An empty answer stands for a
// dialog that was closed.
class FakeSourceOpener final : public AvatarSourceOpener
{
public:
    QCoro::Task<std::optional<AvatarSource>> openAvatarSource() override { co_return answer; }
    std::optional<AvatarSource> answer;
};

// Fills the opener argument of ProfilePageState in tests that have nothing to do with deleting an
// account.
class NoDeleteDialog final : public DeleteAccountOpener
{
public:
    bool canOpen() const override { return false; }
    QCoro::Task<> openDeleteAccount(DeleteAccountDialogState::Attempt) override { co_return; }
};

// Compares field by field and yields a plain bool, so the callers wrap it in QVERIFY and a
// mismatch is reported without the differing numbers.
bool sameLimits(const ImageLimits &a, const ImageLimits &b)
{
    return a.maxWidth == b.maxWidth && a.maxHeight == b.maxHeight && a.quality == b.quality;
}

// Builds the server's answer to an image upload. "/up/bg.jpg" gives an image object with id 3 and
// that file_path, and a null path gives the same object with no file_path at all. The path is
// pasted in unescaped, so it must not hold quotes or backslashes.
QByteArray uploadReply(const QString &path)
{
    // The test is for null, not for empty: QString() leaves the field out, while an empty but
    // non-null string would send "file_path":"".
    if (path.isNull())
        return R"({"success":true,"image":{"id":3}})";
    return QStringLiteral(R"({"success":true,"image":{"id":3,"file_path":"%1"}})").arg(path).toUtf8();
}

} // namespace

// Qt Test calls init() and cleanup() around each data row, so every row gets a new fixture, picker
// and colour opener. The picture on disk is made once in initTestCase() and shared by all rows.
// Pages are locals of the test functions and hold a raw pointer to the fixture's app, so they are
// gone before cleanup() drops it.
class TestPicturePages : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<AccountPageFixture> m_fx;
    // Shared with the page through services(), so a test can script the next pick beforehand and
    // read the recorded limits afterwards.
    std::shared_ptr<ScriptedImagePicker> m_images;
    FakeColorOpener m_colors;
    QTemporaryDir m_dir;
    QString m_picture;

    // Takes the fixture's services and swaps in the scripted picker. The result is a separate
    // value, which lets a test change one more entry, as fittedCopiesGoAfterTheUpload() does with
    // the folder.
    AccountPageServices services() const
    {
        AccountPageServices all = m_fx->services();
        all.images = m_images;
        return all;
    }

    // Passes the address of m_colors, so the page sees whatever answer the test has set there.
    // Tests that need a stored background write it before calling this.
    std::unique_ptr<ChatBackgroundPageState> makeBackground()
    {
        return std::make_unique<ChatBackgroundPageState>(m_fx->app.get(), services(), &m_colors);
    }

    // Reads the preference store directly, past the page, so a test can check both separately. An
    // empty optional means the key is absent, which is not the same as an empty text. Tests that
    // fetch a column called stored must write this->stored to reach it.
    std::optional<QString> stored(const QString &key) const { return m_fx->fx.preferences->value(key); }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_picture = m_dir.filePath(QStringLiteral("p.jpg"));
        QFile file(m_picture);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The bytes are flushed when file goes out of scope at the end of this function, before
        // the first test runs.
        file.write("picture bytes");
    }

    // The fixture has to exist and be started first, since signing in and routing both go through
    // it. A failed start() returns from here at once.
    void init()
    {
        m_fx = std::make_unique<AccountPageFixture>();
        QVERIFY(m_fx->start());
        m_fx->fx.signIn(QStringLiteral("tok"));
        m_images = std::make_shared<ScriptedImagePicker>();
        m_images->next = PickedImage{QStringLiteral("p.jpg"), m_picture};
        // Assigning a fresh value clears the answer and the recorded starts of the previous row,
        // while the object keeps the address that makeBackground() hands out.
        m_colors = FakeColorOpener();
        // The default profile has a null ai_avatar_url, so the server has no look of its own to
        // offer. Tests that need another reply route the same path again, and that later route
        // counts.
        m_fx->fx.route("GET", kProfile, 200,
                       R"({"success":true,"user":{"id":7,"username":"li","ai_avatar_url":null}})");
    }

    void cleanup() { m_fx.reset(); }

    void backgroundPreview_data()
    {
        QTest::addColumn<QString>("stored"); // "-": absent
        QTest::addColumn<int>("kind");
        QTest::addColumn<QColor>("colour");
        QTest::addColumn<QString>("image");
        QTest::newRow("absent") << QStringLiteral("-") << int(ChatBackgroundPageState::PreviewKind::Default) << QColor()
                                << QString();
        // A stored hex has no alpha part and must come back opaque: "#E0F2F7" becomes 0xFFE0F2F7.
        QTest::newRow("colour") << QStringLiteral("#E0F2F7") << int(ChatBackgroundPageState::PreviewKind::Color)
                                << QColor::fromRgba(0xFFE0F2F7) << QString();
        QTest::newRow("picture") << QStringLiteral("/up/bg.jpg") << int(ChatBackgroundPageState::PreviewKind::Image)
                                 << QColor() << QStringLiteral("/up/bg.jpg");
    }

    void backgroundPreview()
    {
        QFETCH(QString, stored);
        QFETCH(int, kind);
        QFETCH(QColor, colour);
        QFETCH(QString, image);
        if (stored != QStringLiteral("-"))
            m_fx->fx.preferences->setValue(kKey, stored);
        // Built after the key is written, so the page meets the stored value as it would on a
        // normal opening.
        auto page = makeBackground();
        QCOMPARE(int(page->previewKind()), kind);
        // QColor equality also compares the colour's spec, so the rows without a colour expect an
        // invalid QColor, not black.
        QCOMPARE(page->previewColor(), colour);
        // The store keeps the server's relative path and the page puts the base address in front:
        // "/up/bg.jpg" becomes base + "/up/bg.jpg". Without a picture the result must be empty,
        // not the bare base address.
        QCOMPARE(page->previewImageUrl(), image.isEmpty() ? QString() : m_fx->fx.api->baseText() + image);
    }

    // Nothing is awaited here, so the store and the page's value have to be right as soon as
    // choosePreset() returns. Index 2 is tied to #E0F7E9 and its label, so reordering the presets
    // breaks this test.
    void presetIsStoredAndShown()
    {
        auto page = makeBackground();
        page->choosePreset(2);
        QCOMPARE(stored(kKey), std::optional<QString>(QStringLiteral("#E0F7E9")));
        QCOMPARE(page->value(), std::optional<QString>(QStringLiteral("#E0F7E9")));
        QCOMPARE(m_fx->shownMessage(), QStringLiteral("✅ 背景颜色已设置为 薄荷绿"));
        QVERIFY(!page->busy());
    }

    void colourDialog_data()
    {
        QTest::addColumn<QString>("stored"); // "-": absent
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("answer"); // invalid: cancelled
        QTest::addColumn<QString>("after"); // "-": absent
        QTest::newRow("stored colour starts it; a preset's colour stores its hex")
            << QStringLiteral("#FFE5EC") << QColor::fromRgba(0xFFFFE5EC) << QColor::fromRgba(0xFFE0F2F7)
            << QStringLiteral("#E0F2F7");
        // A picture's path is no colour to start from, so the dialog falls back to #E0F2F7, the
        // same start as with nothing stored.
        QTest::newRow("a picture starts it at the sky blue")
            << QStringLiteral("/up/bg.jpg") << QColor::fromRgba(0xFFE0F2F7) << QColor::fromRgba(0xFF1E88E5)
            << QStringLiteral("#1E88E5");
        QTest::newRow("cancelled changes nothing")
            << QStringLiteral("-") << QColor::fromRgba(0xFFE0F2F7) << QColor() << QStringLiteral("-");
    }

    void colourDialog()
    {
        QFETCH(QString, stored);
        QFETCH(QColor, start);
        QFETCH(QColor, answer);
        QFETCH(QString, after);
        if (stored != QStringLiteral("-"))
            m_fx->fx.preferences->setValue(kKey, stored);
        // Cancelling is an empty optional. An invalid QColor put into answer would be a given
        // answer instead, so it is left out.
        if (answer.isValid())
            m_colors.answer = answer;
        auto page = makeBackground();
        awaitTask(page->chooseColorInDialog());
        // Comparing the whole list also proves the dialog was opened exactly once.
        QCOMPARE(m_colors.starts, QList<QColor>{start});
        const std::optional<QString> expected =
            after == QStringLiteral("-") ? std::nullopt : std::optional<QString>(after);
        QCOMPARE(this->stored(kKey), expected);
        // The message names a custom colour even in the row whose answer is a preset's colour: the
        // way it was chosen decides the label, not the value.
        if (answer.isValid())
            QCOMPARE(m_fx->shownMessage(), QStringLiteral("✅ 背景颜色已设置为 自定义颜色"));
    }

    void pictureUpload_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("path"); // null: the reply names none
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("after");
        QTest::newRow("stored") << 200 << QStringLiteral("/up/bg.jpg") << QStringLiteral("✅ 背景图片已保存")
                                << QStringLiteral("/up/bg.jpg");
        // A 200 reply that names no file counts as a failure, and the old colour stays.
        QTest::newRow("no file path") << 200 << QString() << QStringLiteral("选择图片失败: 服务器未返回图片地址")
                                      << QStringLiteral("#FFE5EC");
        // The "/x" is not used, because a 500 is answered with "{}". The expected text holds the
        // prefixes of several layers, so a wording change in any of them shows up here.
        QTest::newRow("upload fails") << 500 << QStringLiteral("/x")
                                      << QStringLiteral("选择图片失败: Exception: 网络错误: Exception: 上传图片失败")
                                      << QStringLiteral("#FFE5EC");
    }

    void pictureUpload()
    {
        QFETCH(int, status);
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QFETCH(QString, after);
        // Starting from a colour lets the failure rows tell "left alone" from "cleared".
        m_fx->fx.preferences->setValue(kKey, QStringLiteral("#FFE5EC"));
        m_fx->fx.route("POST", kUpload, status, status == 200 ? uploadReply(path) : QByteArray("{}"));
        auto page = makeBackground();
        awaitTask(page->pickBackgroundImage());
        QCOMPARE(m_images->asked.size(), 1);
        QVERIFY(sameLimits(m_images->asked.constFirst(), ImageLimits{1080, 1920, 85}));
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(stored(kKey), std::optional<QString>(after));
        // The page and the store must agree after a failure too, or the preview would show a
        // background that is gone at the next start.
        QCOMPARE(page->value(), std::optional<QString>(after));
        QVERIFY(!page->busy());
    }

    // A cancelled pick is not an error: no upload goes out, no message appears, and the busy state
    // is released.
    void cancelledPickerChangesNothing()
    {
        m_images->next.reset();
        auto page = makeBackground();
        awaitTask(page->pickBackgroundImage());
        QCOMPARE(m_fx->requestCount(kUpload), 0);
        QVERIFY(!page->busy());
        QVERIFY(!m_fx->app->messageBar()->current());
    }

    void resetClearsKeyAndProfile_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("previewCleared");
        QTest::newRow("reset") << 200 << QStringLiteral("✅ 已恢复默认背景") << true;
        // The key is removed although the profile call fails, while the page keeps its value. With
        // a 500 the store has no entry and value() still holds a background.
        QTest::newRow("profile call fails: old preview kept")
            << 500 << QStringLiteral("重置失败: Exception: 网络错误: Exception: 更新资料失败") << false;
    }

    void resetClearsKeyAndProfile()
    {
        QFETCH(int, status);
        QFETCH(QString, shown);
        QFETCH(bool, previewCleared);
        m_fx->fx.preferences->setValue(kKey, QStringLiteral("#FFE5EC"));
        m_fx->fx.route("POST", kUpdateProfile, status, status == 200 ? "{\"success\":true}" : "{}");
        auto page = makeBackground();
        awaitTask(page->resetBackground());
        QVERIFY(!stored(kKey));
        // The whole body is compared: the background is cleared by sending an empty string, and no
        // other profile field may travel with it.
        QCOMPARE(m_fx->lastBody(kUpdateProfile), (QJsonObject{{QStringLiteral("chat_background"), QString()}}));
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(page->value().has_value(), !previewCleared);
    }

    // A picture and the reset overlap (the reset can be pressed at any
    // time): whichever the user chose last is the background, in the store
    // and on the page. A reset pressed during an upload said "已恢复默认背景"
    // while the picture's answer stored it again.
    void theLastChoiceWins_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("slow");
        QTest::addColumn<QString>("after"); // "-": no background
        QTest::newRow("reset during an upload") << "picture" << kUpload << QStringLiteral("-");
        QTest::newRow("a picture during a reset") << "reset" << kUpdateProfile << QStringLiteral("/up/bg.jpg");
    }

    void theLastChoiceWins()
    {
        QFETCH(QString, first);
        QFETCH(QString, slow);
        QFETCH(QString, after);
        m_fx->fx.preferences->setValue(kKey, QStringLiteral("#FFE5EC"));
        // Just the first choice's call gets the 300 ms delay, so its answer arrives after the
        // second choice has been made. That late answer is what could overwrite the newer choice.
        ScriptedResponse upload = ScriptedResponse::json(200, uploadReply(QStringLiteral("/up/bg.jpg")));
        ScriptedResponse reset = ScriptedResponse::json(200, R"({"success":true})");
        (slow == kUpload ? upload : reset).delayMs = 300;
        m_fx->fx.route("POST", kUpload, upload);
        m_fx->fx.route("POST", kUpdateProfile, reset);
        auto page = makeBackground();
        const bool pictureFirst = first == QLatin1String("picture");
        // QCoro tasks start running when called, up to their first wait, so this request goes out
        // without being awaited.
        QCoro::Task<> earlier = pictureFirst ? page->pickBackgroundImage() : page->resetBackground();
        QTRY_COMPARE(m_fx->requestCount(slow), 1); // on its way before the second choice
        QCoro::Task<> later = pictureFirst ? page->resetBackground() : page->pickBackgroundImage();
        // The later choice is awaited first, then the earlier one, so the checks below run after
        // both have ended and see whatever the late answer did.
        awaitTask(std::move(later));
        awaitTask(std::move(earlier));
        const std::optional<QString> expected =
            after == QLatin1String("-") ? std::nullopt : std::optional<QString>(after);
        QCOMPARE(stored(kKey), expected);
        QCOMPARE(page->value(), expected);
        QVERIFY(!page->busy());
    }

    void lookOpening_data()
    {
        QTest::addColumn<QString>("server"); // empty: none
        QTest::addColumn<QString>("stored"); // empty: none
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("storedAfter");
        // The server's preset:cute replaces the stored preset:tech both on the page and in the
        // store, so the next opening starts from the server's choice.
        QTest::newRow("server wins and is mirrored") << QStringLiteral("preset:cute") << QStringLiteral("preset:tech")
                                                     << QStringLiteral("preset:cute") << QStringLiteral("preset:cute");
        QTest::newRow("stored shown when the server has none")
            << QString() << QStringLiteral("preset:tech") << QStringLiteral("preset:tech")
            << QStringLiteral("preset:tech");
    }

    void lookOpening()
    {
        QFETCH(QString, server);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(QString, storedAfter);
        // Replaces the reply from init(). The value is either a bare null or a quoted string:
        // preset:cute is first wrapped in quotes and then put in as "ai_avatar_url":"preset:cute".
        m_fx->fx.route("GET", kProfile, 200,
                       QStringLiteral(R"({"success":true,"user":{"id":7,"username":"li","ai_avatar_url":%1}})")
                           .arg(server.isEmpty() ? QStringLiteral("null") : QStringLiteral("\"%1\"").arg(server))
                           .toUtf8());
        if (!stored.isEmpty())
            m_fx->fx.preferences->setValue(kLookKey, stored);
        AssistantLookPageState page(m_fx->app.get(), services());
        awaitTask(page.loadCurrentAvatar());
        QCOMPARE(page.value(), std::optional<QString>(shown));
        QCOMPARE(this->stored(kLookKey), std::optional<QString>(storedAfter));
    }

    void lookPresetIsStoredThenSent()
    {
        m_fx->fx.route("POST", kUpdateLook, 200, R"({"success":true})");
        AssistantLookPageState page(m_fx->app.get(), services());
        // The lookup's result is dereferenced, so preset:tech has to remain a known preset. Taking
        // the label from it keeps the message check free of a second copy of that text.
        const AssistantAvatarPreset tech = *assistantAvatarPresetForValue(QStringLiteral("preset:tech"));
        awaitTask(page.selectPresetAvatar(tech.storageValue(), tech.label));
        QCOMPARE(stored(kLookKey), std::optional<QString>(QStringLiteral("preset:tech")));
        QCOMPARE(m_fx->lastBody(kUpdateLook).value(QStringLiteral("ai_avatar_url")).toString(),
                 QStringLiteral("preset:tech"));
        QCOMPARE(m_fx->shownMessage(), QStringLiteral("✅ 已设置为 ") + tech.label);
        // Counting the marks catches both a grid with no mark and one where the old choice stays
        // marked beside the new one.
        int marked = 0;
        for (const QVariant &cell : page.presets())
            marked += cell.toMap().value(QStringLiteral("marked")).toBool() ? 1 : 0;
        QCOMPARE(marked, 1);
    }

    void lookUpload_data()
    {
        QTest::addColumn<QString>("path"); // null: the reply names none
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("lookCalls");
        QTest::newRow("own picture") << QStringLiteral("/up/me.png") << QStringLiteral("✅ 自定义头像已保存") << 1;
        QTest::newRow("no file path: nothing stored or sent")
            << QString() << QStringLiteral("上传失败: 服务器未返回图片地址") << 0;
    }

    void lookUpload()
    {
        QFETCH(QString, path);
        QFETCH(QString, shown);
        QFETCH(int, lookCalls);
        m_fx->fx.route("POST", kUpload, 200, uploadReply(path));
        m_fx->fx.route("POST", kUpdateLook, 200, R"({"success":true})");
        m_fx->fx.preferences->setValue(kLookKey, QStringLiteral("preset:tech"));
        AssistantLookPageState page(m_fx->app.get(), services());
        awaitTask(page.uploadCustomAvatar());
        QVERIFY(sameLimits(m_images->asked.constFirst(), ImageLimits{512, 512, 85}));
        QCOMPARE(m_fx->shownMessage(), shown);
        QCOMPARE(m_fx->requestCount(kUpdateLook), lookCalls);
        // lookCalls doubles as the success flag: 1 expects the uploaded path in the store, 0
        // expects the preset:tech written above to be untouched.
        QCOMPARE(stored(kLookKey), std::optional<QString>(lookCalls ? path : QStringLiteral("preset:tech")));
        QVERIFY(!page.busy());
    }

    void lookLeftWhileItsCallRuns_data()
    {
        // The page goes while the first call named waits for its answer;
        // what the server took is still kept and sent, nothing is shown.
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("slowCall");
        QTest::addColumn<QString>("kept"); // null: the key removed
        QTest::newRow("own picture, during the upload") << "upload" << kUpload << QStringLiteral("/up/me.png");
        QTest::newRow("own picture, during the profile read") << "upload" << kProfile << QStringLiteral("/up/me.png");
        QTest::newRow("preset, during the profile read") << "preset" << kProfile << QStringLiteral("preset:cute");
        // A null kept means two things below: the key must be gone, and the server must have been
        // sent an empty string.
        QTest::newRow("reset, during the profile read") << "reset" << kProfile << QString();
    }

    void lookLeftWhileItsCallRuns()
    {
        QFETCH(QString, action);
        QFETCH(QString, slowCall);
        QFETCH(QString, kept);
        ScriptedResponse upload = ScriptedResponse::json(200, uploadReply(QStringLiteral("/up/me.png")));
        ScriptedResponse profile =
            ScriptedResponse::json(200, R"({"success":true,"user":{"id":7,"username":"li","ai_avatar_url":null}})");
        (slowCall == kUpload ? upload : profile).delayMs = 300;
        m_fx->fx.route("POST", kUpload, upload);
        m_fx->fx.route("GET", kProfile, profile);
        m_fx->fx.route("POST", kUpdateLook, 200, R"({"success":true})");
        m_fx->fx.preferences->setValue(kLookKey, QStringLiteral("preset:tech"));
        // On the heap, unlike in the other look tests, so that it can be destroyed while its task
        // is still running.
        auto page = std::make_unique<AssistantLookPageState>(m_fx->app.get(), services());
        QCoro::Task<> running = action == QLatin1String("upload") ? page->uploadCustomAvatar()
                                : action == QLatin1String("preset")
                                    ? page->selectPresetAvatar(QStringLiteral("preset:cute"), QStringLiteral("可爱"))
                                    : page->resetAvatar();
        // Waits until the slow call has reached the server. Dropping the page earlier would test a
        // different moment than the row names.
        QTRY_COMPARE(m_fx->requestCount(slowCall), 1);
        // From here the coroutine goes on without its page, so whatever it does after the pending
        // wait must not touch the page's members. The app and the services live on in the fixture
        // until cleanup().
        page.reset();
        awaitTask(std::move(running), 5000);
        // Exactly one update: the change is neither lost with the page nor sent twice.
        QCOMPARE(m_fx->requestCount(kUpdateLook), 1);
        QCOMPARE(m_fx->lastBody(kUpdateLook).value(QStringLiteral("ai_avatar_url")).toString(),
                 kept.isNull() ? QString() : kept);
        QCOMPARE(stored(kLookKey), kept.isNull() ? std::nullopt : std::optional<QString>(kept));
        QCOMPARE(m_fx->shownMessage(), QString());
    }

    // A reset has to reach three places: the stored key is removed, the server gets an empty text,
    // and the page has no value left.
    void lookReset()
    {
        m_fx->fx.route("POST", kUpdateLook, 200, R"({"success":true})");
        m_fx->fx.preferences->setValue(kLookKey, QStringLiteral("preset:tech"));
        AssistantLookPageState page(m_fx->app.get(), services());
        awaitTask(page.resetAvatar());
        QVERIFY(!stored(kLookKey));
        QCOMPARE(m_fx->lastBody(kUpdateLook).value(QStringLiteral("ai_avatar_url")).toString(), QString());
        QVERIFY(!page.value());
        QCOMPARE(m_fx->shownMessage(), QStringLiteral("✅ 已恢复默认头像"));
    }

    void profileAvatar_data()
    {
        QTest::addColumn<int>("source"); // -1: dialog closed
        QTest::addColumn<int>("uploadStatus");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("avatar");
        QTest::newRow("library") << int(AvatarSource::Library) << 200 << QStringLiteral("头像更新成功")
                                 << QStringLiteral("/up/new.png");
        QTest::newRow("camera") << int(AvatarSource::Camera) << 200 << QStringLiteral("头像更新成功")
                                << QStringLiteral("/up/new.png");
        QTest::newRow("closed") << -1 << 200 << QString() << QString();
        QTest::newRow("upload fails") << int(AvatarSource::Library) << 500
                                      << QStringLiteral("上传失败: Exception: 网络错误: Exception: 上传头像失败")
                                      << QString();
    }

    void profileAvatar()
    {
        QFETCH(int, source);
        QFETCH(int, uploadStatus);
        QFETCH(QString, shown);
        QFETCH(QString, avatar);
        m_fx->fx.route("POST", kUploadAvatar, uploadStatus,
                       uploadStatus == 200 ? QByteArray(R"({"success":true,"avatar_url":"/up/new.png"})")
                                           : QByteArray("{}"));
        // The openers are declared before the page, so they are destroyed after it and its
        // pointers to them stay valid throughout.
        FakeSourceOpener sources;
        // For -1 the answer stays empty, which the page sees as a closed dialog. The number is
        // turned into an AvatarSource just for real sources.
        if (source >= 0)
            sources.answer = AvatarSource(source);
        NoDeleteDialog noDelete;
        ProfilePageState page(m_fx->app.get(), services(), &noDelete, &sources);
        awaitTask(page.pickAndUploadAvatar());
        QCOMPARE(m_fx->shownMessage(), shown);
        // On success the page's user carries the avatar_url from the upload reply. The profile
        // reply has no avatar, so the closed and failed rows expect an empty text.
        QCOMPARE(page.currentUser().avatarUrl.value_or(QString()), avatar);
        // With the dialog closed no pick is expected, and constFirst() needs a list that is not
        // empty.
        if (source >= 0)
            QVERIFY(sameLimits(m_images->asked.constFirst(), ImageLimits{512, 512, 80}));
        QCOMPARE(m_images->photos, source == int(AvatarSource::Camera) ? 1 : 0);
        QVERIFY(!page.busy());
    }

    // The picker's own text is shown behind the prefix for choosing a picture, not the one for a
    // failed upload, and no upload is tried.
    void pickerFailureIsShown()
    {
        m_images->failWith = QStringLiteral("没有窗口");
        FakeSourceOpener sources;
        sources.answer = AvatarSource::Library;
        NoDeleteDialog noDelete;
        ProfilePageState page(m_fx->app.get(), services(), &noDelete, &sources);
        awaitTask(page.pickAndUploadAvatar());
        QCOMPARE(m_fx->shownMessage(), QStringLiteral("选择图片失败: 没有窗口"));
        QCOMPARE(m_fx->requestCount(kUploadAvatar), 0);
    }

    // The copy the picker fitted for an upload leaves the transfer folder
    // once the upload ended, taken or not; it stayed until the client quit.
    void fittedCopiesGoAfterTheUpload_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("status");
        // Three pages times two statuses give six rows, since each page has its own upload path
        // that must tidy up after itself.
        const QStringList pages{QStringLiteral("background"), QStringLiteral("look"), QStringLiteral("avatar")};
        for (const QString &page : pages) {
            QTest::addRow("%s, taken", qPrintable(page)) << page << 200;
            QTest::addRow("%s, refused", qPrintable(page)) << page << 500;
        }
    }

    void fittedCopiesGoAfterTheUpload()
    {
        QFETCH(QString, page);
        QFETCH(int, status);
        // Declared before the folder, so the directory outlives the TransferFolder that works
        // inside it.
        QTemporaryDir parent;
        QVERIFY(parent.isValid());
        auto folder = std::make_shared<TransferFolder>(parent.path());
        // The path comes from the folder itself and a real file is written there, so its removal
        // can be seen on disk.
        const QString copy = folder->filePath(QStringLiteral("fitted.jpg"), QStringLiteral("image.jpg"));
        QFile file(copy);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("fitted bytes");
        // Closed by hand because the page uploads and removes the file while this variable is
        // still in scope, and Windows does not delete a file that is held open like this.
        file.close();
        m_images->next = PickedImage{QStringLiteral("p.jpg"), copy};
        AccountPageServices all = services();
        all.folder = folder;
        const QByteArray failed("{}");
        // The status applies to the picture's upload. The look's follow-up call is routed with 200
        // in both cases, so a refused row fails at the upload itself.
        m_fx->fx.route("POST", kUpload, status, status == 200 ? uploadReply(QStringLiteral("/up/p.jpg")) : failed);
        m_fx->fx.route("POST", kUpdateLook, 200, R"({"success":true})");
        m_fx->fx.route("POST", kUploadAvatar, status,
                       status == 200 ? QByteArray(R"({"success":true,"avatar_url":"/up/new.png"})") : failed);
        // Each state lives just inside its branch, so it is already destroyed when the copy is
        // looked for.
        if (page == QLatin1String("background")) {
            ChatBackgroundPageState state(m_fx->app.get(), all, &m_colors);
            awaitTask(state.pickBackgroundImage());
        } else if (page == QLatin1String("look")) {
            AssistantLookPageState state(m_fx->app.get(), all);
            awaitTask(state.uploadCustomAvatar());
        } else {
            FakeSourceOpener sources;
            sources.answer = AvatarSource::Library;
            NoDeleteDialog noDelete;
            ProfilePageState state(m_fx->app.get(), all, &noDelete, &sources);
            awaitTask(state.pickAndUploadAvatar());
        }
        // Proves the upload was really sent, so a missing copy cannot come from a page that gave
        // up before it.
        QCOMPARE(m_fx->requestCount(page == QLatin1String("avatar") ? kUploadAvatar : kUpload), 1);
        QVERIFY2(!QFile::exists(copy), qPrintable(m_fx->shownMessage()));
        // A picture picked from the user's own folder is never removed.
        QVERIFY(QFile::exists(m_picture));
    }

    void colourDialogState()
    {
        // A starting colour that is a shade marks its swatch and shows its row.
        ColorPickerDialogState dialog(QColor::fromRgba(0xFF1E88E5)); // blue 600
        const QVariantList swatches = dialog.swatches();
        QCOMPARE(swatches.size(), 35);
        // Swatches count from 0, so this is the sixth. The mark is found through the shades, as
        // the starting colour is one of the ten that belong to this swatch.
        QCOMPARE(dialog.markedSwatch(), 5);
        QCOMPARE(dialog.shades().size(), 10);
        QCOMPARE(dialog.code(), QStringLiteral("#1E88E5"));
        // Switching the kind changes which swatches are offered. The colour held so far has no
        // match among the 16 accents, so the mark becomes -1.
        dialog.setKind(ColorPickerDialogState::Accent);
        QCOMPARE(dialog.swatches().size(), 16);
        QCOMPARE(dialog.markedSwatch(), -1); // blue is no accent
        dialog.pickSwatch(0);                // red accent: A200
        QCOMPARE(dialog.code(), QStringLiteral("#FF5252"));
        QCOMPARE(dialog.shades().size(), 4);
        // Shades also count from 0: 3 is the last of the four and moves the colour from #FF5252 to
        // #D50000.
        dialog.pickShade(3);
        QCOMPARE(dialog.code(), QStringLiteral("#D50000"));
        dialog.confirm();
        QVERIFY(dialog.answered());
        // The result is a QVariant holding a QColor, and it must be the last shade picked, not the
        // starting colour or the swatch's first pick.
        QCOMPARE(dialog.answer()->result()->value<QColor>(), QColor::fromRgba(0xFFD50000));
    }

    // A colour outside the palette is a valid start: nothing is marked, no shades are listed, and
    // confirming without a pick gives back the same colour.
    void colourDialogStartsAtAnyColour()
    {
        ColorPickerDialogState dialog(QColor::fromRgba(0xFFE0F2F7));
        QCOMPARE(dialog.markedSwatch(), -1);
        QVERIFY(dialog.shades().isEmpty());
        dialog.confirm();
        QCOMPARE(dialog.answer()->result()->value<QColor>(), QColor::fromRgba(0xFFE0F2F7));
    }
};

// The guiless main creates a QCoreApplication, so these tests need no display. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPicturePages)
#include "tst_picture_pages.moc"
