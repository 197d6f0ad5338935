#pragma once

#include "ui/time_text_ticker.h"

#include <QAbstractListModel>
#include <QJsonObject>
#include <QList>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class ApiService;
class Clock;
class TimerFactory;

// The private conversation as the chat screen shows it, oldest first: the
// server's message maps unchanged, read into roles when a delegate asks. A new
// list from a reload is applied as appended and changed rows; only a list that
// is not the old one grown (a message gone, the order changed) resets it.
class PrivateMessageModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        IsMeRole = Qt::UserRole + 1,
        KindRole, // "text", "image", "file", or "plain" (any other type, or an attachment without "image_info")
        ContentRole,
        ImageUrlRole,   // image
        FileNameRole,   // image ("图片" when unnamed) and file ("未知文件")
        FileIconRole,   // file: a Material icon name
        HasFileIdRole,  // image and file
        TimeTextRole,   // under the bubble
        ReadTextRole,   // own messages: "已读" or "未读"
        AvatarUrlRole,  // the sender's avatar address, empty for none
        AvatarNameRole, // the friend's name, or "Me"
        AvatarInitialRole,
    };

    struct Context
    {
        const ApiService *api = nullptr; // addresses of pictures and avatars
        const Clock *clock = nullptr;    // what "today" is for the time texts
        QTimeZone zone = QTimeZone::systemTimeZone();
        QString friendName;
        // Where the time texts' tick at midnight waits; none: no tick.
        std::shared_ptr<TimerFactory> timers;
    };

    explicit PrivateMessageModel(QObject *parent = nullptr);

    void setContext(Context context);
    // Until the user is known every message is drawn as the friend's.
    void setCurrentUserId(std::optional<qint64> id);
    std::optional<qint64> currentUserId() const { return m_currentUserId; }

    // The new list: rows of the old list that changed, then the new rows;
    // a reset when the old rows are not where they were.
    void apply(const QList<QJsonObject> &messages);
    const QList<QJsonObject> &messages() const { return m_messages; }
    const QJsonObject &messageAt(int row) const { return m_messages.at(row); }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QString kindOf(const QJsonObject &message) const;
    QString imageUrlOf(const QJsonObject &message) const;

    Context m_context;
    std::optional<qint64> m_currentUserId;
    QList<QJsonObject> m_messages;
    TimeTextTicker m_ticker;
};
