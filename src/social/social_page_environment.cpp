/*
 * Gives the social pages their run-wide desktop services and opens their dialogs over the
 * application window. One environment sits in a process-wide slot: shared() makes it on first use
 * unless configure() or useWindowHost() filled the slot earlier, and SocialPageSetup::from hands
 * it to a page beside that page's own collaborators. The window pieces built in the constructor
 * open on a single dialog host, so setWindow() redirects them together. The dialog openers follow
 * one path: the arguments are moved into a state object, show() opens the view on the host, and
 * the awaited answer is narrowed to the opener's result type.
 */
#include "social_page_environment.h"

#include "core/log_service.h"
#include "core/speech_input.h"
#include "core/speech_service.h"
#include "friend_reminder_dialog.h"
#include "friend_requests_sheet.h"
#include "guestbook_dialogs.h"
#include "platform/app_lifecycle_source.h"
#include "platform/haptics.h"
#include "platform/image_picker.h"
#include "platform/speech_recognizer.h"
#include "platform/timer_factory.h"
#include "platform/transfer_folder.h"
#include "private_chat_files.h"
#include "social_page_setup.h"
#include "ui/page_environment.h"
#include "ui/window_file_picker.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {

// Returns a reference so that callers can replace the pointer itself. As a function-local static
// it is built on the first call, whatever order other files' statics are initialised in.
std::shared_ptr<SocialPageEnvironment> &slot()
{
    static std::shared_ptr<SocialPageEnvironment> environment;
    return environment;
}

const char *const kViews = "qrc:/qt/qml/Marlow/social/";

} // namespace

// Members are initialised in the order the class declares them, so m_dialogHost must stay declared
// ahead of the window pieces built from it. `host` is moved from by then, which is why they read
// the member.
SocialPageEnvironment::SocialPageEnvironment(std::shared_ptr<WindowDialogHost> host)
    : timers(TimerFactory::system())
    , haptics(std::make_shared<DesktopHaptics>())
    , copyText([](const QString &text) {
        if (QClipboard *clipboard = QGuiApplication::clipboard())
            clipboard->setText(text);
    })
    , makeSpeech([this]() -> std::shared_ptr<ChatSpeechInput> {
        // `timers` is read through `this` at the time of the call, so a factory replaced later is
        // picked up. A copy of this function does not keep the environment alive and must not be
        // called after it is gone.
        return std::make_shared<SpeechService>(SpeechRecognizer::desktop(), timers);
    })
    , m_dialogHost(std::move(host))
    , m_windowRequests(std::make_shared<WindowFriendRequestsSheet>(m_dialogHost))
    , m_windowGuestbook(std::make_shared<WindowGuestbookDialogs>(m_dialogHost))
    , m_windowDialogs(std::make_shared<WindowSocialDialogs>(m_dialogHost))
    , m_windowConfirm(std::make_shared<WindowConfirmOpener>(m_dialogHost.get()))
{
    friendReminders = std::make_shared<WindowFriendReminderOpener>(m_dialogHost);
    // One object fills seven of the eight slots, the confirm dialog being the exception. The list
    // is positional and must follow the field order of SocialDialogs.
    dialogs = SocialDialogs{m_windowDialogs, m_windowDialogs, m_windowDialogs, m_windowDialogs,
                            m_windowConfirm, m_windowDialogs, m_windowDialogs, m_windowDialogs};
    files = PrivateChatTransfers::desktop(m_dialogHost.get());
    friendRequests = m_windowRequests;
    guestbook = m_windowGuestbook;
    friendSelector = m_windowGuestbook;
    noteImages = std::make_shared<DesktopImagePicker>(std::make_shared<WindowFilePicker>(m_dialogHost.get()),
                                                      TransferFolder::forRun());
}

std::shared_ptr<SocialPageEnvironment> SocialPageEnvironment::shared()
{
    std::shared_ptr<SocialPageEnvironment> &environment = slot();
    if (!environment)
        environment = std::make_shared<SocialPageEnvironment>();
    return environment;
}

void SocialPageEnvironment::configure(std::shared_ptr<SocialPageEnvironment> environment)
{
    // Passing null empties the slot, and the next shared() then makes a desktop environment.
    // Holders of the previous one keep it alive.
    slot() = std::move(environment);
}

// When an environment exists, `host` is not kept: its window is read once and given to the
// existing host, so a window set on `host` later does not arrive here. `host` must not be null in
// that case.
void SocialPageEnvironment::useWindowHost(std::shared_ptr<WindowDialogHost> host)
{
    std::shared_ptr<SocialPageEnvironment> &environment = slot();
    if (!environment)
        environment = std::make_shared<SocialPageEnvironment>(std::move(host));
    else
        environment->setWindow(host->window());
}

SocialPageSetup SocialPageSetup::from(const PageEnvironment &page)
{
    // Positional, in the field order of SocialPageSetup.
    return {page.api(),
            &page.clock(),
            page.messageBar(),
            page.navigator(),
            SocialPageEnvironment::shared(),
            page.lifecycleSource()};
}

SocialPageStart::SocialPageStart(SocialPageSetup setup)
    : PageStart(SetupSource::Given)
    , m_setup(std::move(setup))
{}

void SocialPageStart::takeSetup(PageEnvironment &environment)
{
    m_setup = SocialPageSetup::from(environment);
}

bool SocialPageStart::beginStart(bool needsSocial)
{
    // Checked ahead of PageStart::beginStart(), so a call made before the setup is complete
    // returns false without using up the single start.
    if (!m_setup.api || (needsSocial && !m_setup.social))
        return false;
    return PageStart::beginStart();
}

void SocialPageEnvironment::setWindow(QQuickWindow *window)
{
    m_dialogHost->setWindow(window);
}

QCoro::Task<std::optional<QVariant>> WindowSocialDialogs::show(const char *view, std::unique_ptr<DialogState> state)
{
    return m_host->open(QUrl(QString::fromLatin1(kViews) + QString::fromLatin1(view)), QStringLiteral("dialog"),
                        std::move(state));
}

// No answer gives nullopt, which callers can tell from an answer that is an empty text.
QCoro::Task<std::optional<QString>> WindowSocialDialogs::openMessageSheet(QStringList entryKeys)
{
    QCoro::Task<std::optional<QVariant>> shown =
        show("MessageActionSheet.qml", std::make_unique<MessageSheetState>(std::move(entryKeys)));
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

// No answer and an answer of false both come back as false.
QCoro::Task<bool> WindowSocialDialogs::openFullText(QString text)
{
    QCoro::Task<std::optional<QVariant>> shown =
        show("FullTextDialog.qml", std::make_unique<FullTextDialogState>(std::move(text)));
    const std::optional<QVariant> answer = co_await std::move(shown);
    co_return answer && answer->toBool();
}

QCoro::Task<bool> WindowSocialDialogs::openChatImage(QString source, QString fileName)
{
    QCoro::Task<std::optional<QVariant>> shown =
        show("ChatImageDialog.qml", std::make_unique<ChatImageDialogState>(std::move(source), std::move(fileName)));
    const std::optional<QVariant> answer = co_await std::move(shown);
    co_return answer && answer->toBool();
}

QCoro::Task<bool> WindowSocialDialogs::openReport(ReportTarget target, ReportContext context)
{
    QCoro::Task<std::optional<QVariant>> shown =
        show("ReportDialog.qml", std::make_unique<ReportDialogState>(std::move(target), std::move(context)));
    const std::optional<QVariant> answer = co_await std::move(shown);
    co_return answer && answer->toBool();
}

QCoro::Task<std::optional<QString>> WindowSocialDialogs::openFriendSearch(QString keyword,
                                                                          std::function<void(QString)> edited)
{
    QCoro::Task<std::optional<QVariant>> shown = show(
        "FriendSearchDialog.qml", std::make_unique<FriendSearchDialogState>(std::move(keyword), std::move(edited)));
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}

// The answer is dropped; awaiting it only makes this task last as long as the dialog's own.
QCoro::Task<> WindowSocialDialogs::openSearchResults(QList<QJsonObject> users, const ApiService *api,
                                                     UserSearchResultsState::SendRequest request)
{
    QCoro::Task<std::optional<QVariant>> shown =
        show("UserSearchResultsDialog.qml",
             std::make_unique<UserSearchResultsState>(std::move(users), api, std::move(request)));
    co_await std::move(shown);
}

QCoro::Task<std::optional<QString>> WindowSocialDialogs::openFriendRemark(std::function<void(QString)> notify)
{
    QCoro::Task<std::optional<QVariant>> shown =
        show("FriendRemarkDialog.qml", std::make_unique<FriendRemarkDialogState>(std::move(notify)));
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!answer)
        co_return std::nullopt;
    co_return answer->toString();
}
