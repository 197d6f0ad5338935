#pragma once

#include "ui/dialog_state.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ApiService;
class ConfirmOpener;
class MessageBarQueue;

// The rows of "全部提醒": each reminder's title and its time with the repeat label.
class ChatReminderListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reminder list")

public:
    enum Role { TitleRole = Qt::UserRole + 1, SubtitleRole };

    using QAbstractListModel::QAbstractListModel;
    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    void reset(QList<QJsonObject> reminders);
    const QList<QJsonObject> &reminders() const { return m_reminders; }

private:
    QList<QJsonObject> m_reminders;
};

struct ChatReminderListSetup
{
    ApiService *api = nullptr;
    MessageBarQueue *messageBar = nullptr;
    std::shared_ptr<ConfirmOpener> confirm;
};

// One open "全部提醒": the reminders not yet triggered, in the server's
// order. A tap on one answers {"action": "edit", "reminder": map}; a delete
// asks first, and answers {"action": "deleted"} once the server took it
// (the list stays as it was when it did not).
class ChatReminderListState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the chat's reminder flows")
    Q_PROPERTY(ChatReminderListModel *reminders READ reminders CONSTANT)
    Q_PROPERTY(bool empty READ empty CONSTANT)
    Q_PROPERTY(bool deleting READ deleting NOTIFY deletingChanged)

public:
    ChatReminderListState(QList<QJsonObject> reminders, ChatReminderListSetup setup,
                          std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);

    // Listed while "triggered" is absent, null, false or the number 0.
    static bool isPending(const QJsonObject &reminder);
    static QString titleOf(const QJsonObject &reminder);
    // "2025-03-07 08:05 (每天)": the time as it comes and the repeat label.
    static QString subtitleOf(const QJsonObject &reminder);
    static QString repeatLabel(const QString &repeatType);

    ChatReminderListModel *reminders() const { return m_model; }
    bool empty() const { return m_model->rowCount() == 0; }
    bool deleting() const { return m_deleting; }

    Q_INVOKABLE void edit(int row);
    Q_INVOKABLE void remove(int row);
    QCoro::Task<> deleteAt(int row);

signals:
    void deletingChanged();

private:
    void setDeleting(bool deleting);

    ChatReminderListSetup m_setup;
    QPointer<MessageBarQueue> m_messageBar;
    ChatReminderListModel *m_model;
    bool m_deleting = false;
    bool m_asking = false; // the question before a deletion is open
};
