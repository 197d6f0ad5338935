#pragma once

#include "account_page_state.h"

#include <QColor>
#include <QCoroTask>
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

    QColor pageColor() const;
    QCoro::Task<> loadUserTheme();

signals:
    void pageColorChanged();

protected:
    void environmentReady() override;

private:
    std::optional<QString> m_themeKey;
};
