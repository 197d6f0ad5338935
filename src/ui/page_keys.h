#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQuickItem;

// Whether a page the stack has just shown may hand the keys to its first
// field: they are nowhere, that is on no item, on one no longer shown (a
// control of the page it came from), or on the page itself or what holds
// it. A sheet or dialog shown meanwhile (a due reminder) keeps them.
class PageKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static bool areNowhere(const QQuickItem *page);
};
