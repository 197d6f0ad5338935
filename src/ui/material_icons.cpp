/*
 * Turns icon names into one-character strings and registers the font that draws them. Four
 * constant tables, split by the part of the client that uses them, map a name to a codepoint, and
 * the glyph lookup searches them as one. Loading the font and looking up a glyph are independent:
 * a glyph is plain text and shows as an icon only when drawn with the family name the loader
 * gives. The tables and the family name are function-local statics, so each is made at its first
 * use and then kept until the program ends.
 */
#include "material_icons.h"

#include "core/log_service.h"

#include <QFontDatabase>
#include <QHash>

namespace {

// Codepoints of the icons the client draws, from the font's own name list.
const QHash<QString, char32_t> &codepoints()
{
    // Built at the first call and handed out by reference, so later lookups copy nothing. This
    // table is asked first, so its value wins for a name that another table holds too. An icon
    // needs an entry in one of the four tables before it can be drawn by name; without one the
    // lookup gives an empty string.
    static const QHash<QString, char32_t> table = {
        {QStringLiteral("add"), 0xe145},
        {QStringLiteral("add_comment"), 0xe266},
        {QStringLiteral("archive"), 0xe149},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("arrow_upward"), 0xe5d8},
        {QStringLiteral("attach_file"), 0xe226},
        {QStringLiteral("audio_file"), 0xeb82},
        {QStringLiteral("auto_awesome"), 0xe65f},
        {QStringLiteral("bar_chart"), 0xe26b},
        {QStringLiteral("broken_image"), 0xe3ad},
        {QStringLiteral("camera_alt"), 0xe3b0},
        {QStringLiteral("cancel"), 0xe5c9},
        {QStringLiteral("chat"), 0xe0b7},
        {QStringLiteral("chat_bubble"), 0xe0ca},
        {QStringLiteral("checklist"), 0xe6b1},
        {QStringLiteral("chevron_left"), 0xe5cb},
        {QStringLiteral("close"), 0xe5cd},
        {QStringLiteral("cloud_upload"), 0xe2c3},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("description"), 0xe873},
        {QStringLiteral("drag_indicator"), 0xe945},
        {QStringLiteral("edit"), 0xe3c9},
        {QStringLiteral("favorite"), 0xe87d},
        {QStringLiteral("file_download"), 0xe2c4},
        {QStringLiteral("folder"), 0xe2c7},
        {QStringLiteral("folder_open"), 0xe2c8},
        {QStringLiteral("folder_zip"), 0xeb2c},
        {QStringLiteral("home"), 0xe88a},
        {QStringLiteral("image"), 0xe3f4},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("insert_drive_file"), 0xe24d},
        {QStringLiteral("keyboard_arrow_left"), 0xe314},
        {QStringLiteral("lightbulb"), 0xe0f0},
        {QStringLiteral("lock"), 0xe897},
        {QStringLiteral("menu"), 0xe5d2},
        {QStringLiteral("more_vert"), 0xe5d4},
        {QStringLiteral("notifications"), 0xe7f4},
        {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("people"), 0xe7fb},
        {QStringLiteral("person"), 0xe7fd},
        {QStringLiteral("photo_library"), 0xe413},
        {QStringLiteral("picture_as_pdf"), 0xe415},
        {QStringLiteral("play_circle_outline"), 0xe039},
        {QStringLiteral("psychology"), 0xea4a},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("rocket_launch"), 0xeb9b},
        {QStringLiteral("save"), 0xe161},
        {QStringLiteral("school"), 0xe80c},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("select_all"), 0xe162},
        {QStringLiteral("settings"), 0xe8b8},
        {QStringLiteral("share"), 0xe80d},
        {QStringLiteral("smart_toy"), 0xf06c},
        {QStringLiteral("storage"), 0xe1db},
        {QStringLiteral("support_agent"), 0xf0e2},
        {QStringLiteral("table_chart"), 0xe265},
        {QStringLiteral("task"), 0xf075},
        {QStringLiteral("task_alt"), 0xe2e6},
        {QStringLiteral("upload"), 0xf09b},
        {QStringLiteral("video_file"), 0xeb87},
        {QStringLiteral("videocam"), 0xe04b},
        {QStringLiteral("visibility"), 0xe8f4},
        {QStringLiteral("visibility_off"), 0xe8f5},
        {QStringLiteral("zoom_in"), 0xe8ff},
        {QStringLiteral("zoom_out"), 0xe900},
    };
    return table;
}

// The private chat's and the friends list's icons.
const QHash<QString, char32_t> &socialCodepoints()
{
    // Some names, such as arrow_back and search, are in the first table as well, with the same
    // codepoint. Change such a value in both places: the first table's is the one drawn, so an
    // edit made only here has no effect.
    static const QHash<QString, char32_t> table = {
        {QStringLiteral("add_circle_outline"), 0xe148},
        {QStringLiteral("alarm"), 0xe855},
        {QStringLiteral("arrow_back"), 0xe5c4},
        {QStringLiteral("article"), 0xef42},
        {QStringLiteral("audio_file"), 0xeb82},
        {QStringLiteral("block"), 0xe14b},
        {QStringLiteral("chat_bubble_outline"), 0xe0cb},
        {QStringLiteral("check"), 0xe5ca},
        {QStringLiteral("content_copy"), 0xe14d},
        {QStringLiteral("delete"), 0xe872},
        {QStringLiteral("description"), 0xe873},
        {QStringLiteral("download"), 0xf090},
        {QStringLiteral("flag"), 0xe153},
        {QStringLiteral("folder_zip"), 0xeb2c},
        {QStringLiteral("image"), 0xe3f4},
        {QStringLiteral("insert_drive_file"), 0xe24d},
        {QStringLiteral("mic"), 0xe029},
        {QStringLiteral("mic_none"), 0xe02a},
        {QStringLiteral("person_add"), 0xe7fe},
        {QStringLiteral("picture_as_pdf"), 0xe415},
        {QStringLiteral("search"), 0xe8b6},
        {QStringLiteral("send"), 0xe163},
        {QStringLiteral("slideshow"), 0xe41b},
        {QStringLiteral("table_chart"), 0xe265},
        {QStringLiteral("text_snippet"), 0xf1c6},
        {QStringLiteral("video_file"), 0xeb87},
    };
    return table;
}

// The account pages' icons: settings rows, forms, themes, the guide and the profile.
const QHash<QString, char32_t> &accountCodepoints()
{
    // Shares names such as attach_file, info and save with the first table, again with equal
    // codepoints, so the order of the search does not change what is drawn. The same care applies
    // when one of them is edited.
    static const QHash<QString, char32_t> table = {
        {QStringLiteral("add_photo_alternate"), 0xe43e},
        {QStringLiteral("attach_file"), 0xe226},
        {QStringLiteral("brightness_auto"), 0xe1ab},
        {QStringLiteral("calendar_today"), 0xe935},
        {QStringLiteral("camera_alt"), 0xe3b0},
        {QStringLiteral("check_circle"), 0xe86c},
        {QStringLiteral("chevron_right"), 0xe5cc},
        {QStringLiteral("dark_mode"), 0xe51c},
        {QStringLiteral("diamond"), 0xead5},
        {QStringLiteral("email"), 0xe0be},
        {QStringLiteral("emoji_events"), 0xea23},
        {QStringLiteral("format_color_fill"), 0xe23a},
        {QStringLiteral("grass"), 0xf205},
        {QStringLiteral("help_outline"), 0xe8fd},
        {QStringLiteral("hide_image"), 0xf022},
        {QStringLiteral("info"), 0xe88e},
        {QStringLiteral("light_mode"), 0xe518},
        {QStringLiteral("lock_reset"), 0xeade},
        {QStringLiteral("logout"), 0xe9ba},
        {QStringLiteral("notifications_active"), 0xe7f7},
        {QStringLiteral("open_in_new"), 0xe89e},
        {QStringLiteral("palette"), 0xe40a},
        {QStringLiteral("person_outline"), 0xe7ff},
        {QStringLiteral("phone"), 0xe0cd},
        {QStringLiteral("photo_library"), 0xe413},
        {QStringLiteral("privacy_tip"), 0xf0dc},
        {QStringLiteral("refresh"), 0xe5d5},
        {QStringLiteral("save"), 0xe161},
        {QStringLiteral("shield"), 0xe9e0},
        {QStringLiteral("star"), 0xe838},
        {QStringLiteral("star_half"), 0xe839},
        {QStringLiteral("verified_user"), 0xe8e8},
        {QStringLiteral("waves"), 0xe176},
        {QStringLiteral("waving_hand"), 0xe766},
        {QStringLiteral("wb_sunny"), 0xe430},
        {QStringLiteral("workspace_premium"), 0xe7af},
    };
    return table;
}

// The social centre's tabs, the guestbook wall and the composer.
const QHash<QString, char32_t> &guestbookCodepoints()
{
    // Asked last, and its names are in none of the other tables, so each of these entries is the
    // one that decides its icon.
    static const QHash<QString, char32_t> table = {
        {QStringLiteral("message"), 0xe0c9},       {QStringLiteral("note"), 0xe06f},
        {QStringLiteral("public"), 0xe80b},        {QStringLiteral("group"), 0xe7ef},
        {QStringLiteral("error_outline"), 0xe001}, {QStringLiteral("add_reaction"), 0xe7f2},
    };
    return table;
}

} // namespace

// Needs a running QGuiApplication, as the font database does.
QString loadMaterialIconFont()
{
    // The lambda runs at the first call only, and its outcome is kept whether it succeeded or not.
    // A font file that appears later is therefore not picked up until the program is started
    // again, and the message about a failure is printed once rather than at each call.
    static const QString family = [] {
        // The system fonts first: of two fonts of one family and style the
        // one registered last is drawn, and the desktop may hold this family
        // as a WOFF2 file too, which is decompressed whenever it is opened.
        (void)QFontDatabase::families();
        // Gives -1 when the file is absent or cannot be read as a font.
        const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kMaterialIconFontFile));
        // The id is checked before it is used, so a failed load and a font without families both
        // end as an empty list and share the branch below.
        const QStringList families = id >= 0 ? QFontDatabase::applicationFontFamilies(id) : QStringList();
        if (families.isEmpty()) {
            print(QStringLiteral("⚠️ [Icons] 图标字体不可用: ")
                  + QString::fromLatin1(kMaterialIconFontFile));
            // A family name is still returned, so callers need no error path; if the desktop has a
            // font of this name installed, the icons can still be drawn with it.
            return QStringLiteral("Material Icons");
        }
        // The family name comes from the font file itself, so it stays right if the file names its
        // family differently from the fallback above.
        return families.constFirst();
    }();
    return family;
}

// Does not load the font or check that it has the glyph; only the tables decide the answer.
QString materialIconGlyph(const QString &name)
{
    // Each table's value is the default of the one before it, so the first table that has the name
    // wins. The defaults are arguments and are worked out before the outer call, so all four
    // tables are searched even when the first has the name. For "send" the first table has nothing
    // and the second gives 0xe163; "logout" comes from the third as 0xe9ba.
    const char32_t codepoint = codepoints().value(
        name, socialCodepoints().value(name, accountCodepoints().value(name, guestbookCodepoints().value(name, 0))));
    // Zero is the innermost default and stands for "in no table", so no icon may be entered with
    // codepoint 0.
    if (codepoint == 0)
        return {};
    // The length 1 is needed because a single char32_t has no terminator to stop at. The tables'
    // values all lie below 0x10000, so the result is one QChar.
    return QString::fromUcs4(&codepoint, 1);
}
