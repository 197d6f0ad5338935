#pragma once

#include "core/chat_records.h"
#include "message_classifier.h"

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

// The conversation of the chat page, oldest first, without limit. Each
// message is classified once, when it is added, so a delegate only reads
// roles and keeps no state; adding inserts rows and never resets the model.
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
    struct Row
    {
        ChatMessage message;
        BubbleContent content;
    };
    QList<Row> m_rows;
};
