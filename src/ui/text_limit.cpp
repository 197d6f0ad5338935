/*
 * Counts and cuts text by code points, and holds a text control to such a limit while the user
 * edits it. The TextLimit functions are pure: they measure, cut at the end, or work out which part
 * of an edit has to go. TextLimiter applies them to its target, keeping the last accepted text in
 * m_text so that the next change can be compared with it. Its own writes to the control raise the
 * same change signal, which a flag makes it ignore.
 */
#include "text_limit.h"

#include <QMetaProperty>
#include <algorithm>

namespace TextLimit {

namespace {

// The UTF-16 size of the first `points` code points of `text`.
qsizetype unitsOf(QStringView text, qsizetype points)
{
    qsizetype units = 0;
    for (qsizetype counted = 0; counted < points && units < text.size(); ++counted) {
        const bool pair = text[units].isHighSurrogate() && units + 1 < text.size() && text[units + 1].isLowSurrogate();
        units += pair ? 2 : 1;
    }
    return units;
}

// Moves a UTF-16 index off the middle of a surrogate pair, towards the start.
qsizetype boundaryAtOrBefore(QStringView text, qsizetype index)
{
    if (index > 0 && index < text.size() && text[index].isLowSurrogate() && text[index - 1].isHighSurrogate())
        return index - 1;
    return index;
}

} // namespace

qsizetype length(QStringView text)
{
    qsizetype points = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++points;
    }
    return points;
}

QString truncated(const QString &text, qsizetype limit)
{
    // A negative limit counts as 0 and gives an empty text.
    return text.left(unitsOf(text, std::max<qsizetype>(0, limit)));
}

QString counterText(QStringView text, qsizetype limit)
{
    return QString::number(length(text)) + QLatin1Char('/') + QString::number(limit);
}

bool keepWithin(QString &kept, const QString &incoming, qsizetype limit)
{
    QString fitted = truncated(incoming, limit);
    // The fitted text is a prefix of the incoming one, so comparing sizes is enough. With "abc"
    // kept and a limit of 3, "abcd" leaves the kept text unchanged but still returns true, because
    // the field shows the extra letter.
    const bool cut = fitted.size() != incoming.size();
    const bool changed = fitted != kept;
    kept = std::move(fitted);
    return changed || cut;
}

// Finds the inserted part from the text before and after, then shortens it by the excess. With a
// limit of 5, pasting "WXYZ" after the "a" of "abc" gives "aWXYZbc", 2 over; the insert shrinks to
// "WX", and the result is "aWXbc" with the cursor at 3.
Edit fitEdit(const QString &before, const QString &after, int cursor, qsizetype limit)
{
    const qsizetype excess = length(after) - std::max<qsizetype>(0, limit);
    if (excess <= 0)
        return {after, cursor};

    // The edit replaced before[start, before.size() - tail) with after[start, end).
    qsizetype end = std::clamp<qsizetype>(cursor, 0, after.size());
    qsizetype tail = after.size() - end;
    if (tail > before.size() || !before.endsWith(QStringView(after).mid(end))) {
        // The cursor does not sit behind the edit: find the edit by comparison.
        tail = 0;
        while (tail < before.size() && tail < after.size()
               && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
            ++tail;
        end = after.size() - tail;
    }
    qsizetype start = 0;
    // Keeps the common start from running into the common tail. When an "a" is typed in front of
    // "aa", the tail covers both old letters, so room is 0 and the new letter is the one at index
    // 0.
    const qsizetype room = std::min(end, before.size() - tail);
    while (start < room && before[start] == after[start])
        ++start;
    // Two different emoji can share their first half, which would end the common start in the
    // middle of a pair.
    start = boundaryAtOrBefore(after, start);
    if (end < after.size() && after[end].isLowSurrogate() && end > start)
        ++end; // keep a pair whole inside the inserted part

    const QString inserted = after.mid(start, end - start);
    const qsizetype insertedLength = length(inserted);
    // Dropping the whole insert would not be enough, so the text was over the limit before this
    // edit. With a limit of 3, "abcde" becoming "abcdeX" is 3 over with 1 inserted, and is cut to
    // "abc".
    if (insertedLength < excess) {
        const QString text = truncated(after, limit);
        return {text, int(boundaryAtOrBefore(text, std::clamp<qsizetype>(cursor, 0, text.size())))};
    }
    const QString keptPart = truncated(inserted, insertedLength - excess);
    return {after.left(start) + keptPart + after.mid(end), int(start + keptPart.size())};
}

} // namespace TextLimit

TextLimiter::TextLimiter(QObject *parent)
    : QObject(parent)
{}

void TextLimiter::componentComplete()
{
    // Set first, because enforce() does nothing until then, including when setTarget() calls it.
    m_complete = true;
    // Declared inside its field, the field is its parent.
    if (!m_target && parent())
        setTarget(parent());
    else
        enforce();
}

void TextLimiter::setTarget(QObject *target)
{
    if (m_target == target)
        return;
    disconnect(m_connection);
    m_target = target;
    if (m_target) {
        // The property is found by name, so the target can be any object with a "text" property.
        // Without a change signal it is not followed.
        const QMetaObject *meta = m_target->metaObject();
        const int index = meta->indexOfProperty("text");
        const QMetaProperty text = index >= 0 ? meta->property(index) : QMetaProperty();
        if (text.hasNotifySignal()) {
            // Looked up by its text, so renaming the slot means changing this string too; the
            // compiler would not notice.
            const int slot = metaObject()->indexOfSlot("targetTextChanged()");
            m_connection = QMetaObject::connect(m_target, text.notifySignalIndex(), this, slot);
        }
        // The starting point against which fitEdit() compares the first edit.
        m_text = m_target->property("text").toString();
    } else {
        m_text.clear();
    }
    emit targetChanged();
    enforce();
    emit lengthChanged();
}

void TextLimiter::setLimit(int limit)
{
    if (m_limit == limit)
        return;
    m_limit = limit;
    emit limitChanged();
    enforce();
    // The counter contains the limit and is announced by this signal, so it is needed even when
    // the text stays the same.
    emit lengthChanged();
}

void TextLimiter::targetTextChanged()
{
    // Writing the text below raises the change signal again and comes back here; the flag stops
    // that nested call.
    if (m_adjusting || !m_target)
        return;
    const QString text = m_target->property("text").toString();
    if (m_limit <= 0 || TextLimit::length(text) <= m_limit) {
        m_text = text;
        emit lengthChanged();
        return;
    }
    const int cursor = m_target->property("cursorPosition").toInt();
    const TextLimit::Edit fitted = TextLimit::fitEdit(m_text, text, cursor, m_limit);
    m_adjusting = true;
    m_target->setProperty("text", fitted.text);
    // Has to follow the text, since replacing the text moves the cursor.
    m_target->setProperty("cursorPosition", fitted.cursor);
    m_adjusting = false;
    m_text = fitted.text;
    emit lengthChanged();
}

// Cuts at the end, as no edit is known here that could be shortened instead.
void TextLimiter::enforce()
{
    // A limit of 0 until the view has set one is no limit yet.
    if (!m_complete || !m_target || m_limit <= 0)
        return;
    const QString text = m_target->property("text").toString();
    if (TextLimit::length(text) <= m_limit) {
        m_text = text;
        return;
    }
    m_adjusting = true;
    m_target->setProperty("text", TextLimit::truncated(text, m_limit));
    m_adjusting = false;
    // Read back from the control, so that m_text matches what it really holds after the write.
    m_text = m_target->property("text").toString();
}
