#pragma once

#include <QString>
#include <memory>
#include <optional>

class QSettings;

// The key-value store of string preferences (the token's old key, reminder
// settings, caches). Keys live at the top level, exactly as the callers name them.
class PreferenceStore
{
public:
    virtual ~PreferenceStore() = default;
    virtual std::optional<QString> value(const QString &key) const = 0;
    virtual void setValue(const QString &key, const QString &value) = 0;
    virtual void remove(const QString &key) = 0;
};

// QSettings in INI form: ~/.config/marlow/marlow.ini on Linux.
class SettingsPreferenceStore final : public PreferenceStore
{
public:
    SettingsPreferenceStore();
    ~SettingsPreferenceStore() override;

    std::optional<QString> value(const QString &key) const override;
    void setValue(const QString &key, const QString &value) override;
    void remove(const QString &key) override;

private:
    std::unique_ptr<QSettings> m_settings;
};
