/*
 * Selects the server address text and turns it into a normalised base URL. chooseText() only picks
 * a text and checks nothing; parse() validates it and settles the path, and baseText() renders the
 * result for appending paths.
 */
#include "server_address.h"

#include <QHostAddress>

QString ServerAddress::baseText() const
{
    QString text = base.toString(QUrl::FullyEncoded);
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

std::optional<ServerAddress> ServerAddress::parse(const QString &text, QString *error)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    const auto fail = [&](const QString &why) -> std::optional<ServerAddress> {
        if (error)
            *error = QStringLiteral("Invalid server address \"%1\": %2").arg(text, why);
        return std::nullopt;
    };
    if (!url.isValid() || url.host().isEmpty())
        return fail(QStringLiteral("expected https://host[:port][/path]"));
    if (!url.query().isEmpty() || !url.fragment().isEmpty() || !url.userInfo().isEmpty())
        return fail(QStringLiteral("no query, fragment or user name may be given"));

    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("http")) {
        const QString host = url.host();
        const QHostAddress address(host);
        const bool loopback = host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
                              || (!address.isNull() && address.isLoopback());
        if (!loopback)
            return fail(QStringLiteral("plain http is allowed only for a loopback host; use https"));
    } else if (scheme != QLatin1String("https")) {
        return fail(QStringLiteral("the scheme must be https"));
    }

    QUrl base = url;
    QString path = base.path();
    // "/ai/" becomes "/ai", while a lone "/" becomes empty and so gets the default root below.
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty())
        path = QStringLiteral("/ai");
    base.setPath(path);
    return ServerAddress{base};
}

QString ServerAddress::chooseText(const QStringList &arguments, const QString &environmentValue,
                                  const QString &compiledDefault)
{
    for (int i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments.at(i);
        // The first match wins. A "--server" at the very end has no value and is passed over, but
        // "--server=" returns an empty text without trying the environment.
        if (arg == QLatin1String("--server") && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (arg.startsWith(QLatin1String("--server=")))
            return arg.mid(int(qstrlen("--server=")));
    }
    if (!environmentValue.isEmpty())
        return environmentValue;
    return compiledDefault;
}
