#include "unread_badge.h"

namespace UnreadBadge {

QString text(qint64 count)
{
    if (count <= 0)
        return {};
    return count > 99 ? QStringLiteral("99+") : QString::number(count);
}

} // namespace UnreadBadge
