#pragma once

#include "ui/dialog_answer.h"

#include <QList>
#include <QVariant>
#include <memory>
#include <optional>

// The test double behind a feature's opener interface: records each dialog
// asked for (with what it was asked with) and answers it when the test says
// so. A feature's fake opener forwards to open() and turns the answer into
// its own result type; suites link marlow_ui for the answer object.
template<typename Request> class ScriptedDialogs
{
public:
    struct Opened
    {
        Request request;
        std::shared_ptr<DialogAnswer> answer;
    };

    bool available = true; // what the fake's canOpen() reports
    QList<Opened> opened;

    QCoro::Task<std::optional<QVariant>> open(Request request)
    {
        auto answer = std::make_shared<DialogAnswer>();
        opened.append({std::move(request), answer});
        return awaitDialogAnswer(answer);
    }

    void answer(qsizetype index, QVariant value) { opened[index].answer->answer(std::move(value)); }
    void dismiss(qsizetype index) { opened[index].answer->answer(std::nullopt); }

    // Dialogs asked for and not yet answered.
    int openCount() const
    {
        int count = 0;
        for (const Opened &dialog : opened)
            count += dialog.answer->done() ? 0 : 1;
        return count;
    }

    // Dismisses every dialog still open, so no wait outlives the test.
    void dismissAll()
    {
        for (const Opened &dialog : opened)
            dialog.answer->answer(std::nullopt);
    }
};
