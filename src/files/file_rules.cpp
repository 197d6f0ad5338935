/*
 * Turns the MIME types, sizes and texts of file records into the categories, icon names, size
 * labels and filter answers that the file pages show. The functions keep no state. Type tests run
 * from top to bottom and the first match wins, so their order is part of the result. The size
 * texts rest on byteCount, which reduces an unusable value to 0 before it is formatted.
 */
#include "file_rules.h"

#include "core/byte_size_text.h"

#include <cmath>

namespace FileRules {

// passes compares the chosen chip with what category returns, so these labels must stay letter for
// letter the ones used there; a label changed in one place only would match no record.
QStringList categories()
{
    return {kAll,
            QStringLiteral("文档"),
            QStringLiteral("图片"),
            QStringLiteral("视频"),
            QStringLiteral("音频"),
            QStringLiteral("压缩包"),
            QStringLiteral("其他")};
}

namespace {

bool containsAny(const QString &text, std::initializer_list<const char *> parts)
{
    for (const char *part : parts) {
        if (text.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = kKiB * 1024;
constexpr qint64 kGiB = kMiB * 1024;

} // namespace

QString category(const QString &mime)
{
    if (mime.startsWith(QLatin1String("image/")))
        return QStringLiteral("图片");
    if (mime.startsWith(QLatin1String("video/")))
        return QStringLiteral("视频");
    if (mime.startsWith(QLatin1String("audio/")))
        return QStringLiteral("音频");
    if (containsAny(mime, {"pdf", "document", "text", "sheet", "word", "excel"}))
        return QStringLiteral("文档");
    // This list is wider than the archive test in iconName: "application/x-tar" counts as an
    // archive here but gets the plain "insert_drive_file" icon there.
    if (containsAny(mime, {"zip", "rar", "7z", "tar"}))
        return QStringLiteral("压缩包");
    return QStringLiteral("其他");
}

QString iconName(const QString &mime)
{
    if (mime.startsWith(QLatin1String("image/")))
        return QStringLiteral("image");
    if (mime.startsWith(QLatin1String("video/")))
        return QStringLiteral("video_file");
    if (mime.startsWith(QLatin1String("audio/")))
        return QStringLiteral("audio_file");
    if (mime.contains(QLatin1String("pdf")))
        return QStringLiteral("picture_as_pdf");
    if (containsAny(mime, {"word", "document"}))
        return QStringLiteral("description");
    if (containsAny(mime, {"excel", "sheet"}))
        return QStringLiteral("table_chart");
    if (containsAny(mime, {"zip", "rar"}))
        return QStringLiteral("folder_zip");
    return QStringLiteral("insert_drive_file");
}

QString text(const QJsonObject &record, const QString &key)
{
    const QJsonValue value = record.value(key);
    return value.isString() ? value.toString() : QString();
}

qint64 byteCount(const QJsonValue &value)
{
    if (value.isDouble()) {
        const double number = value.toDouble();
        // 2^63 is the first double no qint64 holds; NaN fails every comparison.
        constexpr double kBeyond = 9223372036854775808.0;
        // The range is checked before the cast, because converting a double that qint64 cannot
        // hold is undefined. 1536.0 passes, while 1536.5 differs from its floor and gives 0.
        if (!(number >= 0 && number < kBeyond) || number != std::floor(number))
            return 0;
        return qint64(number);
    }
    if (value.isString()) {
        bool ok = false;
        const qint64 parsed = value.toString().toLongLong(&ok);
        // The whole text must parse as an integer: "1536" gives 1536, while "1.5", an empty text
        // or an overflowing number leaves ok false and gives 0.
        return ok && parsed >= 0 ? parsed : 0;
    }
    return 0;
}

QString fileSizeText(const QJsonValue &value)
{
    if (value.isUndefined() || value.isNull())
        return QStringLiteral("0 B");
    return byteSizeText(byteCount(value));
}

QString imageSizeText(qint64 bytes)
{
    if (bytes < kKiB)
        return QString::number(bytes) + QStringLiteral(" B");
    // The unit is chosen from the raw bytes and rounding comes after, so 1536 reads "1.5 KB" and
    // 1048575, one byte short of a MiB, reads "1024.0 KB".
    if (bytes < kMiB)
        return fixed(double(bytes) / kKiB, 1) + QStringLiteral(" KB");
    return fixed(double(bytes) / kMiB, 1) + QStringLiteral(" MB");
}

QString storageSizeText(const QJsonValue &value)
{
    const qint64 n = byteCount(value);
    // Small totals stay in KB: 512 bytes read "0.5 KB", and an unknown total reads "0.0 KB".
    if (n < kMiB)
        return fixed(double(n) / kKiB, 1) + QStringLiteral(" KB");
    if (n < kGiB)
        return fixed(double(n) / kMiB, 1) + QStringLiteral(" MB");
    return fixed(double(n) / kGiB, 2) + QStringLiteral(" GB");
}

bool passes(const QJsonObject &record, const QString &chosen, const QString &search)
{
    // A record without a mime_type has an empty type, which category files under "其他", so it shows
    // under that chip and under "全部".
    if (chosen != kAll && category(text(record, QStringLiteral("mime_type"))) != chosen)
        return false;
    if (search.isEmpty())
        return true;
    const QString needle = search.toLower();
    return text(record, QStringLiteral("original_name")).toLower().contains(needle)
           || text(record, QStringLiteral("description")).toLower().contains(needle);
}

} // namespace FileRules
