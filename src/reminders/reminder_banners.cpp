/*
 * Turns a reminder's JSON map into what a banner needs: a time to sort by, a sameness test and the
 * strings of its card. ReminderBannerState works out those strings from its stored maps at each
 * read; the active map is fixed at construction, while the preview can be replaced and announces
 * that through previewChanged. The opener gives the state to the window's dialog host and passes
 * the host's answer back to whoever awaits it.
 */
#include "reminder_banners.h"

#include "core/iso_date_time.h"
#include "core/json_read.h"
#include "reminder_presentation.h"

#include <QTimeZone>

namespace {

const QUrl kBannerView(QStringLiteral("qrc:/qt/qml/Marlow/reminders/ReminderBanner.qml"));

// Absent and null values are caught before valueText is asked, so a missing field reads as an
// empty text and the callers need only test for emptiness.
QString textOrEmpty(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return {};
    return value.isString() ? value.toString() : jsonread::valueText(value);
}

} // namespace

namespace reminderbanner {

std::optional<QDateTime> dueTime(const QJsonValue &value)
{
    const QString text = textOrEmpty(value).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    return isotime::localDateTime(text, QTimeZone::systemTimeZone());
}

bool comesBefore(const QJsonObject &a, const QJsonObject &b)
{
    const std::optional<QDateTime> first = dueTime(a.value(QStringLiteral("remind_time")));
    const std::optional<QDateTime> second = dueTime(b.value(QStringLiteral("remind_time")));
    // Two reminders without a time compare false both ways, which makes them equivalent: the
    // ordering stays valid for std::stable_sort, and they keep their arrival order.
    if (!first || !second)
        return first.has_value() && !second.has_value();
    return *first < *second;
}

bool isSame(const QJsonObject &a, const QJsonObject &b)
{
    const ReminderPresentation first(a);
    const ReminderPresentation second(b);
    const std::optional<qint64> firstId = first.id();
    const std::optional<qint64> secondId = second.id();
    // An id on one side only is not enough: id 7 and a map without an id are still the same when
    // content and friend flag agree.
    if (firstId && secondId)
        return *firstId == *secondId;
    const auto flag = [](const QJsonObject &map) {
        const QJsonValue value = map.value(QStringLiteral("is_friend_reminder"));
        // An absent flag counts as "0", so a map that omits the field matches one that carries the
        // string "0".
        return value.isUndefined() || value.isNull() ? QStringLiteral("0") : textOrEmpty(value);
    };
    return first.content().trimmed() == second.content().trimmed() && flag(a) == flag(b);
}

QString timeText(const QJsonValue &value)
{
    const std::optional<QDateTime> due = dueTime(value);
    return due ? due->toString(QStringLiteral("MM月dd日 HH:mm")) : QString();
}

QString cardText(const QJsonObject &banner)
{
    const QString text = textOrEmpty(banner.value(QStringLiteral("content"))).trimmed();
    return text.isEmpty() ? QStringLiteral("您有一个未确认提醒") : text;
}

QString cardMeta(const QJsonObject &banner)
{
    QStringList parts;
    const ReminderPresentation presentation(banner);
    const QString creator = presentation.creatorName().trimmed();
    if (presentation.isFriendReminder() && !creator.isEmpty())
        parts << QStringLiteral("来自 ") + creator;
    const QString time = timeText(banner.value(QStringLiteral("remind_time")));
    if (!time.isEmpty())
        parts << time;
    return parts.join(QStringLiteral("  "));
}

QString cardIdentity(const QJsonObject &banner, bool primary)
{
    // The raw time text goes in, not the formatted one. Id 12 due "2024-03-05T08:07" gives
    // "12_2024-03-05T08:07_primary" in front and ends in "_preview" behind.
    const std::optional<qint64> id = ReminderPresentation(banner).id();
    return (id ? QString::number(*id) : cardText(banner)) + QLatin1Char('_')
           + textOrEmpty(banner.value(QStringLiteral("remind_time"))) + QLatin1Char('_')
           + (primary ? QStringLiteral("primary") : QStringLiteral("preview"));
}

} // namespace reminderbanner

ReminderBannerState::ReminderBannerState(QJsonObject active, std::optional<QJsonObject> preview,
                                         std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_active(std::move(active))
    , m_preview(std::move(preview))
{}

QString ReminderBannerState::previewText() const
{
    return m_preview ? reminderbanner::cardText(*m_preview) : QString();
}

QString ReminderBannerState::previewMeta() const
{
    return m_preview ? reminderbanner::cardMeta(*m_preview) : QString();
}

QString ReminderBannerState::previewIdentity() const
{
    return m_preview ? reminderbanner::cardIdentity(*m_preview, false) : QString();
}

void ReminderBannerState::setPreview(std::optional<QJsonObject> preview)
{
    // The queue calls this after changes that often leave its head as it was; an equal map must
    // not make the view reread the preview.
    if (preview == m_preview)
        return;
    m_preview = std::move(preview);
    emit previewChanged();
}

void ReminderBannerState::open()
{
    finish(QVariant(QString::fromLatin1(kOpen)));
}

QCoro::Task<std::optional<QVariant>> WindowReminderBannerOpener::openBanner(std::unique_ptr<ReminderBannerState> state)
{
    if (!m_host)
        throw DialogError("no dialog host for the reminder banner");
    // Ownership of the state moves to the host here.
    QCoro::Task<std::optional<QVariant>> shown = m_host->open(kBannerView, QStringLiteral("banner"), std::move(state));
    co_return co_await std::move(shown);
}
