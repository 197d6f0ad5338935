#pragma once

#include "account_page_state.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// One card of the theme page: the key it saves and how the card looks.
struct ThemeCard
{
    QString group;
    QString key;
    QString title;
    QString description;
    QString icon;
    unsigned firstColor;
    unsigned secondColor;
};

// The theme page's cards, in display order.
const QList<ThemeCard> &themeCatalogue();

// The theme page: saving a key in the server profile, then closing itself
// with true so the settings page reloads and tells the main page.
class ThemeSelectionPageState : public AccountPageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString selectedTheme READ selectedTheme NOTIFY selectedThemeChanged)
    // The profile's theme as the page opens ("light" when it has none).
    Q_PROPERTY(QString currentTheme READ selectedTheme WRITE setCurrentTheme NOTIFY selectedThemeChanged)
    Q_PROPERTY(QVariantList basicThemes READ basicThemes CONSTANT)
    Q_PROPERTY(QVariantList youngThemes READ youngThemes CONSTANT)

public:
    static constexpr std::chrono::milliseconds kCloseDelay{500};
    static constexpr std::chrono::milliseconds kMessageDuration{2000};

    using AccountPageState::AccountPageState;

    QString selectedTheme() const { return m_selectedTheme; }
    // Marks the theme in use as the page opens.
    void setCurrentTheme(const QString &key);
    QVariantList basicThemes() const;
    QVariantList youngThemes() const;

    // A card's tap; ignored while a save runs.
    Q_INVOKABLE void chooseTheme(const QString &key);
    QCoro::Task<> saveTheme(QString key, QString title);

signals:
    void selectedThemeChanged();

private:
    void markTheme(const QString &key);

    QString m_selectedTheme = QStringLiteral("light");
};
