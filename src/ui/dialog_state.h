#pragma once

#include "dialog_answer.h"

#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// The base of every dialog's or sheet's state: holds the dialog's one answer
// and asks the view to close once it is given. A feature's state derives from
// it, finishes with its result, and its view calls dismiss() when it closes
// any other way. A state that goes away unanswered counts as dismissed.
class DialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a dialog opener")
    Q_PROPERTY(bool answered READ answered NOTIFY answeredChanged)

public:
    // Without an answer object the state makes its own.
    explicit DialogState(std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);
    ~DialogState() override;

    const std::shared_ptr<DialogAnswer> &answer() const { return m_answer; }
    bool answered() const { return m_answer->done(); }

    // Closed without an answer (a click outside, Escape, dragged away, or the
    // flow closing it); does nothing once answered.
    Q_INVOKABLE void dismiss();

signals:
    void answeredChanged();
    // For the view: the answer is in, close.
    void closeRequested();

protected:
    // The first answer counts; the view is asked to close.
    void finish(std::optional<QVariant> result);

private:
    std::shared_ptr<DialogAnswer> m_answer;
};
