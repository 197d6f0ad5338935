#pragma once

#include <QString>

// The Material icon font of the system (Debian's fonts-material-design-icons-iconfont).
inline constexpr auto kMaterialIconFontFile =
    "/usr/share/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf";

// Loads the font once and gives its family name.
QString loadMaterialIconFont();
// The glyph of an icon by its Material name; an unknown name gives nothing.
QString materialIconGlyph(const QString &name);
