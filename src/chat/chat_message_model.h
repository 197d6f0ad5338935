#pragma once

#include "core/chat_records.h"
#include "message_classifier.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class BubbleCaches;

// The conversation of the chat page, oldest first, without limit. Each
// message is classified once, when it is added, so a delegate only reads
// roles and keeps no state; adding inserts rows and never resets the model.
// A category list is drawn from the bubbles' caches: when a category's
// items change, only the rows of that category change.
class ChatMessageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        TextRole = Qt::UserRole + 1, // the whole text (selection dialog)
        IsUserRole,
        KindRole, // BubbleKind
        ImageUrlRole,
        FileNameRole,
        FileTypeLabelRole,
        FileIconRole, // Material icon name
        CategoryRole, // the category lists
        PreviewTextRole,
        ShowsTextRole, // an image has a preview below it
        OffersFullTextRole,
        CategoryListRole, // categoryListVariant of the list as the caches hold it now
    };

    // BubbleContent::Kind for the views.
    enum BubbleKind {
        ImageBubble = int(BubbleContent::Kind::Image),
        FileCardBubble = int(BubbleContent::Kind::FileCard),
        EmptyCategoryListBubble = int(BubbleContent::Kind::EmptyCategoryList),
        LiveCategoryListBubble = int(BubbleContent::Kind::LiveCategoryList),
        TextBubble = int(BubbleContent::Kind::Text),
    };
    Q_ENUM(BubbleKind)

    explicit ChatMessageModel(QObject *parent = nullptr);

    // Where category lists come from, for the page's user.
    void setCategoryCaches(std::shared_ptr<BubbleCaches> caches, std::optional<qint64> userId);

    void append(ChatMessage message);
    // A new conversation.
    void clear();

    const ChatMessage &messageAt(int row) const { return m_rows.at(row).message; }
    const BubbleContent &contentAt(int row) const { return m_rows.at(row).content; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    void categoryListChanged(const QString &key);
    bool showsCategoryList(const BubbleContent &content) const;
    QVariant categoryListOf(int row) const;

    struct Row
    {
        ChatMessage message;
        BubbleContent content;
    };
    QList<Row> m_rows;
    std::shared_ptr<BubbleCaches> m_caches;
    std::optional<qint64> m_userId;
    QMetaObject::Connection m_cachesConnection;
};
