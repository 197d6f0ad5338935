#pragma once

#include <QQmlEngine>
#include <QQuickStyle>
#include <QStringList>
#include <QtGlobal>

// The QML side shared by view tests: the Marlow module with the style the
// app uses, and a collector of the warnings engines print. Header-only: the
// suites that use it link marlow_qml, which brings Qt Quick.

extern void qml_register_types_Marlow();

namespace QmlTestSupport {

// Once per test process, before the first engine.
inline void registerModule()
{
    qml_register_types_Marlow();
    QQuickStyle::setStyle(QStringLiteral("Material"));
}

// Lets `engine` find the module among the resources.
inline void addModuleImportPath(QQmlEngine &engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
}

namespace detail {
inline QStringList warnings;
inline QtMessageHandler previous = nullptr;

inline void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg)
        warnings << message;
    if (previous)
        previous(type, context, message);
}
} // namespace detail

// Records every message above info while installed, and still passes each on
// to the handler that was there before.
inline void installWarningCollector()
{
    detail::previous = qInstallMessageHandler(detail::collect);
}

inline void removeWarningCollector()
{
    qInstallMessageHandler(detail::previous);
}

// What was recorded since the last clear.
inline QStringList &warnings()
{
    return detail::warnings;
}

} // namespace QmlTestSupport
