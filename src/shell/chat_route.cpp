/*
 * Turns a route name and its loosely typed arguments into a checked friend id and name, or into
 * nothing when any part does not fit.
 */
#include "chat_route.h"

#include <QVariantMap>
#include <cmath>

namespace {

std::optional<qint64> integerOf(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort: return value.toLongLong();
    case QMetaType::ULongLong:
        // A larger value would wrap to a negative id, so it is refused.
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return value.toLongLong();
    case QMetaType::Double: {
        // QML hands whole numbers over as doubles at times.
        const double d = value.toDouble();
        // The limit lies below 2^53, where doubles still hold every whole number exactly: 42.0
        // gives 42, while 42.5 gives nothing.
        if (std::isfinite(d) && d == std::floor(d) && std::abs(d) < 9.0e15)
            return qint64(d);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

} // namespace

std::optional<ChatRouteArguments> resolveChatRoute(const QString &name, const QVariant &arguments)
{
    if (name != QLatin1String(kChatRouteName) || arguments.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    const QVariantMap map = arguments.toMap();
    const QVariant id = map.value(QStringLiteral("friendId"));
    const QVariant friendName = map.value(QStringLiteral("friendName"));
    const std::optional<qint64> friendId = integerOf(id);
    // A missing key yields an invalid variant, which fails these type tests just as an id sent as
    // the text "42" does.
    if (!friendId || friendName.typeId() != QMetaType::QString)
        return std::nullopt;
    return ChatRouteArguments{*friendId, friendName.toString()};
}
