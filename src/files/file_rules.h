#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

// How the file manager reads and shows the server's file records: the
// categories of its chips, the type icons, the size texts and the filter.
// Every test is on the texts exactly as the server sent them.
namespace FileRules {

inline const QString kAll = QStringLiteral("全部");

// "全部" first, then the categories in chip order.
QStringList categories();
// "图片", "视频", "音频", "文档", "压缩包" or "其他".
QString category(const QString &mime);
// The Material icon name of a type.
QString iconName(const QString &mime);

// A record's text under key; absent or of another kind: empty.
QString text(const QJsonObject &record, const QString &key);
// A byte count as a whole number or a numeric text, from 0 to what qint64
// holds; anything else (negative, fractional, out of range, not finite, of
// another kind) is unknown, 0, as a missing one.
qint64 byteCount(const QJsonValue &value);
// One file's size: "0 B" for absent, bytes below 1024, else KB, MB, GB with one decimal.
QString fileSizeText(const QJsonValue &value);
// A picture's size in the viewer: bytes below 1024, else KB or MB with one
// decimal (no GB: 2 GiB is "2048.0 MB").
QString imageSizeText(qint64 bytes);
// The total storage: KB or MB with one decimal, GB with two; never bytes.
QString storageSizeText(const QJsonValue &value);

// Whether a record shows under the chosen chip and the search text (not
// trimmed; case-insensitive on the name and the description).
bool passes(const QJsonObject &record, const QString &category, const QString &search);

} // namespace FileRules
