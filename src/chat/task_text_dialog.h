#pragma once

#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Where the text of one item of the edit sheet is edited ("编辑任务").
// Gives the new text, trimmed and never empty, or none when cancelled.
class TaskTextDialogOpener
{
public:
    virtual ~TaskTextDialogOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<QString>> openTaskText(QString text) = 0;
};

// One open "编辑任务": the text, at most 5000 characters. "确定" with a
// blank text does nothing.
class TaskTextDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the task text opener")
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY textChanged)

public:
    static constexpr int kLimit = 5000;

    explicit TaskTextDialogState(const QString &text, std::shared_ptr<DialogAnswer> answer = nullptr,
                                 QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    QString counterText() const;

    Q_INVOKABLE void confirm();

signals:
    void textChanged();
    // The text was cut to the limit: the view takes it back.
    void textReplaced();

private:
    QString m_text;
};

class WindowTaskTextDialogOpener final : public TaskTextDialogOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    explicit WindowTaskTextDialogOpener(WindowDialogHost *host)
        : m_host(host)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<std::optional<QString>> openTaskText(QString text) override;

private:
    WindowDialogHost *m_host;
};
