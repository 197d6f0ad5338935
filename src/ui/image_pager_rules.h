#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

// Which pages of an image pager decode their picture, and where a key or
// button step lands. Only the shown picture and the one on each side are
// decoded, so a swipe finds its neighbour ready while a long gallery holds
// three pictures at most.
bool pagerDecodesPage(int index, int current, int count);

// `current` moved by `step` pages, held within 0 … count - 1 (no wrap).
int pagerSteppedIndex(int current, int step, int count);

// "n / N" for the page shown, counted from 1; empty for an empty pager.
QString pagerCounterText(int current, int count);

// The rules above for ImagePager.qml.
class ImagePagerRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE bool decodes(int index, int current, int count) const;
    Q_INVOKABLE int stepped(int current, int step, int count) const;
    Q_INVOKABLE QString counterText(int current, int count) const;
};
