#pragma once

// What every fuzzing harness shares: libFuzzer's entry point, the check that
// stops a run when a reader breaks its promise, and small helpers to turn the
// fuzzer's bytes into the texts and values a reader takes.

#include <QByteArray>
#include <QByteArrayList>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace fuzz {

[[noreturn]] inline void fail(const char *condition, const char *file, int line, const QString &detail)
{
    std::fprintf(stderr, "%s:%d: promise broken: %s\n", file, line, condition);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

// The input as bytes.
inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

// The input cut at lines that hold only "--": a harness that takes several
// texts reads them in order, and a missing one is empty. Seeds stay readable.
inline QByteArrayList sections(const QByteArray &input, qsizetype count)
{
    QByteArrayList parts;
    qsizetype start = 0;
    while (parts.size() + 1 < count) {
        const qsizetype cut = input.indexOf("\n--\n", start);
        if (cut < 0)
            break;
        parts.append(input.mid(start, cut - start));
        start = cut + 4;
    }
    parts.append(input.mid(start));
    while (parts.size() < count)
        parts.append(QByteArray());
    return parts;
}

// A JSON text as Qt reads it, any top-level value; none when it is no JSON.
inline std::optional<QJsonValue> json(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson("[" + text + "]", &error);
    if (error.error != QJsonParseError::NoError || document.array().size() != 1)
        return std::nullopt;
    return document.array().at(0);
}

// Compact JSON of a value, for messages.
inline QString shown(const QJsonValue &value)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// One application object for the run, for readers that need Qt's event loop or its settings.
inline QCoreApplication &application()
{
    static int argc = 1;
    static char name[] = "marlow-fuzz";
    static char *argv[] = {name, nullptr};
    static QCoreApplication *app = QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return app ? *app : *QCoreApplication::instance();
}

} // namespace fuzz

// Stops the run (abort) when a reader breaks a promise; the detail says how.
#define FUZZ_CHECK(condition, detail)                                                                                  \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            ::fuzz::fail(#condition, __FILE__, __LINE__, (detail));                                                    \
    } while (false)
