#pragma once

#include "platform/timer_factory.h"

#include <QObject>
#include <QString>
#include <QVariantMap>
#include <memory>

// What the account forms share: the e-mail patterns, the field checks run
// when a form's main button is pressed, and the code button's countdown.
namespace AccountForms {

// One or more of ASCII letters, digits, "_", "-" and "."; "@"; one or more
// groups of ASCII letters, digits, "_" and "-" each followed by "."; then 2 to
// 4 of those. Nothing before or after, a final line break included.
bool isValidEmail(const QString &text);

// The message of the first failing rule, or the empty text. Lengths count
// code points.
QString checkRequired(const QString &text, const QString &emptyMessage);
QString checkMinLength(const QString &text, qsizetype minimum, const QString &emptyMessage,
                       const QString &shortMessage);
QString checkExactLength(const QString &text, qsizetype length, const QString &emptyMessage,
                         const QString &wrongMessage);
QString checkEmail(const QString &text, const QString &emptyMessage);

// Field key to message for every failing field; empty when the form passes.
using FieldErrors = QVariantMap;
void note(FieldErrors &errors, const QString &field, const QString &message);

} // namespace AccountForms

// The verification-code button's countdown: 60 on start, one less every
// second, stopped at the tick after it reached 0, by a new start, and when
// it goes (its page closed).
class VerificationCountdown : public QObject
{
    Q_OBJECT

public:
    static constexpr int kSeconds = 60;

    explicit VerificationCountdown(QObject *parent = nullptr);
    ~VerificationCountdown() override;

    void setTimers(std::shared_ptr<TimerFactory> timers) { m_timers = std::move(timers); }
    void start();
    int remaining() const { return m_remaining; }
    bool running() const { return m_timer != nullptr; }
    // "发送验证码" at 0, else the seconds followed by `unit`.
    QString label(const QString &unit) const;

signals:
    void remainingChanged();

private:
    void tick();

    std::shared_ptr<TimerFactory> m_timers;
    std::unique_ptr<TimerHandle> m_timer;
    int m_remaining = 0;
};
