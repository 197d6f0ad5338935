#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A reminder heard in a chat message: what to do, when, and how often.
struct SpokenReminder
{
    QString content;
    QDateTime when;     // local time, whole minutes
    QString repeatType; // "once" or "daily"

    bool operator==(const SpokenReminder &) const = default;
};

// What the time words of a message amount to.
struct HeardReminder
{
    std::optional<SpokenReminder> reminder;
    bool alreadyPassed = false; // a time named for today that is over
};

// Hears a reminder in words such as "明天下午三点开会", "今天晚上8点吃药",
// "10分钟后提醒我喝水" or "每天早上7点跑步": the days 今天/今晚/今早/明天/
// 明晚/明早/后天/每天, the parts of a day 凌晨/早上/上午/中午/下午/傍晚/晚上,
// the times N点, N点半, N点一刻, N点M分, H:MM and N分钟后/N小时后/半小时后,
// in Arabic or Chinese numerals up to 99. A time without a day is the next
// time the clock shows it. A small honest parser, not a language model: what
// it does not understand gives no reminder.
HeardReminder hearReminder(const QString &message, const QDateTime &now);

// The canned assistant of the demo server: a friendly reply to every message,
// a reminder when the message names one, and the pending items of a category
// when the message is that category's name (as a quick button sends it).
class DemoAssistant
{
public:
    struct Category
    {
        QString name;
        QStringList pendingItems;
    };

    struct Answer
    {
        QString text;
        std::optional<SpokenReminder> reminder; // to be stored for the user
        std::optional<QString> emptyCategory;   // the reply stands for this category's empty list
    };

    explicit DemoAssistant(QList<Category> categories);

    Answer answer(const QString &message, const QDateTime &now) const;
    const QList<Category> &categories() const { return m_categories; }
    void setCategories(QList<Category> categories) { m_categories = std::move(categories); }

private:
    QList<Category> m_categories;
};
