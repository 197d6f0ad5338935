/*
 * Feeds the chat view from rows that pair a message with the content classified from it in
 * append(). The category list role is built from the caches at each read, while the other roles
 * come from the stored pair. When the caches announce a changed key, the model signals that one
 * role on the rows with the same key, and the view reads the list again.
 */
#include "chat_message_model.h"

#include "bubble_caches.h"
#include "category_list.h"

ChatMessageModel::ChatMessageModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void ChatMessageModel::setCategoryCaches(std::shared_ptr<BubbleCaches> caches, std::optional<qint64> userId)
{
    // Setting the same caches and user again keeps the connection and spares the lists a needless
    // redraw.
    if (caches == m_caches && userId == m_userId)
        return;
    // The former caches may live on elsewhere, and their signals must no longer reach this model.
    // On the first call the connection is empty and this does nothing.
    disconnect(m_cachesConnection);
    m_caches = std::move(caches);
    m_userId = userId;
    // Queued: a load may end inside data(), while a view is reading the row.
    if (m_caches)
        m_cachesConnection = connect(m_caches.get(), &BubbleCaches::categoryListChanged, this,
                                     &ChatMessageModel::categoryListChanged, Qt::QueuedConnection);
    // Lists already shown were built from the former caches or user, so they are read again; other
    // bubbles depend on neither.
    for (int row = 0; row < int(m_rows.size()); ++row) {
        if (showsCategoryList(m_rows.at(row).content))
            emit dataChanged(index(row), index(row), {CategoryListRole});
    }
}

bool ChatMessageModel::showsCategoryList(const BubbleContent &content) const
{
    return content.kind == BubbleContent::Kind::LiveCategoryList
           || content.kind == BubbleContent::Kind::EmptyCategoryList;
}

void ChatMessageModel::categoryListChanged(const QString &key)
{
    // Goes through all rows without stopping at a match, since several replies may show the same
    // category.
    for (int row = 0; row < int(m_rows.size()); ++row) {
        const BubbleContent &content = m_rows.at(row).content;
        if (showsCategoryList(content) && BubbleCaches::categoryKey(m_userId, content.category) == key)
            emit dataChanged(index(row), index(row), {CategoryListRole});
    }
}

QVariant ChatMessageModel::categoryListOf(int row) const
{
    const Row &shown = m_rows.at(row);
    if (!showsCategoryList(shown.content))
        return {};
    // A message that does not say whether its list is empty counts as not empty.
    const CategoryListFlags flags{shown.message.emptyList.value_or(false),
                                  shown.content.kind == BubbleContent::Kind::EmptyCategoryList};
    // Asking the caches starts the category's first load.
    const CategoryListState state =
        m_caches ? m_caches->categoryList(m_userId, shown.content.category) : CategoryListState();
    return categoryListVariant(buildCategoryList(shown.message.text, shown.content.category, flags, state));
}

void ChatMessageModel::append(ChatMessage message)
{
    BubbleContent content = classifyMessage(message);
    // A new reply naming a category asks again after a failed load; a redraw never does.
    if (m_caches && showsCategoryList(content))
        m_caches->retryFailedCategory(m_userId, content.category);
    const int row = int(m_rows.size());
    // The new row's number is the old row count: with 3 rows, first and last are both 3. The retry
    // above has to come earlier, because a view may read the new row as soon as endInsertRows()
    // announces it.
    beginInsertRows(QModelIndex(), row, row);
    m_rows.append(Row{std::move(message), std::move(content)});
    endInsertRows();
    emit countChanged();
}

void ChatMessageModel::clear()
{
    // Without rows the range below would run from 0 to -1, which beginRemoveRows() does not
    // accept.
    if (m_rows.isEmpty())
        return;
    beginRemoveRows(QModelIndex(), 0, int(m_rows.size()) - 1);
    m_rows.clear();
    endRemoveRows();
    emit countChanged();
}

int ChatMessageModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: only the invalid root index has rows, an item has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ChatMessageModel::data(const QModelIndex &index, int role) const
{
    // Turns away an invalid index, one of another model or one past the end, since m_rows.at()
    // needs a row that exists.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Row &row = m_rows.at(index.row());
    const BubbleContent &content = row.content;
    switch (role) {
    case Qt::DisplayRole:
    case TextRole: return row.message.text;
    case IsUserRole: return row.message.isUser;
    // The number matches BubbleKind, whose values are taken from the same enum.
    case KindRole: return int(content.kind);
    case ImageUrlRole: return content.imageUrl;
    case FileNameRole: return content.fileName;
    case FileTypeLabelRole: return content.fileType.label;
    case FileIconRole: return fileIconName(content.fileType.icon);
    case CategoryRole: return content.category;
    case PreviewTextRole: return content.text;
    case ShowsTextRole: return content.showsText;
    case OffersFullTextRole: return content.offersFullText;
    case CategoryListRole: return categoryListOf(index.row());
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
        {CategoryListRole, "categoryList"},
    };
}
