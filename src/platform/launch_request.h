#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QStringList>
#include <optional>

// What a start of the client asks for beyond its server: an application link
// ("tessel://plans", the desktop's %u) or a shortcut ("--shortcut
// voice-record"). A second start hands it to the running client as one line.
struct LaunchRequest
{
    std::optional<QString> link;
    std::optional<QString> shortcut;

    // The longest hand-over line, its newline included; a longer one is dropped.
    static constexpr qsizetype kMaxLineBytes = 4096;

    // From the client's arguments (Qt's own already taken out): "--shortcut
    // NAME" or "--shortcut=NAME", and the first argument that is no option.
    // A value no hand-over line can carry (empty, with a line break, too
    // long) is none; with a shortcut, the link is dropped.
    static LaunchRequest fromArguments(const QStringList &arguments);

    // "shortcut NAME", "link TEXT" or "raise", without the newline; an empty
    // link or name is left out, as the reader refuses it.
    QByteArray toLine() const;
    // Back from a line; none when it is not one of the three forms or not UTF-8.
    static std::optional<LaunchRequest> fromLine(const QByteArray &line);

    bool isEmpty() const { return !link && !shortcut; }
    bool operator==(const LaunchRequest &) const = default;
};

// The desktop's source of application links and shortcuts: the ones the
// client was started with, taken once by the first main page, and those a
// later start hands over. A hand-over while nobody listens is dropped.
class LaunchRequests : public QObject
{
    Q_OBJECT
public:
    explicit LaunchRequests(LaunchRequest launching = {}, QObject *parent = nullptr);

    // The launching link or shortcut, once.
    std::optional<QString> takeLaunchingLink();
    std::optional<QString> takeLaunchingShortcut();

    // A request handed over by a later start.
    void deliver(const LaunchRequest &request);

signals:
    void linkArrived(const QString &link);
    void shortcutArrived(const QString &name);
    // Every hand-over brings the window forward, also one with nothing else in it.
    void raiseRequested();

private:
    LaunchRequest m_launching;
};
