#include "chat_message_model.h"

ChatMessageModel::ChatMessageModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void ChatMessageModel::append(ChatMessage message)
{
    BubbleContent content = classifyMessage(message);
    const int row = int(m_rows.size());
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(Row{std::move(message), std::move(content)});
    endInsertRows();
    emit countChanged();
}

void ChatMessageModel::clear()
{
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
    emit countChanged();
}

int ChatMessageModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatMessageModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    const BubbleContent &content = row.content;
    switch (role) {
    case Qt::DisplayRole:
    case TextRole: return row.message.text;
    case IsUserRole: return row.message.isUser;
    case KindRole: return int(content.kind);
    case ImageUrlRole: return content.imageUrl;
    case FileNameRole: return content.fileName;
    case FileTypeLabelRole: return content.fileType.label;
    case FileIconRole: return fileIconName(content.fileType.icon);
    case CategoryRole: return content.category;
    case PreviewTextRole: return content.text;
    case ShowsTextRole: return content.showsText;
    case OffersFullTextRole: return content.offersFullText;
    default: return {};
    }
}

QHash<int, QByteArray> ChatMessageModel::roleNames() const
{
    return {
        {TextRole, "text"},
        {IsUserRole, "isUser"},
        {KindRole, "kind"},
        {ImageUrlRole, "imageUrl"},
        {FileNameRole, "fileName"},
        {FileTypeLabelRole, "fileTypeLabel"},
        {FileIconRole, "fileIcon"},
        {CategoryRole, "category"},
        {PreviewTextRole, "previewText"},
        {ShowsTextRole, "showsText"},
        {OffersFullTextRole, "offersFullText"},
    };
}
