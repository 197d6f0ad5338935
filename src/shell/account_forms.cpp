/*
 * Checks form fields and runs the countdown on the code button. The check functions return a
 * message, empty for a pass, and note() keeps the non-empty ones in a map, so a form that passes
 * leaves the map empty. The countdown pairs a remaining number with a periodic timer that lowers
 * it, and signals the changes so that a view can read the label again.
 */
#include "account_forms.h"

#include "ui/text_limit.h"

#include <QRegularExpression>

namespace AccountForms {

bool isValidEmail(const QString &text)
{
    // Written for PCRE2: "-" last in the class, ASCII letters and digits only,
    // anchored so that "$" does not also match before a final line break.
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[A-Za-z0-9_.\\-]+@([A-Za-z0-9_\\-]+\\.)+[A-Za-z0-9_\\-]{2,4}")));
    return pattern.match(text).hasMatch();
}

QString checkRequired(const QString &text, const QString &emptyMessage)
{
    return text.isEmpty() ? emptyMessage : QString();
}

QString checkMinLength(const QString &text, qsizetype minimum, const QString &emptyMessage, const QString &shortMessage)
{
    if (text.isEmpty())
        return emptyMessage;
    return TextLimit::length(text) < minimum ? shortMessage : QString();
}

QString checkExactLength(const QString &text, qsizetype length, const QString &emptyMessage,
                         const QString &wrongMessage)
{
    if (text.isEmpty())
        return emptyMessage;
    return TextLimit::length(text) != length ? wrongMessage : QString();
}

QString checkEmail(const QString &text, const QString &emptyMessage)
{
    if (text.isEmpty())
        return emptyMessage;
    return isValidEmail(text) ? QString() : QStringLiteral("邮箱格式不正确");
}

void note(FieldErrors &errors, const QString &field, const QString &message)
{
    // An empty message leaves an earlier entry for the field in place; a second message for the
    // same field replaces the first.
    if (!message.isEmpty())
        errors.insert(field, message);
}

} // namespace AccountForms

VerificationCountdown::VerificationCountdown(QObject *parent)
    : QObject(parent)
{}

VerificationCountdown::~VerificationCountdown() = default;

void VerificationCountdown::start()
{
    m_remaining = kSeconds;
    // The old timer goes before the new one is made, so two never lower the number together.
    m_timer.reset();
    if (!m_timers)
        m_timers = TimerFactory::system();
    m_timer = m_timers->startPeriodic(std::chrono::seconds(1), [this] { tick(); });
    emit remainingChanged();
}

void VerificationCountdown::tick()
{
    // The 60th tick brings the number to 0 and the 61st lands here, so running() stays true for
    // one tick longer than the number shows.
    if (m_remaining <= 0) {
        m_timer.reset(); // allowed from inside its own callback
        return;
    }
    --m_remaining;
    emit remainingChanged();
}

QString VerificationCountdown::label(const QString &unit) const
{
    return m_remaining > 0 ? QString::number(m_remaining) + unit : QStringLiteral("发送验证码");
}
