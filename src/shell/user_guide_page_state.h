#pragma once

#include "account_page_state.h"

#include <QColor>
#include <QCoroTask>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The user guide: fixed texts in the primary colour of the user's theme,
// read from the profile when the page opens ("light" until then).
class UserGuidePageState : public AccountPageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor pageColor READ pageColor NOTIFY pageColorChanged)

public:
    using AccountPageState::AccountPageState;

    // How far Up and Down scroll the guide, in pixels.
    static constexpr qreal kScrollStep = 48;

    QColor pageColor() const;
    QCoro::Task<> loadUserTheme();

    // Where the guide, shown from `position` in a view `extent` tall over
    // `contentExtent` of text, goes for `key`: a step for Up and Down, a view
    // for Page Up and Page Down, an end for Home and End, never past one;
    // none for a key that does not scroll.
    static std::optional<qreal> positionAfterKey(int key, qreal position, qreal extent, qreal contentExtent);
    // The same for the view, undefined for a key that does not scroll.
    Q_INVOKABLE QVariant scrolledByKey(int key, qreal position, qreal extent, qreal contentExtent) const;

signals:
    void pageColorChanged();

protected:
    void environmentReady() override;

private:
    std::optional<QString> m_themeKey;
};
