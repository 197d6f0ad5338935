#pragma once

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// One page on the route stack: its name, its view and the properties the
// view is made with.
struct Route
{
    QString name;
    QUrl source;
    QVariantMap properties;
};

// A push that cannot be made: an unknown named route, unusable arguments, or
// a page whose view is not part of this build.
class RouteError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Lets a pusher wait for the result of its page; shared by the stack entry and
// the waiting task so that either may end first.
class RouteCompletion : public QObject
{
    Q_OBJECT
public:
    bool done = false;
    QVariant result;
    void complete(const QVariant &value);

signals:
    void completed();
};

// The window's route stack. States push, replace and pop here; the window's
// StackView mirrors every change, so what the user sees follows this list.
class Navigator : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root view")
    Q_PROPERTY(int depth READ depth NOTIFY stackChanged)

public:
    using NamedRouteResolver = std::function<std::optional<Route>(const QString &name, const QVariant &arguments)>;

    explicit Navigator(QObject *parent = nullptr);
    ~Navigator() override;

    // Each throws RouteError, and changes nothing, when the page's view is missing.
    void push(Route route);
    void replace(Route route);      // the top page gives way; its waiter gets nothing
    void clearAndPush(Route route); // every page gives way
    QCoro::Task<QVariant> pushForResult(Route route);
    // Throws RouteError for a name or arguments that give no route.
    void pushNamed(const QString &name, const QVariant &arguments);
    // The route a name and its arguments give; none when they give none.
    std::optional<Route> resolveNamed(const QString &name, const QVariant &arguments) const;
    void setNamedRouteResolver(NamedRouteResolver resolver) { m_resolver = std::move(resolver); }

    // Removes the top page, handing `result` to whoever waits for it; the last page stays.
    Q_INVOKABLE void pop(const QVariant &result = QVariant());

    int depth() const { return int(m_stack.size()); }
    QStringList routeNames() const;
    std::optional<Route> top() const;

    static bool viewExists(const QUrl &source);

signals:
    // For the StackView: the view to show and its properties.
    void pushRequested(const QString &source, const QVariantMap &properties);
    void replaceRequested(const QString &source, const QVariantMap &properties);
    void resetRequested(const QString &source, const QVariantMap &properties);
    void popRequested();
    void stackChanged();

private:
    struct Entry
    {
        Route route;
        std::shared_ptr<RouteCompletion> completion;
    };

    static void checkView(const Route &route);
    static void finish(Entry &entry, const QVariant &result);

    QList<Entry> m_stack;
    NamedRouteResolver m_resolver;
};
