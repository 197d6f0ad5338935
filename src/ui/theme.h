#pragma once

#include <QColor>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Colours and sizes the views share, the theme palette, the icon font, and
// a placeholder's text as typed. Stateless: each engine gets its own.
class Theme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QColor brand READ brand CONSTANT)
    Q_PROPERTY(QColor brandDeep READ brandDeep CONSTANT)
    Q_PROPERTY(QColor badge READ badge CONSTANT)
    Q_PROPERTY(QColor guide READ guide CONSTANT)
    Q_PROPERTY(QColor placeholderIcon READ placeholderIcon CONSTANT)
    Q_PROPERTY(QColor placeholderText READ placeholderText CONSTANT)
    Q_PROPERTY(QColor messageBarNormal READ messageBarNormal CONSTANT)
    Q_PROPERTY(QColor messageBarSuccess READ messageBarSuccess CONSTANT)
    Q_PROPERTY(QColor messageBarError READ messageBarError CONSTANT)
    Q_PROPERTY(QColor messageBarWarning READ messageBarWarning CONSTANT)
    Q_PROPERTY(QColor danger READ danger CONSTANT)
    Q_PROPERTY(QColor positive READ positive CONSTANT)
    Q_PROPERTY(QColor nearBlack READ nearBlack CONSTANT)
    Q_PROPERTY(QColor divider READ divider CONSTANT)
    Q_PROPERTY(QColor online READ online CONSTANT)
    Q_PROPERTY(QColor warning READ warning CONSTANT)
    Q_PROPERTY(QColor link READ link CONSTANT)
    Q_PROPERTY(QColor socialBackground READ socialBackground CONSTANT)
    Q_PROPERTY(QColor composer READ composer CONSTANT)       // the sticky-note composer's bar and choices
    Q_PROPERTY(QColor noteDefault READ noteDefault CONSTANT) // a sticky note without a colour of its own
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
    Q_PROPERTY(int cardRadius MEMBER m_cardRadius CONSTANT)
    Q_PROPERTY(int messageBarRadius MEMBER m_messageBarRadius CONSTANT)
    Q_PROPERTY(int badgeRadius MEMBER m_badgeRadius CONSTANT)
    Q_PROPERTY(int spacing MEMBER m_spacing CONSTANT)
    Q_PROPERTY(int drawerWidth MEMBER m_drawerWidth CONSTANT)

public:
    explicit Theme(QObject *parent = nullptr);

    QColor brand() const { return QColor(0x66, 0x7E, 0xEA); }
    QColor brandDeep() const { return QColor(0x76, 0x4B, 0xA2); }
    QColor badge() const { return QColor(0xF4, 0x43, 0x36); }
    QColor guide() const { return QColor(0xFF, 0x98, 0x00); }
    QColor placeholderIcon() const { return QColor(0xE0, 0xE0, 0xE0); }
    QColor placeholderText() const { return QColor(0x9E, 0x9E, 0x9E); }
    QColor messageBarNormal() const { return QColor(0x32, 0x32, 0x32); }
    QColor messageBarSuccess() const { return QColor(0x2E, 0x7D, 0x32); }
    QColor messageBarError() const { return QColor(0xC6, 0x28, 0x28); }
    QColor messageBarWarning() const { return QColor(0xEF, 0x6C, 0x00); }
    // Destructive buttons and icons (delete, cancel a transfer), and the positive ones (download).
    QColor danger() const { return QColor(0xF4, 0x43, 0x36); }
    QColor positive() const { return QColor(0x4C, 0xAF, 0x50); }
    QColor nearBlack() const { return QColor(0x21, 0x21, 0x21); }
    QColor divider() const { return QColor(0xEE, 0xEE, 0xEE); }
    QColor online() const { return QColor(0x4C, 0xAF, 0x50); }
    QColor warning() const { return QColor(0xFF, 0x98, 0x00); }
    QColor link() const { return QColor(0x21, 0x96, 0xF3); }
    QColor socialBackground() const { return QColor(0xF5, 0xF5, 0xF5); }
    QColor composer() const { return QColor(0x66, 0x7E, 0xEA); }
    QColor noteDefault() const { return QColor(0xFF, 0xF9, 0xC4); }
    QString iconFont() const { return m_iconFont; }

    Q_INVOKABLE QString icon(const QString &name) const;
    Q_INVOKABLE QColor primaryFor(const QString &themeKey) const;
    Q_INVOKABLE QColor gradientStartFor(const QString &themeKey) const;
    Q_INVOKABLE QColor gradientEndFor(const QString &themeKey) const;
    Q_INVOKABLE QColor chatBackgroundFor(const QString &themeKey) const;
    // `text` for a field's placeholder, which Qt 6.4 draws as styled text
    // whenever the text looks like markup and gives no say in it: a name in
    // it shows as typed. A text that does not look like markup is drawn
    // plain already and comes back as it is.
    Q_INVOKABLE QString placeholderAsTyped(const QString &text) const;

private:
    QString m_iconFont;
    int m_cardRadius = 20;
    int m_messageBarRadius = 10;
    int m_badgeRadius = 12;
    int m_spacing = 16;
    int m_drawerWidth = 304;
};
