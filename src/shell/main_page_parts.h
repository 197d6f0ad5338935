#pragma once

#include "reminders/reminder_presenter.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

class MainPageState;

// The parts of the main page that the link, shortcut, reminder and unread
// work supply. Each main page gets its own set from the root's factory.

// Application links ("tessel://plans", ...): the launching one, then every later one.
class DeepLinkSource : public QObject
{
    Q_OBJECT
public:
    enum class Action { VoiceRecord, Chat, Plans, Reminders };

    using QObject::QObject;
    virtual QCoro::Task<> initialize() = 0;
    virtual std::optional<Action> parseLink(const QString &link) const = 0;
    virtual void dispose() = 0;

signals:
    void linkReceived(const QString &link);
};

// Shortcut tokens from the host ("voice-record").
class ShortcutSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual QCoro::Task<std::optional<QString>> getInitialShortcut() = 0;

signals:
    void shortcutReceived(const QString &token);
};

// Unread guestbook notes plus unread private messages.
class UnreadTotals : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual int total() const = 0;
    virtual QCoro::Task<> checkNewGuestbookMessages() = 0;
    virtual QCoro::Task<> updateTotalUnreadCount() = 0;

signals:
    void totalChanged(int total);
};

struct MainPageParts
{
    std::unique_ptr<DeepLinkSource> deepLinks;
    std::unique_ptr<ShortcutSource> shortcuts;
    std::unique_ptr<ReminderPresenter> reminders;
    std::unique_ptr<UnreadTotals> unread;
};

using MainPagePartsFactory = std::function<MainPageParts(MainPageState &page)>;

// Parts that do nothing, until the work that fills them is in.
MainPageParts makeInertMainPageParts(MainPageState &page);
