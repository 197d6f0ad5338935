#pragma once

#include "dialog_state.h"

#include <QCoroTask>
#include <QString>
#include <QtQml/qqmlregistration.h>

class WindowDialogHost;

// A question with two answers: "取消" and the confirming button.
struct ConfirmRequest
{
    QString title;
    QString message;
    QString confirmText;
    bool destructive = false; // the confirming button in red
};

// Where two-button questions are asked ("确认删除", replacing a file). The
// answer is true only for the confirming button; "取消" and closing the
// dialog any other way are no.
class ConfirmOpener
{
public:
    virtual ~ConfirmOpener() = default;
    virtual QCoro::Task<bool> confirm(ConfirmRequest request) = 0;
};

// The question's texts for its view; its answer is true or a dismissal.
class ConfirmDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the confirm opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString message READ message CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(bool destructive READ destructive CONSTANT)

public:
    explicit ConfirmDialogState(ConfirmRequest request, QObject *parent = nullptr);

    QString title() const { return m_request.title; }
    QString message() const { return m_request.message; }
    QString confirmText() const { return m_request.confirmText; }
    bool destructive() const { return m_request.destructive; }

    Q_INVOKABLE void confirm();

private:
    ConfirmRequest m_request;
};

// ConfirmDialog.qml in the window of `host`.
class WindowConfirmOpener final : public ConfirmOpener
{
public:
    explicit WindowConfirmOpener(WindowDialogHost *host)
        : m_host(host)
    {}
    QCoro::Task<bool> confirm(ConfirmRequest request) override;

private:
    WindowDialogHost *m_host;
};
