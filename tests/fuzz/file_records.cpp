// The file manager's readers of the server's file records: categories,
// icons, byte counts and size texts, and the filter. Input: a search text
// line; after a "--" line, a JSON list of file records. Promises: a byte
// count is the number the record holds (an integer, or a text of one) and
// nothing else; a size text names its unit; every record shows under its own
// category and "全部", and when searched by its own name. A negative count
// is no size: it reads as unknown (0), as a missing one.

#include "files/file_rules.h"
#include "fuzz_support.h"

#include <QJsonArray>
#include <QJsonObject>
#include <cmath>

namespace {

void checkByteCount(const QJsonValue &value)
{
    const qint64 count = FileRules::byteCount(value);
    if (value.isDouble()) {
        const double number = value.toDouble();
        const bool whole = std::isfinite(number) && std::trunc(number) == number && number >= 0 && number < 0x1p63;
        FUZZ_CHECK(count == (whole ? qint64(number) : 0), fuzz::shown(value));
    } else if (value.isString()) {
        bool ok = false;
        const qint64 written = value.toString().toLongLong(&ok);
        FUZZ_CHECK(count == (ok && written >= 0 ? written : 0), fuzz::shown(value));
    } else {
        FUZZ_CHECK(count == 0, fuzz::shown(value));
    }
    const QString text = FileRules::fileSizeText(value);
    FUZZ_CHECK(text.endsWith(u" B") || text.endsWith(u" KB") || text.endsWith(u" MB") || text.endsWith(u" GB"), text);
    const QString storage = FileRules::storageSizeText(value);
    FUZZ_CHECK(storage.endsWith(u" KB") || storage.endsWith(u" MB") || storage.endsWith(u" GB"), storage);
    if (count >= 0)
        FUZZ_CHECK(!text.startsWith(u'-') && !storage.startsWith(u'-'), text + u' ' + storage);
}

void checkRecord(const QJsonObject &record, const QString &search)
{
    const QString mime = FileRules::text(record, QStringLiteral("mime_type"));
    const QString category = FileRules::category(mime);
    FUZZ_CHECK(FileRules::categories().contains(category) && category != FileRules::kAll, category);
    FUZZ_CHECK(!FileRules::iconName(mime).isEmpty(), mime);
    FUZZ_CHECK(FileRules::passes(record, FileRules::kAll, QString()), mime);
    FUZZ_CHECK(FileRules::passes(record, category, QString()), mime);
    const QString name = FileRules::text(record, QStringLiteral("original_name"));
    FUZZ_CHECK(FileRules::passes(record, category, name), name);
    if (FileRules::passes(record, FileRules::kAll, search)) {
        const QString needle = search.toLower();
        FUZZ_CHECK(name.toLower().contains(needle)
                       || FileRules::text(record, QStringLiteral("description")).toLower().contains(needle),
                   search);
    }
    for (const QString &other : FileRules::categories())
        if (other != FileRules::kAll && other != category)
            FUZZ_CHECK(!FileRules::passes(record, other, QString()), other);
    checkByteCount(record.value(QStringLiteral("file_size")));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayList parts = fuzz::sections(fuzz::bytes(data, size), 2);
    const QString search = QString::fromUtf8(parts.at(0));
    const std::optional<QJsonValue> records = fuzz::json(parts.at(1));
    if (!records)
        return 0;
    checkByteCount(*records);
    for (const QJsonValue &record : records->toArray()) {
        checkByteCount(record);
        checkRecord(record.toObject(), search);
    }
    return 0;
}
