#pragma once

#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QStringView>
#include <QtQml/qqmlregistration.h>

// The length limits of the client's text fields ("最多50个字符", the counter
// "n/50") count code points: an emoji or a character beyond the basic plane
// counts once, and a cut never splits a surrogate pair (a lone surrogate
// counts once too).
namespace TextLimit {

qsizetype length(QStringView text);
// The first `limit` code points of `text`.
QString truncated(const QString &text, qsizetype limit);
// The counter under a field: "n/limit".
QString counterText(QStringView text, qsizetype limit);

// For a state's setter: puts `incoming` into `kept`, cut to `limit`. True
// when the view must hear of it: the kept text changed, or the incoming text
// was cut (the field shows more than is kept and is set back).
bool keepWithin(QString &kept, const QString &incoming, qsizetype limit);

struct Edit
{
    QString text;
    int cursor = 0; // in UTF-16 units, as the text controls count
};

// An edit that took a field from `before` to `after` (cursor after it at
// `cursor`) and over the limit, mended as a native maximum length does: what
// was typed or pasted before the cursor is cut until the whole fits, so a key
// pressed at the limit changes nothing. Text that was already over the limit
// is cut at its end.
Edit fitEdit(const QString &before, const QString &after, int cursor, qsizetype limit);

} // namespace TextLimit

// Keeps a text control's text within a limit of code points (TextArea has no
// maximum length, and TextField's counts UTF-16 units): an edit that goes
// over is cut back as fitEdit says. Put it inside the field, or point
// `target` at one; bind the counter to `counterText`. A limit of 0 (not yet
// set) limits nothing.
class TextLimiter : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(QObject *target READ target WRITE setTarget NOTIFY targetChanged)
    Q_PROPERTY(int limit READ limit WRITE setLimit NOTIFY limitChanged)
    Q_PROPERTY(int length READ length NOTIFY lengthChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY lengthChanged)

public:
    explicit TextLimiter(QObject *parent = nullptr);

    QObject *target() const { return m_target; }
    void setTarget(QObject *target);
    int limit() const { return m_limit; }
    void setLimit(int limit);
    int length() const { return int(TextLimit::length(m_text)); }
    QString counterText() const { return TextLimit::counterText(m_text, m_limit); }
    // Whether `text` is within the limit. A field that hands its text to a
    // state which cuts it hands on only what fits: its own onTextChanged runs
    // before the limiter mends an edit, and a state's cut at the end, bound
    // back into the field, would move the cursor to the start.
    Q_INVOKABLE bool fits(const QString &text) const { return m_limit <= 0 || TextLimit::length(text) <= m_limit; }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void targetChanged();
    void limitChanged();
    void lengthChanged();

private slots:
    void targetTextChanged();

private:
    void enforce();

    QPointer<QObject> m_target;
    QMetaObject::Connection m_connection;
    int m_limit = 0;
    QString m_text; // what the field held after the last edit that counted
    bool m_adjusting = false;
    bool m_complete = false;
};
