#pragma once

#include <QCoroTask>
#include <QObject>
#include <QVariant>
#include <memory>
#include <optional>

// The one answer of one dialog, shared by the dialog's state and whoever
// waits for it, so either may go first. No value means the dialog was closed
// without an answer (a click outside, Escape, its window going away).
class DialogAnswer : public QObject
{
    Q_OBJECT
public:
    bool done() const { return m_done; }
    const std::optional<QVariant> &result() const { return m_result; }

    // The first answer counts; later ones are ignored.
    void answer(std::optional<QVariant> value);

signals:
    void answered();

private:
    bool m_done = false;
    std::optional<QVariant> m_result;
};

// Waits until `answer` has been given and hands it back. Holding the answer
// keeps it alive, so the wait always ends once anyone answers; QCoro resumes
// the waiter from the event loop, never inside the call that answered.
QCoro::Task<std::optional<QVariant>> awaitDialogAnswer(std::shared_ptr<DialogAnswer> answer);
