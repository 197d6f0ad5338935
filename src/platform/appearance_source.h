#pragma once

#include <QDBusVariant>
#include <QObject>

// Whether the desktop prefers a dark look.
class AppearanceSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual bool prefersDark() const = 0;

signals:
    void prefersDarkChanged();
};

// Reads the freedesktop appearance setting ("org.freedesktop.appearance",
// "color-scheme") from the desktop portal and follows its changes. Without a
// portal the look stays light.
class PortalAppearanceSource final : public AppearanceSource
{
    Q_OBJECT
public:
    explicit PortalAppearanceSource(QObject *parent = nullptr);
    bool prefersDark() const override { return m_dark; }

private slots:
    void onSettingChanged(const QString &group, const QString &key, const QDBusVariant &value);

private:
    void apply(const QVariant &value);
    bool m_dark = false;
};
