#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

// One built-in look of the assistant: a coloured circle with an icon.
struct AssistantAvatarPreset
{
    QString key;
    QString label;
    QString icon; // Material icon name
    QColor color;

    QString storageValue() const;
    bool operator==(const AssistantAvatarPreset &) const = default;
};

inline constexpr auto kAssistantAvatarPresetPrefix = "preset:";
// Older clients stored addresses of this avatar service, naming the look in "seed".
inline constexpr auto kLegacyAvatarServiceHost = "api.dicebear.com";

// The eight looks, in the order the avatar page offers them.
const QList<AssistantAvatarPreset> &assistantAvatarPresets();

// The stored value of a look in its one canonical form; blank gives nothing.
std::optional<QString> normalizeAssistantAvatarValue(const std::optional<QString> &value);
std::optional<AssistantAvatarPreset> assistantAvatarPresetForValue(const std::optional<QString> &value);
// The picture of a look that is an image; baseAddress is the server's (with its web root).
std::optional<QString> assistantAvatarImageUrl(const std::optional<QString> &value, const QString &baseAddress);
bool assistantAvatarValuesEqual(const std::optional<QString> &a, const std::optional<QString> &b);

// What the avatar circle draws for a value: a fill, and either an icon or an image.
struct AssistantAvatarLook
{
    enum class Kind { Preset, Image, Default };
    Kind kind = Kind::Default;
    QColor fill;
    QString icon;
    QColor iconColor;
    QString imageUrl;

    bool operator==(const AssistantAvatarLook &) const = default;
};

inline constexpr double kAssistantAvatarPresetFillOpacity = 0.14;
inline constexpr double kAssistantAvatarIconScale = 0.56;

AssistantAvatarLook assistantAvatarLook(const std::optional<QString> &value, const QString &baseAddress);
AssistantAvatarLook defaultAssistantAvatarLook();
