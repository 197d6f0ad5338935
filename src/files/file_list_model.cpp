/*
 * Feeds a QML list from raw JSON file records, working out a row's texts, icon, thumbnail and
 * selection on request instead of storing them. The owner passes in the records and the selected
 * ids separately, so replacing the records leaves the selection as it was. Selection is matched by
 * the record's id, not by row number.
 */
#include "file_list_model.h"

#include "core/json_read.h"
#include "file_rules.h"

FileListModel::FileListModel(QObject *parent)
    : QAbstractListModel(parent)
{}

std::optional<qint64> FileListModel::idOf(const QJsonObject &record)
{
    return jsonread::lenientInt(record.value(QStringLiteral("id")));
}

// countChanged goes out after the reset has ended, so a handler reading count gets the new size;
// an equal size sends nothing.
void FileListModel::setRecords(QList<QJsonObject> records)
{
    const int before = int(m_records.size());
    beginResetModel();
    m_records = std::move(records);
    endResetModel();
    if (before != m_records.size())
        emit countChanged();
}

void FileListModel::setSelection(const QSet<qint64> &ids)
{
    m_selection = ids;
    // An empty list has no last row to build the range from, so nothing is announced.
    if (!m_records.isEmpty())
        emit dataChanged(index(0), index(int(m_records.size()) - 1), {SelectedRole});
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_records.size());
}

QString FileListModel::thumbnailOf(const QJsonObject &record) const
{
    const QString mime = FileRules::text(record, QStringLiteral("mime_type"));
    QString source;
    if (mime.startsWith(QLatin1String("image/")))
        source = FileRules::text(record, QStringLiteral("file_path"));
    else if (mime.startsWith(QLatin1String("video/")))
        source = FileRules::text(record, QStringLiteral("thumbnail_path"));
    // A video without a thumbnail path stops here, while an image with an empty path still goes on
    // to the address rule.
    if (source.isEmpty() && !mime.startsWith(QLatin1String("image/")))
        return QString();
    // A source starting with "http" is already a full address and is returned unchanged, as is a
    // path while no rule is set.
    if (source.startsWith(QLatin1String("http")) || !m_address)
        return source;
    return m_address(source);
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_records.size())
        return {};
    const QJsonObject &record = m_records.at(index.row());
    const QString mime = FileRules::text(record, QStringLiteral("mime_type"));
    switch (role) {
    case NameRole: {
        const QJsonValue name = record.value(QStringLiteral("original_name"));
        return name.isString() ? name.toString() : QStringLiteral("未知文件");
    }
    case SizeTextRole:
        return QStringLiteral("大小: ") + FileRules::fileSizeText(record.value(QStringLiteral("file_size")));
    case CreatedTextRole: return QStringLiteral("上传时间: ") + FileRules::text(record, QStringLiteral("created_at"));
    case IconRole: return FileRules::iconName(mime);
    case IsImageRole: return mime.startsWith(QLatin1String("image/"));
    case IsVideoRole: return mime.startsWith(QLatin1String("video/"));
    case ThumbnailUrlRole: return thumbnailOf(record);
    case HasIdRole: return idOf(record).has_value();
    case SelectedRole: {
        // A record without a readable id counts as not selected.
        const std::optional<qint64> id = idOf(record);
        return id && m_selection.contains(*id);
    }
    default: return {};
    }
}

QHash<int, QByteArray> FileListModel::roleNames() const
{
    return {{NameRole, "name"},
            {SizeTextRole, "sizeText"},
            {CreatedTextRole, "createdText"},
            {IconRole, "iconName"},
            {IsImageRole, "isImage"},
            {IsVideoRole, "isVideo"},
            {ThumbnailUrlRole, "thumbnailUrl"},
            {HasIdRole, "hasId"},
            {SelectedRole, "selected"}};
}
