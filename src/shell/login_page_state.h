#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include "tessel_app_state.h"

// The sign-in form: the two texts, the busy flag while the call runs, and the
// hand-over to the main page, which takes the sign-in page's place.
class LoginPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TesselAppState *appState READ appState WRITE setAppState NOTIFY appStateChanged)
    Q_PROPERTY(QString username READ username WRITE setUsername NOTIFY usernameChanged)
    Q_PROPERTY(QString password READ password WRITE setPassword NOTIFY passwordChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(bool passwordHidden READ passwordHidden NOTIFY passwordHiddenChanged)

public:
    explicit LoginPageState(QObject *parent = nullptr);
    explicit LoginPageState(TesselAppState *appState, QObject *parent = nullptr);

    TesselAppState *appState() const { return m_appState; }
    void setAppState(TesselAppState *appState);
    QString username() const { return m_username; }
    void setUsername(const QString &username);
    QString password() const { return m_password; }
    void setPassword(const QString &password);
    bool busy() const { return m_busy; }
    bool passwordHidden() const { return m_passwordHidden; }

    // The sign-in button; does nothing while a sign-in runs.
    Q_INVOKABLE void login();
    QCoro::Task<> signIn();
    Q_INVOKABLE void togglePasswordHidden();
    Q_INVOKABLE void openResetPassword();
    Q_INVOKABLE void openRegister();

signals:
    void appStateChanged();
    void usernameChanged();
    void passwordChanged();
    void busyChanged();
    void passwordHiddenChanged();

private:
    void setBusy(bool busy);
    void showMessage(const QString &text);
    void pushPage(const Route &route);

    QPointer<TesselAppState> m_appState;
    QString m_username;
    QString m_password;
    bool m_busy = false;
    bool m_passwordHidden = true;
};
