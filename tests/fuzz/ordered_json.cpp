// The order-keeping JSON writer and reader, which carry request bodies,
// socket frames, payloads and every text the client stores. Input: JSON
// text. Promises: a value Qt reads, written by us, reads back as the same
// value; an object our reader reads holds what Qt reads from the same text,
// and written again reads back to the same keys in the same order.

#include "core/ordered_json.h"
#include "core/ordered_json_reader.h"
#include "fuzz_support.h"

#include <QJsonObject>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text = fuzz::bytes(data, size);

    if (const std::optional<QJsonValue> value = fuzz::json(text)) {
        const OrderedJson ours = OrderedJson::fromQJson(*value);
        const QByteArray written = ours.toJson();
        FUZZ_CHECK(ours.toQJson() == *value,
                   QStringLiteral("read %1, written %2").arg(fuzz::shown(*value), QString::fromUtf8(written)));
        if (ours.isObject()) {
            const std::optional<OrderedJson::Object> again = OrderedJsonReader::parseObject(written);
            FUZZ_CHECK(again && OrderedJson(*again) == ours, QString::fromUtf8(written));
        }
    }

    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    const std::optional<OrderedJson::Object> members = OrderedJsonReader::parseObject(text);
    FUZZ_CHECK(members.has_value() == document.isObject(),
               QStringLiteral("Qt reads an object: %1, we do: %2").arg(document.isObject()).arg(members.has_value()));
    if (!members)
        return 0;
    const OrderedJson object(*members);
    const QByteArray written = object.toJson();
    FUZZ_CHECK(
        object.toQJson() == QJsonValue(document.object()),
        QStringLiteral("Qt reads %1, we read %2").arg(fuzz::shown(document.object()), QString::fromUtf8(written)));
    const std::optional<OrderedJson::Object> again = OrderedJsonReader::parseObject(written);
    FUZZ_CHECK(again && OrderedJson(*again) == object, QString::fromUtf8(written));
    return 0;
}
