// marlow: desktop client of a personal AI assistant.

#include "core/api_error.h"
#include "core/log_service.h"
#include "core/server_address.h"
#include "platform/launch_request.h"
#include "platform/quit_on_signals.h"
#include "platform/single_instance.h"
#include "shell/client_startup.h"

#include <QGuiApplication>
#include <cstdio>
#include <exception>

extern void qml_register_types_Marlow();

namespace {

void logTermination()
{
    QString text = QStringLiteral("terminate called");
    if (const auto current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::exception &error) {
            text = describeFailure(error);
        } catch (...) {
            text = QStringLiteral("unknown exception");
        }
    }
    print(QStringLiteral("❌ [Zone Error] ") + text);
    LogService::instance().error(QString::fromLatin1(kQtErrorTag), text);
    std::abort();
}

} // namespace

int main(int argc, char *argv[])
{
    installConsoleFilter();
    std::set_terminate(logTermination);

    QGuiApplication app(argc, argv);
    ClientStartup::nameApplication(app);

    // One client per settings folder: a later start hands its link or shortcut over and ends.
    SingleInstance instance(SingleInstance::defaultSocketPath());
    if (instance.claim(LaunchRequest::fromArguments(app.arguments())) == SingleInstance::Claim::HandedOver)
        return 0;

    const QString serverText = ServerAddress::chooseText(app.arguments(), qEnvironmentVariable("MARLOW_SERVER"),
                                                         QStringLiteral(MARLOW_DEFAULT_SERVER));
    QString serverError;
    const std::optional<ServerAddress> server = ServerAddress::parse(serverText, &serverError);
    if (!server) {
        std::fprintf(stderr, "marlow: %s\n", qPrintable(serverError));
        return 2;
    }

    qml_register_types_Marlow();
    ClientStartup client(app, *server);
    if (!client.load())
        return 1;
    client.listenTo(instance);
    client.start();
    // Asked to stop (a logout, a service manager, Ctrl+C), it quits as its close button does.
    QuitOnSignals stopping(app);
    return app.exec();
}
