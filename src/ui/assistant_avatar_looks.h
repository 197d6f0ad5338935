#pragma once

#include <QObject>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// The assistant's look for the avatar circle view: {fill, icon, iconColor, imageUrl}.
class AssistantAvatarLooks : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE QVariantMap look(const QString &value) const;
    Q_INVOKABLE QVariantMap defaultLook() const;
    Q_INVOKABLE qreal iconScale() const;
};
