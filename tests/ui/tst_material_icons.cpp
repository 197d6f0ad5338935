#include "ui/material_icons.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QTest>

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
};

QTEST_MAIN(TestMaterialIcons)
#include "tst_material_icons.moc"
