/*
 * Keeps the list of open pages and tells the view about each change through signals. A change
 * first checks that the page's view exists, then edits the list, then emits stackChanged and the
 * request for the view, and only at the end completes the waiters of the pages that went. A waiter
 * that wakes therefore finds the list already in its new state.
 */
#include "navigator.h"

#include "core/async.h"

#include <QFile>

void RouteCompletion::complete(const QVariant &value)
{
    // The first result stands; later calls change nothing and emit nothing.
    if (done)
        return;
    // Both fields are set before the signal, because the woken waiter reads them.
    done = true;
    result = value;
    emit completed();
}

Navigator::Navigator(QObject *parent)
    : QObject(parent)
{}

Navigator::~Navigator()
{
    // Pages still open end with an invalid QVariant, so nobody waits on a navigator that is gone.
    for (Entry &entry : m_stack)
        finish(entry, QVariant());
}

bool Navigator::viewExists(const QUrl &source)
{
    // Resource files are opened with a leading colon: qrc:/a/B.qml is looked up as :/a/B.qml.
    if (source.scheme() == QLatin1String("qrc"))
        return QFile::exists(QLatin1Char(':') + source.path());
    if (source.isLocalFile())
        return QFile::exists(source.toLocalFile());
    // For other schemes only the form of the URL is checked, not that anything is there.
    return source.isValid() && !source.isEmpty();
}

void Navigator::checkView(const Route &route)
{
    if (!viewExists(route.source))
        throw RouteError("page " + route.name.toStdString() + " is not part of this build");
}

void Navigator::finish(Entry &entry, const QVariant &result)
{
    if (entry.completion)
        entry.completion->complete(result);
}

void Navigator::push(Route route)
{
    checkView(route);
    // Copied out before the route is moved into the list.
    const QString source = route.source.toString();
    const QVariantMap properties = route.properties;
    m_stack.append(Entry{std::move(route), nullptr});
    emit stackChanged();
    emit pushRequested(source, properties);
}

void Navigator::replace(Route route)
{
    checkView(route);
    if (m_stack.isEmpty()) {
        push(std::move(route));
        return;
    }
    Entry old = m_stack.takeLast();
    const QString source = route.source.toString();
    const QVariantMap properties = route.properties;
    m_stack.append(Entry{std::move(route), nullptr});
    emit stackChanged();
    emit replaceRequested(source, properties);
    finish(old, QVariant());
}

void Navigator::clearAndPush(Route route)
{
    checkView(route);
    QList<Entry> old;
    // The old entries are kept aside, so their waiters can be completed after the new page is in
    // place, from the bottom page up.
    old.swap(m_stack);
    const QString source = route.source.toString();
    const QVariantMap properties = route.properties;
    m_stack.append(Entry{std::move(route), nullptr});
    emit stackChanged();
    emit resetRequested(source, properties);
    for (Entry &entry : old)
        finish(entry, QVariant());
}

QCoro::Task<QVariant> Navigator::pushForResult(Route route)
{
    auto completion = std::make_shared<RouteCompletion>();
    // A missing view throws inside the coroutine, so the RouteError reaches the caller through the
    // awaited task.
    checkView(route);
    push(std::move(route));
    // push() makes its entry without a completion, so it is attached afterwards.
    m_stack.last().completion = completion;
    // The completion outlives this navigator, so the wait always ends.
    auto wait =
        awaitSignalledUntil(completion.get(), &RouteCompletion::completed, [completion] { return completion->done; });
    co_await std::move(wait);
    co_return completion->result;
}

std::optional<Route> Navigator::resolveNamed(const QString &name, const QVariant &arguments) const
{
    return m_resolver ? m_resolver(name, arguments) : std::nullopt;
}

void Navigator::pushNamed(const QString &name, const QVariant &arguments)
{
    const std::optional<Route> route = resolveNamed(name, arguments);
    if (!route)
        throw RouteError("no route for " + name.toStdString());
    push(*route);
}

void Navigator::pop(const QVariant &result)
{
    // The result is dropped here too, as the last page stays open.
    if (m_stack.size() <= 1)
        return;
    Entry old = m_stack.takeLast();
    emit stackChanged();
    emit popRequested();
    finish(old, result);
}

QStringList Navigator::routeNames() const
{
    QStringList names;
    for (const Entry &entry : m_stack)
        names << entry.route.name;
    return names;
}

std::optional<Route> Navigator::top() const
{
    if (m_stack.isEmpty())
        return std::nullopt;
    return m_stack.last().route;
}
