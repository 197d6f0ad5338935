#include "theme.h"

#include "core/theme_palette.h"
#include "material_icons.h"

#include <QTextDocument>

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

QString Theme::placeholderAsTyped(const QString &text) const
{
    if (!Qt::mightBeRichText(text))
        return text;
    // The span keeps it read as markup where the entities alone would not
    // be (a typed "&lt;" becomes "&amp;lt;"). Styled text folds white space:
    // a space that would be folded away is kept as a no-break space, a line
    // break as a break.
    QString shown = QStringLiteral("<span>");
    bool afterSpace = true;
    for (const QChar c : text) {
        if (c == u'\n') {
            shown += QStringLiteral("<br>");
            afterSpace = true;
            continue;
        }
        if (c == u' ') {
            shown += afterSpace ? QStringLiteral("&nbsp;") : QStringLiteral(" ");
            afterSpace = true;
            continue;
        }
        if (c == u'&')
            shown += QStringLiteral("&amp;");
        else if (c == u'<')
            shown += QStringLiteral("&lt;");
        else if (c == u'>')
            shown += QStringLiteral("&gt;");
        else
            shown += c;
        afterSpace = false;
    }
    return shown + QStringLiteral("</span>");
}
