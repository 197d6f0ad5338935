/*
 * Drives the main chat page: it sends what the user types, dictates or picks, appends the replies,
 * and keeps the input history, background and assistant look up to date. A page gets its services
 * either from the Setup constructor or, through takeSetup, from the process-wide
 * ChatPageEnvironment; start() then wires them together once. A message goes from runSend or
 * sendMessageWithFile through deliver, which waits for the server and passes the reply to
 * handleAssistantResponse. Most of this runs as coroutines the page may not outlive, so they check
 * a QPointer to it after waiting. The methods open to the page before start() return early or only
 * store their value.
 */
#include "main_chat_page_state.h"

#include "bubble_caches.h"
#include "core/api_error.h"
#include "core/api_service.h"
#include "core/assistant_avatar.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/theme_palette.h"
#include "platform/clock.h"
#include "platform/preference_store.h"
#include "ui/message_bar_queue.h"
#include "window_chat_parts.h"

#include <QClipboard>
#include <QGuiApplication>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <utility>

namespace {

QString themeKeyOf(const User &user)
{
    return user.theme.value_or(QString());
}

} // namespace

ChatPageEnvironment::ChatPageEnvironment(std::shared_ptr<PreferenceStore> preferences,
                                         std::shared_ptr<BubbleCaches> caches, ChatPagePartsFactory parts)
    : m_preferences(std::move(preferences))
    , m_caches(std::move(caches))
    , m_parts(std::move(parts))
{}

namespace {
// A function-local static, so the slot exists from its first use and does not depend on the order
// in which other globals are initialised.
std::shared_ptr<ChatPageEnvironment> &environmentSlot()
{
    static std::shared_ptr<ChatPageEnvironment> slot;
    return slot;
}
} // namespace

ChatPageEnvironment &ChatPageEnvironment::instance()
{
    std::shared_ptr<ChatPageEnvironment> &slot = environmentSlot();
    // The defaults are built only when nothing was configured, so configure() must come before the
    // first use to keep them from being created. Preferences are shared between the environment
    // and the bubble caches, so both work on the same store.
    if (!slot) {
        auto preferences = std::make_shared<SettingsPreferenceStore>();
        auto caches =
            std::make_shared<BubbleCaches>(preferences, std::make_shared<ServerCategoryItems>(&ApiService::instance()));
        slot = std::make_shared<ChatPageEnvironment>(preferences, caches, windowChatParts);
    }
    return *slot;
}

// Passing null empties the slot, and the next instance() builds the defaults again. Replacing the
// environment may destroy the old one, so a reference from instance() should not be kept across
// this call.
void ChatPageEnvironment::configure(std::shared_ptr<ChatPageEnvironment> environment)
{
    environmentSlot() = std::move(environment);
}

// Without a factory an empty set is completed. The page calls quickButtons, reminders, attachments
// and others without a null check, so every set has to pass through this completion, as the Setup
// constructor does too.
ChatPageParts ChatPageEnvironment::makeParts(MainChatPageState &page) const
{
    return completeWithInertParts(m_parts ? m_parts(page) : ChatPageParts());
}

MainChatPageState::MainChatPageState(QObject *parent)
    : QObject(parent)
    , m_messages(new ChatMessageModel(this))
    , m_categoryLists(new CategoryListFlows(this))
{}

MainChatPageState::MainChatPageState(Setup setup, User user, QObject *parent)
    : QObject(parent)
    , PageStart(SetupSource::Given)
    , m_setup(std::move(setup))
    , m_givenUser(std::move(user))
    , m_messages(new ChatMessageModel(this))
    , m_categoryLists(new CategoryListFlows(this))
{
    m_setup.parts = completeWithInertParts(std::move(m_setup.parts));
}

MainChatPageState::~MainChatPageState()
{
    // The caches are shared and can outlive the page, so the subscription is cut before any member
    // goes away.
    disconnect(m_lookSubscription);
    // Only start() hands the speech part to the dictation, so a page that never started leaves it
    // alone.
    if (isStarted() && m_setup.parts.speech)
        m_setup.parts.speech->dispose();
}

// The sign is dropped, so being past the end counts like being short of it: a distance of 1 does
// nothing, 10 or -10 jumps, and 24 or more animates.
MainChatPageState::ScrollAction MainChatPageState::scrollActionForDistance(double distance)
{
    const double d = std::abs(distance);
    if (d < 2)
        return ScrollAction::None;
    if (d >= 24)
        return ScrollAction::Animate;
    return ScrollAction::Jump;
}

MainChatPageState::ScrollAction MainChatPageState::scrollActionFor(double maxExtent, double offset) const
{
    return scrollActionForDistance(maxExtent - offset);
}

std::optional<QColor> MainChatPageState::hexToColor(const QString &text)
{
    QString digits = text;
    const int hash = int(digits.indexOf(QLatin1Char('#')));
    if (hash >= 0)
        digits.remove(hash, 1);
    bool ok = false;
    // "FF" in front makes a six-digit colour opaque: "#FF0000" is read as FFFF0000. With eight
    // digits the text brings its own alpha: "#80FF0000" is read as FF80FF0000, and the mask below
    // keeps the last 32 bits, 80FF0000. Text that is not hexadecimal or does not fit into 64 bits
    // fails here.
    const qulonglong value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
    if (!ok)
        return std::nullopt;
    const auto argb = quint32(value & 0xFFFFFFFFu);
    return QColor::fromRgba(argb);
}

// A stored value wins over the user's even when it cannot be used: with "abc" stored and "#FF0000"
// in the profile, the result is the default Background and the theme's colour shows. The profile's
// value is considered only if nothing is stored and it starts with "/" or "#".
MainChatPageState::Background MainChatPageState::backgroundFor(const std::optional<QString> &stored, const User &user)
{
    std::optional<QString> value = stored;
    if (!value && user.chatBackground
        && (user.chatBackground->startsWith(QLatin1Char('/')) || user.chatBackground->startsWith(QLatin1Char('#'))))
        value = user.chatBackground;
    Background background;
    if (!value)
        return background;
    if (value->startsWith(QLatin1Char('#'))) {
        // Not a colour after all: the theme's colour is all there is.
        if (const std::optional<QColor> colour = hexToColor(*value)) {
            background.kind = BackgroundKind::Color;
            background.color = *colour;
        }
    } else if (value->startsWith(QLatin1Char('/'))) {
        background.kind = BackgroundKind::Image;
        background.imageUrl = getFullAvatarUrl(value).value_or(QString());
    }
    return background;
}

void MainChatPageState::setEnvironment(PageEnvironment *environment)
{
    changeEnvironment(environment, [this] { emit environmentChanged(); });
}

void MainChatPageState::componentComplete()
{
    markComplete();
}

// Fills the same fields the Setup constructor receives directly. The environment is read here and
// not looked up again by the page, so a later configure() does not change a page already set up.
void MainChatPageState::takeSetup(PageEnvironment &page)
{
    const ChatPageEnvironment &environment = ChatPageEnvironment::instance();
    m_setup.api = page.api();
    m_setup.messageBar = page.messageBar();
    m_setup.clock = &page.clock();
    m_setup.preferences = environment.preferences();
    m_setup.caches = environment.caches();
    m_setup.parts = environment.makeParts(*this);
}

void MainChatPageState::start()
{
    if (!beginStart())
        return;

    // The user has to be in place first: the category caches, the assistant look and the signals
    // below all read m_currentUser.
    m_currentUser = m_givenUser.value_or(User());
    m_messages->setCategoryCaches(m_setup.caches, m_currentUser.id);
    m_dictation.setInput(m_setup.parts.speech);
    connect(&m_dictation, &Dictation::listeningChanged, this, &MainChatPageState::isListeningChanged);
    // Old words are dropped when listening begins, since runSend falls back to the voice text when
    // the field is empty.
    connect(&m_dictation, &Dictation::started, this, [this] { setVoiceText(QString()); });
    // Heard words go to both the voice text and the input field, which is why runSend clears both
    // when it sends.
    connect(&m_dictation, &Dictation::heard, this, [this](const QString &words) {
        setVoiceText(words);
        replaceInputText(words);
    });
    connect(&m_dictation, &Dictation::failed, this, [this](const QString &message) {
        showMessage(QStringLiteral("语音识别错误: ") + message, true, int(MessageBarQueue::kDefaultDuration.count()));
    });
    // The user is passed as a function, so the category flows see the current one even after a
    // profile refresh or a rebind.
    m_categoryLists->setup({m_setup.api, m_setup.caches, m_setup.messageBar, m_setup.parts.speech,
                            m_setup.parts.dialogs, [this] { return m_currentUser; }});
    emit currentUserChanged();
    emit partsChanged();
    if (m_setup.caches)
        m_lookSubscription = connect(m_setup.caches.get(), &BubbleCaches::assistantLookChanged, this,
                                     &MainChatPageState::assistantLookChanged);
    addWelcomeMessage();
    runDetached(refreshUserProfile(), QStringLiteral("MainChatPage.refreshUserProfile"));
    loadChatBackgroundFromStorage();
    syncAssistantLook(m_currentUser);
    // Initialised only after the dictation's signals are connected, so a failure during
    // initialisation can reach the message bar.
    runDetached(m_dictation.initialize(), QStringLiteral("MainChatPage.initializeSpeech"));
    runDetached(donateShortcut(), QStringLiteral("MainChatPage.donateShortcut"));
    m_setup.parts.quickButtons->loadAll(*this);
}

QVariant MainChatPageState::userValue() const
{
    // Before the start m_currentUser is still empty, so the bound user is reported instead.
    return QVariant::fromValue(isStarted() ? m_currentUser : m_givenUser.value_or(User()));
}

void MainChatPageState::setUserValue(const QVariant &value)
{
    if (value.canConvert<User>())
        setUser(value.value<User>());
}

void MainChatPageState::setUser(const User &user)
{
    if (!isStarted()) {
        m_givenUser = user;
        return;
    }
    // A page started before its user was bound takes the first one as its
    // own: that is no change of theme, and the stored background stays.
    const std::optional<User> old = std::exchange(m_givenUser, user);
    // Compared with the user bound last, not with m_currentUser, which refreshUserProfile may have
    // replaced. Binding the same id, theme and avatar again therefore does not overwrite the
    // fetched profile.
    if (old && old->id == user.id && old->theme == user.theme && old->aiAvatarUrl == user.aiAvatarUrl)
        return;
    m_currentUser = user;
    m_messages->setCategoryCaches(m_setup.caches, m_currentUser.id);
    // The stored key stays; it is read again only by the next page.
    if (old && old->theme != user.theme)
        m_savedChatBackground.reset();
    // The new user may bring another image, so an earlier loading failure must not hide it.
    m_backgroundImageFailed = false;
    emit currentUserChanged();
    emit backgroundChanged();
    emit assistantLookChanged();
    syncAssistantLook(m_currentUser);
}

void MainChatPageState::setUnreadCount(int count)
{
    if (m_unreadCount == count)
        return;
    m_unreadCount = count;
    emit unreadCountChanged();
}

void MainChatPageState::setInputText(const QString &text)
{
    if (m_inputText == text)
        return;
    m_inputText = text;
    emit inputTextChanged();
}

void MainChatPageState::replaceInputText(const QString &text)
{
    setInputText(text);
    // Sent even when the text is unchanged, unlike inputTextChanged, so a field whose content has
    // drifted from m_inputText is still overwritten.
    emit inputTextReplaced();
}

void MainChatPageState::setVoiceText(const QString &text)
{
    if (m_voiceText == text)
        return;
    m_voiceText = text;
    emit voiceTextChanged();
}

void MainChatPageState::setQuickButtonState(QuickButtonState state)
{
    if (m_quickButtonState == state)
        return;
    m_quickButtonState = state;
    emit quickButtonStateChanged();
}

MainChatPageState::Background MainChatPageState::background() const
{
    Background shown = backgroundFor(m_savedChatBackground, m_currentUser);
    // A failed image falls back to the default Background, so backgroundColor() gives the theme's
    // colour.
    if (shown.kind == BackgroundKind::Image && m_backgroundImageFailed)
        return Background();
    return shown;
}

QColor MainChatPageState::backgroundColor() const
{
    const Background shown = background();
    return shown.kind == BackgroundKind::Color ? shown.color : backdropColor();
}

QColor MainChatPageState::backdropColor() const
{
    return ThemePalette::forKey(themeKeyOf(m_currentUser)).chatBackground;
}

QColor MainChatPageState::barColor() const
{
    return ThemePalette::forKey(themeKeyOf(m_currentUser)).primary;
}

QColor MainChatPageState::inputTextColor() const
{
    return themeKeyOf(m_currentUser) == QLatin1String("dark") ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21);
}

QColor MainChatPageState::sendGradientStart() const
{
    return ThemePalette::forKey(themeKeyOf(m_currentUser)).gradientStart;
}

QColor MainChatPageState::sendGradientEnd() const
{
    return ThemePalette::forKey(themeKeyOf(m_currentUser)).gradientEnd;
}

QString MainChatPageState::userAvatarUrl() const
{
    return userAvatarAddress(m_currentUser).value_or(QString());
}

QString MainChatPageState::assistantLook() const
{
    if (!m_setup.caches)
        return {};
    return m_setup.caches->assistantLook(m_currentUser.id).value_or(QString());
}

QDateTime MainChatPageState::now() const
{
    const qint64 msecs = m_setup.clock ? m_setup.clock->currentMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
    return QDateTime::fromMSecsSinceEpoch(msecs);
}

void MainChatPageState::addWelcomeMessage()
{
    ChatMessage welcome;
    welcome.text = QString::fromUtf8(kWelcomeText);
    welcome.isUser = false;
    welcome.timestamp = now();
    appendMessage(std::move(welcome));
}

void MainChatPageState::appendMessage(ChatMessage message)
{
    m_messages->append(std::move(message));
}

// Only the shown messages are reset; the input text and the input history stay.
void MainChatPageState::startNewConversation()
{
    m_messages->clear();
    addWelcomeMessage();
    setQuickButtonState(QuickButtonState::Visible);
}

void MainChatPageState::expandQuickButtons()
{
    setQuickButtonState(QuickButtonState::Visible);
}

void MainChatPageState::showMessage(const QString &text, bool failure, int durationMs)
{
    if (m_setup.messageBar)
        m_setup.messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal,
                                 std::chrono::milliseconds(durationMs));
}

void MainChatPageState::setUploadProgress(int upload, const QString &name, double fraction)
{
    // Uploads are told apart by number, so two files of the same name keep separate entries. The
    // fraction is held between 0 and 1: a report of 1.2 is stored as 1.
    const Upload now{upload, name, std::clamp(fraction, 0.0, 1.0)};
    const auto it = std::find_if(m_uploads.begin(), m_uploads.end(),
                                 [upload](const Upload &running) { return running.number == upload; });
    if (it == m_uploads.end())
        m_uploads.append(now);
    else
        *it = now;
    emit uploadProgressChanged();
}

void MainChatPageState::endUpload(int upload)
{
    // Ending an unknown or already ended upload removes nothing and sends no signal.
    if (m_uploads.removeIf([upload](const Upload &running) { return running.number == upload; }) > 0)
        emit uploadProgressChanged();
}

void MainChatPageState::showSnackBar(const QString &text)
{
    showMessage(text, false, int(MessageBarQueue::kDefaultDuration.count()));
}

void MainChatPageState::send()
{
    runDetached(sendMessage(), QStringLiteral("MainChatPage.send"));
}

void MainChatPageState::sendText(const QString &text)
{
    runDetached(sendMessage(text), QStringLiteral("MainChatPage.sendText"));
}

void MainChatPageState::addToHistory(const QString &text)
{
    // Only a direct repetition is left out: sending a, a, b, a stores a, b, a.
    if (m_inputHistory.isEmpty() || m_inputHistory.constLast() != text)
        m_inputHistory.append(text);
    while (m_inputHistory.size() > kHistoryLimit)
        m_inputHistory.removeFirst();
    // Sending ends any browsing with the arrow keys, so the next Up starts at the newest entry and
    // saves a new draft.
    m_historyIndex = -1;
    m_historyDraft.clear();
}

void MainChatPageState::beginAwaitingReply()
{
    // Replies are counted because sends can overlap: with two under way the signal comes at 0 to 1
    // and again at 1 to 0, not in between.
    if (m_pendingReplies++ == 0)
        emit isLoadingChanged();
}

void MainChatPageState::endAwaitingReply()
{
    if (m_pendingReplies > 0 && --m_pendingReplies == 0)
        emit isLoadingChanged();
}

QCoro::Task<> MainChatPageState::sendMessage(std::optional<QString> text)
{
    return runSend(std::move(text));
}

// Picks the text in the order given, input field, voice text. A blank given text falls through to
// the field, and a voice text of blanks alone is caught by the check after trimming.
QCoro::Task<> MainChatPageState::runSend(std::optional<QString> given)
{
    QPointer<MainChatPageState> self(this);
    if (!isStarted())
        co_return;
    QString chosen;
    bool fromField = false;
    if (given && !given->trimmed().isEmpty()) {
        chosen = *given;
    } else if (!m_inputText.trimmed().isEmpty()) {
        chosen = m_inputText;
        fromField = true;
    } else if (!m_voiceText.isEmpty()) {
        chosen = m_voiceText;
        fromField = true;
    } else {
        co_return;
    }
    const QString text = chosen.trimmed();
    if (text.isEmpty())
        co_return;

    // The field gives its text up as it is sent: what is typed while the
    // reply is awaited is the next message, not an addition to this one,
    // and a second press of the send button finds nothing to send again.
    if (fromField) {
        replaceInputText(QString());
        setVoiceText(QString());
    }
    addToHistory(text);
    // Dictation is stopped after the fields were cleared and before the message goes out;
    // otherwise words still being heard would keep filling the input field.
    if (m_dictation.isListening()) {
        QCoro::Task<> stopping = m_dictation.stop();
        co_await std::move(stopping);
        if (!self)
            co_return;
    }

    ChatMessage message;
    message.text = text;
    message.isUser = true;
    message.timestamp = now();
    auto delivery = deliver(std::move(message), std::nullopt, true);
    if (!co_await std::move(delivery))
        co_return;
    // A quick button's text leaves what is being typed alone.
    if (m_inputText.trimmed() == text)
        replaceInputText(QString());
    // For text taken from the field this was already done before sending; clearing again would
    // drop words dictated while the reply was awaited.
    if (!fromField)
        setVoiceText(QString());
}

// Leaves the input field, the voice text and the history untouched, and does not ask deliver to
// scroll before the reply.
QCoro::Task<> MainChatPageState::sendMessageWithFile(QString message, qint64 fileId, std::optional<QString> imageUrl,
                                                     std::optional<QString> fileName, std::optional<QString> mimeType)
{
    QPointer<MainChatPageState> self(this);
    if (!isStarted())
        co_return;
    ChatMessage sent;
    sent.text = message;
    sent.isUser = true;
    sent.timestamp = now();
    sent.imageUrl = std::move(imageUrl);
    sent.fileName = std::move(fileName);
    sent.mimeType = std::move(mimeType);
    auto delivery = deliver(std::move(sent), fileId, false);
    co_await std::move(delivery);
}

// Returns false only when the page was destroyed while waiting. A failed send is reported here and
// still gives true, so the message stays in the list and runSend goes on to its clean-up.
QCoro::Task<bool> MainChatPageState::deliver(ChatMessage sent, std::optional<qint64> fileId, bool scrollToEnd)
{
    QPointer<MainChatPageState> self(this);
    const QString text = sent.text;
    appendMessage(std::move(sent));
    beginAwaitingReply();
    if (scrollToEnd)
        scheduleScrollToBottom();

    // Makes sure this send lowers the reply count exactly once: on success right after the answer,
    // on failure after the catch. If handling the reply throws, the count was already lowered and
    // the flag prevents a second step.
    bool awaiting = true;
    std::optional<QString> failure;
    try {
        const ChatResponse reply = co_await m_setup.api->sendMessage(text, fileId);
        if (!self)
            co_return false;
        awaiting = false;
        // Loading ends before the reply is handled, since handling may wait for the user in a
        // security dialog.
        endAwaitingReply();
        co_await handleAssistantResponse(reply);
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return false;
    if (awaiting)
        endAwaitingReply();
    if (failure)
        showMessage(QStringLiteral("发送失败: ") + *failure, true, int(MessageBarQueue::kDefaultDuration.count()));
    co_return true;
}

QCoro::Task<> MainChatPageState::handleAssistantResponse(ChatResponse reply)
{
    QPointer<MainChatPageState> self(this);
    if (!isStarted())
        co_return;
    if (!reply.response.isEmpty()) {
        ChatMessage message;
        message.text = reply.response;
        message.isUser = false;
        message.timestamp = now();
        message.emptyList = reply.emptyList;
        message.subcategoryName = reply.subcategoryName;
        message.addAction = reply.addAction;
        appendMessage(std::move(message));
    }
    if (reply.detectedPlans && !reply.detectedPlans->isEmpty())
        showSnackBar(QStringLiteral("已自动添加 ") + QString::number(reply.detectedPlans->size())
                     + QStringLiteral(" 个工作计划"));
    // Runs detached, so handing reminders over does not hold up the scroll or the security dialog.
    if (reply.detectedReminders && !reply.detectedReminders->isEmpty())
        runDetached(m_setup.parts.reminders->syncRemindersToSystem(*reply.detectedReminders),
                    QStringLiteral("MainChatPage.syncRemindersToSystem"));
    scheduleScrollToBottom();
    if (!reply.needsVerification)
        co_return;
    // A copy of the shared pointer keeps the dialogs alive while they are awaited, even if the
    // page is destroyed meanwhile.
    const std::shared_ptr<ChatSecurityDialogs> security = m_setup.parts.security;
    const std::optional<ChatResponse> resumed = co_await security->presentSecurityDialog(reply);
    if (!self || !resumed)
        co_return;
    // The reply after verification is handled like the first one, so it may add messages and
    // reminders or ask for verification again.
    co_await handleAssistantResponse(*resumed);
}

// Walks the history with a draft behind its newest end. With a, b stored and "c" typed, Up shows
// b, then a, and stays at a; Down shows b, then brings back c. An index of -1 means no browsing.
// While an input method is composing, the result is false and the arrow keys are left to it;
// otherwise Up and Down give true even if nothing changes.
bool MainChatPageState::handleHistoryKey(int key, bool composing)
{
    if (composing || (key != Qt::Key_Up && key != Qt::Key_Down))
        return false;
    if (m_inputHistory.isEmpty())
        return true;
    const int newest = int(m_inputHistory.size()) - 1;
    if (key == Qt::Key_Up) {
        if (m_historyIndex == -1) {
            // Saved only on the first Up, before the field is overwritten; later steps would save
            // a history entry instead of the draft.
            m_historyDraft = m_inputText;
            m_historyIndex = newest;
        } else if (m_historyIndex > 0) {
            --m_historyIndex;
        }
        replaceInputText(m_inputHistory.at(m_historyIndex));
        return true;
    }
    if (m_historyIndex == -1)
        return true;
    if (m_historyIndex < newest) {
        ++m_historyIndex;
        replaceInputText(m_inputHistory.at(m_historyIndex));
    } else {
        m_historyIndex = -1;
        replaceInputText(m_historyDraft);
    }
    return true;
}

void MainChatPageState::scheduleScrollToBottom()
{
    // Deferred by a frame so the view can lay out the new message first; onFrameSwapped drives the
    // waiting steps.
    afterNextFrame([this] { emit scrollToEndRequested(); });
}

void MainChatPageState::afterNextFrame(std::function<void()> step)
{
    m_frames.afterNextFrame(std::move(step));
}

void MainChatPageState::onFrameSwapped()
{
    m_frames.frameSwapped();
}

void MainChatPageState::syncAssistantLook(const User &user)
{
    // Without an id there is no key to store the look under.
    if (!user.id || !m_setup.preferences)
        return;
    try {
        const std::optional<QString> look = normalizeAssistantAvatarValue(user.aiAvatarUrl);
        const QString key = BubbleCaches::assistantLookPreferenceKey(*user.id);
        // An empty look is treated like a missing one: the stored key is removed and the caches
        // get no value, so no stale avatar remains.
        if (look && !look->isEmpty())
            m_setup.preferences->setValue(key, *look);
        else
            m_setup.preferences->remove(key);
        if (m_setup.caches)
            m_setup.caches->updateAssistantLook(*user.id, look && !look->isEmpty() ? look : std::nullopt);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainChatPage] 同步助手形象失败: ") + describeFailure(error));
    }
}

// Replaces the bound user with the server's profile but leaves m_givenUser alone, which setUser
// needs for its comparison. On failure the page goes on with the user it has.
QCoro::Task<> MainChatPageState::refreshUserProfile()
{
    QPointer<MainChatPageState> self(this);
    if (!m_setup.api)
        co_return;
    try {
        const User fresh = co_await m_setup.api->getUserProfile();
        if (!self)
            co_return;
        syncAssistantLook(fresh);
        m_currentUser = fresh;
        m_messages->setCategoryCaches(m_setup.caches, m_currentUser.id);
        m_backgroundImageFailed = false;
        emit currentUserChanged();
        emit backgroundChanged();
        emit assistantLookChanged();
    } catch (const std::exception &error) {
        // Reached possibly after the page is gone, so nothing here may use a member.
        print(QStringLiteral("刷新用户资料失败: ") + describeFailure(error));
    }
}

void MainChatPageState::loadChatBackgroundFromStorage()
{
    if (!m_setup.preferences)
        return;
    try {
        m_savedChatBackground = m_setup.preferences->value(QString::fromLatin1(kBackgroundKey));
        emit backgroundChanged();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainChatPage] 读取聊天背景失败: ") + describeFailure(error));
    }
}

void MainChatPageState::backgroundImageFailed()
{
    // Reported and signalled once per failure; setUser and refreshUserProfile clear the flag,
    // which gives the image another try.
    if (m_backgroundImageFailed)
        return;
    print(QStringLiteral("❌ [MainChatPage] 聊天背景图片加载失败: ")
          + backgroundFor(m_savedChatBackground, m_currentUser).imageUrl);
    m_backgroundImageFailed = true;
    emit backgroundChanged();
}

QCoro::Task<> MainChatPageState::donateShortcut()
{
    // Held by the coroutine itself, so the donor survives the wait even if the page does not.
    const std::shared_ptr<ChatShortcutDonor> donor = m_setup.parts.shortcuts;
    try {
        co_await donor->donateVoiceRecordShortcut();
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [MainChatPage] 捐赠语音记录快捷指令失败: ") + describeFailure(error));
    }
}

void MainChatPageState::toggleSpeechRecognition()
{
    if (!isStarted())
        return;
    m_dictation.toggle();
}

void MainChatPageState::openAttachmentMenu()
{
    if (!isStarted())
        return;
    m_setup.parts.attachments->openAttachmentMenu(*this);
}

void MainChatPageState::showReminderDialog(const QString &prefilledContent)
{
    if (!isStarted())
        return;
    m_setup.parts.reminders->showReminderDialog(prefilledContent);
}

void MainChatPageState::copyAllText(const QString &text)
{
    if (QClipboard *clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    showMessage(QStringLiteral("已复制全部内容"), false, 1000);
}
