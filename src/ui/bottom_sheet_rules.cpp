/*
 * Works out a sheet's height during a drag and its fate on release, as pure functions with a thin
 * QML wrapper.
 */
#include "bottom_sheet_rules.h"

#include <algorithm>

qreal sheetPulledHeight(qreal startHeight, qreal dragDown, qreal highest)
{
    // The inner max keeps the bounds ordered, as std::clamp requires, even for a negative highest.
    return std::clamp(startHeight - dragDown, qreal(0), std::max(qreal(0), highest));
}

SheetRelease sheetRelease(qreal pulled, qreal lowest, qreal highest, qreal downwardVelocity)
{
    highest = std::max(lowest, highest);
    // With lowest 400 the limit is 300: at 299 the sheet closes, at 300 only a fling closes it.
    const bool farBelow = pulled < lowest - lowest * kSheetCloseFraction;
    const bool flungAway = pulled < lowest && downwardVelocity >= kSheetFlingVelocity;
    if (farBelow || flungAway)
        return {true, lowest};
    return {false, std::clamp(pulled, lowest, highest)};
}

qreal BottomSheetRules::pulledHeight(qreal startHeight, qreal dragDown, qreal highest) const
{
    return sheetPulledHeight(startHeight, dragDown, highest);
}

qreal BottomSheetRules::releasedHeight(qreal pulled, qreal lowest, qreal highest, qreal downwardVelocity) const
{
    const SheetRelease release = sheetRelease(pulled, lowest, highest, downwardVelocity);
    return release.close ? -1 : release.height;
}
