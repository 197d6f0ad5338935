#pragma once

#include "scripted_dialogs.h"
#include "social/guestbook_dialogs.h"
#include "social/sticky_note_composer.h"

// The wall's and the composer's dialogs answered on the test's word.
class ScriptedGuestbookDialogs final : public GuestbookDialogs, public FriendSelectorOpener
{
public:
    struct Selector
    {
        QList<FriendChoice> friends;
        QList<qint64> chosen;
        FriendSelectorState::Toggled toggled;
    };

    ScriptedDialogs<QString> replies; // the theme key
    ScriptedDialogs<QList<QPair<QString, QString>>> pickers;
    ScriptedDialogs<Selector> selectors;
    struct Viewer
    {
        QStringList sources;
        int startIndex = 0;
        std::function<void()> download;
    };
    ScriptedDialogs<Viewer> viewers;

    bool canOpen() const override { return true; }
    QCoro::Task<std::optional<QString>> openReplyDialog(QString themeKey) override
    {
        const std::optional<QVariant> answer = co_await replies.open(themeKey);
        co_return answer ? std::optional<QString>(answer->toString()) : std::nullopt;
    }
    QCoro::Task<std::optional<QString>> openReactionPicker(QList<QPair<QString, QString>> types) override
    {
        const std::optional<QVariant> answer = co_await pickers.open(types);
        co_return answer ? std::optional<QString>(answer->toString()) : std::nullopt;
    }
    QCoro::Task<> openImageViewer(QStringList sources, int startIndex, std::function<void()> download) override
    {
        Viewer viewer{sources, startIndex, download};
        co_await viewers.open(std::move(viewer));
    }
    QCoro::Task<> openFriendSelector(QList<FriendChoice> friends, QList<qint64> chosen,
                                     FriendSelectorState::Toggled toggled) override
    {
        Selector selector{friends, chosen, toggled};
        co_await selectors.open(std::move(selector));
    }

    void dismissAll()
    {
        replies.dismissAll();
        pickers.dismissAll();
        selectors.dismissAll();
        viewers.dismissAll();
    }
};
