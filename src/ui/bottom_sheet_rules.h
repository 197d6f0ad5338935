#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

// How a bottom sheet follows a drag of its handle. Heights are in pixels; a
// sheet rests between its lowest and highest height (the same for a sheet
// that fits its content). Below the lowest height the sheet slides down
// with the finger instead of shrinking.

// The height the finger holds the sheet at after dragging `dragDown` pixels
// (negative: up) from `startHeight`; never above `highest`, never below 0.
qreal sheetPulledHeight(qreal startHeight, qreal dragDown, qreal highest);

struct SheetRelease
{
    bool close = false;
    qreal height = 0; // where it rests when it stays open
};

// Pulled a quarter of its lowest height below it, or flung down from below
// it, the sheet closes; otherwise it rests at the nearest allowed height.
SheetRelease sheetRelease(qreal pulled, qreal lowest, qreal highest, qreal downwardVelocity);

inline constexpr qreal kSheetCloseFraction = 0.25;
inline constexpr qreal kSheetFlingVelocity = 700; // pixels per second

// The rules above for BottomSheet.qml.
class BottomSheetRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE qreal pulledHeight(qreal startHeight, qreal dragDown, qreal highest) const;
    // The height to rest at, or -1 when the sheet closes.
    Q_INVOKABLE qreal releasedHeight(qreal pulled, qreal lowest, qreal highest, qreal downwardVelocity) const;
};
