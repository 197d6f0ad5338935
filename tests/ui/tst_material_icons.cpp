#include "ui/material_icons.h"

#include <QDirIterator>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextLayout>

namespace {

// The icon names the views write out: a MaterialIcon's name, a control's iconName, an entry's icon.
QSet<QString> iconNamesInViews()
{
    static const QRegularExpression named(
        QStringLiteral(R"re((?<![.\w])(?:name|iconName|icon)\s*:\s*"([a-z0-9_]+)")re"));
    QSet<QString> names;
    QDirIterator views(QStringLiteral(MARLOW_SOURCE_DIR "/src"), {QStringLiteral("*.qml")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (views.hasNext()) {
        QFile view(views.next());
        if (!view.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromUtf8(view.readAll());
        for (const QRegularExpressionMatch &match : named.globalMatch(text))
            names.insert(match.captured(1));
    }
    return names;
}

// The glyphs the font's own ligature makes of the name, as a text that spells it out would draw.
QList<quint32> ligatureGlyphs(const QFont &font, const QString &name)
{
    QTextLayout layout(name, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QList<quint32> glyphs;
    for (const QGlyphRun &run : layout.glyphRuns())
        glyphs += run.glyphIndexes();
    return glyphs;
}

} // namespace

// The icon font the views draw with.
class TestMaterialIcons : public QObject
{
    Q_OBJECT

private slots:
    // The desktop holds the same family as WOFF and WOFF2 files beside the
    // TrueType one; a WOFF2 face is decompressed each time it is opened,
    // which cost the first frame about ten milliseconds. FreeType keeps a
    // TrueType file mapped while its face is open, and a decompressed one not.
    void iconsAreDrawnFromTheTrueTypeFile()
    {
        const QString family = loadMaterialIconFont();
        QCOMPARE(family, QStringLiteral("Material Icons"));
        QFont font(family);
        font.setPixelSize(24);
        const QString glyph = materialIconGlyph(QStringLiteral("smart_toy"));
        QVERIFY(!glyph.isEmpty());
        QVERIFY(QFontMetricsF(font).horizontalAdvance(glyph) > 0);

        QFile maps(QStringLiteral("/proc/self/maps"));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        QVERIFY2(maps.readAll().contains(kMaterialIconFontFile), "the icon face is not the TrueType file");
    }

    // An icon missing from the table is drawn as nothing, and a wrong
    // codepoint as another icon: each name is checked against the glyph the
    // font's own ligature gives for it.
    void everyIconTheViewsNameIsItsOwnGlyph()
    {
        QFont font(loadMaterialIconFont());
        font.setPixelSize(24);
        const QSet<QString> names = iconNamesInViews();
        QVERIFY2(names.size() > 50, "the views' icon names were not found");
        QStringList wrong;
        for (const QString &name : names) {
            const QString glyph = materialIconGlyph(name);
            const QList<quint32> expected = ligatureGlyphs(font, name);
            if (expected.size() != 1) {
                wrong << name + QStringLiteral(": not an icon of the font");
                continue;
            }
            if (glyph.isEmpty()) {
                wrong << name + QStringLiteral(": not in the table");
                continue;
            }
            const QList<quint32> drawn = ligatureGlyphs(font, glyph);
            if (drawn != expected)
                wrong << name + QStringLiteral(": another glyph");
        }
        wrong.sort();
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestMaterialIcons)
#include "tst_material_icons.moc"
