/*
 * Decides what one chat bubble shows, working on the message's data alone. classifyMessage() runs
 * its tests in a fixed order and returns at the first that holds: picture, file card, empty
 * category, pending-items header, plain text. A file card takes its label and icon from an ordered
 * table of MIME tests, and the header test is a regular expression whose second group becomes the
 * category. The table and the compiled expression are function-local statics, built on first use
 * and then only read.
 */
#include "message_classifier.h"

#include "core/api_service.h"
#include "core/user.h"

#include <QRegularExpression>
#include <array>
#include <initializer_list>

namespace {

// The white space of the header rule and of trimming the category name: the
// set the server's texts are written against, full-width space included.
bool isBlank(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0x09 && u <= 0x0d) || u == 0x20 || u == 0x85 || u == 0xa0 || u == 0x1680
           || (u >= 0x2000 && u <= 0x200a) || u == 0x2028 || u == 0x2029 || u == 0x202f || u == 0x205f || u == 0x3000
           || u == 0xfeff;
}

// Inner blanks are kept. In a text of nothing but blanks the first loop moves begin up to end, the
// second has nothing left to do, and the result is empty.
QString trimBlanks(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text.at(begin)))
        ++begin;
    while (end > begin && isBlank(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

// Group 2 is lazy, so the name ends at the first count suffix that fits: in "当前 学习 （共 12 项）" it
// captures " 学习 " with its spaces, which pendingListCategory() then trims. The brackets must be
// the full-width ones.
const QRegularExpression &pendingHeader()
{
    // "(未完成|当前)(.+?)（共\s*(\d+)\s*[个项条]）" with "." stopping at line ends,
    // "\s" the blanks above (U+0085 aside) and "\d" ASCII digits only.
    static const QRegularExpression header(QStringLiteral(
        "(未完成|当前)([^\\n\\r\\x{2028}\\x{2029}]+?)（共"
        "[\\x09-\\x0d\\x20\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]*"
        "([0-9]+)"
        "[\\x09-\\x0d\\x20\\x{a0}\\x{1680}\\x{2000}-\\x{200a}\\x{2028}\\x{2029}\\x{202f}\\x{205f}\\x{3000}\\x{feff}]*"
        "[个项条]）"));
    return header;
}

struct MimeRule
{
    bool (*test)(const QString &);
    FileTypeInfo info;
};

bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (text.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

// Case-sensitive, in this order: a type that contains both "document" and
// "spreadsheet" is a Word document.
const std::array<MimeRule, 9> &mimeRules()
{
    static const std::array<MimeRule, 9> rules{{
        {[](const QString &t) { return t.startsWith(QLatin1String("image/")); },
         {QStringLiteral("图片文件"), FileIcon::Image}},
        {[](const QString &t) { return t.startsWith(QLatin1String("video/")); },
         {QStringLiteral("视频文件"), FileIcon::VideoFile}},
        {[](const QString &t) { return t.startsWith(QLatin1String("audio/")); },
         {QStringLiteral("音频文件"), FileIcon::AudioFile}},
        {[](const QString &t) { return containsAny(t, {"pdf"}); }, {QStringLiteral("PDF文档"), FileIcon::Pdf}},
        {[](const QString &t) {
             return containsAny(t, {"word", "document"});
         },
         {QStringLiteral("Word文档"), FileIcon::Document}},
        {[](const QString &t) {
             return containsAny(t, {"excel", "spreadsheet"});
         },
         {QStringLiteral("Excel表格"), FileIcon::Table}},
        {[](const QString &t) {
             return containsAny(t, {"powerpoint", "presentation"});
         },
         {QStringLiteral("PPT演示文稿"), FileIcon::Slides}},
        {[](const QString &t) {
             // Plain substring tests, so "application/gzip" lands here through "zip".
             return containsAny(t, {"zip", "rar", "compressed"});
         },
         {QStringLiteral("压缩文件"), FileIcon::ZippedFolder}},
        {[](const QString &t) { return containsAny(t, {"text/"}); },
         {QStringLiteral("文本文件"), FileIcon::TextSnippet}},
    }};
    return rules;
}

FileTypeInfo genericFile()
{
    return {QStringLiteral("文件"), FileIcon::GenericFile};
}

} // namespace

// An absent type, an empty one and one that no rule matches all give the generic label and icon,
// so a file card always has both.
FileTypeInfo fileTypeInfo(const std::optional<QString> &mimeType)
{
    if (!mimeType || mimeType->isEmpty())
        return genericFile();
    for (const MimeRule &rule : mimeRules()) {
        if (rule.test(*mimeType))
            return rule.info;
    }
    return genericFile();
}

QString fileIconName(FileIcon icon)
{
    switch (icon) {
    case FileIcon::GenericFile: return QStringLiteral("insert_drive_file");
    case FileIcon::Image: return QStringLiteral("image");
    case FileIcon::VideoFile: return QStringLiteral("video_file");
    case FileIcon::AudioFile: return QStringLiteral("audio_file");
    case FileIcon::Pdf: return QStringLiteral("picture_as_pdf");
    case FileIcon::Document: return QStringLiteral("description");
    case FileIcon::Table: return QStringLiteral("table_chart");
    case FileIcon::Slides: return QStringLiteral("slideshow");
    case FileIcon::ZippedFolder: return QStringLiteral("folder_zip");
    case FileIcon::TextSnippet: return QStringLiteral("text_snippet");
    }
    return QStringLiteral("insert_drive_file");
}

// Lines are counted as line breaks plus one: two breaks make 3 lines and no link, three make 4 and
// a link, even when the last break ends the text. By length, 150 units give no link and 151 do.
bool offersFullText(const QString &text)
{
    return text.count(QLatin1Char('\n')) + 1 > 3 || text.size() > 150;
}

// A value means a header was found, even if its name is blank: "当前 （共3条）" gives an empty string,
// not nullopt, and classifyMessage() tests only whether there is a value.
std::optional<QString> pendingListCategory(const QString &text)
{
    const QRegularExpressionMatch match = pendingHeader().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return trimBlanks(match.captured(2));
}

std::optional<QString> userAvatarAddress(const User &user)
{
    return getFullAvatarUrl(user.avatarUrl);
}

// Moving a test changes results: a message flagged as an empty list whose text also holds a header
// is an EmptyCategoryList, because the flags are read before the text. Fields that don't belong to
// the chosen kind keep their defaults.
BubbleContent classifyMessage(const ChatMessage &message)
{
    BubbleContent content;
    const auto withPreview = [&message](BubbleContent c) {
        c.text = message.text;
        c.showsText = true;
        c.offersFullText = offersFullText(message.text);
        return c;
    };

    if (message.imageUrl && !message.imageUrl->isEmpty()) {
        content.kind = BubbleContent::Kind::Image;
        content.imageUrl = *message.imageUrl;
        const bool captioned = !message.text.isEmpty() && message.text != QString::fromUtf8(kImageMessageText);
        return captioned ? withPreview(content) : content;
    }
    // An empty (not absent) picture address is neither a picture nor a file card.
    if (message.fileName && !message.fileName->isEmpty() && !message.imageUrl) {
        content.kind = BubbleContent::Kind::FileCard;
        content.fileName = *message.fileName;
        content.fileType = fileTypeInfo(message.mimeType);
        return content;
    }
    // Both flags must be present and true and the name present; if one is lacking, the text is
    // still tested for a header below.
    if (message.emptyList.value_or(false) && message.addAction.value_or(false) && message.subcategoryName) {
        content.kind = BubbleContent::Kind::EmptyCategoryList;
        content.category = *message.subcategoryName;
        return content;
    }
    // Any message naming a category's pending items, the user's own included.
    if (const std::optional<QString> category = pendingListCategory(message.text)) {
        content.kind = BubbleContent::Kind::LiveCategoryList;
        content.category = *category;
        return content;
    }
    content.kind = BubbleContent::Kind::Text;
    return withPreview(content);
}
