#include "chat_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/log_service.h"
#include "core/speech_input.h"
#include "core/theme_palette.h"
#include "platform/clock.h"
#include "platform/haptics.h"
#include "platform/timer_factory.h"
#include "social_page_environment.h"
#include "social_records.h"
#include "ui/message_bar_queue.h"

#include <cmath>

using namespace std::chrono_literals;

ChatPageState::ChatPageState(QObject *parent)
    : QObject(parent)
    , m_messages(new PrivateMessageModel(this))
{}

ChatPageState::ChatPageState(Setup setup, qint64 friendId, QString friendName, QObject *parent)
    : QObject(parent)
    , SocialPageStart(std::move(setup))
    , m_friendId(friendId)
    , m_friendName(std::move(friendName))
    , m_messages(new PrivateMessageModel(this))
{}

ChatPageState::~ChatPageState()
{
    // No timer may call back into a page that is gone.
    m_refreshTimer.reset();
    m_focusWait.reset();
    m_scrollAttempts.clear();
    if (m_speech)
        m_speech->dispose();
}

void ChatPageState::setEnvironment(PageEnvironment *environment)
{
    changeEnvironment(environment, [this] { emit environmentChanged(); });
}

void ChatPageState::setFriendId(qint64 id)
{
    if (isStarted() || m_friendId == id)
        return;
    m_friendId = id;
    emit friendChanged();
}

void ChatPageState::setFriendName(const QString &name)
{
    if (isStarted() || m_friendName == name)
        return;
    m_friendName = name;
    emit friendChanged();
}

void ChatPageState::componentComplete()
{
    markComplete();
}

void ChatPageState::start()
{
    if (!beginStart())
        return;
    m_messages->setContext({m_setup.api, m_setup.clock, m_setup.social->zone, m_friendName, m_setup.social->timers});
    m_speech = m_setup.social->makeSpeech ? m_setup.social->makeSpeech() : nullptr;
    if (!m_speech)
        m_speech = makeInertSpeechInput();
    m_dictation.setInput(m_speech);
    connect(&m_dictation, &Dictation::listeningChanged, this, &ChatPageState::isListeningChanged);
    connect(&m_dictation, &Dictation::started, this, [this](int number) {
        print(QStringLiteral("🎤 [开始录音] 新会话 ID = ") + QString::number(number));
        setVoiceText(QString());
    });
    connect(&m_dictation, &Dictation::heard, this, [this](const QString &words) {
        setVoiceText(words);
        replaceInputText(words);
        print(QStringLiteral("🎤 [语音识别] 识别文本: \"") + words + QLatin1Char('"'));
    });
    connect(&m_dictation, &Dictation::ended, this, [](int number) {
        print(QStringLiteral("🎤 语音识别自动结束 (会话ID=") + QString::number(number) + QLatin1Char(')'));
    });
    connect(&m_dictation, &Dictation::failed, this,
            [this](const QString &message) { showMessage(QStringLiteral("语音识别错误: ") + message); });

    runDetached(loadMessages(), QStringLiteral("ChatPage.loadMessages"));
    runDetached(loadCurrentUser(), QStringLiteral("ChatPage.getCurrentUserId"));
    runDetached(m_dictation.initialize(), QStringLiteral("ChatPage.initializeSpeech"));
    m_refreshTimer = m_setup.social->timers->startPeriodic(kReloadInterval, [this] { onTick(); });
    if (m_setup.lifecycle)
        connect(m_setup.lifecycle, &AppLifecycleSource::lifecycleChanged, this, &ChatPageState::onLifecycle);
}

void ChatPageState::onLifecycle(AppLifecycleSource::Event event)
{
    using Event = AppLifecycleSource::Event;
    const bool away = event == Event::Hidden || event == Event::Paused;
    if (away == m_windowAway)
        return;
    m_windowAway = away;
    // Back on screen, what came meanwhile is loaded (and marked read) at once.
    if (!away && event != Event::Detached)
        onTick();
}

QString ChatPageState::friendInitial() const
{
    return social::avatarInitial(m_friendName);
}

QString ChatPageState::friendAvatarUrl() const
{
    if (!m_setup.api)
        return {};
    return m_setup.api->fullAvatarUrl(m_friendAvatar).value_or(QString());
}

QString ChatPageState::themeKey() const
{
    return m_userTheme.value_or(QStringLiteral("light"));
}

QColor ChatPageState::primaryColor() const
{
    return ThemePalette::forKey(themeKey()).primary;
}

QColor ChatPageState::gradientStart() const
{
    return ThemePalette::forKey(themeKey()).gradientStart;
}

QColor ChatPageState::gradientEnd() const
{
    return ThemePalette::forKey(themeKey()).gradientEnd;
}

QColor ChatPageState::inputTextColor() const
{
    return themeKey() == QLatin1String("dark") ? QColor(Qt::white) : QColor(0x21, 0x21, 0x21);
}

QColor ChatPageState::inputFieldColor() const
{
    return themeKey() == QLatin1String("dark") ? QColor(0x2C, 0x2C, 0x2E) : QColor(0xF5, 0xF5, 0xF5);
}

void ChatPageState::setInputText(const QString &text)
{
    if (m_inputText == text)
        return;
    const bool could = canSend();
    m_inputText = text;
    emit inputTextChanged();
    if (could != canSend())
        emit canSendChanged();
}

void ChatPageState::replaceInputText(const QString &text)
{
    setInputText(text);
    emit inputTextReplaced();
}

void ChatPageState::setVoiceText(const QString &text)
{
    if (m_voiceText == text)
        return;
    m_voiceText = text;
    emit voiceTextChanged();
}

void ChatPageState::setSending(bool sending)
{
    if (m_isSending == sending)
        return;
    const bool could = canSend();
    m_isSending = sending;
    emit isSendingChanged();
    if (could != canSend())
        emit canSendChanged();
}

void ChatPageState::beginVisibleLoad()
{
    if (m_visibleLoads++ == 0)
        emit isLoadingChanged();
}

void ChatPageState::endVisibleLoad()
{
    if (m_visibleLoads > 0 && --m_visibleLoads == 0)
        emit isLoadingChanged();
}

void ChatPageState::showMessage(const QString &text, bool failure, std::chrono::milliseconds duration)
{
    if (m_setup.messageBar)
        m_setup.messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal,
                                 duration);
}

void ChatPageState::copyToClipboard(const QString &text)
{
    if (m_setup.social->copyText)
        m_setup.social->copyText(text);
    showMessage(QStringLiteral("已复制到剪贴板"), false, 1s);
}

void ChatPageState::onTick()
{
    // Minimised or hidden, nobody reads along: a load would mark the friend's
    // new messages read.
    if (m_windowAway)
        return;
    // Without the user's id every message reads as the friend's and none is
    // marked read: a profile that failed (the server away) is asked again.
    if (!m_currentUserId && !m_userLoading)
        runDetached(loadCurrentUser(), QStringLiteral("ChatPage.getCurrentUserId"));
    // A slow server would otherwise pile one load on another.
    if (m_loadsInFlight > 0)
        return;
    runDetached(loadMessages(true, true), QStringLiteral("ChatPage.refresh"));
}

void ChatPageState::reload()
{
    if (isStarted())
        runDetached(loadMessages(), QStringLiteral("ChatPage.reload"));
}

QCoro::Task<> ChatPageState::loadMessages(bool scrollToBottom, bool silent)
{
    QPointer<ChatPageState> self(this);
    if (!isStarted())
        co_return;
    ApiService *api = m_setup.api;
    const qint64 sequence = ++m_loadSequence;
    ++m_loadsInFlight;
    // The opening load is counted from the start.
    if (!silent && sequence > 1)
        beginVisibleLoad();

    std::optional<QString> failure;
    try {
        const QList<QJsonObject> reply = co_await api->getConversation(m_friendId);
        if (!self)
            co_return;
        --m_loadsInFlight;
        if (sequence < m_appliedSequence) {
            // A newer reply is already shown; this one would put older messages back.
            if (!silent)
                endVisibleLoad();
            co_return;
        }
        m_appliedSequence = sequence;
        const QString signature = social::messageSignature(reply);
        const bool changed = signature != m_lastSignature;
        const std::optional<QString> avatar = social::friendAvatar(reply, m_friendId, m_friendAvatar);
        if (changed) {
            m_messages->apply(reply);
            m_lastSignature = signature;
        }
        if (avatar != m_friendAvatar) {
            m_friendAvatar = avatar;
            emit friendAvatarChanged();
        }
        if (!silent)
            endVisibleLoad();
        if (scrollToBottom && (!silent || changed))
            scheduleScrollToBottom(!silent);
        const QList<qint64> unread = social::unreadIncomingIds(reply, m_currentUserId);
        if (!unread.isEmpty())
            runDetached(api->markMessagesAsRead(unread), QStringLiteral("ChatPage.markMessagesAsRead"));
        co_return;
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    --m_loadsInFlight;
    if (silent)
        co_return;
    endVisibleLoad();
    showMessage(QStringLiteral("加载失败: ") + *failure);
}

QCoro::Task<> ChatPageState::loadCurrentUser()
{
    QPointer<ChatPageState> self(this);
    ApiService *api = m_setup.api;
    m_userLoading = true;
    try {
        const User user = co_await api->getUserProfile();
        if (!self)
            co_return;
        m_userLoading = false;
        const bool learned = !m_currentUserId && user.id;
        m_currentUserId = user.id;
        m_userTheme = user.theme;
        m_messages->setCurrentUserId(m_currentUserId);
        emit themeChanged();
        print(QStringLiteral("🎨 [ChatPage] 获取用户主题: ") + user.theme.value_or(QStringLiteral("null")));
        // Messages shown before the id came are read now, not a reload later
        // (a quick look would leave them unread).
        if (learned) {
            const QList<qint64> unread = social::unreadIncomingIds(m_messages->messages(), m_currentUserId);
            if (!unread.isEmpty())
                runDetached(api->markMessagesAsRead(unread), QStringLiteral("ChatPage.markMessagesAsRead"));
        }
    } catch (const std::exception &error) {
        if (self)
            m_userLoading = false;
        print(QStringLiteral("获取用户ID失败: ") + describeFailure(error));
    }
}

void ChatPageState::send()
{
    runDetached(sendMessage(), QStringLiteral("ChatPage.send"));
}

QCoro::Task<> ChatPageState::sendMessage(std::optional<QString> given)
{
    QPointer<ChatPageState> self(this);
    if (!isStarted())
        co_return;
    // What was dictated is already in the field, and the user may have changed it since.
    const QString text = (given && !given->trimmed().isEmpty() ? *given : m_inputText).trimmed();
    if (text.isEmpty() || m_isSending)
        co_return;
    if (m_dictation.isListening()) {
        QCoro::Task<> stopping = m_dictation.stop();
        co_await std::move(stopping);
        if (!self)
            co_return;
    }
    m_setup.social->haptics->lightImpact();
    setSending(true);
    const QString fieldAtSend = m_inputText;

    ApiService *api = m_setup.api;
    auto call = api->sendPrivateMessage(text, m_friendId, QStringLiteral("text"));
    const std::optional<QString> failure = co_await failureOf(std::move(call));
    if (!self)
        co_return;
    if (failure) {
        showMessage(QStringLiteral("发送失败: ") + *failure, true);
    } else {
        // Only what went: text typed on while it was on its way stays.
        if (m_inputText == fieldAtSend)
            replaceInputText(QString());
        else if (m_inputText.startsWith(fieldAtSend))
            replaceInputText(m_inputText.mid(fieldAtSend.size()));
        setVoiceText(QString());
        co_await loadMessages(false, false);
        if (!self)
            co_return;
        scheduleScrollToBottom(true);
    }
    setSending(false);
}

void ChatPageState::toggleSpeechRecognition()
{
    if (!isStarted())
        return;
    m_setup.social->haptics->lightImpact();
    if (m_dictation.isListening())
        runDetached(stopListening(), QStringLiteral("ChatPage.stopListening"));
    else
        runDetached(startListening(), QStringLiteral("ChatPage.startListening"));
}

QCoro::Task<> ChatPageState::startListening()
{
    if (!isStarted())
        co_return;
    QCoro::Task<> starting = m_dictation.start();
    co_await std::move(starting);
}

QCoro::Task<> ChatPageState::stopListening()
{
    QPointer<ChatPageState> self(this);
    if (!m_speech)
        co_return;
    QCoro::Task<> stopping = m_dictation.stop();
    co_await std::move(stopping);
    if (!self)
        co_return;
    print(QStringLiteral("🎤 停止语音识别，保留文字在输入框"));
}

void ChatPageState::scheduleScrollToBottom(bool animate)
{
    if (!isStarted())
        return;
    const int request = ++m_scrollRequestId;
    std::vector<std::unique_ptr<TimerHandle>> attempts;
    bool first = true;
    for (const std::chrono::milliseconds delay : kScrollAttempts) {
        const bool animated = animate && first;
        attempts.push_back(m_setup.social->timers->startSingleShot(delay, [this, request, animated] {
            if (m_scrollRequestId != request)
                return;
            m_frames.afterNextFrame([this, animated] { emit scrollToEndRequested(animated); });
        }));
        first = false;
    }
    // The older request's remaining attempts go with their handles.
    m_scrollAttempts = std::move(attempts);
}

ChatPageState::ScrollAction ChatPageState::scrollActionForDistance(double distance, bool animate)
{
    const double d = std::abs(distance);
    if (d < 2)
        return ScrollAction::None;
    return animate && d >= 24 ? ScrollAction::Animate : ScrollAction::Jump;
}

ChatPageState::ScrollAction ChatPageState::scrollActionFor(double maxExtent, double offset, bool animate) const
{
    return scrollActionForDistance(maxExtent - offset, animate);
}

void ChatPageState::onFrameSwapped()
{
    m_frames.frameSwapped();
}

void ChatPageState::setInputFocused(bool focused)
{
    if (!isStarted() || !focused)
        return;
    m_focusWait = m_setup.social->timers->startSingleShot(kFocusWait, [this] { scheduleScrollToBottom(false); });
}

void ChatPageState::openAttachments()
{
    if (!isStarted() || m_blocking)
        return;
    m_setup.social->haptics->lightImpact();
    m_setup.social->files->openAttachmentSheet(*this);
}

void ChatPageState::openMessageSheet(int row)
{
    if (isStarted() && !m_blocking && row >= 0 && row < m_messages->rowCount())
        runDetached(runMessageSheet(row), QStringLiteral("ChatPage.messageSheet"));
}

QCoro::Task<> ChatPageState::runMessageSheet(int row)
{
    QPointer<ChatPageState> self(this);
    const QJsonObject message = m_messages->messageAt(row);
    const bool isMe = social::isOwnMessage(message, m_currentUserId);
    const std::shared_ptr<MessageSheetOpener> sheets = m_setup.social->dialogs.messageSheet;
    const QStringList entries = social::messageSheetEntries(message, isMe);
    const std::optional<QString> chosen = co_await sheets->openMessageSheet(entries);
    if (!self || !chosen)
        co_return;
    const QString text = social::textOf(message, QStringLiteral("content"));
    if (*chosen == QLatin1String("copy")) {
        copyToClipboard(text);
    } else if (*chosen == QLatin1String("fullText")) {
        co_await runFullText(text);
    } else if (*chosen == QLatin1String("report")) {
        if (const std::optional<qint64> id = social::idOf(message, QStringLiteral("id")))
            co_await reportMessage(*id);
    } else if (*chosen == QLatin1String("block")) {
        co_await confirmBlockFriend();
    }
}

QCoro::Task<> ChatPageState::runFullText(QString text)
{
    QPointer<ChatPageState> self(this);
    const std::shared_ptr<FullTextOpener> dialogs = m_setup.social->dialogs.fullText;
    const bool copy = co_await dialogs->openFullText(text);
    if (self && copy)
        copyToClipboard(text);
}

void ChatPageState::handleTopMenuAction(const QString &action)
{
    if (!isStarted() || m_blocking)
        return;
    if (action == QLatin1String("reminder")) {
        m_setup.social->friendReminders->openFriendReminder(m_setup, m_friendId, m_friendName);
    } else if (action == QLatin1String("report")) {
        const std::optional<qint64> id = social::latestIncomingMessageId(m_messages->messages(), m_friendId);
        if (!id)
            showMessage(QStringLiteral("请先长按一条对方发来的消息进行举报"));
        else
            runDetached(reportMessage(*id), QStringLiteral("ChatPage.report"));
    } else if (action == QLatin1String("block")) {
        runDetached(confirmBlockFriend(), QStringLiteral("ChatPage.block"));
    }
}

QCoro::Task<> ChatPageState::reportMessage(qint64 messageId)
{
    const std::shared_ptr<ReportDialogOpener> reports = m_setup.social->dialogs.report;
    QPointer<ChatPageState> self(this);
    ReportContext context{m_setup.api, m_setup.messageBar, [self] { return !self.isNull(); }};
    QCoro::Task<bool> shown = reports->openReport(ReportTarget::privateMessage(messageId), std::move(context));
    co_await std::move(shown);
}

QCoro::Task<> ChatPageState::confirmBlockFriend()
{
    QPointer<ChatPageState> self(this);
    const std::shared_ptr<ConfirmOpener> confirm = m_setup.social->dialogs.confirm;
    const QString name = m_friendName;
    ConfirmRequest request{QStringLiteral("拉黑对方"),
                           QStringLiteral("确认将 ") + name + QStringLiteral(" 拉黑吗？拉黑后将无法继续正常互动。"),
                           QStringLiteral("确认拉黑"), true, true};
    const bool confirmed = co_await confirm->openConfirm(std::move(request));
    if (!self || !confirmed)
        co_return;
    if (m_blocking)
        co_return;
    ApiService *api = m_setup.api;
    auto call = api->blockUser(m_friendId);
    setBlocking(true);
    const std::optional<QString> failure = co_await failureOf(std::move(call));
    if (!self)
        co_return;
    if (failure) {
        setBlocking(false);
        showMessage(QStringLiteral("拉黑失败: ") + *failure, true);
        co_return;
    }
    showMessage(QStringLiteral("已拉黑 ") + name);
    // Closes nothing if the chat was closed while the block was sent.
    leave(m_setup.navigator, true);
}

void ChatPageState::setBlocking(bool blocking)
{
    if (m_blocking == blocking)
        return;
    m_blocking = blocking;
    emit blockingChanged();
}

void ChatPageState::openImage(int row)
{
    if (!isStarted() || row < 0 || row >= m_messages->rowCount())
        return;
    const QModelIndex index = m_messages->index(row);
    const QString source = index.data(PrivateMessageModel::ImageUrlRole).toString();
    if (source.isEmpty())
        return;
    runDetached(runImage(source, social::messageFileId(m_messages->messageAt(row)),
                         index.data(PrivateMessageModel::FileNameRole).toString()),
                QStringLiteral("ChatPage.imageViewer"));
}

QCoro::Task<> ChatPageState::runImage(QString source, std::optional<qint64> fileId, QString fileName)
{
    QPointer<ChatPageState> self(this);
    const std::shared_ptr<ChatImageOpener> images = m_setup.social->dialogs.image;
    const bool download = co_await images->openChatImage(source, fileName);
    if (self && download && fileId)
        m_setup.social->files->downloadMessageFile(*this, fileId, fileName);
}

void ChatPageState::downloadFile(int row)
{
    if (!isStarted() || row < 0 || row >= m_messages->rowCount())
        return;
    const QModelIndex index = m_messages->index(row);
    m_setup.social->files->downloadMessageFile(*this, social::messageFileId(m_messages->messageAt(row)),
                                               index.data(PrivateMessageModel::FileNameRole).toString());
}

void ChatPageState::close()
{
    leave(m_setup.navigator);
}
