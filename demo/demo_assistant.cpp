/*
 * Answers a chat message by fixed rules, without keeping any state between messages.
 * DemoAssistant::answer() tries a category name first, then hearReminder(), then a greeting, and
 * finally falls back to a hint or an echo. hearReminder() looks for a relative time such as "2分钟后"
 * and, failing that, for a clock time with an optional day word; numberOf() reads the numerals,
 * dayHour() settles the 24-hour value, and contentWithout() reduces the message to what should be
 * remembered. The caller passes `now`, so the same message and time give the same result.
 */
#include "demo_assistant.h"

#include "demo_reminders.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <utility>

namespace {

const QString kChineseDigits = QStringLiteral("零一二三四五六七八九");

// A number of up to two places, in Arabic digits or Chinese numerals (十, 十二, 二十, 二十三, 两).
std::optional<int> numberOf(QString text)
{
    bool ok = false;
    const int arabic = text.toInt(&ok);
    if (ok)
        return arabic;
    // 两 is an everyday form of 二 and is missing from kChineseDigits, so it is replaced before the
    // lookup.
    text.replace(QChar(u'两'), QChar(u'二'));
    const auto digit = [](const QString &part, int empty) -> std::optional<int> {
        if (part.isEmpty())
            return empty;
        // The index in the string is the digit's value, as 零 stands at 0. More than one character
        // gives -1, so "二三" is no number.
        const qsizetype index = part.size() == 1 ? kChineseDigits.indexOf(part.at(0)) : -1;
        if (index < 0)
            return std::nullopt;
        return int(index);
    };
    const qsizetype ten = text.indexOf(QChar(u'十'));
    if (ten < 0) {
        // "零五" as minutes: a leading zero changes nothing.
        if (text.size() == 2 && text.at(0) == QChar(u'零'))
            text.remove(0, 1);
        return text.isEmpty() ? std::nullopt : digit(text, 0);
    }
    // An absent part before 十 counts as 1 and an absent part after it as 0: "十二" is 12, "二十" is 20
    // and "二十三" is 23.
    const std::optional<int> tens = digit(text.left(ten), 1);
    const std::optional<int> ones = digit(text.mid(ten + 1), 0);
    if (!tens || !ones || *tens == 0)
        return std::nullopt;
    return *tens * 10 + *ones;
}

bool isChineseNumeral(const QString &text)
{
    bool ok = false;
    text.toInt(&ok);
    return !ok;
}

// The amount has to be followed by a unit and 后, so "2分钟" alone does not match. The caller reads
// the named groups "amount" and "unit".
const QRegularExpression &relativeTime()
{
    static const QRegularExpression pattern(QStringLiteral(
        "(?<amount>[0-9]+|[零一二两三四五六七八九十]+|半)\\s*个?\\s*(?<unit>分钟|小时|钟头)\\s*[之以]?后"));
    return pattern;
}

// A Chinese minute count needs its "分" unless it holds a 十, so "三点一起" is three o'clock.
const QRegularExpression &clockTime()
{
    // The hour needs 点, 时 or a colon after it, so a bare number is not taken for a time. After a
    // colon exactly two digits are read, as in "8:05"; after 点 the minutes may be missing.
    static const QRegularExpression pattern(QStringLiteral(
        "(?<period>凌晨|早上|早晨|上午|中午|下午|傍晚|晚上)?\\s*"
        "(?<hour>[0-9]{1,2}|[零一二两三四五六七八九十]{1,3})\\s*"
        "(?:[点时]\\s*(?:(?<half>半)|(?<quarter>一刻)|(?<threeQuarters>三刻)"
        "|(?<minute>[0-9]{1,2}|[一二三四五]?十[一二三四五六七八九]?|零?[一二三四五六七八九](?=\\s*分))\\s*分?)?"
        "|[:：](?<colonMinute>[0-9]{2}))"));
    return pattern;
}

const QRegularExpression &dayWord()
{
    static const QRegularExpression pattern(QStringLiteral("今天|今晚|今早|明天|明晚|明早|后天|每天|每晚"));
    return pattern;
}

// A piece of the message to cut out, as offsets into the uncut text.
struct Span
{
    qsizetype start = 0;
    qsizetype length = 0;
};

// What is left of the message once its time words and the asking around them are gone.
QString contentWithout(QString text, QList<Span> spans)
{
    // Cut from the back, so removing one span does not shift the start of the next. In "明天下午三点开会"
    // the time at 2 goes first, then the day at 0, and "开会" is left.
    std::sort(spans.begin(), spans.end(), [](const Span &a, const Span &b) { return a.start > b.start; });
    for (const Span &span : std::as_const(spans))
        text.remove(span.start, span.length);
    // Longer words stand before their own beginnings: with "提醒" ahead of "提醒我", a stray 我 would
    // remain.
    static const std::array<QString, 12> leading{
        QStringLiteral("提醒我"), QStringLiteral("提醒"), QStringLiteral("叫我"), QStringLiteral("记得"),
        QStringLiteral("帮我"),   QStringLiteral("请"),   QStringLiteral("我要"), QStringLiteral("要"),
        QStringLiteral("该"),     QStringLiteral("的"),   QStringLiteral("在"),   QStringLiteral("准时")};
    static const std::array<QString, 6> trailing{QStringLiteral("提醒我"), QStringLiteral("提醒"),
                                                 QStringLiteral("吧"),     QStringLiteral("哦"),
                                                 QStringLiteral("啊"),     QStringLiteral("呀")};
    static const QString punctuation = QStringLiteral("，,。.！!？?、：: \t");
    // Repeats until a pass removes nothing, because one word can uncover another: "请帮我记得喝水" loses
    // 请, 帮我 and 记得 in three passes. Each change shortens the text, so the loop ends.
    for (bool changed = true; changed;) {
        changed = false;
        while (!text.isEmpty() && punctuation.contains(text.front())) {
            text.remove(0, 1);
            changed = true;
        }
        while (!text.isEmpty() && punctuation.contains(text.back())) {
            text.chop(1);
            changed = true;
        }
        for (const QString &word : leading) {
            if (text.startsWith(word)) {
                text.remove(0, word.size());
                changed = true;
            }
        }
        for (const QString &word : trailing) {
            if (text.endsWith(word)) {
                text.chop(word.size());
                changed = true;
            }
        }
    }
    // A message made up only of time and asking words still gets a title.
    return text.isEmpty() ? QStringLiteral("提醒") : text;
}

// An empty optional means that no relative time was said, so the caller goes on to clock times. An
// empty HeardReminder means that one was said but is unusable, which ends the search.
std::optional<HeardReminder> heardRelative(const QString &text, const QDateTime &now)
{
    const QRegularExpressionMatch match = relativeTime().match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const bool hours = match.captured(QStringLiteral("unit")) != QStringLiteral("分钟");
    const QString amountText = match.captured(QStringLiteral("amount"));
    std::optional<int> minutes;
    // 半 has a meaning only with hours: "半小时后" is 30 minutes, while "半分钟后" gives no reminder. Other
    // amounts are turned into minutes, so "两个小时后" is 120.
    if (amountText == QStringLiteral("半"))
        minutes = hours ? std::optional<int>(30) : std::nullopt;
    else if (const std::optional<int> amount = numberOf(amountText))
        minutes = hours ? *amount * 60 : *amount;
    if (!minutes || *minutes <= 0)
        return HeardReminder{};
    SpokenReminder reminder;
    reminder.when = minutesFrom(now, *minutes);
    reminder.repeatType = QStringLiteral("once");
    reminder.content = contentWithout(text, {{match.capturedStart(), match.capturedLength()}});
    return HeardReminder{reminder, false};
}

// The hour on the 24-hour clock for a part of the day; none for a time the part cannot hold.
std::optional<int> dayHour(int hour, const QString &period)
{
    if (hour > 23)
        return std::nullopt;
    const bool afternoon =
        period == QStringLiteral("下午") || period == QStringLiteral("傍晚") || period == QStringLiteral("晚上");
    // "下午3点" becomes 15, while "下午15点" is already on the 24-hour clock and stays.
    if (afternoon && hour < 12)
        return hour + 12;
    // Noon reaches into the early afternoon: "中午1点" is 13, but "中午11点" stays 11.
    if (period == QStringLiteral("中午") && hour <= 2)
        return hour + 12;
    if (!period.isEmpty() && !afternoon && period != QStringLiteral("中午") && hour > 12)
        return std::nullopt; // "上午15点"
    return hour;
}

} // namespace

HeardReminder hearReminder(const QString &message, const QDateTime &now)
{
    const QString text = message.trimmed();
    // A relative time wins even if the message also holds a clock time.
    if (std::optional<HeardReminder> relative = heardRelative(text, now))
        return *relative;

    const QRegularExpressionMatch time = clockTime().match(text);
    if (!time.hasMatch())
        return {};
    const QRegularExpressionMatch day = dayWord().match(text);
    const QString dayText = day.hasMatch() ? day.captured() : QString();
    QString period = time.captured(QStringLiteral("period"));
    // Day words such as 明晚 and 今早 carry the part of the day themselves, so "明晚8点" is read as
    // 20:00. A part spoken next to the hour takes precedence.
    if (period.isEmpty() && dayText.endsWith(QChar(u'晚')))
        period = QStringLiteral("晚上");
    if (period.isEmpty() && dayText.endsWith(QChar(u'早')))
        period = QStringLiteral("早上");

    // An Arabic hour such as "3点" stands on its own. A Chinese numeral needs a part of the day, a
    // day word or 提醒 in the message, and is not accepted with a colon.
    const QString hourText = time.captured(QStringLiteral("hour"));
    const QString colonMinute = time.captured(QStringLiteral("colonMinute"));
    // "一点" alone is as likely "a little" as one o'clock.
    if (isChineseNumeral(hourText)
        && (!colonMinute.isEmpty()
            || (period.isEmpty() && dayText.isEmpty() && !text.contains(QStringLiteral("提醒")))))
        return {};
    const std::optional<int> spokenHour = numberOf(hourText);
    std::optional<int> minute = 0;
    if (!time.captured(QStringLiteral("half")).isEmpty())
        minute = 30;
    else if (!time.captured(QStringLiteral("quarter")).isEmpty())
        minute = 15;
    else if (!time.captured(QStringLiteral("threeQuarters")).isEmpty())
        minute = 45;
    else if (!time.captured(QStringLiteral("minute")).isEmpty())
        minute = numberOf(time.captured(QStringLiteral("minute")));
    else if (!colonMinute.isEmpty())
        minute = numberOf(colonMinute);
    // An hour that cannot be read, an hour that does not fit its part of the day, or a minute
    // above 59 gives an empty result, not a guess.
    const std::optional<int> hour = spokenHour ? dayHour(*spokenHour, period) : std::nullopt;
    if (!hour || !minute || *minute > 59)
        return {};

    SpokenReminder reminder;
    // Both 每天 and 每晚 start with 每 and repeat daily.
    reminder.repeatType = dayText.startsWith(QChar(u'每')) ? QStringLiteral("daily") : QStringLiteral("once");
    int offset = 0;
    if (dayText.startsWith(QChar(u'明')))
        offset = 1;
    else if (dayText == QStringLiteral("后天"))
        offset = 2;
    reminder.when = QDateTime(now.date().addDays(offset), QTime(*hour, *minute));
    const bool namedDay = !dayText.isEmpty() && reminder.repeatType == QLatin1String("once");
    // The exact present moment counts as past. At 10:00, "今天8点" is reported as already passed,
    // while "8点" with no day moves to 08:00 tomorrow.
    if (reminder.when <= now) {
        if (namedDay)
            return HeardReminder{std::nullopt, offset == 0};
        // No day named, or every day: the next time the clock shows it.
        reminder.when = reminder.when.addDays(1);
    }
    QList<Span> spans{{time.capturedStart(), time.capturedLength()}};
    if (day.hasMatch())
        spans.append({day.capturedStart(), day.capturedLength()});
    reminder.content = contentWithout(text, spans);
    return HeardReminder{reminder, false};
}

DemoAssistant::DemoAssistant(QList<Category> categories)
    : m_categories(std::move(categories))
{}

namespace {

QString whenText(const QDateTime &when, const QDateTime &now)
{
    // Counts calendar days, not spans of 24 hours: at 23:50, a reminder for 00:10 is already "明天".
    const qint64 days = now.date().daysTo(when.date());
    const QString clock = when.toString(QStringLiteral("HH:mm"));
    if (days == 0)
        return QStringLiteral("今天 ") + clock;
    if (days == 1)
        return QStringLiteral("明天 ") + clock;
    if (days == 2)
        return QStringLiteral("后天 ") + clock;
    return when.toString(QStringLiteral("M月d日 ")) + clock;
}

bool isGreeting(const QString &text)
{
    // Anchored at the start, and \b keeps a word such as "history" from passing as "hi".
    static const QRegularExpression greeting(QStringLiteral("^(你好|您好|嗨|哈喽|在吗|hi\\b|hello\\b)"),
                                             QRegularExpression::CaseInsensitiveOption);
    return greeting.match(text).hasMatch();
}

} // namespace

DemoAssistant::Answer DemoAssistant::answer(const QString &message, const QDateTime &now) const
{
    const QString text = message.trimmed();
    Answer answer;
    for (const Category &category : m_categories) {
        // The whole trimmed message must equal the name; a category name inside a longer sentence
        // does not list its items.
        if (text != category.name)
            continue;
        // An empty category is also named in emptyCategory, so the caller can tell this question
        // from an ordinary answer.
        if (category.pendingItems.isEmpty()) {
            answer.text = QStringLiteral("📝 暂无") + category.name + QStringLiteral("，要添加一条吗？");
            answer.emptyCategory = category.name;
            return answer;
        }
        QStringList lines{QStringLiteral("未完成%1（共%2个）：").arg(category.name).arg(category.pendingItems.size())};
        for (qsizetype i = 0; i < category.pendingItems.size(); ++i)
            lines << QStringLiteral("%1. %2").arg(i + 1).arg(category.pendingItems.at(i));
        answer.text = lines.join(QLatin1Char('\n'));
        return answer;
    }

    const HeardReminder heard = hearReminder(text, now);
    if (heard.reminder) {
        const SpokenReminder &reminder = *heard.reminder;
        // Both texts go into one arg() call, so a "%1" or "%2" typed by the user is not filled in.
        answer.text = reminder.repeatType == QLatin1String("daily")
                          ? QStringLiteral("好的，已为你设置每天 %1 的提醒：「%2」。")
                                .arg(reminder.when.toString(QStringLiteral("HH:mm")), reminder.content)
                          : QStringLiteral("好的，已为你设置提醒：%1「%2」。到时间我会提醒你。")
                                .arg(whenText(reminder.when, now), reminder.content);
        // Nothing is scheduled here; the reminder travels in the answer for the caller to act on.
        answer.reminder = reminder;
        return answer;
    }
    if (heard.alreadyPassed) {
        answer.text = QStringLiteral("这个时间已经过去了，换个时间再试试吧。");
        return answer;
    }
    // Tested after the reminders, so "你好，明天下午三点开会" sets one instead of only being greeted.
    if (isGreeting(text)) {
        answer.text = QStringLiteral("你好！我是演示服务器里的助理，可以陪你试试这些：\n"
                                     "· 说「明天下午三点开会」，我会记下提醒\n"
                                     "· 说「2分钟后提醒我喝水」，到时间会弹出提醒\n"
                                     "· 发送「工作」或「生活」，看看未完成的事项");
        return answer;
    }
    // Reached only when no usable time was heard, so the answer asks for one.
    if (text.contains(QStringLiteral("提醒"))) {
        answer.text =
            QStringLiteral("想设置提醒的话，请告诉我具体时间，比如「今天晚上8点吃药」或「10分钟后提醒我喝水」。");
        return answer;
    }
    // Up to 40 characters are repeated whole; a text of 41 is cut to 40 and gets an ellipsis.
    const QString echo = text.size() > 40 ? text.left(40) + QStringLiteral("…") : text;
    answer.text = QStringLiteral("收到：「%1」。我是演示用的助理，还不会真正聊天；试试说「明天下午三点开会」设个提醒，"
                                 "或发送「工作」看看待办。")
                      .arg(echo);
    return answer;
}
