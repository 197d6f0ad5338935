/*
 * Turns another program's accessibility tree into plain Node values by blocking D-Bus calls.
 * connect() has to come first: it switches accessibility on over the session bus and asks there
 * for the address of the bus that all later calls use. application() then finds the program's root
 * among the registry's children, and from that root collect() copies the whole tree or search()
 * stops at its first match. The static finders work on such a copied list and make no calls. After
 * connecting, a failed call yields an empty value, not an error, so a node that vanishes during a
 * walk reads as blank.
 */
#include "atspi_client.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>

namespace {

const QString kAccessible = QStringLiteral("org.a11y.atspi.Accessible");
const QString kProperties = QStringLiteral("org.freedesktop.DBus.Properties");
// Limits one call, not a whole walk: a tree of many nodes that answer slowly can take many times
// this long.
constexpr int kCallTimeoutMs = 3000;
// State bits of AT-SPI's state set.
constexpr int kStateFocused = 12;
// Both are bit positions counted across the whole set, not masks; hasState() splits them into a
// word and a bit.
constexpr int kStateShowing = 25;

// Waits for the answer without running the event loop. A timeout or an error also comes back as a
// message, told apart only by its type.
QDBusMessage call(const QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
                  const QString &method, const QVariantList &arguments = {})
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    return bus.call(message, QDBus::Block, kCallTimeoutMs);
}

// The type is tested first because an error reply can carry its message text as an argument, which
// would otherwise pass for a result.
QVariant firstResult(const QDBusMessage &reply)
{
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst();
}

QVariant property(const QDBusConnection &bus, const QString &service, const QString &path, const QString &interface,
                  const QString &name)
{
    // Get wraps its answer in a D-Bus variant, hence the second unwrapping. After a failed call
    // this ends as an invalid QVariant, which reads as an empty string or 0.
    const QVariant value = firstResult(call(bus, service, path, kProperties, QStringLiteral("Get"), {interface, name}));
    return value.value<QDBusVariant>().variant();
}

// Reads an array of (service, path) structures. Both halves are kept because a path means
// something only together with the connection that owns it.
QList<QPair<QString, QDBusObjectPath>> references(const QVariant &value)
{
    QList<QPair<QString, QDBusObjectPath>> out;
    // QtDBus hands over compound types it has no registered C++ type for as a QDBusArgument still
    // to be read. An invalid value from a failed call stops here and gives an empty list.
    if (!value.canConvert<QDBusArgument>())
        return out;
    // The const matters: QDBusArgument overloads its begin and end functions on it, and the const
    // ones read while the others write.
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QString service;
        QDBusObjectPath path;
        argument.beginStructure();
        argument >> service >> path;
        argument.endStructure();
        out.append({service, path});
    }
    argument.endArray();
    return out;
}

// A failed call gives a null rectangle. Its isEmpty() is true, which is how waiting code
// recognises a node without a place on screen.
QRect rectangle(const QVariant &value)
{
    if (!value.canConvert<QDBusArgument>())
        return {};
    const QDBusArgument argument = value.value<QDBusArgument>();
    int x = 0, y = 0, width = 0, height = 0;
    argument.beginStructure();
    argument >> x >> y >> width >> height;
    argument.endStructure();
    return QRect(x, y, width, height);
}

QList<uint> states(const QVariant &value)
{
    QList<uint> out;
    if (!value.canConvert<QDBusArgument>())
        return out;
    const QDBusArgument argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        uint word = 0;
        argument >> word;
        out.append(word);
    }
    argument.endArray();
    return out;
}

// Bit 25 lies in word 25 / 32 = 0 at position 25 % 32 = 25; a bit 40 would lie in word 1 at
// position 8. A list too short for the bit, such as the empty one from a failed call, counts as
// the state not being set.
bool hasState(const QList<uint> &words, int bit)
{
    const int index = bit / 32;
    return index < words.size() && (words.at(index) & (1u << (bit % 32))) != 0;
}

} // namespace

AtSpiClient::AtSpiClient(QDBusConnection bus)
    : m_bus(std::move(bus))
{}

// `error` is written only when nullopt is returned, and it must point to a string because it is
// not checked.
std::optional<AtSpiClient> AtSpiClient::connect(QString *error)
{
    const QDBusConnection session = QDBusConnection::sessionBus();
    if (!session.isConnected()) {
        *error = QStringLiteral("no session bus");
        return std::nullopt;
    }
    const QString busService = QStringLiteral("org.a11y.Bus");
    const QString busPath = QStringLiteral("/org/a11y/bus");
    // Properties.Set takes its value as a variant, so the bool is wrapped in QDBusVariant; a bare
    // bool would give the message another signature.
    const QDBusMessage enabled =
        call(session, busService, busPath, kProperties, QStringLiteral("Set"),
             {QStringLiteral("org.a11y.Status"), QStringLiteral("IsEnabled"), QVariant::fromValue(QDBusVariant(true))});
    if (enabled.type() != QDBusMessage::ReplyMessage) {
        *error = QStringLiteral("cannot turn accessibility on: ") + enabled.errorMessage();
        return std::nullopt;
    }
    const QString address =
        firstResult(call(session, busService, busPath, busService, QStringLiteral("GetAddress"))).toString();
    if (address.isEmpty()) {
        *error = QStringLiteral("the accessibility bus has no address");
        return std::nullopt;
    }
    // The accessibility bus is a separate bus, so it gets a connection under a name of its own.
    QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("marlow-e2e-a11y"));
    if (!bus.isConnected()) {
        *error = QStringLiteral("cannot connect to the accessibility bus: ") + bus.lastError().message();
        return std::nullopt;
    }
    return AtSpiClient(bus);
}

// Costs one Name call for each entry up to the match. A registry that does not answer looks the
// same as an application that has not registered.
std::optional<QPair<QString, QDBusObjectPath>> AtSpiClient::application(const QString &name) const
{
    const auto apps = references(firstResult(call(m_bus, QStringLiteral("org.a11y.atspi.Registry"),
                                                  QStringLiteral("/org/a11y/atspi/accessible/root"), kAccessible,
                                                  QStringLiteral("GetChildren"))));
    for (const auto &app : apps) {
        if (property(m_bus, app.first, app.second.path(), kAccessible, QStringLiteral("Name")).toString() == name)
            return app;
    }
    return std::nullopt;
}

QList<AtSpiClient::Node> AtSpiClient::snapshot(const QString &application) const
{
    QList<Node> nodes;
    if (const auto app = this->application(application))
        collect(app->first, app->second, 0, nodes);
    return nodes;
}

std::optional<AtSpiClient::Node> AtSpiClient::findShowing(const QString &application, const QString &role,
                                                          const QString &name) const
{
    const auto app = this->application(application);
    return app ? search(app->first, app->second, 0, role, name) : std::nullopt;
}

// Goes depth first, a node before its children. The returned Node has only its identity and states
// filled in: extents, text and selection keep their defaults, so it cannot be used to aim a click.
std::optional<AtSpiClient::Node> AtSpiClient::search(const QString &service, const QDBusObjectPath &path, int depth,
                                                     const QString &role, const QString &name) const
{
    // Ends the recursion even if some child leads back to an ancestor. The root is depth 0, so 61
    // levels are read, the same as in collect().
    constexpr int kMaxDepth = 60;
    if (depth > kMaxDepth)
        return std::nullopt;
    const QString p = path.path();
    const QString nodeRole =
        firstResult(call(m_bus, service, p, kAccessible, QStringLiteral("GetRoleName"))).toString();
    // The && keeps the Name call to nodes whose role already fits. A match that is not showing
    // does not end the search; its children and later siblings are still tried.
    if (nodeRole == role && property(m_bus, service, p, kAccessible, QStringLiteral("Name")).toString() == name) {
        const QList<uint> stateWords =
            states(firstResult(call(m_bus, service, p, kAccessible, QStringLiteral("GetState"))));
        if (hasState(stateWords, kStateShowing)) {
            Node node;
            node.service = service;
            node.path = path;
            node.role = nodeRole;
            node.name = name;
            node.showing = true;
            node.focused = hasState(stateWords, kStateFocused);
            return node;
        }
    }
    const auto children = references(firstResult(call(m_bus, service, p, kAccessible, QStringLiteral("GetChildren"))));
    for (const auto &[childService, childPath] : children) {
        if (auto found = search(childService, childPath, depth + 1, role, name))
            return found;
    }
    return std::nullopt;
}

// Appends each node before its children, so the list is in tree order. What "first" means in the
// finders, and "last" for their callers, rests on this.
void AtSpiClient::collect(const QString &service, const QDBusObjectPath &path, int depth, QList<Node> &into) const
{
    constexpr int kMaxDepth = 60;
    if (depth > kMaxDepth)
        return;
    const QString p = path.path();
    Node node;
    node.service = service;
    node.path = path;
    node.role = firstResult(call(m_bus, service, p, kAccessible, QStringLiteral("GetRoleName"))).toString();
    node.name = property(m_bus, service, p, kAccessible, QStringLiteral("Name")).toString();
    const QList<uint> stateWords =
        states(firstResult(call(m_bus, service, p, kAccessible, QStringLiteral("GetState"))));
    node.focused = hasState(stateWords, kStateFocused);
    node.showing = hasState(stateWords, kStateShowing);
    // Asked first so that Component and Text calls go only to nodes that offer those interfaces.
    const QStringList interfaces =
        firstResult(call(m_bus, service, p, kAccessible, QStringLiteral("GetInterfaces"))).toStringList();
    if (interfaces.contains(QStringLiteral("org.a11y.atspi.Component")))
        node.extents = rectangle(firstResult(call(m_bus, service, p, QStringLiteral("org.a11y.atspi.Component"),
                                                  QStringLiteral("GetExtents"), {uint(0)})));
    if (interfaces.contains(QStringLiteral("org.a11y.atspi.Text"))) {
        const QString text = QStringLiteral("org.a11y.atspi.Text");
        // Serves as the end offset for GetText. A failed read gives 0, which asks for an empty
        // range.
        const int count = property(m_bus, service, p, text, QStringLiteral("CharacterCount")).toInt();
        node.text = firstResult(call(m_bus, service, p, text, QStringLiteral("GetText"), {0, count})).toString();
        if (firstResult(call(m_bus, service, p, text, QStringLiteral("GetNSelections"))).toInt() > 0) {
            // The answer has two values, start and end, so firstResult() would lose one. Any other
            // number of values leaves both fields at -1.
            const QDBusMessage selection = call(m_bus, service, p, text, QStringLiteral("GetSelection"), {0});
            if (selection.arguments().size() == 2) {
                node.selectionStart = selection.arguments().at(0).toInt();
                node.selectionEnd = selection.arguments().at(1).toInt();
            }
        }
    }
    into.append(node);
    const auto children = references(firstResult(call(m_bus, service, p, kAccessible, QStringLiteral("GetChildren"))));
    for (const auto &[childService, childPath] : children)
        collect(childService, childPath, depth + 1, into);
}

// Role and name must match exactly, including case. The extents are not looked at, so the result
// may have no place on screen yet.
std::optional<AtSpiClient::Node> AtSpiClient::find(const QList<Node> &nodes, const QString &role, const QString &name)
{
    for (const Node &node : nodes) {
        if (node.showing && node.role == role && node.name == name)
            return node;
    }
    return std::nullopt;
}

// Makes two passes, so a field that carries the name itself wins over one that merely holds such a
// label, wherever the two stand in the list.
std::optional<AtSpiClient::Node> AtSpiClient::findField(const QList<Node> &nodes, const QString &label)
{
    const auto editable = [](const Node &node) {
        return node.showing && (node.role == QLatin1String("text") || node.role == QLatin1String("password text"));
    };
    for (const Node &node : nodes) {
        if (editable(node) && node.name == label)
            return node;
    }
    for (const Node &caption : nodes) {
        if (!caption.showing || caption.role != QLatin1String("label") || caption.name != label)
            continue;
        for (const Node &node : nodes) {
            // A field at (100,200) sized 300x40 holds a label at (110,210) sized 50x20, but not
            // one above it at (100,170). Requiring an empty name keeps a label from claiming a
            // field that has a different name of its own.
            if (editable(node) && node.name.isEmpty() && node.extents.contains(caption.extents))
                return node;
        }
    }
    return std::nullopt;
}

// Matches part of a name or text, case-sensitively. An empty `text` is contained in everything, so
// it returns the first showing node.
std::optional<AtSpiClient::Node> AtSpiClient::findContaining(const QList<Node> &nodes, const QString &text)
{
    for (const Node &node : nodes) {
        if (node.showing && (node.name.contains(text) || node.text.contains(text)))
            return node;
    }
    return std::nullopt;
}
