#pragma once

#include "account_forms.h"
#include "ui/message_bar_queue.h"
#include "ui/page_environment.h"
#include "ui/page_start.h"

#include <QObject>
#include <QPointer>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ApiService;
class ImagePicker;
class PreferenceStore;
class TransferFolder;
class UrlOpener;
class WindowDialogHost;

// What the account pages use beyond their PageEnvironment: the store of
// string preferences (the one the chat reads its background and looks from),
// the desktop's browser and the picture picker. Made on first use with the
// desktop's; main and tests configure their own.
struct AccountPageServices
{
    std::shared_ptr<PreferenceStore> preferences;
    std::shared_ptr<UrlOpener> urls;
    std::shared_ptr<ImagePicker> images;
    // Where the picker fits its copies; each goes once its upload ended.
    std::shared_ptr<TransferFolder> folder;

    static AccountPageServices &instance();
    static void configure(AccountPageServices services);
    // Where the pages' dialogs and the picker's file dialog open: the
    // window's host once the root handed it in, else one of their own.
    static WindowDialogHost &dialogHost();
    // The window's host, taken unless the pages made their own before; that
    // one then opens in the host's window.
    static void useWindowHost(std::shared_ptr<WindowDialogHost> host);
};

// A picked picture's copy fitted for its upload: it goes from the transfer
// folder when this goes out of scope, whatever became of the upload (a
// picture the user's own folder holds is left alone).
class FittedCopy
{
public:
    FittedCopy(std::shared_ptr<TransferFolder> folder, QString path);
    ~FittedCopy();
    FittedCopy(const FittedCopy &) = delete;
    FittedCopy &operator=(const FittedCopy &) = delete;

private:
    std::shared_ptr<TransferFolder> m_folder;
    QString m_path;
};

// The base of the account pages' states: the environment the page was
// handed, the busy flag of its one request at a time, the form's field
// messages, and the window's message bar.
class AccountPageState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the base of the account pages' states")
    Q_PROPERTY(PageEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    // A map for the view (field key to message), typed loosely so views index it by key.
    Q_PROPERTY(QVariant fieldErrors READ fieldErrorsValue NOTIFY fieldErrorsChanged)

public:
    explicit AccountPageState(QObject *parent = nullptr);
    AccountPageState(PageEnvironment *environment, AccountPageServices services, QObject *parent = nullptr);

    PageEnvironment *environment() const { return m_environment; }
    void setEnvironment(PageEnvironment *environment);
    bool busy() const { return m_busy; }
    QVariantMap fieldErrors() const { return m_fieldErrors; }
    QVariant fieldErrorsValue() const { return m_fieldErrors; }

    // The back arrow.
    Q_INVOKABLE void goBack();

signals:
    void environmentChanged();
    void busyChanged();
    void fieldErrorsChanged();

protected:
    // Called once a view hands the page its environment; a test that makes
    // the state with one runs the page's loads itself.
    virtual void environmentReady() {}

    ApiService *api() const;
    Navigator *navigator() const;
    const AccountPageServices &services() const { return m_services; }
    std::shared_ptr<TimerFactory> timers() const;
    void setBusy(bool busy);
    // Shows each failing field's message under it; true when none failed.
    bool applyFieldErrors(AccountForms::FieldErrors errors);
    void showMessage(const QString &text, MessageBarQueue::Tone tone = MessageBarQueue::Tone::Normal,
                     std::chrono::milliseconds duration = MessageBarQueue::kDefaultDuration);
    // Pushes a page; a page missing from this build is a console line.
    void pushPage(const Route &route);
    // Pops this page, once: an answer after the back arrow closes nothing more.
    void leave() { m_exit.leave(navigator()); }

private:
    QPointer<PageEnvironment> m_environment;
    AccountPageServices m_services;
    bool m_busy = false;
    QVariantMap m_fieldErrors;
    PageExit m_exit;
};
