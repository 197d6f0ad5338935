#pragma once

#include "own_display.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QTest>

// The main of a suite that checks what is drawn: on a display of its own and
// with OpenGL, not the software renderer the offscreen platform otherwise
// picks (it leaves shader effects out). `hasDisplay` says whether the display
// started, for the suite to fail by rather than draw nothing.
template<typename Suite> int runDrawingSuite(int argc, char **argv, bool &hasDisplay)
{
    OwnDisplay display;
    if (const std::optional<QByteArray> name = display.start()) {
        qputenv("DISPLAY", *name);
        hasDisplay = true;
    }
    QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    int result = 1;
    {
        QGuiApplication app(argc, argv);
        Suite test;
        result = QTest::qExec(&test, argc, argv);
    }
    return result;
}
