#pragma once

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <memory>
#include <optional>
#include <stdexcept>

class HostChannel;

// The small bridge to the system's Reminders store over the host's
// "reminders" channel: its lists, a reminder to save, and the calls.

// One list of the store.
struct RemList
{
    QString title;
    QString id;
    bool operator==(const RemList &) const = default;

    // {"title", "id"}, both texts; anything else fails.
    static RemList fromJson(const QJsonObject &object);
};

// One reminder to save; its id is given by the store.
struct Reminder
{
    RemList list;
    std::optional<QString> id;
    QString title;
    QDateTime dueDate; // local
    int priority = 0;
    bool isCompleted = false;
    std::optional<QString> notes;

    // The channel's argument, keys in this order: "list" (its id), "id" (or
    // null), "title", "dueDate" (the local calendar fields as integers),
    // "priority", "isCompleted", "notes".
    QList<QPair<QString, QVariant>> toFields() const;
    QVariantMap toChannelMap() const;
};

// A reply of the host that is not of the form the call gives.
class RemindersReplyError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// What the bridge offers; each call fails on a channel error or a reply of
// another form.
class RemindersPlatform
{
public:
    virtual ~RemindersPlatform() = default;
    virtual QCoro::Task<bool> hasAccess() = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;
    virtual QCoro::Task<std::optional<RemList>> getDefaultList() = 0;
    virtual QCoro::Task<QList<RemList>> getAllLists() = 0;
    // The saved reminder, with the store's id.
    virtual QCoro::Task<Reminder> saveReminder(Reminder reminder) = 0;
};

// The bridge over a host channel named "reminders".
class MethodChannelReminders final : public RemindersPlatform
{
public:
    static constexpr auto kChannelName = "reminders";

    explicit MethodChannelReminders(std::shared_ptr<HostChannel> channel);
    QCoro::Task<bool> hasAccess() override;
    QCoro::Task<bool> requestPermission() override;
    QCoro::Task<std::optional<RemList>> getDefaultList() override;
    QCoro::Task<QList<RemList>> getAllLists() override;
    QCoro::Task<Reminder> saveReminder(Reminder reminder) override;

private:
    QCoro::Task<bool> askBool(QString method);

    std::shared_ptr<HostChannel> m_channel;
};

// Forwards every call to the platform it is given.
class Reminders
{
public:
    explicit Reminders(std::shared_ptr<RemindersPlatform> platform)
        : m_platform(std::move(platform))
    {}
    QCoro::Task<bool> hasAccess() { return m_platform->hasAccess(); }
    QCoro::Task<bool> requestPermission() { return m_platform->requestPermission(); }
    QCoro::Task<std::optional<RemList>> getDefaultList() { return m_platform->getDefaultList(); }
    QCoro::Task<QList<RemList>> getAllLists() { return m_platform->getAllLists(); }
    QCoro::Task<Reminder> saveReminder(Reminder reminder) { return m_platform->saveReminder(std::move(reminder)); }

private:
    std::shared_ptr<RemindersPlatform> m_platform;
};
