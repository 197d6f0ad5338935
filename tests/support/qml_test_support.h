#pragma once

#include <QAccessible>
#include <QPoint>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>
#include <QtGlobal>
#include <memory>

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

// Qt Multimedia's notice that no sound server runs (none does in the test
// sessions): it says nothing about a view.
inline bool isHostNotice(const QString &message)
{
    return message.startsWith(QLatin1String("PulseAudioService: "));
}

inline void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && type != QtInfoMsg && !isHostNotice(message))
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

// A shown window made from QML text that may import the module; none, with
// the reason in the test log, when it does not load.
inline std::unique_ptr<QQuickWindow> createWindow(QQmlEngine &engine, const QByteArray &qml)
{
    QQmlComponent component(&engine);
    component.setData(qml, QUrl());
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    if (!window) {
        qWarning("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    if (!QTest::qWaitForWindowExposed(window.get()))
        return nullptr;
    return window;
}

// Qt 6.4's software renderer (the offscreen one) leaks the textures of
// pictures still shown when their window is destroyed. Before a view test
// ends a window that showed pictures, this empties them and lets one frame
// release what they held.
inline void releasePictures(QQuickWindow *window)
{
    // A view's delegates (a list's pages) are in the item tree but not
    // always among the window's QObject children, so both trees are walked.
    QList<QQuickItem *> items = window->findChildren<QQuickItem *>();
    for (qsizetype index = 0; index < items.size(); ++index) {
        const QList<QQuickItem *> children = items.at(index)->childItems();
        for (QQuickItem *child : children) {
            if (!items.contains(child))
                items.append(child);
        }
    }
    bool emptied = false;
    for (QQuickItem *item : std::as_const(items)) {
        if (item->inherits("QQuickImageBase") && !item->property("source").toUrl().isEmpty()) {
            item->setProperty("source", QUrl());
            emptied = true;
        }
    }
    if (!emptied)
        return;
    QSignalSpy swapped(window, &QQuickWindow::frameSwapped);
    window->update();
    swapped.wait(1000);
}

// The item at or below `root` with that object name.
inline QQuickItem *findItem(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findItem(child, name))
            return found;
    return nullptr;
}

// Every item at or below `root` with that object name, a list's delegates included.
inline QList<QQuickItem *> findItems(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    if (!root)
        return found;
    if (root->objectName() == name)
        found << root;
    for (QQuickItem *child : root->childItems())
        found << findItems(child, name);
    return found;
}

// The name assistive technology reads for the item.
inline QString accessibleName(QQuickItem *item)
{
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(item);
    return accessible ? accessible->text(QAccessible::Name) : QString();
}

// The item's centre in its window, where a click on it lands.
inline QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// A text of `length` digits, 0 to 9 over and over: a field filled to its limit.
inline QString digits(int length)
{
    QString text;
    for (int i = 0; i < length; ++i)
        text += QChar(u'0' + i % 10);
    return text;
}

// Keys typed into a field at its limit, at its end and then at its start:
// none may go in, wherever the caret is.
inline void typeAtBothEnds(QQuickWindow *window)
{
    for (const char key : {'a', 'b', 'c'})
        QTest::keyClick(window, key);
    QTest::keyClick(window, Qt::Key_Home);
    for (const char key : {'x', 'y', 'z'})
        QTest::keyClick(window, key);
}

} // namespace QmlTestSupport
