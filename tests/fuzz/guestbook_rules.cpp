// The guestbook wall's pure rules: a note's colour, tilt, mood, reactions,
// pictures and time label, and which action its menu offers. Input: a text
// (a colour, a time or a tilt), the user's id; after "--" lines, the wall's
// configuration and one note, as JSON objects. Promises: a colour written
// "#RRGGBB" reads as that opaque colour; the configuration's colours the
// composer offers are ones the rule reads; a tilt is a finite number, the one
// the value holds; pictures, moods and reactions come from the note and the
// configuration; "delete" only for the user's own note or wall.

#include "social/guestbook_rules.h"
#include "core/iso_date_time.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <cmath>

namespace {

// The promise runs one way: once each "#" is dropped, six hex digits must read as that colour, so
// "FF0000" and "#FF0000" are held to the same result. For other texts the reader may answer as it
// likes, so long as it returns.
void checkColour(const QString &text)
{
    const std::optional<QColor> colour = guestbook::colorOfText(text);
    QString digits = text;
    digits.remove(u'#');
    static const QRegularExpression sixHex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (sixHex.match(digits).hasMatch()) {
        // QColor::name() gives lower-case "#rrggbb" without the alpha, so "#FFAA00" is compared as
        // "#ffaa00" and opacity needs its own test.
        FUZZ_CHECK(colour && colour->alpha() == 255 && colour->name() == u'#' + digits.toLower(), text);
    }
}

void checkTilt(const QJsonValue &value)
{
    const double degrees = guestbook::rotationOf(value);
    // Holds for whatever JSON the note carries, null and objects included.
    FUZZ_CHECK(std::isfinite(degrees), fuzz::shown(value));
    if (value.isDouble() && std::isfinite(value.toDouble()))
        FUZZ_CHECK(degrees == value.toDouble(), fuzz::shown(value));
    // For a value that is no string, toString() is empty and ok stays false. A text such as " 2.5
    // " must give 2.5, while "inf" parses but is not finite, so only the check above binds it.
    bool ok = false;
    const double written = value.toString().trimmed().toDouble(&ok);
    if (value.isString() && ok && std::isfinite(written))
        FUZZ_CHECK(degrees == written, fuzz::shown(value));
}

void checkTimeLabel(const QString &text)
{
    static const QTimeZone zone(QByteArrayLiteral("Asia/Shanghai"));
    // A fixed present keeps the labels independent of the machine's clock, so the same input gives
    // the same result on each run.
    static const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'772'683'200'000, zone); // 2026-03-05 12:00
    const QString label = guestbook::timeLabel(text, now, zone);
    FUZZ_CHECK(label.isEmpty() == text.isEmpty(), text);
    // A time that cannot be read is shown as it was written.
    if (!isotime::localDateTime(text, zone))
        FUZZ_CHECK(label == text, text + u' ' + label);
}

void checkConfiguration(const QJsonObject &config, const QJsonObject &note)
{
    const QJsonArray offered = config.value(QStringLiteral("bg_colors")).toArray();
    for (const QString &colour : guestbook::readableColors(config)) {
        FUZZ_CHECK(offered.contains(colour) && guestbook::colorOfText(colour), colour);
        checkColour(colour);
    }
    const QList<QPair<QString, QString>> types = guestbook::reactionTypes(config);
    const QJsonObject table = config.value(QStringLiteral("reaction_types")).toObject();
    FUZZ_CHECK(types.size() == table.size(), QString::number(types.size()));
    for (const auto &[type, emoji] : types) {
        FUZZ_CHECK(table.contains(type) && guestbook::reactionEmoji(config, type) == emoji, type);
        // A type's own name may stand in for its emoji; otherwise the emoji has to be the table's
        // text for that type.
        FUZZ_CHECK(emoji == type || table.value(type).toString() == emoji, type);
    }
    const QString mood = guestbook::moodEmoji(config, note.value(QStringLiteral("mood_tag")));
    // An empty mood passes unchecked. Any other must be the "emoji" text found under the note's
    // tag in "mood_tags".
    if (!mood.isEmpty()) {
        const QJsonObject tags = config.value(QStringLiteral("mood_tags")).toObject();
        FUZZ_CHECK(tags.value(note.value(QStringLiteral("mood_tag")).toString()).toObject().value(u"emoji") == mood,
                   mood);
    }
}

void checkNote(const QJsonObject &note, std::optional<qint64> user)
{
    FUZZ_CHECK(guestbook::noteColor(note).isValid(), fuzz::shown(note));
    checkTilt(note.value(QStringLiteral("rotation")));

    const QStringList paths = guestbook::imagePaths(note);
    // Collects what the paths may come from: the "images" entries and the single "image_path".
    // Values that are no text add an empty string, and a path left out by the rule is not noticed
    // here.
    QStringList held;
    for (const QJsonValue &image : note.value(QStringLiteral("images")).toArray())
        held << image.toObject().value(QStringLiteral("file_path")).toString();
    held << note.value(QStringLiteral("image_path")).toString();
    for (const QString &path : paths)
        FUZZ_CHECK(held.contains(path), path);
    const guestbook::ImageLayout layout = guestbook::imageLayout(paths.size());
    FUZZ_CHECK((layout == guestbook::ImageLayout::None) == paths.isEmpty(), QString::number(paths.size()));
    // One picture has a layout but tile size 0, as no picture does; two give 160, three or more
    // 100.
    FUZZ_CHECK(guestbook::tileSize(layout)
                   == (paths.size() < 2    ? 0
                       : paths.size() == 2 ? 160
                                           : 100),
               QString::number(paths.size()));
    // With no pictures value(0) is an empty string, so the expected address is the base with its
    // closing slash.
    FUZZ_CHECK(guestbook::imageUrl(QStringLiteral("https://h/ai"), paths.value(0))
                   == QStringLiteral("https://h/ai/") + paths.value(0),
               paths.value(0));

    // Ids count only as JSON numbers: the text "7" does not match user 7, and without a user
    // nothing matches.
    const auto isUser = [&](const QJsonValue &value) {
        return user && value.isDouble() && value.toDouble() == double(*user);
    };
    const bool own = isUser(note.value(QStringLiteral("author_id"))) || isUser(note.value(QStringLiteral("owner_id")));
    const QString action = guestbook::noteMenuAction(note, user);
    FUZZ_CHECK(action == (own ? QStringLiteral("delete") : QStringLiteral("report")), action);
    FUZZ_CHECK(guestbook::noteMenuLabel(action) == (own ? QStringLiteral("删除便签") : QStringLiteral("举报便签")),
               action);
    for (const QJsonValue &reply : note.value(QStringLiteral("replies")).toArray()) {
        // The note's author gains no right over replies. With note author 5, wall owner 9 and
        // reply author 7, users 7 and 9 get "delete" and user 5 gets "report".
        const bool mine = isUser(reply.toObject().value(QStringLiteral("author_id")))
                          || isUser(note.value(QStringLiteral("owner_id")));
        FUZZ_CHECK(guestbook::replyPressAction(reply.toObject(), note, user)
                       == (mine ? QStringLiteral("delete") : QStringLiteral("report")),
                   fuzz::shown(reply));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Missing sections come back empty, so the at() calls below stay in range.
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 3);
    const QByteArrayList head = parts.at(0).split('\n');
    const QString text = QString::fromUtf8(head.value(0));
    bool ok = false;
    const qint64 id = head.value(1).trimmed().toLongLong(&ok);
    // An id line that is absent or no integer means no user, for whom each menu must offer
    // "report".
    const std::optional<qint64> user = ok ? std::optional(id) : std::nullopt;
    // Text that is no JSON object becomes an empty object instead of ending the run, so the first
    // line's checks still happen and the rules also meet empty notes.
    const QJsonObject config = fuzz::json(parts.at(1)).value_or(QJsonValue()).toObject();
    const QJsonObject note = fuzz::json(parts.at(2)).value_or(QJsonValue()).toObject();

    checkColour(text);
    // Only text tilts arrive this way; numeric ones come from the note's "rotation" in checkNote.
    checkTilt(QJsonValue(text));
    checkTimeLabel(text);
    checkConfiguration(config, note);
    checkNote(note, user);
    return 0;
}
