#pragma once

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QList>
#include <QRect>
#include <QString>
#include <optional>

// Reads another process's user interface through the accessibility bus
// (AT-SPI over D-Bus), the way a screen reader does: what a window shows, and
// where on the screen each control is, so real input can be aimed at it.
class AtSpiClient
{
public:
    struct Node
    {
        QString service;
        QDBusObjectPath path;
        QString role; // AT-SPI role name: "text", "push button", "label", ...
        QString name;
        QRect extents; // in screen coordinates
        bool focused = false;
        bool showing = false;
        QString text;            // the Text interface's contents, where the node has one
        int selectionStart = -1; // the first selection of the text, -1 without one
        int selectionEnd = -1;
    };

    // Asks the session's accessibility bus to be on (as an assistive tool
    // does before the application starts), then connects to it.
    static std::optional<AtSpiClient> connect(QString *error);

    // Every node of the first application whose name is `application`, or none
    // while it has not registered yet.
    QList<Node> snapshot(const QString &application) const;
    // The first showing node of `role` and `name` in that application, read
    // with as few calls as the search needs (role, name, then the state of a
    // match; nothing else), so it can be polled for while the application starts.
    std::optional<Node> findShowing(const QString &application, const QString &role, const QString &name) const;

    // The first showing node that matches, searched in a fresh snapshot.
    static std::optional<Node> find(const QList<Node> &nodes, const QString &role, const QString &name);
    // An editable text node named `label`, or else one that holds a label
    // node of that name within its bounds.
    static std::optional<Node> findField(const QList<Node> &nodes, const QString &label);
    static std::optional<Node> findContaining(const QList<Node> &nodes, const QString &text);

private:
    explicit AtSpiClient(QDBusConnection bus);
    void collect(const QString &service, const QDBusObjectPath &path, int depth, QList<Node> &into) const;
    std::optional<Node> search(const QString &service, const QDBusObjectPath &path, int depth, const QString &role,
                               const QString &name) const;
    // The registry's entry of the application named `application`.
    std::optional<QPair<QString, QDBusObjectPath>> application(const QString &name) const;

    QDBusConnection m_bus;
};
