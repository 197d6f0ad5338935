#pragma once

#include "speech_input.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <memory>

// One owner's dictation over a chat page's recogniser (a chat page, the
// add-record dialog): the listening flag, the number of the newest
// dictation, whose callbacks alone count, a recogniser still listening
// (perhaps for the other page) stopped before a start, and what the newest
// dictation hears or fails with, as signals. The owner keeps its property,
// its texts and where they show. Held as the owner's last member, it goes
// before anything its signals reach; its coroutines check for that.
class Dictation final : public QObject
{
    Q_OBJECT

public:
    // `owner` names the console lines and the stop that close() leaves running.
    explicit Dictation(QString owner, QObject *parent = nullptr);

    // The recogniser; without one nothing starts.
    void setInput(std::shared_ptr<ChatSpeechInput> input) { m_input = std::move(input); }
    bool isListening() const { return m_listening; }
    // The newest dictation's number, 0 before the first.
    int number() const { return m_number; }

    // Readies the recogniser ahead of the first dictation; the outcome goes to the console.
    QCoro::Task<> initialize();
    QCoro::Task<> start();
    // Results the recogniser still delivers for the stopped dictation count.
    QCoro::Task<> stop();
    // The microphone button: stops the running dictation or starts one, unawaited.
    void toggle();
    // The owner closes: nothing starts from now on, a running dictation is
    // stopped without waiting and its late callbacks are dropped. No
    // listeningChanged: the owner is on its way out.
    void close();

signals:
    void listeningChanged();
    // A new dictation listens.
    void started(int number);
    // A partial or final result of the newest dictation.
    void heard(const QString &words);
    // The recogniser ended the newest dictation itself, after its final result.
    void ended(int number);
    // The newest dictation failed; the flag is already clear.
    void failed(const QString &message);

private:
    void setListening(bool listening);

    QString m_owner;
    std::shared_ptr<ChatSpeechInput> m_input;
    bool m_listening = false;
    bool m_closed = false;
    int m_number = 0;
};
