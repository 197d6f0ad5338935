// A scripted server for looking at the client by hand: serves the routes of a
// JSON file until stopped, e.g.
//   marlow_dev_server --port 8765 routes.json
// where routes.json is {"POST /ai/api/auth/login": {"status": 200, "body": {...}}, ...}.
// Every request is printed, so what the client sends can be watched; the
// values of secret keys (passwords, codes, tokens) are blanked first.

#include "test_http_server.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <cstdio>

// Turns the JSON file named on the command line into routes of a TestHttpServer, then stays in the
// event loop until stopped. The file is read once at start, so later edits to it have no effect.
// Replies come from the server's routes; the handler connected below only prints what arrived.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption(
        {QStringLiteral("port"), QStringLiteral("Port on 127.0.0.1."), QStringLiteral("port"), QStringLiteral("0")});
    parser.addPositionalArgument(QStringLiteral("routes"), QStringLiteral("JSON file of routes."));
    parser.process(app);
    // showHelp ends the process with this exit code, so the code below can count on exactly one
    // argument.
    if (parser.positionalArguments().size() != 1)
        parser.showHelp(1);

    QFile file(parser.positionalArguments().constFirst());
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
        return 1;
    }
    const QJsonObject routes = QJsonDocument::fromJson(file.readAll()).object();

    TestHttpServer server;
    for (auto it = routes.begin(); it != routes.end(); ++it) {
        // A key needs exactly one space: "GET /x" gives two parts, while "GET  /x" with two spaces
        // gives three and is skipped.
        const QStringList methodAndPath = it.key().split(QLatin1Char(' '));
        if (methodAndPath.size() != 2)
            continue;
        const QJsonObject route = it.value().toObject();
        const QJsonValue body = route.value(QStringLiteral("body"));
        // A string is sent as its bare text, so a reply need not be JSON. A missing body, or a
        // number, becomes {}.
        const QByteArray bytes = body.isString()  ? body.toString().toUtf8()
                                 : body.isArray() ? QJsonDocument(body.toArray()).toJson(QJsonDocument::Compact)
                                                  : QJsonDocument(body.toObject()).toJson(QJsonDocument::Compact);
        ScriptedResponse response = ScriptedResponse::json(route.value(QStringLiteral("status")).toInt(200), bytes);
        response.delayMs = route.value(QStringLiteral("delay_ms")).toInt(0);
        server.addRoute(methodAndPath.at(0).toUtf8(), methodAndPath.at(1), response);
    }
    QObject::connect(&server, &TestHttpServer::requestReceived, [](const RecordedRequest &request) {
        // Group 1 keeps the key and colon, and escaped quotes do not end the value: "userToken":
        // "a\"b" is printed as "userToken": "***".
        static const QRegularExpression secret(
            QStringLiteral("(\"[^\"]*(?:password|code|token)[^\"]*\"\\s*:\\s*)\"(?:[^\"\\\\]|\\\\.)*\""),
            QRegularExpression::CaseInsensitiveOption);
        const QString body = QString::fromUtf8(request.body).replace(secret, QStringLiteral("\\1\"***\""));
        std::printf("%s %s %s\n", request.method.constData(), qPrintable(request.path), qPrintable(body));
        // Shows the line at once even when the output goes to a pipe.
        std::fflush(stdout);
    });
    if (!server.listen(quint16(parser.value(QStringLiteral("port")).toUInt()))) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("listening on %s\n", qPrintable(server.baseUrl().toString()));
    std::fflush(stdout);
    return app.exec();
}
