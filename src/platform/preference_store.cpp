/*
 * Keeps string preferences in one QSettings object and syncs after each change, rather than
 * leaving it to a later delayed write.
 */
#include "preference_store.h"

#include <QSettings>

SettingsPreferenceStore::SettingsPreferenceStore()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("marlow"),
                                             QStringLiteral("marlow")))
{}

// Defined here, where QSettings is a complete type that unique_ptr can delete.
SettingsPreferenceStore::~SettingsPreferenceStore() = default;

std::optional<QString> SettingsPreferenceStore::value(const QString &key) const
{
    const QVariant v = m_settings->value(key);
    // Tells an absent key from a stored empty string.
    if (!v.isValid())
        return std::nullopt;
    return v.toString();
}

void SettingsPreferenceStore::setValue(const QString &key, const QString &value)
{
    m_settings->setValue(key, value);
    m_settings->sync();
}

void SettingsPreferenceStore::remove(const QString &key)
{
    m_settings->remove(key);
    m_settings->sync();
}
