/*
 * Turns the stored text of an avatar into one canonical value and then into something to draw. A
 * value is a prefixed preset key, an address of the older service whose seed may name a preset, or
 * other text that may be an image address. The look, image and equality functions all normalize
 * first, so the different spellings of one preset meet there. Presets are tried before images,
 * because an older address that names one also starts like an image link.
 */
#include "assistant_avatar.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

std::optional<QString> trimmedText(const std::optional<QString> &value)
{
    if (!value)
        return std::nullopt;
    const QString text = value->trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

bool isLegacyServiceValue(const QString &text)
{
    return text.contains(QLatin1String(kLegacyAvatarServiceHost));
}

// Strict parsing turns malformed text away instead of repairing it. The seed is fully decoded so
// that it can be compared with the plain preset keys. A seed that is present but empty comes back
// as an empty string, which presetByKey rejects.
std::optional<QString> legacySeed(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    const QUrlQuery query(url);
    if (!query.hasQueryItem(QStringLiteral("seed")))
        return std::nullopt;
    return query.queryItemValue(QStringLiteral("seed"), QUrl::FullyDecoded);
}

std::optional<AssistantAvatarPreset> presetByKey(const QString &key)
{
    if (key.isEmpty())
        return std::nullopt;
    for (const AssistantAvatarPreset &preset : assistantAvatarPresets()) {
        if (preset.key == key)
            return preset;
    }
    return std::nullopt;
}

} // namespace

QString AssistantAvatarPreset::storageValue() const
{
    return QLatin1String(kAssistantAvatarPresetPrefix) + key;
}

// The keys become part of stored values, so renaming one turns values already saved under it into
// unknown presets, which draw as the default look. The list is built on the first call and lives
// until exit, so the returned reference stays valid.
const QList<AssistantAvatarPreset> &assistantAvatarPresets()
{
    static const QList<AssistantAvatarPreset> presets = {
        {QStringLiteral("classic"), QStringLiteral("经典机器人"), QStringLiteral("smart_toy"),
         QColor(0x66, 0x7E, 0xEA)},
        {QStringLiteral("friendly"), QStringLiteral("友好助手"), QStringLiteral("support_agent"),
         QColor(0x4C, 0xAF, 0x50)},
        {QStringLiteral("tech"), QStringLiteral("科技精英"), QStringLiteral("psychology"), QColor(0x21, 0x96, 0xF3)},
        {QStringLiteral("smart"), QStringLiteral("智能顾问"), QStringLiteral("lightbulb"), QColor(0x9C, 0x27, 0xB0)},
        {QStringLiteral("cute"), QStringLiteral("可爱伙伴"), QStringLiteral("favorite"), QColor(0xFF, 0x69, 0xB4)},
        {QStringLiteral("professional"), QStringLiteral("专业导师"), QStringLiteral("school"),
         QColor(0xFF, 0x98, 0x00)},
        {QStringLiteral("creative"), QStringLiteral("创意灵感"), QStringLiteral("auto_awesome"),
         QColor(0xFF, 0xB3, 0x00)},
        {QStringLiteral("future"), QStringLiteral("未来探索"), QStringLiteral("rocket_launch"),
         QColor(0x00, 0xBC, 0xD4)},
    };
    return presets;
}

// An older address with seed=tech becomes "preset:tech". With a seed that matches no key it is
// returned trimmed but otherwise unchanged, and can still be shown as an image. Normalizing a
// result again gives the same result.
std::optional<QString> normalizeAssistantAvatarValue(const std::optional<QString> &value)
{
    const std::optional<QString> text = trimmedText(value);
    if (!text)
        return std::nullopt;
    if (text->startsWith(QLatin1String(kAssistantAvatarPresetPrefix))) {
        if (const auto preset = assistantAvatarPresetForValue(text))
            return preset->storageValue();
        return text; // an unknown key is kept as it was stored
    }
    if (isLegacyServiceValue(*text)) {
        if (const auto seed = legacySeed(*text)) {
            if (const auto preset = presetByKey(*seed))
                return preset->storageValue();
        }
    }
    return text;
}

std::optional<AssistantAvatarPreset> assistantAvatarPresetForValue(const std::optional<QString> &value)
{
    const std::optional<QString> text = trimmedText(value);
    if (!text)
        return std::nullopt;
    // "preset:cute" leaves "cute". Text of neither form leaves the key empty, which presetByKey
    // answers with nothing.
    QString key;
    if (text->startsWith(QLatin1String(kAssistantAvatarPresetPrefix)))
        key = text->mid(int(qstrlen(kAssistantAvatarPresetPrefix)));
    else if (isLegacyServiceValue(*text))
        key = legacySeed(*text).value_or(QString());
    return presetByKey(key);
}

std::optional<QString> assistantAvatarImageUrl(const std::optional<QString> &value, const QString &baseAddress)
{
    const std::optional<QString> normalized = normalizeAssistantAvatarValue(value);
    if (!normalized || assistantAvatarPresetForValue(normalized))
        return std::nullopt;
    if (normalized->startsWith(QLatin1String("http")))
        return normalized;
    // The two parts are joined as they stand, so a baseAddress ending in a slash would give a
    // double one.
    if (normalized->startsWith(QLatin1Char('/')))
        return baseAddress + *normalized;
    return std::nullopt;
}

// Missing and blank values both normalize to nothing and so compare equal.
bool assistantAvatarValuesEqual(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return normalizeAssistantAvatarValue(a) == normalizeAssistantAvatarValue(b);
}

AssistantAvatarLook defaultAssistantAvatarLook()
{
    return {AssistantAvatarLook::Kind::Default, QColor(0x66, 0x7E, 0xEA), QStringLiteral("psychology"),
            QColor(Qt::white), QString()};
}

AssistantAvatarLook assistantAvatarLook(const std::optional<QString> &value, const QString &baseAddress)
{
    const std::optional<QString> normalized = normalizeAssistantAvatarValue(value);
    if (const auto preset = assistantAvatarPresetForValue(normalized)) {
        // A copy, so lowering the alpha affects the fill only and the icon keeps the preset's full
        // colour.
        QColor fill = preset->color;
        fill.setAlphaF(float(kAssistantAvatarPresetFillOpacity));
        return {AssistantAvatarLook::Kind::Preset, fill, preset->icon, preset->color, QString()};
    }
    if (const auto url = assistantAvatarImageUrl(normalized, baseAddress))
        return {AssistantAvatarLook::Kind::Image, QColor(0xE5, 0xE7, 0xEB), QString(), QColor(), *url};
    return defaultAssistantAvatarLook();
}
