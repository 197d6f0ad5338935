#pragma once

#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// A question of the chat's flows: a title, a text and one or two buttons.
struct ConfirmRequest
{
    QString title;
    QString text;
    QString confirmText = QStringLiteral("确定");
    QString cancelText = QStringLiteral("取消"); // empty: the confirming button alone
    QColor titleColor;                           // invalid: the dialog's own
    QColor confirmColor;                         // invalid: the dialog's own

    bool operator==(const ConfirmRequest &) const = default;
};

// Where the chat's questions are asked. True only when the confirming
// button was pressed; "取消", a click outside and Escape give false.
class ConfirmDialogOpener
{
public:
    virtual ~ConfirmDialogOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<bool> confirm(ConfirmRequest request) = 0;
};

// One open question.
class ConfirmDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the confirm dialog opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(bool hasTitleColor READ hasTitleColor CONSTANT)
    Q_PROPERTY(QColor titleColor READ titleColor CONSTANT)
    Q_PROPERTY(bool hasConfirmColor READ hasConfirmColor CONSTANT)
    Q_PROPERTY(QColor confirmColor READ confirmColor CONSTANT)

public:
    explicit ConfirmDialogState(ConfirmRequest request, std::shared_ptr<DialogAnswer> answer = nullptr,
                                QObject *parent = nullptr);

    QString title() const { return m_request.title; }
    QString text() const { return m_request.text; }
    QString confirmText() const { return m_request.confirmText; }
    QString cancelText() const { return m_request.cancelText; }
    bool hasTitleColor() const { return m_request.titleColor.isValid(); }
    QColor titleColor() const { return m_request.titleColor; }
    bool hasConfirmColor() const { return m_request.confirmColor.isValid(); }
    QColor confirmColor() const { return m_request.confirmColor; }

    Q_INVOKABLE void choose(bool confirmed);

private:
    ConfirmRequest m_request;
};

// Shows the questions in the window through its dialog host.
class WindowConfirmDialogOpener final : public ConfirmDialogOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    explicit WindowConfirmDialogOpener(WindowDialogHost *host)
        : m_host(host)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<bool> confirm(ConfirmRequest request) override;

private:
    WindowDialogHost *m_host;
};
