/*
 * Derives the roles of a scheme from one seed: fromSeed() gets each role except the error colour
 * from tone(), which keeps the seed's hue, scales its saturation and sets the lightness.
 */
#include "color_scheme.h"

#include <algorithm>

QColor ColorScheme::tone(QColor seed, double saturationFactor, int toneValue)
{
    const QColor hsl = seed.toHsl();
    // Qt reports hue -1 for a grey, which fromHslF() does not accept; 0 is harmless there, since
    // the saturation is 0 too.
    const double hue = std::max(0.0, double(hsl.hslHueF()));
    const double saturation = std::clamp(double(hsl.hslSaturationF()) * saturationFactor, 0.0, 1.0);
    return QColor::fromHslF(float(hue), float(saturation), float(std::clamp(toneValue / 100.0, 0.0, 1.0)));
}

ColorScheme ColorScheme::fromSeed(QColor seed, bool dark)
{
    // Shares of the seed's saturation: a seed at 0.5 gives surfaces 0.5 * 0.08 = 0.04, almost
    // grey.
    constexpr double kNeutral = 0.08;
    constexpr double kNeutralVariant = 0.16;
    constexpr double kSecondary = 0.33;
    ColorScheme s;
    s.dark = dark;
    s.primary = tone(seed, 1.0, dark ? 80 : 40);
    s.onPrimary = tone(seed, 1.0, dark ? 20 : 100);
    s.primaryContainer = tone(seed, 1.0, dark ? 30 : 90);
    s.onPrimaryContainer = tone(seed, 1.0, dark ? 90 : 10);
    s.secondary = tone(seed, kSecondary, dark ? 80 : 40);
    s.surface = tone(seed, kNeutral, dark ? 6 : 99);
    s.onSurface = tone(seed, kNeutral, dark ? 90 : 10);
    s.surfaceVariant = tone(seed, kNeutralVariant, dark ? 30 : 90);
    s.onSurfaceVariant = tone(seed, kNeutralVariant, dark ? 80 : 30);
    s.outline = tone(seed, kNeutralVariant, dark ? 60 : 50);
    s.error = dark ? QColor(0xFF, 0xB4, 0xAB) : QColor(0xBA, 0x1A, 0x1A);
    return s;
}
