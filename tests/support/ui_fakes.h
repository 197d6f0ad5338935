#pragma once

#include "ui/attachment_sheet.h"
#include "ui/confirm_dialog.h"
#include "ui/share_dialog.h"
#include "ui/transfer_progress.h"

#include <QList>
#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

// Doubles of the shared dialogs of src/ui, answering from a script; for
// suites that link marlow_ui.

// Each question gets the next scripted answer; none left: no.
class FakeConfirmOpener final : public ConfirmOpener
{
public:
    bool canOpen() const override { return true; }
    QCoro::Task<bool> openConfirm(ConfirmRequest request) override
    {
        requests << request;
        co_return !answers.isEmpty() && answers.takeFirst();
    }

    QList<bool> answers;
    QList<ConfirmRequest> requests;
};

// Each share dialog gets the next scripted choice; none left: cancelled.
class FakeShareChoices final : public ShareChoiceOpener
{
public:
    QCoro::Task<std::optional<ShareChoice>> chooseShare(ShareChoiceRequest request) override
    {
        requests << request;
        co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }

    QList<std::optional<ShareChoice>> answers;
    QList<ShareChoiceRequest> requests;
};

// The whole share sheet: records each share and gives the next scripted
// outcome (none left: dismissed); `failWith` fails it as a copy would.
class FakeShareSheet final : public ShareSheet
{
public:
    QCoro::Task<ShareOutcome> shareFiles(QStringList paths, QString text) override
    {
        shares << qMakePair(paths, text);
        if (!failWith.isEmpty())
            throw ShareError(failWith);
        co_return outcomes.isEmpty() ? ShareOutcome::Dismissed : outcomes.takeFirst();
    }

    QList<ShareOutcome> outcomes;
    QString failWith;
    QList<QPair<QStringList, QString>> shares;
};

// Each attachment sheet gets the next scripted entry; none left: closed.
class FakeAttachmentSheet final : public AttachmentSheetOpener
{
public:
    bool canOpen() const override { return available; }
    QCoro::Task<std::optional<AttachmentSource>> openAttachmentSheet() override
    {
        ++opened;
        co_return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }

    bool available = true;
    QList<std::optional<AttachmentSource>> answers;
    int opened = 0;
};

// Keeps each progress dialog and what it showed.
class RecordingProgress final : public TransferProgressOpener
{
public:
    struct Step
    {
        QString status;
        double fraction;
    };

    bool canOpen() const override { return true; }
    void openProgress(std::unique_ptr<TransferProgressState> state) override
    {
        TransferProgressState *shown = state.get();
        titles << shown->title();
        steps << Step{shown->status(), shown->fraction()};
        QObject::connect(shown, &TransferProgressState::progressChanged, shown, [this, shown] {
            steps << Step{shown->status(), shown->fraction()};
        });
        dialogs.push_back(std::move(state));
    }
    bool allClosed() const
    {
        return std::all_of(dialogs.begin(), dialogs.end(), [](const auto &state) { return state->answered(); });
    }

    QStringList titles;
    QList<Step> steps;
    std::vector<std::unique_ptr<TransferProgressState>> dialogs;
};
