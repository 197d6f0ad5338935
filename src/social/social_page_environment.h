#pragma once

#include "report_dialog.h"
#include "social_dialogs.h"
#include "ui/confirm_dialog.h"
#include "ui/window_dialog_host.h"

#include <QObject>
#include <QString>
#include <QTimeZone>
#include <functional>
#include <memory>
#include <optional>

class ChatPageState;
class ChatSpeechInput;
class FriendsPageState;
class FriendSelectorOpener;
class GuestbookDialogs;
class ImagePicker;
class WindowFriendRequestsSheet;
class WindowGuestbookDialogs;
class Haptics;
class QQuickWindow;
class TimerFactory;

// A note posted from a composer the user left before its answer: the wall
// under it hears of it here, as it no longer hears the composer's result.
class GuestbookPostNotice : public QObject
{
    Q_OBJECT

signals:
    void postedAfterLeaving(qint64 ownerId);
};

// The private chat's attachments: the add button's sheet and the downloads
// of a file message or a picture.
class PrivateChatFiles
{
public:
    virtual ~PrivateChatFiles() = default;
    virtual void openAttachmentSheet(ChatPageState &page) = 0;
    // The file id is absent for a message that names none.
    virtual void downloadMessageFile(ChatPageState &page, std::optional<qint64> fileId, QString fileName) = 0;
};

struct SocialPageSetup;

// "设置提醒" for a friend, from the chat's menu and the friends list: the
// dialog opens over the window and reports through the page's message bar.
class FriendReminderOpener
{
public:
    virtual ~FriendReminderOpener() = default;
    virtual void openFriendReminder(const SocialPageSetup &page, qint64 friendId, QString friendName) = 0;
};

// "查看" of the friend-request banner.
class FriendRequestsSheet
{
public:
    virtual ~FriendRequestsSheet() = default;
    virtual void openFriendRequests(FriendsPageState &page) = 0;
};

// Every dialog the social pages open.
struct SocialDialogs
{
    std::shared_ptr<MessageSheetOpener> messageSheet;
    std::shared_ptr<FullTextOpener> fullText;
    std::shared_ptr<ChatImageOpener> image;
    std::shared_ptr<ReportDialogOpener> report;
    std::shared_ptr<ConfirmOpener> confirm;
    std::shared_ptr<FriendSearchOpener> friendSearch;
    std::shared_ptr<UserSearchResultsOpener> searchResults;
    std::shared_ptr<FriendRemarkOpener> friendRemark;
};

// The social dialogs as views of the application window.
class WindowSocialDialogs final : public MessageSheetOpener,
                                  public FullTextOpener,
                                  public ChatImageOpener,
                                  public ReportDialogOpener,
                                  public FriendSearchOpener,
                                  public UserSearchResultsOpener,
                                  public FriendRemarkOpener
{
public:
    // On a host of their own, or on one shared with the window's other dialogs.
    explicit WindowSocialDialogs(std::shared_ptr<WindowDialogHost> host = std::make_shared<WindowDialogHost>())
        : m_host(std::move(host))
    {}
    void setWindow(QQuickWindow *window) { m_host->setWindow(window); }
    void setDialogObserver(std::function<void(QObject *)> observer) { m_host->setDialogObserver(std::move(observer)); }
    bool canOpen() const override { return m_host->canOpen(); }

    QCoro::Task<std::optional<QString>> openMessageSheet(QStringList entryKeys) override;
    QCoro::Task<bool> openFullText(QString text) override;
    QCoro::Task<bool> openChatImage(QString source, QString fileName) override;
    QCoro::Task<bool> openReport(ReportTarget target, ReportContext context) override;
    QCoro::Task<std::optional<QString>> openFriendSearch(QString keyword, std::function<void(QString)> edited) override;
    QCoro::Task<> openSearchResults(QList<QJsonObject> users, const ApiService *api,
                                    UserSearchResultsState::SendRequest request) override;
    QCoro::Task<std::optional<QString>> openFriendRemark(std::function<void(QString)> notify) override;

private:
    QCoro::Task<std::optional<QVariant>> show(const char *view, std::unique_ptr<DialogState> state);

    std::shared_ptr<WindowDialogHost> m_host;
};

// What the social pages of the run share beyond what the root hands each of
// them (its PageEnvironment): timers, haptics, the clipboard, the time zone
// of the time texts, speech input, the dialogs, and the seams of the
// friend reminders and friend requests (inert until they are built), and
// the attachments. Made on first use with the window's dialogs; tests make their own.
class SocialPageEnvironment
{
public:
    // Every dialog of the desktop environment opens on `host`.
    explicit SocialPageEnvironment(std::shared_ptr<WindowDialogHost> host = std::make_shared<WindowDialogHost>());

    // The run's one environment; configure() first, or the desktop one is made.
    static std::shared_ptr<SocialPageEnvironment> shared();
    static void configure(std::shared_ptr<SocialPageEnvironment> environment);
    // The window's dialog host: the desktop environment is made on it, unless
    // there is one already, whose own host then opens in the host's window.
    static void useWindowHost(std::shared_ptr<WindowDialogHost> host);
    // The window the desktop dialogs open in.
    void setWindow(QQuickWindow *window);

    std::shared_ptr<TimerFactory> timers;
    std::shared_ptr<Haptics> haptics;
    std::function<void(QString)> copyText; // to the system clipboard
    QTimeZone zone = QTimeZone::systemTimeZone();
    // A chat page's own recogniser, made with the page.
    std::function<std::shared_ptr<ChatSpeechInput>()> makeSpeech;
    SocialDialogs dialogs;
    std::shared_ptr<PrivateChatFiles> files;
    std::shared_ptr<FriendReminderOpener> friendReminders;
    std::shared_ptr<FriendRequestsSheet> friendRequests;
    // The guestbook wall's reply dialog and reaction picker.
    std::shared_ptr<GuestbookDialogs> guestbook;
    // The sticky-note composer's picture library and friend selector.
    std::shared_ptr<ImagePicker> noteImages;
    std::shared_ptr<FriendSelectorOpener> friendSelector;
    std::shared_ptr<GuestbookPostNotice> notePosts = std::make_shared<GuestbookPostNotice>();

private:
    std::shared_ptr<WindowDialogHost> m_dialogHost; // where every one of the window pieces below opens
    std::shared_ptr<WindowFriendRequestsSheet> m_windowRequests;
    std::shared_ptr<WindowGuestbookDialogs> m_windowGuestbook;
    std::shared_ptr<WindowSocialDialogs> m_windowDialogs;
    std::shared_ptr<WindowConfirmOpener> m_windowConfirm;
};
