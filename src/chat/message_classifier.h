#pragma once

#include "core/chat_records.h"

#include <QString>
#include <optional>

struct User;

// The icon a file card shows for a file's type.
enum class FileIcon {
    GenericFile,
    Image,
    VideoFile,
    AudioFile,
    Pdf,
    Document,
    Table,
    Slides,
    ZippedFolder,
    TextSnippet
};

// The label and icon of a file card for one MIME type.
struct FileTypeInfo
{
    QString label;
    FileIcon icon = FileIcon::GenericFile;

    bool operator==(const FileTypeInfo &) const = default;
};

// The MIME type to the card's label and icon; the first matching test decides.
FileTypeInfo fileTypeInfo(const std::optional<QString> &mimeType);
// The Material icon name of a file icon.
QString fileIconName(FileIcon icon);

// What the bubble of one chat message shows, decided without any view: an
// image, a file card, one of the two category lists, or the text preview.
struct BubbleContent
{
    enum class Kind {
        Image,             // the picture, with the text preview below it when showsText
        FileCard,          // file name with the type's label and icon
        EmptyCategoryList, // the reply says the category is empty and offers to add to it
        LiveCategoryList,  // the text names a category's pending items: the live list
        Text,              // the text preview
    };

    Kind kind = Kind::Text;
    QString imageUrl;      // Image: the message's address, used as it is
    QString fileName;      // FileCard
    FileTypeInfo fileType; // FileCard
    QString category;      // EmptyCategoryList, LiveCategoryList
    // The preview (Text, and Image when showsText): the text, cut to a few
    // lines by the view, with the full-text link when offersFullText.
    QString text;
    bool showsText = false;
    bool offersFullText = false;

    bool operator==(const BubbleContent &) const = default;
};

BubbleContent classifyMessage(const ChatMessage &message);

// Whether a preview offers "查看完整内容": more than 3 lines or more than 150 UTF-16 units.
bool offersFullText(const QString &text);
// The category named by a pending-items header in a text, e.g. "未完成工作（共2个）" gives 工作.
std::optional<QString> pendingListCategory(const QString &text);
// The address of the user's avatar beside the user's own bubbles.
std::optional<QString> userAvatarAddress(const User &user);

// The text the client sends for a picture; a picture with only this text shows no preview.
inline constexpr auto kImageMessageText = "发送了图片";
