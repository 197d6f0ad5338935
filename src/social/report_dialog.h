#pragma once

#include "ui/dialog_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class ApiService;
class MessageBarQueue;

// What is reported: a private message ("举报私信", "private_message") or a
// guestbook note or reply ("举报留言" / "举报回复", "guestbook_message").
struct ReportTarget
{
    QString title;
    QString targetType;
    qint64 targetId = 0;

    static ReportTarget privateMessage(qint64 messageId);
    static ReportTarget guestbookNote(qint64 noteId);
    static ReportTarget guestbookReply(qint64 replyId);
};

// Who reports: the server client, the window's message bar, and whether the
// page that opened the dialog is still shown.
struct ReportContext
{
    QPointer<ApiService> api;
    QPointer<MessageBarQueue> messageBar;
    std::function<bool()> callerShown;
};

// The report dialog: a reason (preselected "骚扰"), optional details and the
// submission, busy while it runs. The submission holds what it needs itself,
// so it ends well should the window go meanwhile: when the call ends it shows
// the outcome only while the calling page is shown, answers true on success
// while the dialog is still there, and on a failure leaves it open for
// another try.
class ReportDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the report opener")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QStringList reasonLabels READ reasonLabels CONSTANT)
    Q_PROPERTY(int reasonIndex READ reasonIndex WRITE setReasonIndex NOTIFY reasonIndexChanged)
    Q_PROPERTY(QString details READ details WRITE setDetails NOTIFY detailsChanged)
    Q_PROPERTY(QString submitText READ submitText NOTIFY busyChanged)

public:
    struct Reason
    {
        const char *key;
        const char *label;
    };
    static const QList<Reason> &reasons();
    static constexpr int kDefaultReason = 1; // "harassment"

    ReportDialogState(ReportTarget target, ReportContext context, QObject *parent = nullptr);

    const ReportTarget &target() const { return m_target; }
    QString title() const { return m_target.title; }
    QStringList reasonLabels() const;
    int reasonIndex() const { return m_reasonIndex; }
    // Fixed while the submission runs.
    void setReasonIndex(int index);
    QString reasonKey() const;
    QString details() const { return m_details; }
    void setDetails(const QString &details);
    QString submitText() const;

    // "提交举报": once at a time.
    Q_INVOKABLE void submit();

signals:
    void reasonIndexChanged();
    void detailsChanged();

private:
    static QCoro::Task<> runSubmission(QPointer<ReportDialogState> dialog, ReportContext context, ReportTarget target,
                                       QString reason, QString details);

    ReportTarget m_target;
    ReportContext m_context;
    int m_reasonIndex = kDefaultReason;
    QString m_details;
};

// Where the report dialog opens.
class ReportDialogOpener
{
public:
    virtual ~ReportDialogOpener() = default;
    virtual bool canOpen() const = 0;
    // Ends when the dialog has closed; true when the report went out.
    virtual QCoro::Task<bool> openReport(ReportTarget target, ReportContext context) = 0;
};
