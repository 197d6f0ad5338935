#pragma once

#include <QElapsedTimer>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <memory>

// A private X display (Xvfb) with a real window manager (openbox), and the
// only way the tests touch the client: input through XTest (xdotool).
class XSession
{
public:
    XSession() = default;
    ~XSession();
    XSession(const XSession &) = delete;
    XSession &operator=(const XSession &) = delete;

    // Starts the display and the window manager; false with a reason.
    bool start(QString *error);
    QString display() const { return m_display; }

    // Each waits for xdotool to finish, processing events meanwhile (the
    // in-process test server keeps answering).
    bool click(QPoint at, int button = 1);
    bool doubleClick(QPoint at);
    bool pressAndHold(QPoint at, int holdMs);
    bool drag(QPoint from, QPoint to);
    // Characters outside the keymap are typed one at a time, slowly enough for
    // the client to pick up each keymap change xdotool makes for them.
    bool type(const QString &text);
    bool key(const QString &keys);

    bool screenshot(const QString &path);

private:
    bool startServer(QString *error);
    bool startWindowManager(QString *error);
    void stop();
    QList<int> spareKeycodes();
    void waitOutDoubleClick();
    bool run(const QString &program, const QStringList &arguments, int timeoutMs = 30000);

    std::unique_ptr<QProcess> m_server;
    std::unique_ptr<QProcess> m_windowManager;
    QString m_display;
    QElapsedTimer m_lastPress; // restarted after every input command
};
