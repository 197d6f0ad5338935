#pragma once

#include "account_page_state.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A form with a verification-code button beside its code field: the
// button's label and state follow the busy flag and the countdown, whose
// seconds are followed by `unit`.
class VerificationCodeFormState : public AccountPageState
{
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QString codeButtonText READ codeButtonText NOTIFY codeButtonChanged)
    Q_PROPERTY(bool codeButtonEnabled READ codeButtonEnabled NOTIFY codeButtonChanged)

public:
    VerificationCodeFormState(QString unit, QObject *parent);
    VerificationCodeFormState(QString unit, PageEnvironment *environment, AccountPageServices services,
                              QObject *parent);

    QString codeButtonText() const { return m_countdown.label(m_unit); }
    bool codeButtonEnabled() const { return !busy() && m_countdown.remaining() == 0; }
    const VerificationCountdown &countdown() const { return m_countdown; }

    // The code button; ignored while it cannot be pressed.
    Q_INVOKABLE void sendCode();
    virtual QCoro::Task<> requestCode() = 0;

signals:
    void codeButtonChanged();

protected:
    void startCountdown() { m_countdown.start(); }

private:
    void follow();

    QString m_unit;
    VerificationCountdown m_countdown;
};

// The registration page: a code for the e-mail address, then the five
// fields and the account. Success signs the user in and leaves only the
// main page on the stack.
class RegisterPageState : public VerificationCodeFormState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString username MEMBER m_username NOTIFY textsChanged)
    Q_PROPERTY(QString email MEMBER m_email NOTIFY textsChanged)
    Q_PROPERTY(QString code MEMBER m_code NOTIFY textsChanged)
    Q_PROPERTY(QString password MEMBER m_password NOTIFY textsChanged)
    Q_PROPERTY(QString confirmation MEMBER m_confirmation NOTIFY textsChanged)
    Q_PROPERTY(bool passwordHidden MEMBER m_passwordHidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool confirmationHidden MEMBER m_confirmationHidden NOTIFY hiddenChanged)

public:
    explicit RegisterPageState(QObject *parent = nullptr);
    RegisterPageState(PageEnvironment *environment, AccountPageServices services, QObject *parent = nullptr);

    void setTexts(QString username, QString email, QString code, QString password, QString confirmation);
    Q_INVOKABLE void submit();
    QCoro::Task<> requestCode() override;
    QCoro::Task<> registerAccount();

signals:
    void textsChanged();
    void hiddenChanged();

private:
    QString m_username, m_email, m_code, m_password, m_confirmation;
    bool m_passwordHidden = true;
    bool m_confirmationHidden = true;
};

// The reset of a forgotten password with a code sent to the account's
// address; success closes the page back to the sign-in page.
class ResetPasswordPageState : public VerificationCodeFormState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString email MEMBER m_email NOTIFY textsChanged)
    Q_PROPERTY(QString code MEMBER m_code NOTIFY textsChanged)
    Q_PROPERTY(QString newPassword MEMBER m_newPassword NOTIFY textsChanged)
    Q_PROPERTY(QString confirmation MEMBER m_confirmation NOTIFY textsChanged)
    Q_PROPERTY(bool newPasswordHidden MEMBER m_newPasswordHidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool confirmationHidden MEMBER m_confirmationHidden NOTIFY hiddenChanged)

public:
    explicit ResetPasswordPageState(QObject *parent = nullptr);
    ResetPasswordPageState(PageEnvironment *environment, AccountPageServices services, QObject *parent = nullptr);

    void setTexts(QString email, QString code, QString newPassword, QString confirmation);
    Q_INVOKABLE void submit();
    QCoro::Task<> requestCode() override;
    QCoro::Task<> resetPassword();

signals:
    void textsChanged();
    void hiddenChanged();

private:
    QString m_email, m_code, m_newPassword, m_confirmation;
    bool m_newPasswordHidden = true;
    bool m_confirmationHidden = true;
};

// The signed-in user's password change; success closes the page.
class ChangePasswordPageState : public AccountPageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString oldPassword MEMBER m_oldPassword NOTIFY textsChanged)
    Q_PROPERTY(QString newPassword MEMBER m_newPassword NOTIFY textsChanged)
    Q_PROPERTY(QString confirmation MEMBER m_confirmation NOTIFY textsChanged)
    Q_PROPERTY(bool oldPasswordHidden MEMBER m_oldPasswordHidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool newPasswordHidden MEMBER m_newPasswordHidden NOTIFY hiddenChanged)
    Q_PROPERTY(bool confirmationHidden MEMBER m_confirmationHidden NOTIFY hiddenChanged)

public:
    using AccountPageState::AccountPageState;

    void setTexts(QString oldPassword, QString newPassword, QString confirmation);

    Q_INVOKABLE void submit();
    QCoro::Task<> changePassword();

signals:
    void textsChanged();
    void hiddenChanged();

private:
    QString m_oldPassword, m_newPassword, m_confirmation;
    bool m_oldPasswordHidden = true;
    bool m_newPasswordHidden = true;
    bool m_confirmationHidden = true;
};
