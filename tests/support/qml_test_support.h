#pragma once

#include "core/theme_palette.h"

#include <QAccessible>
#include <QColor>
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
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>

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

// How far apart two colours read (1 to 21), the first drawn over the second.
inline double contrast(QColor text, const QColor &ground)
{
    const auto blend = [&](float over, float under) { return over * text.alphaF() + under * (1 - text.alphaF()); };
    text = QColor::fromRgbF(blend(text.redF(), ground.redF()), blend(text.greenF(), ground.greenF()),
                            blend(text.blueF(), ground.blueF()));
    return contrastRatio(text, ground);
}

// Whether a text is emoji alone, which a colour font draws in its own colours.
inline bool onlyEmoji(const QString &text)
{
    const QList<uint> points = text.toUcs4();
    return std::all_of(points.cbegin(), points.cend(), [](uint c) {
        return c >= 0x1F000 || (c >= 0x2600 && c <= 0x27BF) || c == 0xFE0F || c == 0x200D;
    });
}

// The colour an item is drawn on: the first opaque one behind it, a
// rectangle it lies in or the background of a control it is part of.
inline std::optional<QColor> groundOf(const QQuickItem *item)
{
    const auto opaque = [](const QQuickItem *rectangle) -> std::optional<QColor> {
        if (!rectangle || !rectangle->isVisible() || !rectangle->inherits("QQuickRectangle"))
            return std::nullopt;
        const QColor colour = rectangle->property("color").value<QColor>();
        return colour.alphaF() > 0.9 ? std::optional(colour) : std::nullopt;
    };
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    const QQuickItem *on = item;
    for (const QQuickItem *at = item->parentItem(); at; on = at, at = at->parentItem()) {
        // Drawn before it there, under its middle: a sibling it lies on.
        const QList<QQuickItem *> siblings = at->childItems();
        for (qsizetype i = siblings.indexOf(on) - 1; i >= 0; --i) {
            const QQuickItem *below = siblings.at(i);
            if (below->z() <= on->z() && below->contains(below->mapFromScene(centre))) {
                if (const std::optional<QColor> colour = opaque(below))
                    return colour;
            }
        }
        if (const std::optional<QColor> own = opaque(at))
            return own;
        if (const std::optional<QColor> behind = opaque(at->property("background").value<QQuickItem *>()))
            return behind;
    }
    return std::nullopt;
}

// Below this two colours do not read as text on ground: dark words on a
// dark sheet, light ones on white. Greys for hints stay above it.
constexpr double kReadableContrast = 2.0;

// A text a view shows, its colour and the colour it is drawn on.
struct TextOnGround
{
    QString text;
    QColor colour;
    QColor ground;
    double ratio = 0;

    QString describe() const
    {
        return QStringLiteral("\"%1\" in %2 on %3: %4")
            .arg(text, colour.name(QColor::HexArgb), ground.name(), QString::number(ratio, 'f', 2));
    }
};

// The visible texts among `items` with what they are drawn on; emoji alone,
// which a colour font draws in its own colours, are left out. A text with
// nothing opaque behind it has an invalid ground and ratio 0.
inline QList<TextOnGround> textsOnTheirGround(const QList<QQuickItem *> &items)
{
    QList<TextOnGround> texts;
    for (QQuickItem *item : items) {
        if (!item->inherits("QQuickText") || !item->isVisible())
            continue;
        const QString text = item->property("text").toString();
        if (text.isEmpty() || onlyEmoji(text))
            continue;
        TextOnGround found{text, item->property("color").value<QColor>(), QColor(), 0};
        if (const std::optional<QColor> ground = groundOf(item)) {
            found.ground = *ground;
            found.ratio = contrast(found.colour, *ground);
        }
        texts << found;
    }
    return texts;
}

// `root` and every item under it.
inline QList<QQuickItem *> itemsUnder(QQuickItem *root)
{
    QList<QQuickItem *> items{root};
    for (qsizetype i = 0; i < items.size(); ++i)
        items << items.at(i)->childItems();
    return items;
}

} // namespace QmlTestSupport
