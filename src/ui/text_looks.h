#pragma once

#include <QFont>
#include <QList>
#include <QString>

// A look a view draws text in: the application's families at a pixel size
// and weight, or another family (an icon font).
struct TextLook
{
    static TextLook text(int pixelSize, QFont::Weight weight) { return {pixelSize, weight, {}, {}}; }
    static TextLook icon(const QString &family, int pixelSize, const QString &glyph)
    {
        return {pixelSize, QFont::Normal, family, glyph};
    }

    int pixelSize = 14;
    QFont::Weight weight = QFont::Normal;
    QString family; // empty: the application's font
    QString sample; // empty: Latin and Chinese text
};

// Makes this thread's font engines of `looks`, and shapes a sample in each:
// the fontconfig match, the face and the shaping plans that the first text of
// each look would otherwise pay for while its view is made. Texts made later
// on this thread in the same look find them in Qt's font cache; a look made
// before costs next to nothing.
void prepareTextLooks(const QList<TextLook> &looks);
