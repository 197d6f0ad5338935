#include "local_file_name.h"

#include <QRegularExpression>
#include <QStringList>
#include <optional>

namespace {

constexpr qsizetype kMaxNameBytes = 255;

qsizetype utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The longest start of `text` that fits in `bytes` UTF-8 bytes, never
// splitting a surrogate pair.
QString fitted(const QString &text, qsizetype bytes)
{
    qsizetype used = 0;
    qsizetype end = 0;
    while (end < text.size()) {
        const char16_t unit = text.at(end).unicode();
        const bool pair = QChar::isHighSurrogate(unit) && end + 1 < text.size();
        const qsizetype cost = pair ? 4 : unit < 0x80 ? 1 : unit < 0x800 ? 2 : 3;
        if (used + cost > bytes)
            break;
        used += cost;
        end += pair ? 2 : 1;
    }
    return text.left(end);
}

// The extension with its dot, when the name has one that is not the whole name.
qsizetype extensionStart(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? dot : name.size();
}

// Cuts the base, not the extension, until the whole name fits.
QString withinLimit(const QString &name)
{
    if (utf8Size(name) <= kMaxNameBytes)
        return name;
    const qsizetype split = extensionStart(name);
    const QString extension = name.mid(split);
    const qsizetype extensionBytes = utf8Size(extension);
    // An extension that leaves no room for a base is no extension to keep.
    if (extensionBytes >= kMaxNameBytes / 2)
        return fitted(name, kMaxNameBytes);
    return fitted(name.left(split), kMaxNameBytes - extensionBytes) + extension;
}

// base + tail, the base cut so that the tail always fits.
QString joinedWithinLimit(const QString &base, const QString &tail)
{
    const qsizetype tailBytes = utf8Size(tail);
    if (tailBytes >= kMaxNameBytes)
        return fitted(base + tail, kMaxNameBytes);
    return fitted(base, kMaxNameBytes - tailBytes) + tail;
}

// Marks that turn the order of what follows, so "abc\u202Efdp.exe" would show as a PDF.
bool turnsDirection(char16_t unit)
{
    return unit == 0x061C || unit == 0x200E || unit == 0x200F || (unit >= 0x202A && unit <= 0x202E)
           || (unit >= 0x2066 && unit <= 0x2069);
}

// Characters a name never shows as they are: controls, direction marks, halves of no pair.
QString visible(QString segment)
{
    for (qsizetype i = 0; i < segment.size(); ++i) {
        const char16_t unit = segment.at(i).unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < segment.size()
            && QChar::isLowSurrogate(segment.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(unit) || QChar(unit).category() == QChar::Other_Control || turnsDirection(unit))
            segment[i] = QLatin1Char('_');
    }
    return segment;
}

// Only dots and spaces: ".", "..", "...", " ". None of them names a file of its own.
bool isBlank(const QString &segment)
{
    for (const QChar c : segment) {
        if (c != QLatin1Char('.') && !c.isSpace())
            return false;
    }
    return true;
}

// The device names other systems reserve, with or without an extension.
bool isDeviceName(const QString &name)
{
    const QString base = name.left(name.indexOf(QLatin1Char('.'))).trimmed().toUpper();
    static const QStringList devices = [] {
        QStringList names{QStringLiteral("CON"), QStringLiteral("PRN"), QStringLiteral("AUX"), QStringLiteral("NUL")};
        for (int n = 1; n <= 9; ++n)
            names << QStringLiteral("COM%1").arg(n) << QStringLiteral("LPT%1").arg(n);
        return names;
    }();
    return devices.contains(base);
}

std::optional<QString> plainName(const QString &name)
{
    const qsizetype cut = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    QString segment = visible(name.mid(cut + 1));
    if (isBlank(segment))
        return std::nullopt;
    // Qt reads ":name" as a resource; shells and some tools read "~" as home.
    if (segment.startsWith(QLatin1Char(':')) || segment.startsWith(QLatin1Char('~')))
        segment[0] = QLatin1Char('_');
    if (isDeviceName(segment))
        segment.prepend(QLatin1Char('_'));
    return withinLimit(segment);
}

} // namespace

QString localFileName(const QString &name, const QString &fallback)
{
    if (const std::optional<QString> plain = plainName(name))
        return *plain;
    if (const std::optional<QString> plain = plainName(fallback))
        return *plain;
    return QStringLiteral("文件");
}

QString numberedFileName(const QString &name, const std::function<bool(const QString &)> &taken)
{
    if (!taken(name))
        return name;
    const qsizetype split = extensionStart(name);
    QString base = name.left(split);
    const QString extension = name.mid(split);
    int n = 2;
    // A numbered copy ("doc (2).pdf") of a name that is taken too counts on
    // from its number, not "doc (2) (2).pdf"; a number of the name's own (a
    // year) stays, as that name is not beside it.
    static const QRegularExpression numbered(QStringLiteral("^(.+) \\(([2-9]|[1-9][0-9]{1,5})\\)$"));
    if (const QRegularExpressionMatch copy = numbered.match(base);
        copy.hasMatch() && taken(copy.captured(1) + extension)) {
        base = copy.captured(1);
        n = copy.captured(2).toInt() + 1;
    }
    for (;; ++n) {
        const QString candidate = joinedWithinLimit(base, QStringLiteral(" (%1)").arg(n) + extension);
        if (!taken(candidate))
            return candidate;
    }
}
