/*
 * Keeps an image pager's page arithmetic in free functions, which the QML-facing class forwards to
 * unchanged.
 */
#include "image_pager_rules.h"

#include <algorithm>
#include <cstdlib>

bool pagerDecodesPage(int index, int current, int count)
{
    return index >= 0 && index < count && std::abs(index - current) <= 1;
}

int pagerSteppedIndex(int current, int step, int count)
{
    // An empty pager must leave here, since std::clamp needs its upper bound, count - 1, to be no
    // less than 0.
    if (count <= 0)
        return 0;
    // With 5 pages, stepping 1 from index 4 stays at 4.
    return std::clamp(current + step, 0, count - 1);
}

QString pagerCounterText(int current, int count)
{
    if (count <= 0)
        return {};
    return QStringLiteral("%1 / %2").arg(std::clamp(current, 0, count - 1) + 1).arg(count);
}

bool ImagePagerRules::decodes(int index, int current, int count) const
{
    return pagerDecodesPage(index, current, count);
}

int ImagePagerRules::stepped(int current, int step, int count) const
{
    return pagerSteppedIndex(current, step, count);
}

QString ImagePagerRules::counterText(int current, int count) const
{
    return pagerCounterText(current, count);
}
