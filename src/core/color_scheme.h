#pragma once

#include <QColor>
#include <QMetaType>
#include <QtQmlIntegration/qqmlintegration.h>

// A light or dark colour scheme derived from one seed colour: the seed's hue
// at the tones Material uses for each role (Qt 6.4 has no Material 3 scheme).
struct ColorScheme
{
    Q_GADGET
    QML_VALUE_TYPE(colorScheme)
    Q_PROPERTY(QColor primary MEMBER primary CONSTANT)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary CONSTANT)
    Q_PROPERTY(QColor primaryContainer MEMBER primaryContainer CONSTANT)
    Q_PROPERTY(QColor onPrimaryContainer MEMBER onPrimaryContainer CONSTANT)
    Q_PROPERTY(QColor secondary MEMBER secondary CONSTANT)
    Q_PROPERTY(QColor surface MEMBER surface CONSTANT)
    Q_PROPERTY(QColor onSurface MEMBER onSurface CONSTANT)
    Q_PROPERTY(QColor surfaceVariant MEMBER surfaceVariant CONSTANT)
    Q_PROPERTY(QColor onSurfaceVariant MEMBER onSurfaceVariant CONSTANT)
    Q_PROPERTY(QColor outline MEMBER outline CONSTANT)
    Q_PROPERTY(QColor error MEMBER error CONSTANT)
    Q_PROPERTY(bool dark MEMBER dark CONSTANT)
public:
    QColor primary, onPrimary, primaryContainer, onPrimaryContainer, secondary;
    QColor surface, onSurface, surfaceVariant, onSurfaceVariant, outline, error;
    bool dark = false;

    static ColorScheme fromSeed(QColor seed, bool dark);
    // The tone (0 black .. 100 white) of the seed's hue at a given colourfulness.
    static QColor tone(QColor seed, double saturationFactor, int tone);
};

Q_DECLARE_METATYPE(ColorScheme)
