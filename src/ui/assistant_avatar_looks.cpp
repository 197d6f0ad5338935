/*
 * Turns a stored avatar value into the string-keyed map that QML reads: the value is normalized,
 * given the server's address if it is a server path, resolved to a look and flattened. One rule
 * shared by the whole process supplies that address.
 */
#include "assistant_avatar_looks.h"

#include "core/assistant_avatar.h"

namespace {

AssistantAvatarLooks::ServerAddressRule &serverAddressRule()
{
    // Built on first use, so setting the rule does not depend on the initialization order of other
    // files' statics.
    static AssistantAvatarLooks::ServerAddressRule rule;
    return rule;
}

QVariantMap toMap(const AssistantAvatarLook &look)
{
    return {{QStringLiteral("fill"), look.fill},
            {QStringLiteral("icon"), look.icon},
            {QStringLiteral("iconColor"), look.iconColor},
            {QStringLiteral("imageUrl"), look.imageUrl}};
}

} // namespace

void AssistantAvatarLooks::setServerAddressRule(ServerAddressRule rule)
{
    serverAddressRule() = std::move(rule);
}

QVariantMap AssistantAvatarLooks::look(const QString &value) const
{
    // Only a server path needs the server's address.
    const std::optional<QString> normalized = normalizeAssistantAvatarValue(value);
    const ServerAddressRule &rule = serverAddressRule();
    // Calling an empty std::function throws, so the rule is tested before it is called.
    const QString base = normalized && normalized->startsWith(QLatin1Char('/')) && rule ? rule() : QString();
    return toMap(assistantAvatarLook(normalized, base));
}

QVariantMap AssistantAvatarLooks::defaultLook() const
{
    return toMap(defaultAssistantAvatarLook());
}

qreal AssistantAvatarLooks::iconScale() const
{
    return kAssistantAvatarIconScale;
}
