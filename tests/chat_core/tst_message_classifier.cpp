// How a chat message is drawn, decided without a view: the order of the
// bubble's rules, the preview's full-text link, the pending-items header and
// the file card's MIME table.

#include "chat/message_classifier.h"
#include "core/api_service.h"
#include "core/user.h"
#include "fakes.h"

#include <QTest>

using Kind = BubbleContent::Kind;

// Both types serve as column types in the data functions below, and QtTest stores columns through
// the meta-type system.
Q_DECLARE_METATYPE(FileIcon)
Q_DECLARE_METATYPE(Kind)

namespace {

// The other builders start from this one. The time is simply the present moment, and no
// expectation below depends on it.
ChatMessage message(const QString &text)
{
    ChatMessage m;
    m.text = text;
    m.timestamp = QDateTime::currentDateTime();
    return m;
}

ChatMessage image(const QString &text, const QString &url)
{
    ChatMessage m = message(text);
    m.isUser = true;
    m.imageUrl = url;
    return m;
}

// The text always holds the fixed prefix, even for an empty name. The "empty file name is text"
// row thus shows that the name field decides about the card, not the wording of the message.
ChatMessage file(const QString &name, std::optional<QString> mime)
{
    ChatMessage m = message(QStringLiteral("发送了文件: ") + name);
    m.isUser = true;
    m.fileName = name;
    m.mimeType = std::move(mime);
    return m;
}

// Optionals let a row leave a flag unset as well as false. The empty-list rule needs emptyList and
// addAction both true and a category present; the rows below take these away one at a time.
ChatMessage flagged(const QString &text, std::optional<bool> emptyList, std::optional<bool> addAction,
                    std::optional<QString> category)
{
    ChatMessage m = message(text);
    m.emptyList = emptyList;
    m.addAction = addAction;
    m.subcategoryName = std::move(category);
    return m;
}

// QString counts UTF-16 units, so for a single QChar the count is exactly the size that the
// preview limit is measured against.
QString repeated(int count, QChar c = QLatin1Char('a'))
{
    return QString(count, c);
}

} // namespace

class TestMessageClassifier : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before every other slot. The base address carries the path /ai, which the avatar
    // rows expect to see in front of a server path.
    void initTestCase()
    {
        // The avatar address rule reads the process-wide client.
        ApiService::configure({ServerAddress{QUrl(QStringLiteral("https://assistant.test/ai"))},
                               std::make_shared<FakeCredentialStore>(), std::make_shared<MemoryPreferenceStore>(),
                               nullptr});
    }

    // The rows walk the rules in the order they are tried: picture, file, empty category, pending
    // header, plain text. Rows that satisfy two rules at once fix which of them comes first, so
    // reordering the classifier breaks them.
    void firstRuleDecides_data()
    {
        QTest::addColumn<ChatMessage>("message");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("category"); // the list kinds

        const QString url = QStringLiteral("https://assistant.test/ai/uploads/a.png?token=t");
        QTest::newRow("image") << image(QStringLiteral("发送了图片"), url) << Kind::Image << QString();
        // Both the picture address and the file name are filled, so this message would qualify for
        // either kind.
        ChatMessage imageAndFile = image(QStringLiteral("x"), url);
        imageAndFile.fileName = QStringLiteral("a.png");
        QTest::newRow("image wins over file") << imageAndFile << Kind::Image << QString();
        QTest::newRow("file") << file(QStringLiteral("报告.pdf"), QStringLiteral("application/pdf")) << Kind::FileCard
                              << QString();
        // A picture address that is present but empty gives no picture and also blocks the file
        // card, although name and type are filled. The message falls through to plain text.
        ChatMessage emptyUrl = file(QStringLiteral("报告.pdf"), QStringLiteral("application/pdf"));
        emptyUrl.imageUrl = QString();
        QTest::newRow("file with an empty picture address is text") << emptyUrl << Kind::Text << QString();
        ChatMessage emptyName = file(QString(), QStringLiteral("application/pdf"));
        QTest::newRow("empty file name is text") << emptyName << Kind::Text << QString();

        QTest::newRow("empty category") << flagged(QStringLiteral("读书暂无记录"), true, true, QStringLiteral("读书"))
                                        << Kind::EmptyCategoryList << QStringLiteral("读书");
        // The category is present here but has no characters, and the rule still applies. Only a
        // missing one, as in the "empty list without category" row, turns the message into text.
        QTest::newRow("empty category with an empty name")
            << flagged(QStringLiteral("暂无"), true, true, QString()) << Kind::EmptyCategoryList << QString();
        QTest::newRow("empty list without add action")
            << flagged(QStringLiteral("暂无"), true, false, QStringLiteral("读书")) << Kind::Text << QString();
        QTest::newRow("empty list, add action absent")
            << flagged(QStringLiteral("暂无"), true, std::nullopt, QStringLiteral("读书")) << Kind::Text << QString();
        QTest::newRow("empty list without category")
            << flagged(QStringLiteral("暂无"), true, true, std::nullopt) << Kind::Text << QString();
        // The flags name 读书 while the header in the text names 工作. The expected category therefore
        // reveals which rule produced the result, not just the kind.
        QTest::newRow("empty flags beat the header")
            << flagged(QStringLiteral("未完成工作（共0个）"), true, true, QStringLiteral("读书"))
            << Kind::EmptyCategoryList << QStringLiteral("读书");

        QTest::newRow("pending header") << message(QStringLiteral("未完成工作（共2个）：\n1. 周报\n2. 复盘"))
                                        << Kind::LiveCategoryList << QStringLiteral("工作");
        // Who sent the message makes no difference to the header rule.
        ChatMessage own = message(QStringLiteral("未完成工作（共2个）"));
        own.isUser = true;
        QTest::newRow("user's own header") << own << Kind::LiveCategoryList << QStringLiteral("工作");
        // With emptyList false the flag rule does not hold, so the text gets its turn. The
        // category then comes from the header, and the kind is the live list instead of the empty
        // one.
        QTest::newRow("header flags not all set")
            << flagged(QStringLiteral("当前读书（共 3 项）"), false, true, QStringLiteral("读书"))
            << Kind::LiveCategoryList << QStringLiteral("读书");
        QTest::newRow("plain text") << message(QStringLiteral("你好")) << Kind::Text << QString();
        QTest::newRow("empty text") << message(QString()) << Kind::Text << QString();
    }

    void firstRuleDecides()
    {
        QFETCH(ChatMessage, message);
        QFETCH(Kind, kind);
        QFETCH(QString, category);
        const BubbleContent content = classifyMessage(message);
        QCOMPARE(content.kind, kind);
        // Compared for every kind: a picture, a file card and a plain text must leave the category
        // empty.
        QCOMPARE(content.category, category);
    }

    // Only an empty text or the exact fixed picture text is hidden. A single trailing blank
    // already makes it the user's own caption, so the comparison must not trim.
    void imageCarriesItsAddressAndCaption_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("showsText");
        QTest::newRow("fixed picture text") << QStringLiteral("发送了图片") << false;
        QTest::newRow("empty text") << QString() << false;
        QTest::newRow("own text") << QStringLiteral("看这个") << true;
        QTest::newRow("picture text with more") << QStringLiteral("发送了图片 ") << true;
    }

    void imageCarriesItsAddressAndCaption()
    {
        QFETCH(QString, text);
        QFETCH(bool, showsText);
        // The escaped plus is there on purpose. If the address were decoded and rebuilt on the
        // way, %2B could turn into + and the comparison below would fail.
        const QString url = QStringLiteral("https://assistant.test/ai/uploads/a.png?token=t%2B1");
        const BubbleContent content = classifyMessage(image(text, url));
        QCOMPARE(content.kind, Kind::Image);
        // The address is already the protected one: used unchanged.
        QCOMPARE(content.imageUrl, url);
        QCOMPARE(content.showsText, showsText);
        // A hidden caption is also emptied in the result, so content.text never carries a text
        // that showsText rules out.
        QCOMPARE(content.text, showsText ? text : QString());
    }

    void fileCardCarriesNameAndType()
    {
        const BubbleContent content =
            classifyMessage(file(QStringLiteral("预算.xlsx"), QStringLiteral("application/vnd.ms-excel")));
        QCOMPARE(content.fileName, QStringLiteral("预算.xlsx"));
        // The extra parentheses keep the macro from splitting its argument at the comma inside the
        // braces.
        QCOMPARE(content.fileType, (FileTypeInfo{QStringLiteral("Excel表格"), FileIcon::Table}));
        // The message does have a text, the fixed prefix with the name, but the card does not show
        // it.
        QVERIFY(!content.showsText);
    }

    // The link is offered above 150 UTF-16 units or above three lines; either one is enough. 150
    // units on one line stay without it and 151 get it.
    void previewOffersTheFullText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("offered");
        QTest::newRow("150 on one line") << repeated(150) << false;
        QTest::newRow("151 on one line") << repeated(151) << true;
        // These take 450 bytes in UTF-8 but are still 150 units, so neither bytes nor display
        // width count.
        QTest::newRow("150 wide characters") << repeated(150, QChar(0x4e2d)) << false;
        // Counted in UTF-16 units: 76 characters outside the basic plane are 152 units.
        QTest::newRow("76 characters beyond the basic plane")
            << QString::fromUcs4(std::u32string(76, U'😀').data(), 76) << true;
        QTest::newRow("three lines") << QStringLiteral("a\nb\nc") << false;
        QTest::newRow("four short lines") << QStringLiteral("a\nb\nc\nd") << true;
        // Three line feeds make four lines, the last of them empty. A trailing line feed is
        // therefore not ignored.
        QTest::newRow("three lines and a trailing line feed") << QStringLiteral("a\nb\nc\n") << true;
        // Only the line feed separates lines, so this counts as a single line of seven units.
        QTest::newRow("carriage returns are no lines") << QStringLiteral("a\rb\rc\rd") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void previewOffersTheFullText()
    {
        QFETCH(QString, text);
        QFETCH(bool, offered);
        // The rule is checked directly and then again through classifyMessage, so the two cannot
        // drift apart unnoticed.
        QCOMPARE(offersFullText(text), offered);
        const BubbleContent content = classifyMessage(message(text));
        QCOMPARE(content.kind, Kind::Text);
        // Holds for the empty row too: an empty plain message still shows its text, unlike an
        // empty picture caption.
        QVERIFY(content.showsText);
        QCOMPARE(content.text, text);
        QCOMPARE(content.offersFullText, offered);
    }

    // 151 units pass the limit, and the text is not the fixed picture text, so the caption is
    // shown and follows the same rule as a plain message.
    void captionOffersTheFullTextToo()
    {
        const BubbleContent content =
            classifyMessage(image(repeated(151), QStringLiteral("https://assistant.test/ai/a.png")));
        QVERIFY(content.showsText);
        QVERIFY(content.offersFullText);
    }

    // A header is 未完成 or 当前, a name, then （共, a number, one of 个, 项 or 条, and ）. The result is the
    // trimmed name, or no value when nothing matches. It may stand anywhere in the text.
    void pendingHeader_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<QString>>("category");
        using C = std::optional<QString>;
        QTest::newRow("work") << QStringLiteral("未完成工作（共2个）") << C(QStringLiteral("工作"));
        QTest::newRow("current, items") << QStringLiteral("当前读书（共3项）") << C(QStringLiteral("读书"));
        QTest::newRow("entries") << QStringLiteral("未完成健身（共10条）") << C(QStringLiteral("健身"));
        QTest::newRow("blanks around the count")
            << QStringLiteral("未完成工作（共 2 个）") << C(QStringLiteral("工作"));
        // U+3000, the full-width blank, counts as a blank both around the number and when the name
        // is trimmed.
        QTest::newRow("full-width blanks")
            << QStringLiteral("未完成工作（共\u30002\u3000个）") << C(QStringLiteral("工作"));
        QTest::newRow("name trimmed") << QStringLiteral("未完成 工作 （共2个）") << C(QStringLiteral("工作"));
        QTest::newRow("name trimmed of full-width blanks")
            << QStringLiteral("当前\u3000读书\u3000（共2个）") << C(QStringLiteral("读书"));
        QTest::newRow("inside a sentence")
            << QStringLiteral("好的，这是未完成工作（共2个）：") << C(QStringLiteral("工作"));
        // The name takes as few characters as possible. A greedy match would run on to the second
        // bracket and give 工作（共1个）和未完成读书 instead of 工作.
        QTest::newRow("shortest name") << QStringLiteral("未完成工作（共1个）和未完成读书（共2个）")
                                       << C(QStringLiteral("工作"));
        // The position in the text decides, not the opening word: 当前 stands first here and wins
        // over the later 未完成.
        QTest::newRow("first match decides")
            << QStringLiteral("当前读书（共1个）未完成工作（共2个）") << C(QStringLiteral("读书"));
        // The two blanks are enough to count as a name, and trimming then leaves an empty one.
        // That is a match with an empty category, whereas the next row has nothing between 未完成 and
        // the bracket and does not match at all.
        QTest::newRow("name only blanks") << QStringLiteral("未完成  （共2个）") << C(QString());
        QTest::newRow("no name") << QStringLiteral("未完成（共2个）") << C();
        // A line feed may not be part of the name, yet the last row accepts one between 共 and the
        // number, where it counts as a blank.
        QTest::newRow("name across lines") << QStringLiteral("未完成\n工作（共2个）") << C();
        QTest::newRow("ASCII brackets") << QStringLiteral("未完成工作(共2个)") << C();
        QTest::newRow("no count") << QStringLiteral("未完成工作（共个）") << C();
        // Only ASCII digits count, so ２ fails where 2 passes.
        QTest::newRow("full-width digits") << QStringLiteral("未完成工作（共２个）") << C();
        QTest::newRow("other measure word") << QStringLiteral("未完成工作（共2件）") << C();
        QTest::newRow("line feed before the count")
            << QStringLiteral("未完成工作（共\n2个）") << C(QStringLiteral("工作"));
    }

    void pendingHeader()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<QString>, category);
        QCOMPARE(pendingListCategory(text), category);
    }

    // Matching is case-sensitive and the first rule that fits decides; types containing two known
    // words fix the order. The bare label literals work because QtTest converts them from UTF-8 to
    // QString.
    void mimeTable_data()
    {
        QTest::addColumn<std::optional<QString>>("mime");
        QTest::addColumn<QString>("label");
        QTest::addColumn<FileIcon>("icon");
        using M = std::optional<QString>;
        QTest::newRow("absent") << M() << "文件" << FileIcon::GenericFile;
        QTest::newRow("empty") << M(QString()) << "文件" << FileIcon::GenericFile;
        QTest::newRow("image") << M(QStringLiteral("image/png")) << "图片文件" << FileIcon::Image;
        // No lower-casing takes place: this falls through to the generic file, as does
        // application/PDF near the end of the table.
        QTest::newRow("capitals are not an image") << M(QStringLiteral("Image/PNG")) << "文件" << FileIcon::GenericFile;
        QTest::newRow("video") << M(QStringLiteral("video/mp4")) << "视频文件" << FileIcon::VideoFile;
        QTest::newRow("audio") << M(QStringLiteral("audio/mpeg")) << "音频文件" << FileIcon::AudioFile;
        // The type contains image/, but not at its start, so the picture rule does not apply.
        QTest::newRow("image prefix only at the start")
            << M(QStringLiteral("x-image/png")) << "文件" << FileIcon::GenericFile;
        QTest::newRow("pdf") << M(QStringLiteral("application/pdf")) << "PDF文档" << FileIcon::Pdf;
        // Contains the words of two rules, and pdf is asked before powerpoint.
        QTest::newRow("powerpoint and pdf")
            << M(QStringLiteral("application/powerpoint-pdf")) << "PDF文档" << FileIcon::Pdf;
        QTest::newRow("word") << M(QStringLiteral("application/msword")) << "Word文档" << FileIcon::Document;
        QTest::newRow("document") << M(QStringLiteral("application/vnd.oasis.opendocument.text")) << "Word文档"
                                  << FileIcon::Document;
        // Both document and spreadsheet occur in this type. The document rule is asked first, so
        // moving the spreadsheet rule ahead of it would change this result.
        QTest::newRow("document and spreadsheet")
            << M(QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet")) << "Word文档"
            << FileIcon::Document;
        QTest::newRow("excel") << M(QStringLiteral("application/vnd.ms-excel")) << "Excel表格" << FileIcon::Table;
        QTest::newRow("spreadsheet") << M(QStringLiteral("application/x-spreadsheet")) << "Excel表格"
                                     << FileIcon::Table;
        QTest::newRow("powerpoint") << M(QStringLiteral("application/vnd.ms-powerpoint")) << "PPT演示文稿"
                                    << FileIcon::Slides;
        QTest::newRow("presentation") << M(QStringLiteral("application/x-presentation")) << "PPT演示文稿"
                                      << FileIcon::Slides;
        QTest::newRow("zip") << M(QStringLiteral("application/zip")) << "压缩文件" << FileIcon::ZippedFolder;
        QTest::newRow("rar") << M(QStringLiteral("application/vnd.rar")) << "压缩文件" << FileIcon::ZippedFolder;
        QTest::newRow("compressed") << M(QStringLiteral("application/x-7z-compressed")) << "压缩文件"
                                    << FileIcon::ZippedFolder;
        QTest::newRow("text") << M(QStringLiteral("text/plain")) << "文本文件" << FileIcon::TextSnippet;
        // Unlike image/, the text rule also matches in the middle of a type.
        QTest::newRow("text inside") << M(QStringLiteral("application/x-text/markdown")) << "文本文件"
                                     << FileIcon::TextSnippet;
        QTest::newRow("capital PDF") << M(QStringLiteral("application/PDF")) << "文件" << FileIcon::GenericFile;
        QTest::newRow("anything else") << M(QStringLiteral("application/octet-stream")) << "文件"
                                       << FileIcon::GenericFile;
    }

    void mimeTable()
    {
        QFETCH(std::optional<QString>, mime);
        QFETCH(QString, label);
        QFETCH(FileIcon, icon);
        QCOMPARE(fileTypeInfo(mime), (FileTypeInfo{label, icon}));
    }

    // Equal names collapse in the set, so a size of 10 proves that the ten listed icons have ten
    // different names. The list and the number are written by hand: a new icon has to be added to
    // both.
    void everyIconHasAName()
    {
        QSet<QString> names;
        for (FileIcon icon :
             {FileIcon::GenericFile, FileIcon::Image, FileIcon::VideoFile, FileIcon::AudioFile, FileIcon::Pdf,
              FileIcon::Document, FileIcon::Table, FileIcon::Slides, FileIcon::ZippedFolder, FileIcon::TextSnippet})
            names.insert(fileIconName(icon));
        QCOMPARE(names.size(), 10);
    }

    // An absent and an empty avatar both give no address. A path with a leading slash is put
    // behind the configured base, /ai included, and an absolute address is passed through
    // unchanged.
    void userAvatarFollowsTheAddressRule_data()
    {
        QTest::addColumn<std::optional<QString>>("avatar");
        QTest::addColumn<std::optional<QString>>("address");
        using A = std::optional<QString>;
        QTest::newRow("none") << A() << A();
        QTest::newRow("empty") << A(QString()) << A();
        QTest::newRow("server path") << A(QStringLiteral("/uploads/me.png"))
                                     << A(QStringLiteral("https://assistant.test/ai/uploads/me.png"));
        QTest::newRow("absolute") << A(QStringLiteral("https://cdn.test/me.png"))
                                  << A(QStringLiteral("https://cdn.test/me.png"));
    }

    void userAvatarFollowsTheAddressRule()
    {
        QFETCH(std::optional<QString>, avatar);
        QFETCH(std::optional<QString>, address);
        User user;
        user.avatarUrl = avatar;
        QCOMPARE(userAvatarAddress(user), address);
    }
};

QTEST_GUILESS_MAIN(TestMessageClassifier)
#include "tst_message_classifier.moc"
