#include "theme.h"

#include "core/theme_palette.h"
#include "material_icons.h"

Theme::Theme(QObject *parent)
    : QObject(parent)
    , m_iconFont(loadMaterialIconFont())
{}

QString Theme::icon(const QString &name) const
{
    return materialIconGlyph(name);
}

QColor Theme::primaryFor(const QString &themeKey) const
{
    return ThemePalette::forKey(themeKey).primary;
}

QColor Theme::gradientStartFor(const QString &themeKey) const
{
    return ThemePalette::forKey(themeKey).gradientStart;
}

QColor Theme::gradientEndFor(const QString &themeKey) const
{
    return ThemePalette::forKey(themeKey).gradientEnd;
}

QColor Theme::chatBackgroundFor(const QString &themeKey) const
{
    return ThemePalette::forKey(themeKey).chatBackground;
}
