/*
 * Reads JSON object text in two passes: QJsonDocument judges it and words the error, then a
 * recursive walker goes over the same bytes to build the members in order. The walker's methods
 * share one cursor, m_pos; the object, array and string readers start on the opening byte and
 * leave the cursor just past the closing one. A failure is an empty optional that each caller
 * passes up, so one unreadable item rejects the whole text.
 */
#include "ordered_json_reader.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace {

// Walks text that QJsonDocument has already accepted, so it only has to
// build values, not to explain errors; it still refuses anything it cannot read.
class Walker
{
public:
    explicit Walker(const QByteArray &text)
        : m_text(text)
    {}

    std::optional<OrderedJson::Object> topObject()
    {
        skipBlanks();
        if (peek() != '{')
            return std::nullopt;
        std::optional<OrderedJson::Object> members = readMembers(0);
        skipBlanks();
        // Only blanks may follow the closing brace; anything else rejects the text.
        if (!members || m_pos != m_text.size())
            return std::nullopt;
        return members;
    }

private:
    // Bounds the recursion, and with it the stack. Members of the top object are read at depth 1,
    // so a value at depth 1024 is still read and one at 1025 is refused.
    static constexpr int kMaxDepth = 1024;

    // The zero byte at the end matches no token, so callers can compare without a bounds check of
    // their own.
    char peek() const { return m_pos < m_text.size() ? m_text.at(m_pos) : '\0'; }

    void skipBlanks()
    {
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
                return;
            ++m_pos;
        }
    }

    // Consumes the byte only on a match, so a caller may try ',' first and then the closing
    // bracket at the same place. Blanks before it stay skipped either way.
    bool take(char expected)
    {
        skipBlanks();
        if (peek() != expected)
            return false;
        ++m_pos;
        return true;
    }

    bool takeWord(const char *word)
    {
        const QByteArray w(word);
        // mid() stops at the end of the text, so a cut-off word simply compares unequal. What
        // follows the word is left to the caller: in "truex" the x fails the next take().
        if (m_text.mid(m_pos, w.size()) != w)
            return false;
        m_pos += w.size();
        return true;
    }

    std::optional<OrderedJson> readValue(int depth)
    {
        if (depth > kMaxDepth)
            return std::nullopt;
        skipBlanks();
        // The first byte decides the kind but is not consumed here; the chosen reader steps over
        // it itself.
        switch (peek()) {
        case '{': return readObject(depth);
        case '[': return readArray(depth);
        case '"': {
            std::optional<QString> text = readString();
            return text ? std::optional<OrderedJson>(OrderedJson(*text)) : std::nullopt;
        }
        case 't': return takeWord("true") ? std::optional<OrderedJson>(OrderedJson(true)) : std::nullopt;
        case 'f': return takeWord("false") ? std::optional<OrderedJson>(OrderedJson(false)) : std::nullopt;
        case 'n': return takeWord("null") ? std::optional<OrderedJson>(OrderedJson()) : std::nullopt;
        // Bytes that start no value, and the end of the text, also land here and fail because no
        // number characters are found.
        default: return readNumber();
        }
    }

    std::optional<OrderedJson> readObject(int depth)
    {
        std::optional<OrderedJson::Object> members = readMembers(depth);
        if (!members)
            return std::nullopt;
        return OrderedJson(std::move(*members));
    }

    // Shared by the top object and nested ones. The caller must already have seen '{' at the
    // cursor, since it is stepped over unchecked.
    std::optional<OrderedJson::Object> readMembers(int depth)
    {
        ++m_pos; // '{'
        OrderedJson::Object members;
        // The empty object is handled apart because the loop demands at least one member. That is
        // also why {"a":1,} fails: after the comma a key must follow.
        if (take('}'))
            return members;
        do {
            skipBlanks();
            if (peek() != '"')
                return std::nullopt;
            std::optional<QString> key = readString();
            if (!key || !take(':'))
                return std::nullopt;
            std::optional<OrderedJson> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            put(members, std::move(*key), std::move(*value));
        } while (take(','));
        if (!take('}'))
            return std::nullopt;
        return members;
    }

    // A key given again keeps its first place and takes the later value, as QJsonDocument keeps the later one.
    static void put(OrderedJson::Object &members, QString key, OrderedJson value)
    {
        // With {"a":1,"b":2,"a":3} the result is a:3, b:2. Each new key is compared with those
        // before it, so the cost grows with the square of the member count.
        for (OrderedJson::Member &member : members) {
            if (member.first == key) {
                member.second = std::move(value);
                return;
            }
        }
        members.emplace_back(std::move(key), std::move(value));
    }

    std::optional<OrderedJson> readArray(int depth)
    {
        ++m_pos; // '['
        OrderedJson::Array items;
        if (take(']'))
            return OrderedJson(std::move(items));
        // A comma before ']' is refused, because readValue() finds no value at the bracket.
        do {
            std::optional<OrderedJson> value = readValue(depth + 1);
            if (!value)
                return std::nullopt;
            items.push_back(std::move(*value));
        } while (take(','));
        if (!take(']'))
            return std::nullopt;
        return OrderedJson(std::move(items));
    }

    std::optional<QString> readString()
    {
        ++m_pos; // '"'
        QString text;
        // Plain bytes are collected as a run and decoded together, so a multi-byte UTF-8 character
        // is never split. Quote and backslash bytes cannot occur inside such a character, which
        // makes the byte-wise scan valid.
        qsizetype runStart = m_pos;
        const auto flushRun = [&] { text += QString::fromUtf8(m_text.constData() + runStart, m_pos - runStart); };
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c == '"') {
                flushRun();
                ++m_pos;
                return text;
            }
            if (c != '\\') {
                ++m_pos;
                continue;
            }
            // The run before the backslash must be added before the escaped character to keep the
            // text in order.
            flushRun();
            ++m_pos;
            if (m_pos >= m_text.size())
                return std::nullopt;
            const char escaped = m_text.at(m_pos++);
            switch (escaped) {
            case '"': text += QLatin1Char('"'); break;
            case '\\': text += QLatin1Char('\\'); break;
            case '/': text += QLatin1Char('/'); break;
            case 'b': text += QLatin1Char('\b'); break;
            case 'f': text += QLatin1Char('\f'); break;
            case 'n': text += QLatin1Char('\n'); break;
            case 'r': text += QLatin1Char('\r'); break;
            case 't': text += QLatin1Char('\t'); break;
            case 'u': {
                bool ok = false;
                const ushort unit = m_text.mid(m_pos, 4).toUShort(&ok, 16);
                // mid() may return fewer than four digits at the end of the text, and those could
                // still convert, so the length is checked as well.
                if (!ok || m_pos + 4 > m_text.size())
                    return std::nullopt;
                // Surrogate halves are UTF-16 units already; a pair joins by itself.
                text += QChar(unit);
                m_pos += 4;
                break;
            }
            default:
                // Qt takes any other escaped byte for itself; so do we, so
                // that both readers agree on a text.
                text += QChar(uchar(escaped));
                break;
            }
            // The next run begins after the whole escape; otherwise its bytes would be copied as
            // text too.
            runStart = m_pos;
        }
        // The text ended before a closing quote.
        return std::nullopt;
    }

    // Gathers all characters a number may contain without checking their order; the conversions
    // below reject shapes such as "1-2".
    std::optional<OrderedJson> readNumber()
    {
        const qsizetype start = m_pos;
        bool integral = true;
        while (m_pos < m_text.size()) {
            const char c = m_text.at(m_pos);
            if (c == '.' || c == 'e' || c == 'E')
                integral = false;
            else if (!(c == '-' || c == '+' || (c >= '0' && c <= '9')))
                break;
            ++m_pos;
        }
        const QByteArray number = m_text.mid(start, m_pos - start);
        if (number.isEmpty())
            return std::nullopt;
        bool ok = false;
        // An integer too large for qint64 fails this conversion and falls through to double:
        // 9223372036854775807 stays an integer, 9223372036854775808 does not.
        if (integral) {
            const qint64 value = number.toLongLong(&ok);
            if (ok)
                return OrderedJson(value);
        }
        const double value = number.toDouble(&ok);
        if (!ok)
            return std::nullopt;
        return OrderedJson(value);
    }

    // Held by reference, so the bytes must outlive the walker; parseObject() uses it within one
    // expression.
    const QByteArray &m_text;
    qsizetype m_pos = 0;
};

} // namespace

std::optional<OrderedJson::Object> OrderedJsonReader::parseObject(const QByteArray &text, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(text, &parseError);
    // Returns the empty result so that each check can report and leave in one statement. The
    // caller's error text is written on failure only.
    const auto fail = [error](QString why) -> std::optional<OrderedJson::Object> {
        if (error)
            *error = std::move(why);
        return std::nullopt;
    };
    // Bad syntax is told apart from valid JSON of another kind, such as a top-level array, which
    // the next check reports.
    if (document.isNull())
        return fail(QStringLiteral("%1 (offset %2)").arg(parseError.errorString()).arg(parseError.offset));
    if (!document.isObject())
        return fail(QStringLiteral("not a JSON object"));
    std::optional<OrderedJson::Object> members = Walker(text).topObject();
    if (!members)
        return fail(QStringLiteral("unreadable JSON"));
    return members;
}
