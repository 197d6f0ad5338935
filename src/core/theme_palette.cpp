/*
 * Looks up a theme's four colours by key in a table built on first use, and measures and adjusts
 * legibility with the WCAG contrast formula. readableOnLight relies on contrastRatio to decide
 * when to stop darkening.
 */
#include "theme_palette.h"

#include <QHash>
#include <algorithm>
#include <cmath>

namespace {

// QColor::fromRgb ignores the alpha byte, so the six-digit literals below give opaque colours.
ThemePalette rgb(QRgb primary, QRgb start, QRgb end, QRgb chat)
{
    return {QColor::fromRgb(primary), QColor::fromRgb(start), QColor::fromRgb(end), QColor::fromRgb(chat)};
}

const ThemePalette &autoPalette()
{
    static const ThemePalette palette = rgb(0x1E90FF, 0x1E90FF, 0x00BFFF, 0x99CCFF);
    return palette;
}

const QHash<QString, ThemePalette> &palettes()
{
    // "auto" has no row, since it is the fallback of forKey. A new theme needs a row here and an
    // entry in keys().
    static const QHash<QString, ThemePalette> table = {
        {QStringLiteral("candy"), rgb(0xFF69B4, 0xFF69B4, 0xFFB6D9, 0xFFB3D9)},
        {QStringLiteral("sunset"), rgb(0xFF8C42, 0xFF8C42, 0xFFB84D, 0xFFCC99)},
        {QStringLiteral("ocean"), rgb(0x0066FF, 0x0066FF, 0x00B4DB, 0x99DDFF)},
        {QStringLiteral("grass"), rgb(0x8BC34A, 0x8BC34A, 0x9CCC65, 0xD4EE9F)},
        {QStringLiteral("dark"), rgb(0x424242, 0x424242, 0x1A1A1A, 0x242424)},
        {QStringLiteral("light"), rgb(0x667EEA, 0x667EEA, 0x764BA2, 0xDCE3F0)},
    };
    return table;
}

} // namespace

ThemePalette ThemePalette::forKey(const QString &key)
{
    return palettes().value(key, autoPalette());
}

QStringList ThemePalette::keys()
{
    return {QStringLiteral("candy"), QStringLiteral("sunset"), QStringLiteral("ocean"), QStringLiteral("grass"),
            QStringLiteral("dark"),  QStringLiteral("light"),  QStringLiteral("auto")};
}

QColor getThemePrimaryColor(const QString &key)
{
    return ThemePalette::forKey(key).primary;
}

double contrastRatio(const QColor &a, const QColor &b)
{
    // WCAG relative luminance: undo the sRGB curve per channel, then weight the channels.
    const auto luminance = [](const QColor &colour) {
        const auto linear = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
    };
    // The offset keeps the divisor above zero: white on black is 1.05 / 0.05 = 21.
    const double first = luminance(a) + 0.05;
    const double second = luminance(b) + 0.05;
    return std::max(first, second) / std::min(first, second);
}

QColor readableOnLight(const QColor &colour, const QColor &ground, double ratio)
{
    QColor shown = colour;
    // Each step divides the HSV value by 1.12. The cap of 32 steps ends the loop when the ratio
    // cannot be reached, and the result may then fall short of it.
    for (int step = 0; step < 32 && contrastRatio(shown, ground) < ratio; ++step)
        shown = shown.darker(112);
    return shown;
}
