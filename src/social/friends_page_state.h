#pragma once

#include "social_page_setup.h"
#include "ui/page_environment.h"
#include "ui/time_text_ticker.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class ApiService;
class Clock;
class MessageBarQueue;
class Navigator;
class SocialPageEnvironment;
class TimerFactory;

namespace social {
struct KeyedRows;
}

// The friends as the list shows them, in the server's order, each with its
// unread count, last message and that message's time.
class FriendListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the friends page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        InitialRole,
        AvatarUrlRole,
        LastMessageRole, // "暂无消息" when there is none
        TimeTextRole,
        BadgeTextRole, // empty, the count, or "99+"
        DeletingRole,  // the friend's deletion is on its way: the card takes nothing
    };

    struct Context
    {
        const ApiService *api = nullptr;
        const Clock *clock = nullptr;
        QTimeZone zone = QTimeZone::systemTimeZone();
        // Where the time texts' tick waits (at midnight, or when a card's week runs out); none: no tick.
        std::shared_ptr<TimerFactory> timers;
    };

    explicit FriendListModel(QObject *parent = nullptr);
    void setContext(Context context);
    void setFriends(QList<QJsonObject> friends);
    const QList<QJsonObject> &friends() const { return m_friends; }
    void setDeleting(qint64 friendId, bool deleting);
    bool isDeletingFriend(qint64 friendId) const { return m_deleting.contains(friendId); }
    bool isDeleting(int row) const;

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    friend struct social::KeyedRows; // its row signals

    QDateTime nextTimeTextChange(const QDateTime &now) const;

    Context m_context;
    QList<QJsonObject> m_friends;
    QSet<qint64> m_deleting;
    TimeTextTicker m_ticker;
};

// The friends tab: the friends with their conversations' unread counts and
// last messages, the banner of waiting friend requests, opening a chat
// (the list reloads when it closes), a friend's reminder, deleting a friend,
// and finding users to send them a request with a remark.
class FriendsPageState : public QObject, public QQmlParserStatus, public SocialPageStart
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PageEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(FriendListModel *friends READ friends CONSTANT)
    Q_PROPERTY(int requestCount READ requestCount NOTIFY requestsChanged)
    Q_PROPERTY(QString requestBannerText READ requestBannerText NOTIFY requestsChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY themeChanged)
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY themeChanged)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY themeChanged)
    Q_PROPERTY(QString searchKeyword READ searchKeyword NOTIFY searchKeywordChanged)
    // A user search is on its way: its answer opens the results.
    Q_PROPERTY(bool searching READ searching NOTIFY searchingChanged)

public:
    using Setup = SocialPageSetup;

    explicit FriendsPageState(QObject *parent = nullptr);
    explicit FriendsPageState(Setup setup, QObject *parent = nullptr);
    ~FriendsPageState() override;

    void start() override;

    void setEnvironment(PageEnvironment *environment);
    bool isLoading() const { return m_isLoading; }
    FriendListModel *friends() const { return m_friends; }
    const QList<QJsonObject> &friendRequests() const { return m_requests; }
    int requestCount() const { return int(m_requests.size()); }
    QString requestBannerText() const;
    std::optional<QString> userTheme() const { return m_userTheme; }
    QColor primaryColor() const;
    QColor gradientStart() const;
    QColor gradientEnd() const;
    QString searchKeyword() const { return m_searchKeyword; }
    bool searching() const { return m_searching; }

    // The list again (created, pulled down, F5, after a chat or a change).
    Q_INVOKABLE void reload();
    QCoro::Task<> loadFriends();
    Q_INVOKABLE void openChat(int row);
    Q_INVOKABLE void showFriendReminder(int row);
    Q_INVOKABLE void deleteFriend(int row);
    Q_INVOKABLE void showAddFriendDialog();
    Q_INVOKABLE void showFriendRequests();
    QCoro::Task<> openChatWith(qint64 friendId, QString friendName);
    QCoro::Task<> confirmDeleteFriend(qint64 friendId, QString name);
    QCoro::Task<> searchUsers(QString keyword);
    // True once the request went out.
    QCoro::Task<bool> sendFriendRequest(qint64 userId);
    // Accepts or rejects one waiting request; true when it went through (the list then reloads).
    QCoro::Task<bool> answerFriendRequest(qint64 friendshipId, bool accept);
    const ApiService *api() const { return m_setup.api; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void environmentChanged();
    void isLoadingChanged();
    void requestsChanged();
    void themeChanged();
    void searchKeywordChanged();
    void searchingChanged();

private:
    void setLoading(bool loading);
    void showMessage(const QString &text, bool failure = false);
    QString themeKey() const;
    QCoro::Task<> loadUserTheme();
    QCoro::Task<> runAddFriendDialog();

    bool m_isLoading = true;
    FriendListModel *m_friends;
    QList<QJsonObject> m_requests;
    std::optional<QString> m_userTheme;
    QString m_searchKeyword;
    bool m_searching = false;
};
