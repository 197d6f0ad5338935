// The local schedule's arithmetic over the server's reminder records: the
// lenient time parse, the occurrences of each repeat type, the stable
// notification ids and the payloads. Input: a time zone's name; after a
// "--" line, a JSON list of reminder records. Promises: a parsed time
// written back as text reads as the same wall clock (the same instant in
// UTC); a candidate belongs to its record (its id, its content, a stable id
// of 31 bits), its occurrences come in order and no more than the repeat
// type asks; a payload's time reads back to its occurrence and the payload
// itself reads back unchanged; the earliest candidates of a list are those
// of its records chosen one by one.

#include "reminders/reminder_occurrences.h"
#include "core/json_read.h"
#include "core/ordered_json_reader.h"
#include "fuzz_support.h"
#include "reminders/reminder_record.h"

#include <QJsonArray>
#include <QJsonObject>
#include <map>

namespace {

const ReminderOccurrences &occurrencesIn(const QByteArray &name)
{
    static std::map<QByteArray, ReminderOccurrences> known;
    static const QList<QByteArray> offered{"Asia/Shanghai", "Europe/Berlin", "America/New_York", "UTC"};
    const QByteArray id = offered.contains(name.trimmed()) ? name.trimmed() : offered.constFirst();
    return known.try_emplace(id, QTimeZone(id)).first->second;
}

QString describe(const ReminderCandidate &candidate)
{
    return QStringLiteral("#%1 (%2) at %3: %4")
        .arg(candidate.reminderId)
        .arg(candidate.notificationId)
        .arg(candidate.occurrence.usecs)
        .arg(QString::fromUtf8(candidate.payload.toJson()));
}

// The date text writes the year without leading zeros, as the payloads
// carry it; the parse reads years of four to six digits, so only those
// texts read back.
bool readableYear(const QString &dateText)
{
    const qsizetype dash = dateText.indexOf(u'-');
    return dash >= 4 && dash <= 6 && !dateText.startsWith(u'0');
}

void checkTimeText(const ReminderOccurrences &occurrences, const QJsonValue &value)
{
    static const ReminderOccurrences utc{QTimeZone::utc()};
    for (const ReminderOccurrences *in : {&occurrences, &utc}) {
        const std::optional<ReminderTime> time = in->parseDateTime(value);
        if (!time)
            continue;
        const QString iso = in->isoText(*time);
        const std::optional<ReminderTime> back = in->parseDateTime(QStringView(iso));
        FUZZ_CHECK(back && in->isoText(*back) == iso, fuzz::shown(value) + QStringLiteral(" as ") + iso);
        if (in == &utc)
            FUZZ_CHECK(*back == *time, fuzz::shown(value) + QStringLiteral(" as ") + iso);
        const QString shown = in->formatDateTime(*time);
        const std::optional<ReminderTime> fromShown = in->parseDateTime(QStringView(shown));
        FUZZ_CHECK(!readableYear(shown) || (fromShown && in->formatDateTime(*fromShown) == shown), shown);
    }
}

bool sameCandidate(const ReminderCandidate &a, const ReminderCandidate &b)
{
    return a.reminderId == b.reminderId && a.notificationId == b.notificationId && a.time == b.time
           && a.occurrence == b.occurrence && a.payload == b.payload;
}

void checkCandidates(const ReminderOccurrences &occurrences, const QJsonObject &record, ReminderTime now,
                     const std::vector<ReminderCandidate> &candidates)
{
    const ReminderRecord read(record);
    if (candidates.empty())
        return;
    FUZZ_CHECK(read.id() && !read.isFinishedOrInactive(), describe(candidates.front()));
    const QString repeat = read.repeatType();
    FUZZ_CHECK(qsizetype(candidates.size()) <= ReminderOccurrences::occurrencesPerSync(repeat),
               describe(candidates.front()));
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ReminderCandidate &candidate = candidates[i];
        FUZZ_CHECK(candidate.reminderId == *read.id(), describe(candidate));
        FUZZ_CHECK(candidate.notificationId >= 0 && candidate.notificationId <= 0x7FFFFFFF, describe(candidate));
        FUZZ_CHECK(candidate.notificationId == occurrences.buildNotificationId(*read.id(), candidate.occurrence),
                   describe(candidate));
        FUZZ_CHECK(i == 0 || candidates[i - 1].occurrence < candidate.occurrence, describe(candidate));
        FUZZ_CHECK(candidate.occurrence > now.addSecs(-ReminderOccurrences::kGraceSeconds - 1), describe(candidate));

        const OrderedJson *content = candidate.payload.find(QStringLiteral("content"));
        FUZZ_CHECK(content && *content == OrderedJson(read.contentOr(QStringLiteral("您有一个提醒"))),
                   describe(candidate));
        const OrderedJson *id = candidate.payload.find(QStringLiteral("id"));
        FUZZ_CHECK(id && *id == OrderedJson(*read.id()), describe(candidate));
        // Its time reads back to the occurrence's wall clock, to the second.
        const QJsonValue remindTime = candidate.payload.find(QStringLiteral("remind_time"))->toQJson();
        const std::optional<ReminderTime> back = occurrences.parseDateTime(remindTime);
        FUZZ_CHECK(!readableYear(remindTime.toString())
                       || (back && occurrences.formatDateTime(*back) == remindTime.toString()),
                   describe(candidate));
        // The payload as stored reads back unchanged, keys in order.
        const QByteArray stored = candidate.payload.toJson();
        const std::optional<OrderedJson::Object> again = OrderedJsonReader::parseObject(stored);
        FUZZ_CHECK(again && OrderedJson(*again) == candidate.payload, QString::fromUtf8(stored));
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 2);
    const ReminderOccurrences &occurrences = occurrencesIn(parts.at(0));
    const std::optional<QJsonValue> input = fuzz::json(parts.at(1));
    if (!input)
        return 0;
    QList<QJsonObject> records;
    if (input->isObject())
        records.append(input->toObject());
    for (const QJsonValue &item : input->toArray())
        records.append(item.toObject());

    const ReminderTime now = ReminderTime::fromUSecs(1'772'683'200'000'000); // 2026-03-05 04:00 UTC
    std::vector<ReminderCandidate> all;
    for (const QJsonObject &record : std::as_const(records)) {
        checkTimeText(occurrences, record.value(QStringLiteral("remind_time")));
        const std::vector<ReminderCandidate> candidates = occurrences.serverRecordCandidates(record, now);
        checkCandidates(occurrences, record, now, candidates);
        all.insert(all.end(), candidates.begin(), candidates.end());
    }

    for (const qsizetype limit : {qsizetype(3), ReminderOccurrences::kScheduleLimit}) {
        const CandidateSelection chosen = occurrences.earliestServerCandidates(records, now, limit);
        const CandidateSelection expected = ReminderOccurrences::selectEarliest(all, limit);
        FUZZ_CHECK(chosen.candidateCount == qsizetype(all.size()) && expected.candidateCount == chosen.candidateCount,
                   QString::number(chosen.candidateCount));
        FUZZ_CHECK(chosen.candidates.size() == expected.candidates.size(), QString::number(chosen.candidates.size()));
        for (std::size_t i = 0; i < chosen.candidates.size(); ++i)
            FUZZ_CHECK(sameCandidate(chosen.candidates[i], expected.candidates[i]), describe(chosen.candidates[i]));
    }
    return 0;
}
