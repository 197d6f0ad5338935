#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <optional>

// A plan the server stored from the user's words. Nothing of it is kept:
// only how many plans a reply reports is shown.
struct DetectedPlan
{
    // Throws ApiError::fault when "title", "content", "priority" or
    // "due_date" is present and not a text.
    static DetectedPlan fromJson(const QJsonObject &object);

    bool operator==(const DetectedPlan &) const = default;
};

// A reminder the server found in the user's words; scheduled locally or
// handed to the system Reminders store by the chat.
struct DetectedReminder
{
    QString content;
    QString remindTime; // the server's time text, unparsed
    std::optional<QString> recurrence;
    std::optional<qint64> id;

    // Throws ApiError::fault for a present value of the wrong kind; an id
    // that is not an integer and does not parse as one is absent.
    static DetectedReminder fromJson(const QJsonObject &object);

    bool operator==(const DetectedReminder &) const = default;
};

// The assistant's reply to a chat message or to a security-code call.
struct ChatResponse
{
    QString response;
    std::optional<QList<DetectedPlan>> detectedPlans;
    std::optional<QList<DetectedReminder>> detectedReminders;
    // The category-list flags: the reply stands for the pending items of one category.
    std::optional<bool> emptyList;
    std::optional<QString> subcategoryName;
    std::optional<bool> addAction;
    // The security-code flags: the reply is held back behind the user's code.
    bool needsVerification = false;
    std::optional<QString> securityAction;
    bool resetAvailable = false;

    // Throws ApiError::fault when a present value has the wrong kind,
    // including a list element that is not an object.
    static ChatResponse fromJson(const QJsonObject &object);

    bool operator==(const ChatResponse &) const = default;
};

// One line of the assistant chat as the chat page holds it; never stored.
struct ChatMessage
{
    QString text;
    bool isUser = false;
    QDateTime timestamp; // local time the message was added
    std::optional<bool> emptyList;
    std::optional<QString> subcategoryName;
    std::optional<bool> addAction;
    std::optional<QString> imageUrl; // already the protected address of the picture
    std::optional<QString> fileName;
    std::optional<QString> mimeType;

    bool operator==(const ChatMessage &) const = default;
};

Q_DECLARE_METATYPE(ChatResponse)
Q_DECLARE_METATYPE(ChatMessage)
Q_DECLARE_METATYPE(DetectedReminder)
