#pragma once

#include "ui/dialog_state.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ApiService;

// The dialogs and sheets of the private chat and the friends list, each with
// its opener: flows await the answer in C++, the window's implementation
// shows the view, tests answer with a double.

// The long-press sheet of one message; it answers the chosen entry's key
// (social::messageSheetEntries), "cancel" for "取消".
class MessageSheetState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sheet opener")
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)

public:
    explicit MessageSheetState(QStringList keys, QObject *parent = nullptr);
    // Per entry: "key", "label", "icon" (may be empty) and "tone" ("", "warning" or "danger").
    QVariantList entries() const;
    Q_INVOKABLE void choose(const QString &key);

private:
    QStringList m_keys;
};

class MessageSheetOpener
{
public:
    virtual ~MessageSheetOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<QString>> openMessageSheet(QStringList entryKeys) = 0;
};

// "文本操作": a message's whole text to select from; "复制" answers true.
class FullTextDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog opener")
    Q_PROPERTY(QString text READ text CONSTANT)

public:
    explicit FullTextDialogState(QString text, QObject *parent = nullptr);
    QString text() const { return m_text; }
    Q_INVOKABLE void copy();

private:
    QString m_text;
};

class FullTextOpener
{
public:
    virtual ~FullTextOpener() = default;
    virtual bool canOpen() const = 0;
    // True when the user asked to copy the text.
    virtual QCoro::Task<bool> openFullText(QString text) = 0;
};

// A message's picture over the whole window; its download button answers true.
class ChatImageDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog opener")
    Q_PROPERTY(QString source READ source CONSTANT)
    Q_PROPERTY(QString fileName READ fileName CONSTANT)

public:
    ChatImageDialogState(QString source, QString fileName, QObject *parent = nullptr);
    QString source() const { return m_source; }
    QString fileName() const { return m_fileName; }
    Q_INVOKABLE void download();

private:
    QString m_source;
    QString m_fileName;
};

class ChatImageOpener
{
public:
    virtual ~ChatImageOpener() = default;
    virtual bool canOpen() const = 0;
    // True when the user asked for the download.
    virtual QCoro::Task<bool> openChatImage(QString source, QString fileName) = 0;
};

// "添加好友": the search field, bound to the friends page's search text
// (each edit is reported back, so the next opening shows it again); "搜索"
// answers the keyword.
class FriendSearchDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog opener")
    Q_PROPERTY(QString keyword READ keyword WRITE setKeyword NOTIFY keywordChanged)

public:
    FriendSearchDialogState(QString keyword, std::function<void(QString)> edited, QObject *parent = nullptr);
    QString keyword() const { return m_keyword; }
    void setKeyword(const QString &keyword);
    Q_INVOKABLE void search();

signals:
    void keywordChanged();

private:
    QString m_keyword;
    std::function<void(QString)> m_edited;
};

class FriendSearchOpener
{
public:
    virtual ~FriendSearchOpener() = default;
    virtual bool canOpen() const = 0;
    // The keyword to search for, or none when closed without "搜索".
    virtual QCoro::Task<std::optional<QString>> openFriendSearch(QString keyword,
                                                                 std::function<void(QString)> edited) = 0;
};

// The users one search found, as "搜索结果" lists them.
class UserSearchResultModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the search results")

public:
    enum Role {
        NameRole = Qt::UserRole + 1,
        InitialRole,
        AvatarUrlRole,
        StatusLabelRole, // "已是好友", "已发送", "待处理", or empty: the "添加" button
    };

    UserSearchResultModel(QList<QJsonObject> users, const ApiService *api, QObject *parent = nullptr);
    const QJsonObject &userAt(int row) const { return m_users.at(row); }
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The friendship control of one result.
    static QString statusLabel(const QJsonObject &user);

private:
    QList<QJsonObject> m_users;
    QPointer<const ApiService> m_api;
};

// "搜索结果": "添加" asks the friends page to send a request to that user;
// the list closes once one was sent, and stays open otherwise.
class UserSearchResultsState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog opener")
    Q_PROPERTY(UserSearchResultModel *users READ users CONSTANT)

public:
    // True once a request went out.
    using SendRequest = std::function<QCoro::Task<bool>(qint64 userId)>;

    UserSearchResultsState(QList<QJsonObject> users, const ApiService *api, SendRequest sendRequest,
                           QObject *parent = nullptr);
    UserSearchResultModel *users() const { return m_users; }
    Q_INVOKABLE void add(int row);

private:
    static QCoro::Task<> runRequest(QPointer<UserSearchResultsState> self, SendRequest sendRequest, qint64 userId);

    UserSearchResultModel *m_users;
    SendRequest m_sendRequest;
};

class UserSearchResultsOpener
{
public:
    virtual ~UserSearchResultsOpener() = default;
    virtual bool canOpen() const = 0;
    // Ends when the list has closed.
    virtual QCoro::Task<> openSearchResults(QList<QJsonObject> users, const ApiService *api,
                                            UserSearchResultsState::SendRequest request) = 0;
};

// The remark of a friend request, at most 50 characters; "发送" answers the
// trimmed remark, or, when that is empty, reports "请填写备注信息" and stays.
class FriendRemarkDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog opener")
    Q_PROPERTY(QString remark READ remark WRITE setRemark NOTIFY remarkChanged)
    Q_PROPERTY(int limit READ limit CONSTANT)
    Q_PROPERTY(QString counterText READ counterText NOTIFY remarkChanged)

public:
    static constexpr int kLimit = 50;

    explicit FriendRemarkDialogState(std::function<void(QString)> notify, QObject *parent = nullptr);
    QString remark() const { return m_remark; }
    void setRemark(const QString &remark);
    int limit() const { return kLimit; }
    QString counterText() const;
    Q_INVOKABLE void send();

signals:
    void remarkChanged();

private:
    QString m_remark;
    std::function<void(QString)> m_notify;
};

class FriendRemarkOpener
{
public:
    virtual ~FriendRemarkOpener() = default;
    virtual bool canOpen() const = 0;
    // The remark, or none when closed without one; `notify` shows a message in the window's bar.
    virtual QCoro::Task<std::optional<QString>> openFriendRemark(std::function<void(QString)> notify) = 0;
};
