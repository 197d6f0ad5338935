// The floor of the start-up benchmark: a window built the way the client is
// (its QML in a module compiled ahead of time and linked in, the same style
// and fonts), holding only a drawer, two fields and a button.

#include "startup_probe.h"

#include <QFont>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>

extern void qml_register_types_StartupFloor();

int main(int argc, char **argv)
{
    StartupProbe &probe = StartupProbe::begin();
    const bool stay = StartupProbe::staysAfterReport(argc, argv);
    QGuiApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("startup-floor"));
    probe.mark();
    QFont font = app.font();
    font.setFamilies(
        {QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Noto Color Emoji")});
    app.setFont(font);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    probe.mark(); // its "services": style and fonts
    qml_register_types_StartupFloor();
    QQmlApplicationEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    engine.load(QUrl(QStringLiteral("qrc:/qt/qml/StartupFloor/FloorWindow.qml")));
    if (engine.rootObjects().isEmpty())
        return 1;
    probe.mark();
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    if (!window)
        return 1;
    probe.reportFirstFrame(
        window, [] { return true; }, stay);
    return app.exec();
}
