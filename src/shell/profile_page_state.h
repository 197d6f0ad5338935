#pragma once

#include "account_page_state.h"
#include "core/user.h"
#include "platform/image_picker.h"
#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QColor>
#include <QCoroTask>
#include <QDateTime>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// A membership level by the account's age.
struct ProfileLevel
{
    QString text;
    QString icon;
    QColor color;
    bool operator==(const ProfileLevel &) const = default;
};

// The level of an account created at `createdAt` (the server's text), seen at
// `now`: whole days between them, cut towards zero; a text without a zone is
// `zone`'s wall clock. No text, or one that does not read, is "新手".
ProfileLevel profileLevel(const std::optional<QString> &createdAt, const QDateTime &now, const QTimeZone &zone);

// The dialog that asks for the password and the word DELETE before the
// account goes. It stays open while the deletion runs (both buttons off) and
// after a refused input or a failure; it closes on success.
class DeleteAccountDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the delete-account opener")
    Q_PROPERTY(QString password MEMBER m_password NOTIFY textsChanged)
    Q_PROPERTY(QString confirmation MEMBER m_confirmation NOTIFY textsChanged)
    Q_PROPERTY(bool running READ running NOTIFY runningChanged)

public:
    // Tries the deletion with the password as typed and the confirmation
    // trimmed; true when the account is gone.
    using Attempt = std::function<QCoro::Task<bool>(QString password, QString confirmation)>;

    explicit DeleteAccountDialogState(Attempt attempt, QObject *parent = nullptr);

    bool running() const { return m_running; }
    void setTexts(QString password, QString confirmation);

    // "确认删除"; ignored while a deletion runs.
    Q_INVOKABLE void confirm();
    QCoro::Task<> runAttempt();

signals:
    void textsChanged();
    void runningChanged();

private:
    void setRunning(bool running);

    Attempt m_attempt;
    QString m_password;
    QString m_confirmation;
    bool m_running = false;
};

// Where the dialog opens: the window, or a test's double. Completes once the
// dialog is gone.
class DeleteAccountOpener
{
public:
    virtual ~DeleteAccountOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<> openDeleteAccount(DeleteAccountDialogState::Attempt attempt) = 0;
};

class WindowDeleteAccountOpener final : public DeleteAccountOpener
{
public:
    explicit WindowDeleteAccountOpener(WindowDialogHost *host)
        : m_host(host)
    {}
    bool canOpen() const override { return m_host->canOpen(); }
    QCoro::Task<> openDeleteAccount(DeleteAccountDialogState::Attempt attempt) override;

private:
    WindowDialogHost *m_host;
};

// Where the avatar's picture comes from: the camera or the library.
enum class AvatarSource { Camera, Library };

// The dialog "选择头像": two choices, or closed without one.
class AvatarSourceDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the avatar-source opener")

public:
    using DialogState::DialogState;
    Q_INVOKABLE void chooseCamera() { finish(QVariant(int(AvatarSource::Camera))); }
    Q_INVOKABLE void chooseLibrary() { finish(QVariant(int(AvatarSource::Library))); }
};

class AvatarSourceOpener
{
public:
    virtual ~AvatarSourceOpener() = default;
    virtual QCoro::Task<std::optional<AvatarSource>> openAvatarSource() = 0;
};

class WindowAvatarSourceOpener final : public AvatarSourceOpener
{
public:
    explicit WindowAvatarSourceOpener(WindowDialogHost *host)
        : m_host(host)
    {}
    QCoro::Task<std::optional<AvatarSource>> openAvatarSource() override;

private:
    WindowDialogHost *m_host;
};

// The signed-in user's account: avatar, name, level, dates, the phone number
// (the one field saved), the e-mail address, the id, and the deletion.
class ProfilePageState : public AccountPageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QVariant user READ userValue WRITE setUserValue NOTIFY currentUserChanged)
    Q_PROPERTY(QString username READ username NOTIFY currentUserChanged)
    Q_PROPERTY(QString avatarUrl READ avatarUrl NOTIFY currentUserChanged)
    Q_PROPERTY(QString levelText READ levelText NOTIFY currentUserChanged)
    Q_PROPERTY(QString levelIcon READ levelIcon NOTIFY currentUserChanged)
    Q_PROPERTY(QColor levelColor READ levelColor NOTIFY currentUserChanged)
    Q_PROPERTY(QString createdText READ createdText NOTIFY currentUserChanged)
    Q_PROPERTY(QString userIdText READ userIdText NOTIFY currentUserChanged)
    Q_PROPERTY(QString phone MEMBER m_phone NOTIFY fieldsChanged)
    Q_PROPERTY(QString email READ email NOTIFY fieldsChanged)

public:
    explicit ProfilePageState(QObject *parent = nullptr);
    ProfilePageState(PageEnvironment *environment, AccountPageServices services, DeleteAccountOpener *deleteDialog,
                     AvatarSourceOpener *sourceDialog, QObject *parent = nullptr);

    static constexpr ImageLimits kAvatarLimits{512, 512, 80};

    void setUser(const User &user);
    QVariant userValue() const { return QVariant::fromValue(m_currentUser); }
    void setUserValue(const QVariant &value);
    const User &currentUser() const { return m_currentUser; }
    QString username() const { return m_currentUser.username; }
    QString avatarUrl() const;
    ProfileLevel level() const;
    QString levelText() const { return level().text; }
    QString levelIcon() const { return level().icon; }
    QColor levelColor() const { return level().color; }
    QString createdText() const;
    QString userIdText() const;
    QString phone() const { return m_phone; }
    void setPhone(QString phone);
    QString email() const { return m_email; }

    Q_INVOKABLE void save();
    Q_INVOKABLE void openDeleteDialog();
    Q_INVOKABLE void changeAvatar();
    QCoro::Task<> pickAndUploadAvatar();
    QCoro::Task<> loadUserProfile();
    QCoro::Task<> saveProfile();
    QCoro::Task<> showDeleteAccountDialog();
    QCoro::Task<bool> deleteAccount(QString password, QString confirmation);

signals:
    void currentUserChanged();
    void fieldsChanged();

protected:
    void environmentReady() override;

private:
    void takeUser(const User &user);
    // The dialog's attempt: the page may be gone by the time it is made.
    static QCoro::Task<bool> attemptDeletion(QPointer<ProfilePageState> page, QString password, QString confirmation);

    User m_currentUser;
    QString m_phone;
    QString m_email;
    DeleteAccountOpener *m_deleteDialog = nullptr;
    AvatarSourceOpener *m_sourceDialog = nullptr;
};
