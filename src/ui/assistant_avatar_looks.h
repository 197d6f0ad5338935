#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <functional>

// The assistant's look for the avatar circle view: {fill, icon, iconColor, imageUrl}.
class AssistantAvatarLooks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    // Gives the server's address (with its web root) that a look stored as a
    // server path is joined to.
    using ServerAddressRule = std::function<QString()>;

    using QObject::QObject;

    // Main hands the rule in before the first view; without one a server path stays as it is.
    static void setServerAddressRule(ServerAddressRule rule);

    Q_INVOKABLE QVariantMap look(const QString &value) const;
    Q_INVOKABLE QVariantMap defaultLook() const;
    Q_INVOKABLE qreal iconScale() const;
};
