// The demo server for trying the client by hand:
//   marlow_demo_server [--port 8765] [--slow-changes 5000]
// then start the client with --server http://127.0.0.1:8765 and sign in as
// demo / demo1234. The first line on stdout is "listening on <address>";
// after it, one line per request (method, path and status, nothing more).

#include "demo_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("In-memory demo of the marlow server, on 127.0.0.1."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1 (0: a free one)."),
                      QStringLiteral("port"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("slow-changes"),
                      QStringLiteral("Answer every change (a POST but the sign-in) this many milliseconds late."),
                      QStringLiteral("ms"), QStringLiteral("0")});
    parser.process(app);
    bool delayOk = false;
    const int delay = parser.value(QStringLiteral("slow-changes")).toInt(&delayOk);
    if (!delayOk || delay < 0) {
        std::fprintf(stderr, "marlow_demo_server: not a delay: %s\n",
                     qPrintable(parser.value(QStringLiteral("slow-changes"))));
        return 2;
    }
    bool portOk = false;
    const uint port = parser.value(QStringLiteral("port")).toUInt(&portOk);
    if (!portOk || port > 65535) {
        std::fprintf(stderr, "marlow_demo_server: not a port: %s\n", qPrintable(parser.value(QStringLiteral("port"))));
        return 2;
    }

    DemoServer::Setup setup;
    setup.changeDelay = std::chrono::milliseconds(delay);
    DemoServer server(setup);
    QObject::connect(&server, &DemoServer::requestServed,
                     [](const QByteArray &method, const QString &path, int status) {
                         std::printf("%s %s %d\n", method.constData(), qPrintable(path), status);
                         std::fflush(stdout);
                     });
    QObject::connect(&server, &DemoServer::socketSignedIn, [](qint64 userId) {
        std::printf("socket signed in as user %lld\n", static_cast<long long>(userId));
        std::fflush(stdout);
    });
    QObject::connect(&server, &DemoServer::reminderPushed, [](qint64 id, int sockets) {
        std::printf("reminder %lld due, pushed to %d socket(s)\n", static_cast<long long>(id), sockets);
        std::fflush(stdout);
    });
    // The demo sends no mail: a registration or reset code is shown here instead.
    QObject::connect(&server, &DemoServer::verificationCodeIssued, [](const QString &email, const QString &code) {
        std::printf("verification code for %s: %s\n", qPrintable(email), qPrintable(code));
        std::fflush(stdout);
    });
    if (!server.listen(quint16(port))) {
        std::fprintf(stderr, "marlow_demo_server: cannot listen on 127.0.0.1:%u\n", port);
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(server.baseUrl().toString()));
    std::fflush(stdout);
    return app.exec();
}
