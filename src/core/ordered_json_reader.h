#pragma once

#include "ordered_json.h"

#include <QByteArray>
#include <QString>
#include <optional>

// Reads JSON text into an OrderedJson whose objects keep their keys in the
// order the text gives them. QJsonDocument sorts keys, but what we stored in
// our own order (the tracked notifications and their payloads) must come back
// in that order. Integers that fit in 64 bits stay integers; a key given twice
// keeps its first place and its last value.
class OrderedJsonReader
{
public:
    // The members of a top-level object, in the text's order, or none with
    // `error` set (when given) for text that is not a JSON object.
    static std::optional<OrderedJson::Object> parseObject(const QByteArray &text, QString *error = nullptr);
};
