#pragma once

#include <QColor>
#include <QString>
#include <QStringList>

// The colours a theme key gives to app bars, gradients and the chat
// background. Keys compare exactly; an unknown key gets the "auto" colours.
struct ThemePalette
{
    QColor primary;
    QColor gradientStart;
    QColor gradientEnd;
    QColor chatBackground;

    static ThemePalette forKey(const QString &key);
    // The keys with colours of their own, "auto" last.
    static QStringList keys();

    bool operator==(const ThemePalette &) const = default;
};

QColor getThemePrimaryColor(const QString &key);

// How far apart two opaque colours read, from 1 (the same) to 21 (black on white).
double contrastRatio(const QColor &a, const QColor &b);
// `colour`, darkened step by step until it reads on the light `ground` at
// `ratio` or better; as it is when it already does.
QColor readableOnLight(const QColor &colour, const QColor &ground, double ratio);
