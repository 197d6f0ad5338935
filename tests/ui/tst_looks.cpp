// The assistant's looks and the theme palette.

#include "core/assistant_avatar.h"
#include "core/theme_palette.h"

#include <QTest>

using Value = std::optional<QString>;
using Kind = AssistantAvatarLook::Kind;

// Lets the two types be used as test data columns and fetched again with QFETCH.
Q_DECLARE_METATYPE(Value)
Q_DECLARE_METATYPE(Kind)

namespace {

// Has a path of its own and no slash at the end, so a server path starting with a slash can be
// appended as it is.
const QString kBase = QStringLiteral("https://example.test/ai");
// Ends just before the seed, so rows append the seed they need.
const QString kLegacy = QStringLiteral("https://api.dicebear.com/7.x/bottts/svg?seed=");

} // namespace

// Table-driven checks of plain functions: each _data function fills the rows for the test of the
// same name, and no state is carried from one row to the next.
class TestLooks : public QObject
{
    Q_OBJECT

private slots:
    // The primary colour and the gradient's start are equal in every row, but they are separate
    // columns so that each palette field is checked by itself.
    void palette_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QColor>("primary");
        QTest::addColumn<QColor>("start");
        QTest::addColumn<QColor>("end");
        QTest::addColumn<QColor>("chat");
        QTest::newRow("candy") << "candy" << QColor(0xFF69B4) << QColor(0xFF69B4) << QColor(0xFFB6D9)
                               << QColor(0xFFB3D9);
        QTest::newRow("sunset") << "sunset" << QColor(0xFF8C42) << QColor(0xFF8C42) << QColor(0xFFB84D)
                                << QColor(0xFFCC99);
        QTest::newRow("ocean") << "ocean" << QColor(0x0066FF) << QColor(0x0066FF) << QColor(0x00B4DB)
                               << QColor(0x99DDFF);
        QTest::newRow("grass") << "grass" << QColor(0x8BC34A) << QColor(0x8BC34A) << QColor(0x9CCC65)
                               << QColor(0xD4EE9F);
        QTest::newRow("dark") << "dark" << QColor(0x424242) << QColor(0x424242) << QColor(0x1A1A1A) << QColor(0x242424);
        QTest::newRow("light") << "light" << QColor(0x667EEA) << QColor(0x667EEA) << QColor(0x764BA2)
                               << QColor(0xDCE3F0);
        QTest::newRow("auto") << "auto" << QColor(0x1E90FF) << QColor(0x1E90FF) << QColor(0x00BFFF) << QColor(0x99CCFF);
        // Lookup is case-sensitive: "Dark" does not find "dark" and gets the colours of "auto",
        // just as an empty or unknown key does.
        QTest::newRow("keys are exact") << "Dark" << QColor(0x1E90FF) << QColor(0x1E90FF) << QColor(0x00BFFF)
                                        << QColor(0x99CCFF);
        QTest::newRow("empty key") << "" << QColor(0x1E90FF) << QColor(0x1E90FF) << QColor(0x00BFFF)
                                   << QColor(0x99CCFF);
        QTest::newRow("unknown key") << "rainbow" << QColor(0x1E90FF) << QColor(0x1E90FF) << QColor(0x00BFFF)
                                     << QColor(0x99CCFF);
    }

    void palette()
    {
        QFETCH(QString, key);
        QFETCH(QColor, primary);
        QFETCH(QColor, start);
        QFETCH(QColor, end);
        QFETCH(QColor, chat);
        const ThemePalette palette = ThemePalette::forKey(key);
        QCOMPARE(palette.primary, primary);
        QCOMPARE(palette.gradientStart, start);
        QCOMPARE(palette.gradientEnd, end);
        QCOMPARE(palette.chatBackground, chat);
        // The separate helper must give the same primary colour as the palette, for the fallback
        // keys too.
        QCOMPARE(getThemePrimaryColor(key), primary);
        QCOMPARE(palette.primary.alpha(), 255);
    }

    // Compares the whole list, so adding, removing or reordering a preset fails here. Index 4
    // below relies on that order.
    void presetsInOrder()
    {
        QStringList keys;
        for (const AssistantAvatarPreset &preset : assistantAvatarPresets())
            keys << preset.key;
        QCOMPARE(keys,
                 (QStringList{"classic", "friendly", "tech", "smart", "cute", "professional", "creative", "future"}));
        const AssistantAvatarPreset &cute = assistantAvatarPresets().at(4);
        QCOMPARE(cute.label, QStringLiteral("可爱伙伴"));
        QCOMPARE(cute.icon, QStringLiteral("favorite"));
        QCOMPARE(cute.color, QColor(0xFF69B4));
        // The stored form is "preset:" followed by the key, the same form that the rows of
        // values_data() read back.
        QCOMPARE(cute.storageValue(), QStringLiteral("preset:cute"));
    }

    // An empty Value means that there is no value at all, which differs from one holding an empty
    // string. Blank text is expected to normalize to the former.
    void values_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<Value>("normalized");
        QTest::addColumn<QString>("presetKey"); // empty: none
        QTest::addColumn<Value>("imageUrl");

        QTest::newRow("absent") << Value() << Value() << QString() << Value();
        QTest::newRow("blank") << Value("   ") << Value() << QString() << Value();
        QTest::newRow("preset") << Value("preset:tech") << Value("preset:tech") << "tech" << Value();
        QTest::newRow("preset with blanks") << Value("  preset:tech \n") << Value("preset:tech") << "tech" << Value();
        // Normalizing keeps a preset key it does not know, so the stored value is not lost, yet
        // neither a preset nor a picture address comes from it.
        QTest::newRow("unknown preset kept") << Value("preset:robot") << Value("preset:robot") << QString() << Value();
        QTest::newRow("preset key is exact") << Value("preset:Tech") << Value("preset:Tech") << QString() << Value();
        // An old address whose seed is a preset's key turns into that preset, and so no longer
        // yields a picture address.
        QTest::newRow("legacy address of a preset")
            << Value(kLegacy + "cute") << Value("preset:cute") << "cute" << Value();
        // "zebra" is no preset key, so only the leading blank goes and the address still serves as
        // the picture.
        QTest::newRow("legacy address, other seed")
            << Value(" " + kLegacy + "zebra") << Value(kLegacy + "zebra") << QString() << Value(kLegacy + "zebra");
        QTest::newRow("legacy address without seed")
            << Value("https://api.dicebear.com/7.x/bottts/svg") << Value("https://api.dicebear.com/7.x/bottts/svg")
            << QString() << Value("https://api.dicebear.com/7.x/bottts/svg");
        QTest::newRow("absolute address") << Value("http://cdn.test/a.png") << Value("http://cdn.test/a.png")
                                          << QString() << Value("http://cdn.test/a.png");
        QTest::newRow("server path") << Value("/uploads/a.png") << Value("/uploads/a.png") << QString()
                                     << Value(kBase + "/uploads/a.png");
        // Without a leading slash the value is kept but gives no picture address.
        QTest::newRow("relative path") << Value("uploads/a.png") << Value("uploads/a.png") << QString() << Value();
    }

    void values()
    {
        QFETCH(Value, value);
        QFETCH(Value, normalized);
        QFETCH(QString, presetKey);
        QFETCH(Value, imageUrl);
        // All three functions get the raw value, not the normalized one, so each has to cope with
        // blanks and old addresses by itself.
        QCOMPARE(normalizeAssistantAvatarValue(value), normalized);
        const auto preset = assistantAvatarPresetForValue(value);
        // A row without a preset expects a null string, which is also what a missing preset is
        // turned into here.
        QCOMPARE(preset ? preset->key : QString(), presetKey);
        QCOMPARE(assistantAvatarImageUrl(value, kBase), imageUrl);
    }

    // Values are equal when their normalized forms are: "preset:cute" matches its old address, and
    // blank text matches no value.
    void valuesEqual_data()
    {
        QTest::addColumn<Value>("a");
        QTest::addColumn<Value>("b");
        QTest::addColumn<bool>("equal");
        QTest::newRow("absent and blank") << Value() << Value(" ") << true;
        QTest::newRow("preset and its legacy address") << Value("preset:cute") << Value(kLegacy + "cute") << true;
        QTest::newRow("blanks around") << Value(" /a.png ") << Value("/a.png") << true;
        QTest::newRow("two presets") << Value("preset:cute") << Value("preset:tech") << false;
        QTest::newRow("absent and a preset") << Value() << Value("preset:tech") << false;
    }

    void valuesEqual()
    {
        QFETCH(Value, a);
        QFETCH(Value, b);
        QFETCH(bool, equal);
        QCOMPARE(assistantAvatarValuesEqual(a, b), equal);
        // Asked both ways round, since the answer must not depend on the order of the arguments.
        QCOMPARE(assistantAvatarValuesEqual(b, a), equal);
    }

    void looks_data()
    {
        QTest::addColumn<Value>("value");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QColor>("fill");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QString>("imageUrl");
        QColor tech(0x2196F3);
        // QColor keeps 16 bits per channel and compares them all, so the alpha is set as a
        // fraction. 0.14 is stored as 9175 of 65535, whereas the nearest 8-bit alpha, 36, would be
        // stored as 9252 and not compare equal.
        tech.setAlphaF(0.14f);
        QTest::newRow("preset") << Value("preset:tech") << Kind::Preset << tech << "psychology" << QString();
        // A picture has a plain fill behind it and no icon name; its address is already joined to
        // the base.
        QTest::newRow("server picture") << Value("/a.png") << Kind::Image << QColor(0xE5E7EB) << QString()
                                        << kBase + "/a.png";
        // An unknown preset looks exactly like no value at all, although normalizing keeps it.
        QTest::newRow("unknown preset") << Value("preset:robot") << Kind::Default << QColor(0x667EEA) << "psychology"
                                        << QString();
        QTest::newRow("nothing") << Value() << Kind::Default << QColor(0x667EEA) << "psychology" << QString();
    }

    void looks()
    {
        QFETCH(Value, value);
        QFETCH(Kind, kind);
        QFETCH(QColor, fill);
        QFETCH(QString, icon);
        QFETCH(QString, imageUrl);
        const AssistantAvatarLook look = assistantAvatarLook(value, kBase);
        QCOMPARE(look.kind, kind);
        QCOMPARE(look.fill, fill);
        QCOMPARE(look.icon, icon);
        QCOMPARE(look.imageUrl, imageUrl);
        // The icon is in the preset's full colour while the fill is the same colour made faint.
        // The constant belongs to "tech", the only preset among the rows, so a row for another
        // preset would need its own expected colour.
        if (kind == Kind::Preset)
            QCOMPARE(look.iconColor, QColor(0x2196F3));
        // The icon colour is left unchecked for Kind::Image, whose row expects no icon.
        if (kind == Kind::Default)
            QCOMPARE(look.iconColor, QColor(Qt::white));
    }
};

QTEST_MAIN(TestLooks)
#include "tst_looks.moc"
