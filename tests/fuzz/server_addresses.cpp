// The server's address as a start is given it ("--server", the environment)
// and the socket address made from it. Input: an address text; after a
// "--" line, launch arguments, each ended by a newline. Promises: an
// accepted address is https, or http on a loopback host, with no user name,
// query or fragment; its base text has no trailing "/" and reads back to
// the same address; its socket is wss, or ws only for that loopback http
// server; the address chosen from the arguments is the one they name.

#include "core/server_address.h"
#include "core/websocket_service.h"
#include "fuzz_support.h"

#include <QHostAddress>
#include <QUrl>

namespace {

bool isLoopback(const QString &host)
{
    const QHostAddress address(host);
    return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0
           || (!address.isNull() && address.isLoopback());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 2);
    const QString text = QString::fromUtf8(parts.at(0));

    QString error;
    const std::optional<ServerAddress> server = ServerAddress::parse(text, &error);
    if (server) {
        const QUrl &base = server->base;
        const QString scheme = base.scheme().toLower();
        FUZZ_CHECK(scheme == QLatin1String("https") || (scheme == QLatin1String("http") && isLoopback(base.host())),
                   text);
        FUZZ_CHECK(!base.host().isEmpty() && base.userInfo().isEmpty() && !base.hasQuery() && !base.hasFragment(),
                   text);
        const QString baseText = server->baseText();
        FUZZ_CHECK(!baseText.endsWith(u'/'), baseText);
        const std::optional<ServerAddress> again = ServerAddress::parse(baseText, &error);
        FUZZ_CHECK(again && again->baseText() == baseText, baseText + u' ' + error);

        const std::optional<QUrl> socket = WebSocketService::socketUrl(*server);
        FUZZ_CHECK(socket, baseText);
        FUZZ_CHECK(socket->scheme() == QLatin1String("wss")
                       || (socket->scheme() == QLatin1String("ws") && scheme == QLatin1String("http")),
                   socket->toString());
        FUZZ_CHECK(socket->host() == base.host() && socket->port() == base.port(), socket->toString());
    } else {
        FUZZ_CHECK(error.startsWith(QStringLiteral("Invalid server address")), error);
    }

    QStringList arguments = QString::fromUtf8(parts.at(1)).split(u'\n');
    if (arguments.constLast().isEmpty())
        arguments.removeLast();
    arguments.prepend(QStringLiteral("marlow"));
    const QString chosen = ServerAddress::chooseText(arguments, text, QStringLiteral("https://default.example/ai"));
    const qsizetype named = arguments.indexOf(QStringLiteral("--server"));
    if (!arguments.filter(QStringLiteral("--server")).isEmpty()) {
        const bool fromOption = (named >= 0 && named + 1 < arguments.size() && chosen == arguments.at(named + 1))
                                || arguments.contains(QStringLiteral("--server=") + chosen);
        FUZZ_CHECK(fromOption || chosen == text || chosen == QLatin1String("https://default.example/ai"), chosen);
    } else {
        FUZZ_CHECK(chosen == (text.isEmpty() ? QStringLiteral("https://default.example/ai") : text), chosen);
    }
    return 0;
}
