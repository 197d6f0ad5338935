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
