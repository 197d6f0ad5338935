#pragma once

#include "dialog_answer.h"

#include <QObject>
#include <QPointer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// The base of every dialog's or sheet's state: holds the dialog's one answer
// and asks the view to close once it is given. A feature's state derives from
// it, finishes with its result, and its view calls dismiss() when it closes
// any other way. A state that goes away unanswered counts as dismissed.
//
// A state is busy while a call it sent runs (DialogCall). A busy dialog is
// not closed but by its own answer: its view holds off every way of closing
// it, a dismissal meanwhile waits for the call's end, and the host keeps a
// busy state whose view went anyway, so what follows a sent call happens.
class DialogState : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a dialog opener")
    Q_PROPERTY(bool answered READ answered NOTIFY answeredChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    // Without an answer object the state makes its own.
    explicit DialogState(std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);
    ~DialogState() override;

    const std::shared_ptr<DialogAnswer> &answer() const { return m_answer; }
    bool answered() const { return m_answer->done(); }
    bool busy() const { return m_calls > 0; }

    // Closed without an answer (a click outside, Escape, dragged away, or the
    // flow closing it); does nothing once answered. While busy it counts
    // once the calls ended, unless they answered.
    Q_INVOKABLE void dismiss();

signals:
    void answeredChanged();
    void busyChanged();
    // For the view: the answer is in, close.
    void closeRequested();

protected:
    // The first answer counts; the view is asked to close.
    void finish(std::optional<QVariant> result);

private:
    friend class DialogCall;
    void beginCall();
    void endCall();

    std::shared_ptr<DialogAnswer> m_answer;
    int m_calls = 0;
    bool m_dismissWaiting = false;
};

// Keeps its dialog busy from its making until end() or its own end: held
// in the coroutine across the call the dialog sent. The dialog may go first.
class DialogCall
{
public:
    explicit DialogCall(DialogState &state);
    ~DialogCall();
    DialogCall(const DialogCall &) = delete;
    DialogCall &operator=(const DialogCall &) = delete;

    // The call is over before the coroutine is (a later question is no call).
    void end();

private:
    QPointer<DialogState> m_state;
};
