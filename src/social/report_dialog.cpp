/*
 * Turns a chosen reason and free text into one report call to the server. The target and context
 * are fixed at construction; submit() hands copies of them, the reason's key and the trimmed
 * details to a static coroutine, which reaches the dialog only through a QPointer. While that
 * runs, the busy state refuses both a second submission and a change of reason.
 */
#include "report_dialog.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "ui/message_bar_queue.h"

ReportTarget ReportTarget::privateMessage(qint64 messageId)
{
    return {QStringLiteral("举报私信"), QStringLiteral("private_message"), messageId};
}

ReportTarget ReportTarget::guestbookNote(qint64 noteId)
{
    return {QStringLiteral("举报留言"), QStringLiteral("guestbook_message"), noteId};
}

ReportTarget ReportTarget::guestbookReply(qint64 replyId)
{
    // Only the title differs from a note's: a report on reply 7 sends the same type and id as one
    // on note 7.
    return {QStringLiteral("举报回复"), QStringLiteral("guestbook_message"), replyId};
}

const QList<ReportDialogState::Reason> &ReportDialogState::reasons()
{
    // The position is the index the view picks by, and kDefaultReason (1) has to stay on
    // "harassment" when entries are added or moved.
    static const QList<Reason> list{
        {"spam", "垃圾广告"}, {"harassment", "骚扰"},     {"abuse", "辱骂"},   {"fraud", "诈骗"},
        {"violence", "暴力"}, {"sexual_content", "色情"}, {"illegal", "违法"}, {"other", "其他"},
    };
    return list;
}

ReportDialogState::ReportDialogState(ReportTarget target, ReportContext context, QObject *parent)
    : DialogState(nullptr, parent)
    , m_target(std::move(target))
    , m_context(std::move(context))
{}

QStringList ReportDialogState::reasonLabels() const
{
    QStringList labels;
    for (const Reason &reason : reasons())
        labels << QString::fromUtf8(reason.label);
    return labels;
}

void ReportDialogState::setReasonIndex(int index)
{
    // This range check is what lets reasonKey() call at() unchecked: with eight reasons, 0 to 7
    // pass, -1 and 8 do not.
    if (busy() || index < 0 || index >= reasons().size() || index == m_reasonIndex) {
        // The view is told again, so a refused choice springs back.
        emit reasonIndexChanged();
        return;
    }
    m_reasonIndex = index;
    emit reasonIndexChanged();
}

QString ReportDialogState::reasonKey() const
{
    return QString::fromLatin1(reasons().at(m_reasonIndex).key);
}

void ReportDialogState::setDetails(const QString &details)
{
    if (m_details == details)
        return;
    m_details = details;
    emit detailsChanged();
}

QString ReportDialogState::submitText() const
{
    return busy() ? QStringLiteral("提交中...") : QStringLiteral("提交举报");
}

void ReportDialogState::submit()
{
    if (busy() || answered())
        return;
    // Reason and details are taken as they are now; text edited while the call runs is not sent.
    runDetached(runSubmission(QPointer<ReportDialogState>(this), m_context, m_target, reasonKey(), m_details.trimmed()),
                QStringLiteral("ReportDialog.submit"));
}

QCoro::Task<> ReportDialogState::runSubmission(QPointer<ReportDialogState> dialog, ReportContext context,
                                               ReportTarget target, QString reason, QString details)
{
    std::optional<DialogCall> call;
    if (dialog)
        call.emplace(*dialog);
    std::optional<QString> failure;
    try {
        // Thrown rather than returned, so a client that is gone ends in the same error message as
        // a failed request.
        if (!context.api)
            throw ApiError::raised(QStringLiteral("客户端已关闭"));
        co_await context.api->reportContent(details, reason, target.targetId, target.targetType);
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    // Asked after the await, because the page may have been left during it; an empty callback
    // counts as left. This comes before finish(), so the dialog then gets no answer from here.
    if (!context.callerShown || !context.callerShown())
        co_return;
    if (!failure) {
        if (dialog)
            dialog->finish(QVariant(true));
        if (context.messageBar)
            context.messageBar->show(QStringLiteral("举报已提交，我们会尽快处理"));
        co_return;
    }
    if (context.messageBar)
        context.messageBar->show(QStringLiteral("举报失败: ") + *failure, MessageBarQueue::Tone::Error);
}
