#pragma once

#include "ui/day_time_choice.h"
#include "ui/dialog_state.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTime>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class ApiService;
class Clock;
class DatePickerOpener;
class MessageBarQueue;
class TimeWheelOpener;

// One friend of the create dialog's panel.
struct ReminderFriend
{
    qint64 id = 0;
    QString name;
    bool operator==(const ReminderFriend &) const = default;
};

// Everything a create dialog holds, so that a create the server refused can
// open again as the user left it.
struct ChatReminderDraft
{
    QString content;
    QDate date;
    QTime time;
    QString repeatType = QStringLiteral("once");
    bool notifyFriends = false;
    QList<ReminderFriend> friends;
    QList<qint64> chosen; // in the order they were ticked
    bool operator==(const ChatReminderDraft &) const = default;

    // "2025-03-07 08:05": the chosen local day and minute, without a zone.
    QString remindTimeText() const;
    // The friends whose reminder goes out with this one: none while the box is unticked.
    QList<qint64> friendsToRemind() const { return notifyFriends ? chosen : QList<qint64>(); }
};
Q_DECLARE_METATYPE(ChatReminderDraft)

// What the create and edit dialogs need besides what they show.
struct ChatReminderEditorSetup
{
    ApiService *api = nullptr;
    MessageBarQueue *messageBar = nullptr;
    const Clock *clock = nullptr;
    QTimeZone zone = QTimeZone::systemTimeZone();
    std::shared_ptr<DatePickerOpener> datePicker;
    std::shared_ptr<TimeWheelOpener> timeWheel;
};

// The friends of the create dialog's panel, ticked or not.
class ReminderFriendModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reminder dialog")

public:
    enum Role { FriendIdRole = Qt::UserRole + 1, NameRole, ChosenRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(QList<ReminderFriend> friends, const QList<qint64> &chosen);
    void setChosen(const QList<qint64> &chosen);
    const QList<ReminderFriend> &friends() const { return m_friends; }

private:
    QList<ReminderFriend> m_friends;
    QList<qint64> m_chosen;
};

// One open "创建提醒" or "编辑提醒" of the chat: content (at most 5000
// characters), day, time, repeat type and, when creating, the friends to
// remind as well. A create answers with its draft once "保存" found content
// (the save runs after it closed), or with "showAll" for "全部提醒". An edit
// sends the change itself and answers true once the server took it; it
// stays open with its input on a failure.
class ChatReminderEditorState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the chat's reminder flows")
    Q_PROPERTY(bool editing READ editing CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY contentChanged)
    Q_PROPERTY(DayTimeChoice *moment READ moment CONSTANT)
    Q_PROPERTY(QString repeatType READ repeatType WRITE setRepeatType NOTIFY repeatTypeChanged)
    Q_PROPERTY(QStringList repeatLabels READ repeatLabels CONSTANT)
    Q_PROPERTY(QStringList repeatValues READ repeatValues CONSTANT)
    Q_PROPERTY(bool notifyFriends READ notifyFriends NOTIFY notifyFriendsChanged)
    Q_PROPERTY(bool friendsLoading READ friendsLoading NOTIFY friendsChanged)
    Q_PROPERTY(QString friendError READ friendError NOTIFY friendsChanged)
    Q_PROPERTY(bool hasFriends READ hasFriends NOTIFY friendsChanged)
    Q_PROPERTY(QString chooseAllText READ chooseAllText NOTIFY chosenChanged)
    Q_PROPERTY(ReminderFriendModel *friends READ friends CONSTANT)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)

public:
    static constexpr int kLimit = 5000;
    static constexpr auto kShowAll = "showAll";

    // A create dialog, as the draft left it (a fresh one for a new dialog).
    ChatReminderEditorState(ChatReminderDraft draft, ChatReminderEditorSetup setup,
                            std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);
    // An edit dialog of one of the user's reminders.
    ChatReminderEditorState(QJsonObject reminder, ChatReminderEditorSetup setup,
                            std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);

    // A fresh create dialog's draft: `content`, the day and minute of now, "once".
    static ChatReminderDraft newDraft(QString content, const Clock &clock, const QTimeZone &zone);
    // The panel's friends of a friend list: those with an id, unnamed ones as "未知用户".
    static QList<ReminderFriend> friendsOf(const QJsonArray &records);

    bool editing() const { return m_editing; }
    QString title() const;
    QString content() const { return m_draft.content; }
    void setContent(const QString &content);
    QString counterText() const;
    DayTimeChoice *moment() const { return m_moment; }
    QString dateText() const { return m_moment->dateText(); }
    QString timeText() const { return m_moment->timeText(); }
    QString repeatType() const { return m_draft.repeatType; }
    void setRepeatType(const QString &type);
    QStringList repeatLabels() const;
    QStringList repeatValues() const;
    bool notifyFriends() const { return m_draft.notifyFriends; }
    bool friendsLoading() const { return m_friendsLoading; }
    QString friendError() const { return m_friendError; }
    bool hasFriends() const { return !m_draft.friends.isEmpty(); }
    bool allChosen() const;
    QString chooseAllText() const;
    ReminderFriendModel *friends() const { return m_friends; }
    bool saving() const { return m_saving; }
    ChatReminderDraft draft() const;
    // What an edit sends as "remind_time": the reminder's own text while day
    // and time are as it gave them, else the chosen minute.
    QString editTimeText() const;

    // The box "👥 同时提醒好友".
    Q_INVOKABLE void setNotifyFriends(bool notify);
    Q_INVOKABLE void retryFriends();
    Q_INVOKABLE void setFriendChosen(qint64 id, bool chosen);
    // "全选" / "取消全选".
    Q_INVOKABLE void toggleAll();
    // "全部提醒": closes without saving.
    Q_INVOKABLE void showAll();
    Q_INVOKABLE void save();

    // The date row (true) or the time row.
    QCoro::Task<> choose(bool date) { return m_moment->choose(date); }
    QCoro::Task<> tickFriends(bool notify);
    QCoro::Task<> loadFriends();
    QCoro::Task<> saveChanges();

signals:
    void contentChanged();
    void contentReplaced();
    void repeatTypeChanged();
    void notifyFriendsChanged();
    void friendsChanged();
    void chosenChanged();
    void savingChanged();

private:
    void show(const QString &text, bool failure);
    void setChosen(QList<qint64> chosen);
    void setSaving(bool saving);

    ChatReminderEditorSetup m_setup;
    QPointer<MessageBarQueue> m_messageBar;
    bool m_editing = false;
    ChatReminderDraft m_draft; // its day and minute are the moment's
    DayTimeChoice *m_moment;
    QJsonObject m_reminder; // edit: the reminder as opened
    QDate m_openedDate;     // edit: the day and minute it opened with
    QTime m_openedTime;
    ReminderFriendModel *m_friends;
    bool m_friendsLoading = false;
    QString m_friendError;
    bool m_saving = false;
};
