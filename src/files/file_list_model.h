#pragma once

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

// The shown file records, in the server's order, with what a row shows.
// A record whose id cannot be read keeps its row, with its actions off.
class FileListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the file manager")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        SizeTextRole,
        CreatedTextRole,
        IconRole,
        IsImageRole,
        IsVideoRole,
        ThumbnailUrlRole,
        HasIdRole,
        SelectedRole,
    };
    Q_ENUM(Role)

    // Turns a server path into the address a thumbnail is loaded from.
    using AddressRule = std::function<QString(const QString &path)>;

    explicit FileListModel(QObject *parent = nullptr);

    void setAddressRule(AddressRule rule) { m_address = std::move(rule); }
    void setRecords(QList<QJsonObject> records);
    void setSelection(const QSet<qint64> &ids);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    const QList<QJsonObject> &records() const { return m_records; }
    // The row's id by the lenient rule; none when it cannot be read.
    static std::optional<qint64> idOf(const QJsonObject &record);

signals:
    void countChanged();

private:
    QString thumbnailOf(const QJsonObject &record) const;

    QList<QJsonObject> m_records;
    QSet<qint64> m_selection;
    AddressRule m_address;
};
