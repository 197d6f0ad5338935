#pragma once

#include "api_fixture.h"
#include "fake_speech_input.h"
#include "scripted_dialogs.h"
#include "social/social_page_environment.h"
#include "ui/message_bar_queue.h"
#include "ui/navigator.h"

#include <QStringList>
#include <memory>

// Every social dialog answered on the test's word: each opener records what
// it was asked and waits for answer() or dismiss() on its own list.
class ScriptedSocialDialogs final : public MessageSheetOpener,
                                    public FullTextOpener,
                                    public ChatImageOpener,
                                    public ReportDialogOpener,
                                    public ConfirmOpener,
                                    public FriendSearchOpener,
                                    public UserSearchResultsOpener,
                                    public FriendRemarkOpener
{
public:
    struct SearchResults
    {
        QList<QJsonObject> users;
        UserSearchResultsState::SendRequest sendRequest;
    };
    struct Search
    {
        QString keyword;
        std::function<void(QString)> edited;
    };

    ScriptedDialogs<QStringList> sheets;
    ScriptedDialogs<QString> fullTexts;
    ScriptedDialogs<QString> images;
    ScriptedDialogs<ReportTarget> reports;
    QList<ReportContext> reportContexts;
    ScriptedDialogs<ConfirmRequest> confirms;
    ScriptedDialogs<Search> searches;
    ScriptedDialogs<SearchResults> results;
    ScriptedDialogs<std::function<void(QString)>> remarks;

    bool canOpen() const override { return true; }

    QCoro::Task<std::optional<QString>> openMessageSheet(QStringList keys) override
    {
        const std::optional<QVariant> answer = co_await sheets.open(keys);
        co_return answer ? std::optional<QString>(answer->toString()) : std::nullopt;
    }
    QCoro::Task<bool> openFullText(QString text) override { co_return truthOf(co_await fullTexts.open(text)); }
    QCoro::Task<bool> openChatImage(QString source, QString) override
    {
        co_return truthOf(co_await images.open(source));
    }
    QCoro::Task<bool> openReport(ReportTarget target, ReportContext context) override
    {
        reportContexts << context;
        co_return truthOf(co_await reports.open(target));
    }
    QCoro::Task<bool> openConfirm(ConfirmRequest request) override
    {
        co_return truthOf(co_await confirms.open(request));
    }
    QCoro::Task<std::optional<QString>> openFriendSearch(QString keyword, std::function<void(QString)> edited) override
    {
        // Named first: g++ 12 destroys a braced temporary inside a co_await twice.
        Search search{keyword, edited};
        const std::optional<QVariant> answer = co_await searches.open(std::move(search));
        co_return answer ? std::optional<QString>(answer->toString()) : std::nullopt;
    }
    QCoro::Task<> openSearchResults(QList<QJsonObject> users, const ApiService *,
                                    UserSearchResultsState::SendRequest request) override
    {
        SearchResults shown{users, request};
        co_await results.open(std::move(shown));
    }
    QCoro::Task<std::optional<QString>> openFriendRemark(std::function<void(QString)> notify) override
    {
        const std::optional<QVariant> answer = co_await remarks.open(notify);
        co_return answer ? std::optional<QString>(answer->toString()) : std::nullopt;
    }

    void dismissAll()
    {
        sheets.dismissAll();
        fullTexts.dismissAll();
        images.dismissAll();
        reports.dismissAll();
        confirms.dismissAll();
        searches.dismissAll();
        results.dismissAll();
        remarks.dismissAll();
    }

private:
    static bool truthOf(const std::optional<QVariant> &answer) { return answer && answer->toBool(); }
};

// What the seams of the attachments, friend reminders and requests were asked.
class RecordingSocialSeams final : public PrivateChatFiles, public FriendReminderOpener, public FriendRequestsSheet
{
public:
    struct Download
    {
        std::optional<qint64> fileId;
        QString name;
    };
    int attachmentSheets = 0;
    QList<Download> downloads;
    QList<QPair<qint64, QString>> reminders;
    int requestSheets = 0;

    void openAttachmentSheet(ChatPageState &) override { ++attachmentSheets; }
    void downloadMessageFile(ChatPageState &, std::optional<qint64> fileId, QString name) override
    {
        downloads.append({fileId, name});
    }
    void openFriendReminder(const SocialPageSetup &, qint64 friendId, QString name) override
    {
        reminders.append({friendId, name});
    }
    void openFriendRequests(FriendsPageState &) override { ++requestSheets; }
};

// A social page's world: the test server behind the service, fake time, a
// message bar, a navigator, and the environment with every double in it.
struct SocialFixture
{
    ApiFixture api;
    MessageBarQueue messageBar{api.timers};
    Navigator navigator;
    std::shared_ptr<FakeHaptics> haptics = std::make_shared<FakeHaptics>();
    std::shared_ptr<ScriptedSocialDialogs> dialogs = std::make_shared<ScriptedSocialDialogs>();
    std::shared_ptr<RecordingSocialSeams> seams = std::make_shared<RecordingSocialSeams>();
    std::shared_ptr<FakeSpeechInput> speech = std::make_shared<FakeSpeechInput>();
    std::shared_ptr<SocialPageEnvironment> social = std::make_shared<SocialPageEnvironment>();
    QStringList copied;
    QStringList shownMessages;

    [[nodiscard]] bool start()
    {
        if (!api.start())
            return false;
        social->timers = api.timers;
        social->haptics = haptics;
        social->zone = QTimeZone("Asia/Shanghai");
        social->copyText = [this](const QString &text) { copied << text; };
        social->makeSpeech = [this] { return speech; };
        social->dialogs = SocialDialogs{dialogs, dialogs, dialogs, dialogs, dialogs, dialogs, dialogs, dialogs};
        social->files = seams;
        social->friendReminders = seams;
        social->friendRequests = seams;
        QObject::connect(&messageBar, &MessageBarQueue::currentChanged, [this] {
            if (messageBar.showing())
                shownMessages << messageBar.text();
        });
        return api.loadToken(QStringLiteral("tok"));
    }

    // Every message the bar showed or still holds, in order.
    QStringList messages() const
    {
        QStringList all = shownMessages;
        for (const MessageBarQueue::Message &message : messageBar.pending())
            all << message.text;
        return all;
    }

    ~SocialFixture() { dialogs->dismissAll(); }
};
