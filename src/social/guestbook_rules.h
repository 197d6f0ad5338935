#pragma once

#include <QColor>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include <optional>

// The pure rules of the guestbook wall and its composer: how a note's time,
// colour, tilt, mood, reactions and pictures are read, and which action a
// card's menu and a reply's long press offer.
namespace guestbook {

inline const QString kDefaultColor = QStringLiteral("#FFF9C4");

// "刚刚", "5分钟前", "3小时前", "2天前", else "3月7日" in `zone`; the text itself
// when it is no date-time; empty for an empty text.
QString timeLabel(const QString &text, const QDateTime &now, const QTimeZone &zone);
// The first moment after `now` at which that label reads otherwise; none
// once it is a date, or for a text that is no date-time.
std::optional<QDateTime> nextTimeLabelChange(const QString &text, const QDateTime &now, const QTimeZone &zone);

// "#RRGGBB": every "#" removed, "FF" in front, read as hexadecimal ARGB. None
// for a text that is not hexadecimal.
std::optional<QColor> colorOfText(const QString &text);
// A note's colour: its "bg_color" by the rule above, else the default yellow.
QColor noteColor(const QJsonObject &note);
// The colours of the configuration that the rule can read, in order.
QStringList readableColors(const QJsonObject &config);

// Degrees, clockwise: a number, or a text holding one; anything else, and
// values that are not finite, give 0.
double rotationOf(const QJsonValue &value);

// The mood's emoji from the configuration's "mood_tags"; empty when unknown.
QString moodEmoji(const QJsonObject &config, const QJsonValue &moodTag);
// The reaction type's emoji from "reaction_types", else the type itself.
QString reactionEmoji(const QJsonObject &config, const QString &type);
// The configuration's (key, emoji) pairs of "reaction_types", in `order`
// (the keys as the server wrote them), then any others.
QList<QPair<QString, QString>> reactionTypes(const QJsonObject &config, const QStringList &order = {});

// A note's picture paths: "images" when it is a non-empty list, else "image_path".
QStringList imagePaths(const QJsonObject &note);
// How the pictures are laid out: none, one across the card 150 high, or square tiles.
enum class ImageLayout { None, Single, Tiles160, Tiles100 };
ImageLayout imageLayout(qsizetype count);
int tileSize(ImageLayout layout); // 0 for none and single
// The picture's address: the base address, "/" and the path unchanged.
QString imageUrl(const QString &baseAddress, const QString &path);

// "delete" for the note's author or the wall's owner, else "report".
QString noteMenuAction(const QJsonObject &note, std::optional<qint64> userId);
QString noteMenuLabel(const QString &action); // "删除便签" / "举报便签"
// A reply's long press: "delete" for its author or the note's wall owner, else "report".
QString replyPressAction(const QJsonObject &reply, const QJsonObject &note, std::optional<qint64> userId);

// The reply palette, in order.
QStringList replyEmojiPalette();

} // namespace guestbook
