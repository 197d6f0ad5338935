#pragma once

#include "chat_page_parts.h"
#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class ApiService;
class MessageBarQueue;

// The three dialogs of a reply held back behind the user's security code:
// create a code, prove it, or set a new one with a code sent by e-mail.
enum class SecurityDialogKind { Create, Verify, Reset };

struct SecurityDialogRequest
{
    SecurityDialogKind kind = SecurityDialogKind::Verify;
    QString prompt; // the server's text; the reset dialog has its own
    bool resetAvailable = false;
    // Takes a held reply that arrives after the dialog was closed some other way.
    std::function<void(ChatResponse)> lateReply;
};

// How a security dialog ended when it did not end without an answer.
struct SecurityDialogOutcome
{
    std::optional<ChatResponse> resumed; // the held reply, once the code was proved
    bool resetChosen = false;            // "重置验证码" of the verify dialog
};

class SecurityDialogOpener
{
public:
    virtual ~SecurityDialogOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<SecurityDialogOutcome>> openSecurityDialog(SecurityDialogRequest request) = 0;
};

// One open security dialog: its fields, the check of what was typed, the
// server calls of its main button, the error text and the submitting flag.
// The codes never reach a log.
class SecurityCodeDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the security dialog opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString prompt READ prompt CONSTANT)
    Q_PROPERTY(QString confirmText READ confirmText CONSTANT)
    Q_PROPERTY(QString cancelText READ cancelText CONSTANT)
    Q_PROPERTY(bool resetAvailable READ resetAvailable CONSTANT)
    // The field labels; an empty one is a field the dialog does not have.
    Q_PROPERTY(QString emailCodeLabel READ emailCodeLabel CONSTANT)
    Q_PROPERTY(QString codeLabel READ codeLabel CONSTANT)
    Q_PROPERTY(QString codeHint READ codeHint CONSTANT)
    Q_PROPERTY(QString repetitionLabel READ repetitionLabel CONSTANT)
    Q_PROPERTY(QString code READ code WRITE setCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString repetition READ repetition WRITE setRepetition NOTIFY fieldsChanged)
    Q_PROPERTY(QString emailCode READ emailCode WRITE setEmailCode NOTIFY fieldsChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY errorTextChanged)
    Q_PROPERTY(bool submitting READ submitting NOTIFY submittingChanged)

public:
    static constexpr int kMinimumLength = 6;
    static constexpr int kEmailCodeLength = 6;

    SecurityCodeDialogState(SecurityDialogRequest request, ApiService *api,
                            std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);

    // Trimmed, ASCII digits only, at least six of them.
    static bool isValidCode(const QString &code);
    // What is wrong with the trimmed fields of a dialog of `kind`, in the order they are checked.
    static std::optional<QString> inputError(SecurityDialogKind kind, const QString &code, const QString &repetition,
                                             const QString &emailCode);
    // A failure's description as the dialogs show it: without its first "Exception: ".
    static QString shownError(const QString &description);

    SecurityDialogKind kind() const { return m_request.kind; }
    QString title() const;
    QString prompt() const;
    QString confirmText() const;
    QString cancelText() const;
    QString emailCodeLabel() const;
    QString codeLabel() const;
    QString codeHint() const;
    QString repetitionLabel() const;
    bool resetAvailable() const { return m_request.kind == SecurityDialogKind::Verify && m_request.resetAvailable; }
    QString code() const { return m_code; }
    void setCode(const QString &code);
    QString repetition() const { return m_repetition; }
    void setRepetition(const QString &repetition);
    QString emailCode() const { return m_emailCode; }
    void setEmailCode(const QString &emailCode);
    QString errorText() const { return m_errorText; }
    bool submitting() const { return m_submitting; }

    // The main button.
    Q_INVOKABLE void submit();
    // "重置验证码": this dialog closes and the reset flow takes over.
    Q_INVOKABLE void chooseReset();
    QCoro::Task<> runSubmit();

signals:
    void fieldsChanged();
    void errorTextChanged();
    void submittingChanged();

private:
    void setErrorText(const QString &text);
    void setSubmitting(bool submitting);

    SecurityDialogRequest m_request;
    ApiService *m_api;
    QString m_code;
    QString m_repetition;
    QString m_emailCode;
    QString m_errorText;
    bool m_submitting = false;
};

class WindowSecurityDialogOpener final : public SecurityDialogOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    WindowSecurityDialogOpener(WindowDialogHost *host, ApiService *api)
        : m_host(host)
        , m_api(api)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<std::optional<SecurityDialogOutcome>> openSecurityDialog(SecurityDialogRequest request) override;

private:
    WindowDialogHost *m_host;
    ApiService *m_api;
};

// The chat page's security dialogs: the create or verify dialog for a held
// reply, the reset flow it may hand over to, and the message bar texts of
// each success. A reply resumed by the reset flow goes to the page itself
// whenever it arrives.
class ChatSecurityFlow final : public ChatSecurityDialogs
{
public:
    struct Setup
    {
        std::shared_ptr<SecurityDialogOpener> opener;
        ApiService *api = nullptr;
        MessageBarQueue *messageBar = nullptr;
    };

    ChatSecurityFlow(Setup setup, MainChatPageState &page);

    QCoro::Task<std::optional<ChatResponse>> presentSecurityDialog(ChatResponse reply) override;

    // Asks for the e-mail code, then opens the reset dialog; runs on its own.
    static QCoro::Task<> runResetFlow(std::shared_ptr<SecurityDialogOpener> opener, ApiService *api,
                                      QPointer<MessageBarQueue> messageBar, QPointer<MainChatPageState> page);

private:
    Setup m_setup;
    QPointer<MainChatPageState> m_page;
};

Q_DECLARE_METATYPE(SecurityDialogOutcome)
