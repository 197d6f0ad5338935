// How long building the local schedule's 60 earliest candidates takes, and
// how much memory it needs, for 1,000 to 100,000 server reminders of mixed
// repeat types. Prints one line per size; run a Release build.

#include "reminders/reminder_occurrences.h"

#include <QCoreApplication>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTimeZone>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <sys/resource.h>

namespace {

// Heap bytes in use and their peak, so each run's own memory shows apart
// from the input list and from earlier runs.
std::atomic<long long> g_inUse{0};
// Highest value g_inUse has reached since main() last set this back, which it does before each
// run.
std::atomic<long long> g_peak{0};

// Adds the block's usable size, which can exceed the size asked for, and raises the peak if the
// new total passes it. A failed exchange reloads `peak`, so the loop ends once this total is
// stored or another thread has stored one at least as high.
void noteAllocated(void *block)
{
    const long long now = g_inUse += static_cast<long long>(malloc_usable_size(block));
    long long peak = g_peak.load();
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {}
}

} // namespace

// Replaces the operator for the whole program, so library code that calls it is counted too, while
// blocks taken straight from malloc are not. A size of zero becomes one, because malloc(0) may
// return null and that would be taken for a failure.
void *operator new(std::size_t size)
{
    void *block = std::malloc(size ? size : 1);
    if (!block)
        throw std::bad_alloc();
    noteAllocated(block);
    return block;
}

void operator delete(void *block) noexcept
{
    if (!block)
        return;
    // The size has to be read before the block is freed, and by the same function as on
    // allocation, or the total would drift.
    g_inUse -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

// Forwards without using the size, so both forms of delete subtract the same amount.
void operator delete(void *block, std::size_t) noexcept
{
    operator delete(block);
}

namespace {

QList<QJsonObject> makeRecords(int count, const ReminderOccurrences &calc, ReminderTime now)
{
    // "daily" is listed twice, so it is drawn about twice as often as each other type.
    static const char *const repeats[] = {"once",   "minutely", "hourly", "daily",
                                          "weekly", "monthly",  "yearly", "daily"};
    // The seed depends only on the count, so a given size gets the same draws on every run.
    QRandomGenerator random(20260305u + quint32(count));
    QList<QJsonObject> records;
    records.reserve(count);
    for (int i = 0; i < count; ++i) {
        // From 400 days back to 400 days ahead.
        const ReminderTime time = now.addSecs(qint64(random.bounded(800 * 86'400)) - 400LL * 86'400);
        QJsonObject record{
            {QStringLiteral("id"), i + 1},
            {QStringLiteral("content"), QStringLiteral("提醒事项 %1").arg(i)},
            {QStringLiteral("remind_time"), calc.formatDateTime(time)},
            {QStringLiteral("repeat_type"), QString::fromLatin1(repeats[random.bounded(8)])},
            {QStringLiteral("status"), i % 20 == 0 ? QStringLiteral("completed") : QStringLiteral("active")}};
        if (i % 9 == 0) {
            record.insert(QStringLiteral("is_friend_reminder"), 1);
            record.insert(QStringLiteral("creator_name"), QStringLiteral("好友%1").arg(i % 100));
        }
        records.append(record);
    }
    return records;
}

// Process-wide and never falling, so a later row includes what earlier rows needed; the heap peak
// is the figure to compare between methods.
long maxRssKb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // Zone and moment are fixed, so the results don't depend on the machine's clock or settings.
    // The 800 days of reminder times cross changes to and from summer time.
    const ReminderOccurrences calc{QTimeZone(QByteArrayLiteral("Europe/Berlin"))};
    const ReminderTime now = ReminderTime::fromDateTime(
        QDateTime(QDate(2026, 3, 5), QTime(12, 0), QTimeZone(QByteArrayLiteral("Europe/Berlin"))));

    std::printf("%-9s %-10s %10s %12s %12s %14s %12s\n", "records", "method", "ms", "us/record", "candidates",
                "peak heap KiB", "maxrss KiB");
    for (const int count : {1'000, 10'000, 100'000}) {
        const QList<QJsonObject> records = makeRecords(count, calc, now);
        for (const bool streamed : {true, false}) {
            // The fastest of three runs: the machine may be shared.
            double bestMs = 0;
            long long peakKiB = 0;
            CandidateSelection selection;
            for (int run = 0; run < 3; ++run) {
                const long long before = g_inUse.load();
                // Lowering the peak to the present level makes the later difference this run's
                // own; the records, already allocated, cancel out.
                g_peak = before;
                const auto start = std::chrono::steady_clock::now();
                if (streamed) {
                    selection = calc.earliestServerCandidates(records, now);
                } else {
                    // Every candidate with its payload first, then the choice.
                    std::vector<ReminderCandidate> all;
                    for (const QJsonObject &record : records) {
                        for (ReminderCandidate &candidate : calc.serverRecordCandidates(record, now))
                            all.push_back(std::move(candidate));
                    }
                    selection = ReminderOccurrences::selectEarliest(std::move(all));
                }
                // By now `all` has been destroyed at the end of its branch, so the time of the
                // second method includes freeing it.
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
                bestMs = run == 0 ? ms : std::min(bestMs, ms);
                peakKiB = std::max(peakKiB, (g_peak.load() - before) / 1024);
            }
            // 50 ms for 100,000 records prints as 0.50 µs each.
            std::printf("%-9d %-10s %10.1f %12.2f %12lld %14lld %12ld\n", count, streamed ? "streamed" : "all+select",
                        bestMs, bestMs * 1000.0 / count, static_cast<long long>(selection.candidateCount), peakKiB,
                        maxRssKb());
            // Every size must fill the selection to exactly 60; otherwise the program ends with a
            // failure code, after printing the row.
            if (selection.candidates.size() != 60)
                return 1;
        }
    }
    return 0;
}
