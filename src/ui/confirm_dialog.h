#pragma once

#include "dialog_state.h"
#include "window_dialog_host.h"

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

public:
    explicit ConfirmDialogState(ConfirmRequest request, QObject *parent = nullptr);

    QString title() const { return m_request.title; }
    QString text() const { return m_request.text; }
    QString confirmText() const { return m_request.confirmText; }
    bool destructive() const { return m_request.destructive; }
    bool filled() const { return m_request.filled; }

    Q_INVOKABLE void confirm();

private:
    ConfirmRequest m_request;
};

// The question as a dialog of the application window.
class WindowConfirmOpener final : public ConfirmOpener
{
public:
    void setWindow(QQuickWindow *window) { m_host.setWindow(window); }
    void setDialogObserver(std::function<void(QObject *)> observer) { m_host.setDialogObserver(std::move(observer)); }
    bool canOpen() const override { return m_host.canOpen(); }
    QCoro::Task<bool> openConfirm(ConfirmRequest request) override;

private:
    WindowDialogHost m_host;
};
