#pragma once

#include "core/dictation.h"
#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

class MessageBarQueue;

// Where the dialog for one new item of a category is opened. Gives the
// text to send (which may be empty), or none when it was cancelled.
class AddRecordDialogOpener
{
public:
    virtual ~AddRecordDialogOpener() = default;
    virtual bool canOpen() const = 0;
    // `speech` is the chat page's recogniser, shared with the page.
    virtual QCoro::Task<std::optional<QString>> openAddRecord(QString category,
                                                              std::shared_ptr<ChatSpeechInput> speech) = 0;
};

// One open add-record dialog: the text (typed or dictated, at most 5000
// characters), the two exclusive flags "紧急" and "重要", and the page's
// recogniser. It makes no server call; closing it stops a dictation
// without waiting for the recogniser.
class AddRecordDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the add-record dialog opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString hint READ hint CONSTANT)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY textChanged)
    Q_PROPERTY(bool urgent READ urgent WRITE setUrgent NOTIFY flagsChanged)
    Q_PROPERTY(bool important READ important WRITE setImportant NOTIFY flagsChanged)
    Q_PROPERTY(bool listening READ listening NOTIFY listeningChanged)
    Q_PROPERTY(QString microphoneText READ microphoneText NOTIFY listeningChanged)

public:
    static constexpr int kLimit = 5000;

    AddRecordDialogState(QString category, std::shared_ptr<ChatSpeechInput> speech, MessageBarQueue *messageBar,
                         std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);
    ~AddRecordDialogState() override;

    QString title() const { return QStringLiteral("添加") + m_category; }
    QString hint() const { return QStringLiteral("请输入") + m_category + QStringLiteral("内容（最多5000字）"); }
    QString text() const { return m_text; }
    void setText(const QString &text);
    QString counterText() const;
    bool urgent() const { return m_urgent; }
    bool important() const { return m_important; }
    // Turning one flag on turns the other off.
    void setUrgent(bool on);
    void setImportant(bool on);
    bool listening() const { return m_dictation.isListening(); }
    QString microphoneText() const { return listening() ? QStringLiteral("停止录音") : QStringLiteral("开始录音"); }
    int dictationId() const { return m_dictation.number(); }

    // The text given back: trimmed; a flag puts its word, one blank and the
    // text without a typed "紧急" or "重要" in front of it; without a flag a
    // typed prefix stays as typed.
    static QString submittedText(const QString &text, bool urgent, bool important);

    // A tap on a half of the flag row.
    Q_INVOKABLE void toggleUrgent() { setUrgent(!m_urgent); }
    Q_INVOKABLE void toggleImportant() { setImportant(!m_important); }
    // "确定", or Enter in the field.
    Q_INVOKABLE void submit();
    // The microphone button.
    Q_INVOKABLE void toggleSpeechRecognition();
    QCoro::Task<> startListening() { return m_dictation.start(); }
    QCoro::Task<> stopListening() { return m_dictation.stop(); }

signals:
    void textChanged();
    // The state set the field's text (a dictation, a cut to the limit): the view takes it.
    void textReplaced();
    void flagsChanged();
    void listeningChanged();

private:
    void replaceText(const QString &text);

    QString m_category;
    std::shared_ptr<ChatSpeechInput> m_speech;
    QPointer<MessageBarQueue> m_messageBar;
    QString m_text;
    bool m_urgent = false;
    bool m_important = false;
    // Last: it goes before anything its signals reach. Once the dialog is
    // answered or gone, a running dictation is stopped, unawaited.
    Dictation m_dictation{QStringLiteral("AddRecordDialog"), this};
};

// Shows the dialog in the window through its dialog host.
class WindowAddRecordDialogOpener final : public AddRecordDialogOpener
{
public:
    // The host and the bar belong to the window's root, which outlives every page.
    WindowAddRecordDialogOpener(WindowDialogHost *host, MessageBarQueue *messageBar)
        : m_host(host)
        , m_messageBar(messageBar)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<std::optional<QString>> openAddRecord(QString category,
                                                      std::shared_ptr<ChatSpeechInput> speech) override;

private:
    WindowDialogHost *m_host;
    MessageBarQueue *m_messageBar;
};
