#pragma once

#include <QList>
#include <QObject>

class QCoreApplication;
class QSocketNotifier;

// Ends the event loop when the process is asked to stop (SIGTERM from a
// session's logout or a service manager, SIGINT from the terminal, SIGHUP
// when it closes), so that the client quits as its window's close button
// makes it: the socket closed in order, the single-instance socket removed.
// The handler only writes a byte to a pipe; the loop reads it. A signal the
// starter set to be ignored (nohup) stays ignored.
class QuitOnSignals final : public QObject
{
    Q_OBJECT
public:
    explicit QuitOnSignals(QCoreApplication &app);
    ~QuitOnSignals() override;

private:
    QSocketNotifier *m_notifier = nullptr;
    QList<int> m_handled;
};
