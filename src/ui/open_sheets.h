#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

// The bottom sheets open in the engine's window, the latest last. The
// message bar floats above the latest, so a message never covers the
// buttons at a sheet's foot.
class OpenSheets : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(QObject *top READ top NOTIFY topChanged)

public:
    using QObject::QObject;

    QObject *top() const;
    Q_INVOKABLE void opened(QObject *sheet);
    Q_INVOKABLE void closed(QObject *sheet);

signals:
    void topChanged();

private:
    QList<QPointer<QObject>> m_sheets;
};
