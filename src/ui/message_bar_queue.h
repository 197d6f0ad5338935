#pragma once

#include "platform/timer_factory.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>

// The messages of the window's bottom bar: one is shown at a time for its
// duration, the others wait in order; the same text in the same tone waits
// once only. It belongs to the window, so a message outlives the page that
// sent it.
class MessageBarQueue : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the root view")
    Q_PROPERTY(bool showing READ showing NOTIFY currentChanged)
    Q_PROPERTY(QString text READ text NOTIFY currentChanged)
    Q_PROPERTY(Tone tone READ tone NOTIFY currentChanged)

public:
    enum class Tone { Normal, Success, Error, Warning };
    Q_ENUM(Tone)

    struct Message
    {
        QString text;
        std::chrono::milliseconds duration{0};
        Tone tone = Tone::Normal;
        bool operator==(const Message &) const = default;
    };

    static constexpr std::chrono::milliseconds kDefaultDuration{4000};

    explicit MessageBarQueue(QObject *parent = nullptr);
    // `timers` time each message (Qt timers when null).
    explicit MessageBarQueue(std::shared_ptr<TimerFactory> timers, QObject *parent = nullptr);
    // For the root, whose bar exists before a test hands in its timers; a
    // message already shown keeps the timer it has.
    void setTimerFactory(std::shared_ptr<TimerFactory> timers);

    void show(const QString &text, Tone tone = Tone::Normal, std::chrono::milliseconds duration = kDefaultDuration);
    // Ends the shown message early (the user dismissed it); the next one follows.
    Q_INVOKABLE void dismiss();

    std::optional<Message> current() const { return m_current; }
    QList<Message> pending() const { return m_pending; }

    bool showing() const { return m_current.has_value(); }
    QString text() const { return m_current ? m_current->text : QString(); }
    Tone tone() const { return m_current ? m_current->tone : Tone::Normal; }

signals:
    void currentChanged();

private:
    void showNext();

    std::optional<Message> m_current;
    QList<Message> m_pending;
    std::shared_ptr<TimerFactory> m_timers;
    std::unique_ptr<TimerHandle> m_timer;
};
