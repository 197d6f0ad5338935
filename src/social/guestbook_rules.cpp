/*
 * Reads the guestbook's loosely typed JSON and gives plain values for display, plus the action a
 * menu or long press offers. Nothing is kept between calls: the moment, the zone, the
 * configuration and the user's id come in as arguments. A field that is missing or of the wrong
 * type leads to a fallback, not to a failure. colorOfText is the one reading of a colour, behind
 * both a note's background and the list of usable colours. timeLabel and nextTimeLabelChange use
 * the same limits, so a change to one has to be made in the other.
 */
#include "guestbook_rules.h"

#include "core/iso_date_time.h"
#include "core/json_read.h"

#include <QJsonArray>
#include <cmath>

namespace guestbook {

QString timeLabel(const QString &text, const QDateTime &now, const QTimeZone &zone)
{
    if (text.isEmpty())
        return {};
    const std::optional<QDateTime> time = isotime::localDateTime(text, zone);
    if (!time)
        return text;
    // Both ends are moments in time, so the zone does not alter the difference; it matters for the
    // month and day below. The divisions round down: 3599 seconds still read as 59 minutes. A time
    // ahead of `now` gives a negative difference and falls under the first case.
    const qint64 seconds = time->secsTo(now.toTimeZone(zone));
    if (seconds < 60)
        return QStringLiteral("刚刚");
    if (seconds < 3600)
        return QString::number(seconds / 60) + QStringLiteral("分钟前");
    if (seconds < 86'400)
        return QString::number(seconds / 3600) + QStringLiteral("小时前");
    if (seconds < 7 * 86'400)
        return QString::number(seconds / 86'400) + QStringLiteral("天前");
    return QStringLiteral("%1月%2日").arg(time->date().month()).arg(time->date().day());
}

std::optional<QDateTime> nextTimeLabelChange(const QString &text, const QDateTime &now, const QTimeZone &zone)
{
    const std::optional<QDateTime> time = text.isEmpty() ? std::nullopt : isotime::localDateTime(text, zone);
    if (!time)
        return std::nullopt;
    const qint64 seconds = time->secsTo(now.toTimeZone(zone));
    // Holds for a time in the future too: the first label lasts until a minute after it.
    if (seconds < 60)
        return time->addSecs(60);
    // The unit the label counts in: it reads otherwise when the count goes up.
    const qint64 unit = seconds < 3600 ? 60 : seconds < 86'400 ? 3600 : seconds < 7 * 86'400 ? 86'400 : 0;
    if (unit == 0)
        return std::nullopt;
    // Counted from the note's own time, not from `now`. At 150 seconds the unit is 60, so 150 / 60
    // + 1 = 3 and the label changes 180 seconds after the note. At 3599 seconds this gives 3600,
    // just where minutes turn into hours.
    return time->addSecs((seconds / unit + 1) * unit);
}

std::optional<QColor> colorOfText(const QString &text)
{
    QString digits = text;
    digits.remove(QLatin1Char('#'));
    // Makes a six-digit colour opaque: "#FFF9C4" becomes "FFFFF9C4". With eight digits the mask
    // below drops this prefix again, so "80FF0000" keeps its own alpha of 80.
    digits.prepend(QStringLiteral("FF"));
    bool ok = false;
    const qulonglong value = digits.toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    return QColor::fromRgba(QRgb(value & 0xFFFFFFFFu));
}

QColor noteColor(const QJsonObject &note)
{
    const QJsonValue value = note.value(QStringLiteral("bg_color"));
    const std::optional<QColor> colour = colorOfText(value.isString() ? value.toString() : kDefaultColor);
    // The default is parsed on every call and dereferenced unchecked, so kDefaultColor must stay a
    // text that colorOfText can read.
    return colour.value_or(*colorOfText(kDefaultColor));
}

QStringList readableColors(const QJsonObject &config)
{
    QStringList colours;
    for (const QJsonValue &value : config.value(QStringLiteral("bg_colors")).toArray()) {
        // The text is kept as the configuration wrote it; parsing it only decides whether it
        // stays.
        if (value.isString() && colorOfText(value.toString()))
            colours << value.toString();
    }
    return colours;
}

double rotationOf(const QJsonValue &value)
{
    double degrees = 0;
    if (value.isDouble()) {
        degrees = value.toDouble();
    } else if (value.isString()) {
        bool ok = false;
        // Surrounding blanks are allowed: " -2.5 " gives -2.5.
        degrees = value.toString().trimmed().toDouble(&ok);
        if (!ok)
            degrees = 0;
    }
    // A text such as "inf" or "nan" parses successfully, so the check on `ok` alone would let it
    // through.
    return std::isfinite(degrees) ? degrees : 0;
}

QString moodEmoji(const QJsonObject &config, const QJsonValue &moodTag)
{
    if (!moodTag.isString())
        return {};
    // A missing level reads as an empty object, so the chain needs no checks between its steps.
    const QJsonValue entry = config.value(QStringLiteral("mood_tags")).toObject().value(moodTag.toString());
    const QJsonValue emoji = entry.toObject().value(QStringLiteral("emoji"));
    return emoji.isString() ? emoji.toString() : QString();
}

QString reactionEmoji(const QJsonObject &config, const QString &type)
{
    const QJsonValue emoji = config.value(QStringLiteral("reaction_types")).toObject().value(type);
    return emoji.isString() ? emoji.toString() : type;
}

QList<QPair<QString, QString>> reactionTypes(const QJsonObject &config, const QStringList &order)
{
    QList<QPair<QString, QString>> types;
    const QJsonObject table = config.value(QStringLiteral("reaction_types")).toObject();
    // QJsonObject sorts its keys and loses the order they were written in; that is why `order` is
    // passed in separately.
    for (const QString &key : jsonread::keysInOrder(table, order)) {
        const QJsonValue emoji = table.value(key);
        types.append({key, emoji.isString() ? emoji.toString() : key});
    }
    return types;
}

QStringList imagePaths(const QJsonObject &note)
{
    QStringList paths;
    for (const QJsonValue &image : note.value(QStringLiteral("images")).toArray()) {
        const QJsonValue path = image.toObject().value(QStringLiteral("file_path"));
        if (path.isString())
            paths << path.toString();
    }
    // Also reached when "images" has entries but none of them holds a text "file_path".
    if (paths.isEmpty() && note.value(QStringLiteral("image_path")).isString())
        paths << note.value(QStringLiteral("image_path")).toString();
    return paths;
}

ImageLayout imageLayout(qsizetype count)
{
    if (count <= 0)
        return ImageLayout::None;
    if (count == 1)
        return ImageLayout::Single;
    // Two pictures get the larger tiles, three or more the smaller ones.
    return count == 2 ? ImageLayout::Tiles160 : ImageLayout::Tiles100;
}

int tileSize(ImageLayout layout)
{
    switch (layout) {
    case ImageLayout::Tiles160: return 160;
    case ImageLayout::Tiles100: return 100;
    default: return 0;
    }
}

QString imageUrl(const QString &baseAddress, const QString &path)
{
    return baseAddress + QLatin1Char('/') + path;
}

namespace {

// JSON numbers are doubles, so the id is compared as one, which is exact up to 2^53. Without a
// user id nothing matches, and neither does an id written as text.
bool sameId(const QJsonValue &value, std::optional<qint64> userId)
{
    return userId && value.isDouble() && value.toDouble() == double(*userId);
}

} // namespace

QString noteMenuAction(const QJsonObject &note, std::optional<qint64> userId)
{
    const bool mine = sameId(note.value(QStringLiteral("author_id")), userId)
                      || sameId(note.value(QStringLiteral("owner_id")), userId);
    return mine ? QStringLiteral("delete") : QStringLiteral("report");
}

QString noteMenuLabel(const QString &action)
{
    return action == QLatin1String("delete") ? QStringLiteral("删除便签") : QStringLiteral("举报便签");
}

// The two ids come from different objects: the author from the reply, the owner from the note.
// Having written the note is not enough to delete someone else's reply to it.
QString replyPressAction(const QJsonObject &reply, const QJsonObject &note, std::optional<qint64> userId)
{
    const bool mine = sameId(reply.value(QStringLiteral("author_id")), userId)
                      || sameId(note.value(QStringLiteral("owner_id")), userId);
    return mine ? QStringLiteral("delete") : QStringLiteral("report");
}

QStringList replyEmojiPalette()
{
    return {QStringLiteral("😊"),    QStringLiteral("😂"), QStringLiteral("❤️"), QStringLiteral("👍"),
            QStringLiteral("🎉"),    QStringLiteral("😍"), QStringLiteral("😢"),      QStringLiteral("😮"),
            QStringLiteral("🤔"), QStringLiteral("👏"), QStringLiteral("🙏"),      QStringLiteral("💪"),
            QStringLiteral("🔥"),    QStringLiteral("✨"), QStringLiteral("🌟"),      QStringLiteral("💯"),
            QStringLiteral("🎈"),    QStringLiteral("🌈")};
}

} // namespace guestbook
