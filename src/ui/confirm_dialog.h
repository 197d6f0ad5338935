#pragma once

#include "dialog_state.h"
#include "window_dialog_host.h"

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

// What a two-button question asks before something that cannot be undone
// (deleting, blocking): its cancel button always reads "取消".
struct ConfirmRequest
{
    QString title;
    QString text;
    QString confirmText;
    bool destructive = true; // the confirming button in red
    bool filled = false;     // ... as a filled button rather than red text
    QColor colour{};         // set: the title and the confirming button in it (a warning's own)
    bool cancellable = true; // false: a notice with the confirming button alone

    bool operator==(const ConfirmRequest &) const = default;
};

// Where the question is asked: the window's dialog, or a test's double.
class ConfirmOpener
{
public:
    virtual ~ConfirmOpener() = default;
    virtual bool canOpen() const = 0;
    // True only for the confirming button; "取消", a click outside and Escape give false.
    virtual QCoro::Task<bool> openConfirm(ConfirmRequest request) = 0;
};

// The question's texts for its view; confirm() answers true.
class ConfirmDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the confirm opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(bool destructive READ destructive CONSTANT)
    Q_PROPERTY(bool filled READ filled CONSTANT)
    Q_PROPERTY(QColor colour READ colour CONSTANT)
    Q_PROPERTY(bool hasColour READ hasColour CONSTANT)
    Q_PROPERTY(bool cancellable READ cancellable CONSTANT)

public:
    explicit ConfirmDialogState(ConfirmRequest request, QObject *parent = nullptr);

    QString title() const { return m_request.title; }
    QString text() const { return m_request.text; }
    QString confirmText() const { return m_request.confirmText; }
    bool destructive() const { return m_request.destructive; }
    bool filled() const { return m_request.filled; }
    QColor colour() const { return m_request.colour; }
    bool hasColour() const { return m_request.colour.isValid(); }
    bool cancellable() const { return m_request.cancellable; }

    Q_INVOKABLE void confirm();

private:
    ConfirmRequest m_request;
};

// The question as a dialog of the application window.
class WindowConfirmOpener final : public ConfirmOpener
{
public:
    WindowConfirmOpener() = default;
    // Opens on a host shared with other dialogs (a page's), which outlives the opener.
    explicit WindowConfirmOpener(WindowDialogHost *shared)
        : m_host(shared)
    {}
    WindowConfirmOpener(const WindowConfirmOpener &) = delete;
    WindowConfirmOpener &operator=(const WindowConfirmOpener &) = delete;

    void setWindow(QQuickWindow *window) { m_host->setWindow(window); }
    void setDialogObserver(std::function<void(QObject *)> observer) { m_host->setDialogObserver(std::move(observer)); }
    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<bool> openConfirm(ConfirmRequest request) override;

private:
    WindowDialogHost m_own;
    WindowDialogHost *m_host = &m_own;
};
