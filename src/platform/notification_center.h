#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

// A refusal or failure of the platform's notification service. Its text is
// what callers print; describeFailure() gives it back.
class NotificationError : public std::runtime_error
{
public:
    explicit NotificationError(const QString &message)
        : std::runtime_error(message.toStdString())
    {}
    QString message() const { return QString::fromUtf8(what()); }
};

struct NotificationAction
{
    enum class Option { Destructive, Foreground };
    QString id;
    QString title;
    Option option = Option::Foreground;
};

struct NotificationCategory
{
    QString id;
    QList<NotificationAction> actions;
};

// One notification to show now; showing an id that is already shown replaces it.
struct NotificationRequest
{
    qint32 id = 0;
    QString title;
    QString body;
    QString payload;
    std::optional<QString> categoryId; // none: a plain tap is the only action
    std::optional<QString> sound;      // the user's sound; none: the platform's default presentation
};

// A tapped notification or a chosen action, as the platform reports it.
struct NotificationResponse
{
    std::optional<QString> actionId; // none for a plain tap on the notification
    std::optional<QString> payload;
    // What the platform gave with the user's click to bring a window forward
    // (an xdg-activation token); empty when it gave none.
    QString activationToken;
};

// The host's local notifications: a category of actions, a permission request,
// show now, close by id, the notification that launched the application, and
// the taps. Scheduling is not here: NotificationService keeps its own schedule
// and shows each entry through this interface when it falls due.
class NotificationCenter
{
public:
    using ResponseHandler = std::function<void(const NotificationResponse &)>;

    virtual ~NotificationCenter() = default;

    // Registers the categories and the one tap handler; may run more than once.
    virtual QCoro::Task<> initialize(QList<NotificationCategory> categories, ResponseHandler onResponse) = 0;
    virtual QCoro::Task<bool> requestPermission() = 0;
    // Whether something can show notifications right now (after initialize).
    virtual bool isAvailable() const = 0;
    virtual QCoro::Task<> show(NotificationRequest request) = 0;
    // Closes a shown notification; an id this run did not show is no failure.
    virtual QCoro::Task<> cancel(qint32 id) = 0;
    // Closes every notification this run showed and forgets them all, so a
    // click on one the platform still shows brings nothing.
    virtual QCoro::Task<> cancelShown() = 0;
    // The notification that launched the application, if one did.
    virtual QCoro::Task<std::optional<NotificationResponse>> launchDetails() = 0;
};
