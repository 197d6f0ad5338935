#pragma once

#include "ui/frame_queue.h"

#include "category_list_flows.h"
#include "chat_message_model.h"
#include "chat_page_parts.h"
#include "core/dictation.h"
#include "core/user.h"
#include "ui/page_environment.h"
#include "ui/page_start.h"
#include "ui/unread_badge.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class ApiService;
class BubbleCaches;
class Clock;
class MessageBarQueue;
class PreferenceStore;

// What every chat page of the run shares beyond what the root hands it (its
// PageEnvironment): the preference store, the bubbles' caches and the factory
// of the page's parts.
// Made on first use with the desktop store; tests make their own.
class ChatPageEnvironment
{
public:
    ChatPageEnvironment(std::shared_ptr<PreferenceStore> preferences, std::shared_ptr<BubbleCaches> caches,
                        ChatPagePartsFactory parts = {});

    // The run's one environment; configure() first, or it uses the desktop store.
    static ChatPageEnvironment &instance();
    static void configure(std::shared_ptr<ChatPageEnvironment> environment);

    std::shared_ptr<PreferenceStore> preferences() const { return m_preferences; }
    std::shared_ptr<BubbleCaches> caches() const { return m_caches; }
    ChatPageParts makeParts(MainChatPageState &page) const;
    void setPartsFactory(ChatPagePartsFactory parts) { m_parts = std::move(parts); }

private:
    std::shared_ptr<PreferenceStore> m_preferences;
    std::shared_ptr<BubbleCaches> m_caches;
    ChatPagePartsFactory m_parts;
};

// The assistant chat, page 0 of the main page: the conversation (in memory
// only, for as long as this state lives), sending and the reply handling,
// the input history, the chat background, the assistant's look and the menu
// badge. The view binds to it and forwards the user's actions.
class MainChatPageState : public QObject, public QQmlParserStatus, public PageStart
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PageEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(QVariant user READ userValue WRITE setUserValue NOTIFY currentUserChanged)
    Q_PROPERTY(int unreadCount READ unreadCount WRITE setUnreadCount NOTIFY unreadCountChanged)
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY unreadCountChanged)
    Q_PROPERTY(ChatMessageModel *messages READ messages CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(QString voiceText READ voiceText NOTIFY voiceTextChanged)
    Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)
    Q_PROPERTY(QuickButtonState quickButtonState READ quickButtonState NOTIFY quickButtonStateChanged)
    Q_PROPERTY(ChatQuickButtons *quickButtons READ quickButtons NOTIFY partsChanged)
    Q_PROPERTY(CategoryListFlows *categoryLists READ categoryLists CONSTANT)
    Q_PROPERTY(BackgroundKind backgroundKind READ backgroundKind NOTIFY backgroundChanged)
    Q_PROPERTY(QColor backgroundColor READ backgroundColor NOTIFY backgroundChanged)
    Q_PROPERTY(QString backgroundImageUrl READ backgroundImageUrl NOTIFY backgroundChanged)
    Q_PROPERTY(QColor backdropColor READ backdropColor NOTIFY currentUserChanged)
    Q_PROPERTY(QColor barColor READ barColor NOTIFY currentUserChanged)
    Q_PROPERTY(QColor inputTextColor READ inputTextColor NOTIFY currentUserChanged)
    Q_PROPERTY(QColor sendGradientStart READ sendGradientStart NOTIFY currentUserChanged)
    Q_PROPERTY(QColor sendGradientEnd READ sendGradientEnd NOTIFY currentUserChanged)
    Q_PROPERTY(QString userAvatarUrl READ userAvatarUrl NOTIFY currentUserChanged)
    Q_PROPERTY(QString assistantLook READ assistantLook NOTIFY assistantLookChanged)
    Q_PROPERTY(bool waitingForFrame READ waitingForFrame NOTIFY waitingForFrameChanged)
    // The attachment being uploaded: its name and the share sent, 0 to 1.
    Q_PROPERTY(bool uploading READ uploading NOTIFY uploadProgressChanged)
    Q_PROPERTY(QString uploadName READ uploadName NOTIFY uploadProgressChanged)
    Q_PROPERTY(double uploadFraction READ uploadFraction NOTIFY uploadProgressChanged)

public:
    enum class QuickButtonState { Visible, Collapsed };
    Q_ENUM(QuickButtonState)
    enum class BackgroundKind { ThemeColor, Color, Image };
    Q_ENUM(BackgroundKind)
    enum class ScrollAction { None, Jump, Animate };
    Q_ENUM(ScrollAction)

    struct Setup
    {
        ApiService *api = nullptr;
        std::shared_ptr<PreferenceStore> preferences;
        std::shared_ptr<BubbleCaches> caches;
        MessageBarQueue *messageBar = nullptr;
        const Clock *clock = nullptr;
        ChatPageParts parts;
    };

    // What the chat background shows for a stored value and a user.
    struct Background
    {
        BackgroundKind kind = BackgroundKind::ThemeColor;
        QColor color;     // Color
        QString imageUrl; // Image
        bool operator==(const Background &) const = default;
    };

    static constexpr auto kWelcomeText = "今天想记录什么？我来帮你整理对话、提醒计划和密友协作。";
    static constexpr auto kBackgroundKey = "chat_background";
    static constexpr int kHistoryLimit = 100;
    static constexpr int kScrollAnimationMs = 280;

    explicit MainChatPageState(QObject *parent = nullptr);
    MainChatPageState(Setup setup, User user, QObject *parent = nullptr);
    ~MainChatPageState() override;

    // What the page does when it is made; a view's state starts once it is complete.
    void start() override;

    // A distance of less than 2 stays, 24 or more animates, anything between jumps.
    static ScrollAction scrollActionForDistance(double distance);
    static Background backgroundFor(const std::optional<QString> &stored, const User &user);
    // "FF" before the text without its first "#", read as hexadecimal: ARGB in the low 32 bits.
    static std::optional<QColor> hexToColor(const QString &text);

    // What the root hands the page; the page starts once it has one and is complete.
    void setEnvironment(PageEnvironment *environment);
    QVariant userValue() const;
    void setUserValue(const QVariant &value);
    // Before the start: the page's user. Afterwards: a new description from the main page.
    void setUser(const User &user);
    const User &currentUser() const { return m_currentUser; }
    int unreadCount() const { return m_unreadCount; }
    void setUnreadCount(int count);
    QString badgeText() const { return UnreadBadge::text(m_unreadCount); }
    ChatMessageModel *messages() const { return m_messages; }
    bool isLoading() const { return m_pendingReplies > 0; }
    QString inputText() const { return m_inputText; }
    // The view reports every edit of the field.
    void setInputText(const QString &text);
    QString voiceText() const { return m_voiceText; }
    bool isListening() const { return m_dictation.isListening(); }
    QuickButtonState quickButtonState() const { return m_quickButtonState; }
    void setQuickButtonState(QuickButtonState state);
    ChatQuickButtons *quickButtons() const { return isStarted() ? m_setup.parts.quickButtons.get() : nullptr; }
    CategoryListFlows *categoryLists() const { return m_categoryLists; }
    Background background() const;
    BackgroundKind backgroundKind() const { return background().kind; }
    QColor backgroundColor() const;
    QString backgroundImageUrl() const { return background().imageUrl; }
    QColor backdropColor() const;
    QColor barColor() const;
    QColor inputTextColor() const;
    QColor sendGradientStart() const;
    QColor sendGradientEnd() const;
    QString userAvatarUrl() const;
    QString assistantLook() const;
    bool waitingForFrame() const { return m_frames.waiting(); }
    QStringList inputHistory() const { return m_inputHistory; }
    int historyIndex() const { return m_historyIndex; }
    std::optional<QString> savedChatBackground() const { return m_savedChatBackground; }

    // The send button and Enter: the field's text, else the last speech result.
    Q_INVOKABLE void send();
    // A quick button: its name.
    Q_INVOKABLE void sendText(const QString &text);
    QCoro::Task<> sendMessage(std::optional<QString> text = std::nullopt);
    QCoro::Task<> sendMessageWithFile(QString message, qint64 fileId, std::optional<QString> imageUrl,
                                      std::optional<QString> fileName, std::optional<QString> mimeType);
    QCoro::Task<> handleAssistantResponse(ChatResponse reply);
    // Arrow Up and Down in the field; true when the key was taken. Keys that
    // an input method is composing with are left to it.
    Q_INVOKABLE bool handleHistoryKey(int key, bool composing);
    Q_INVOKABLE void startNewConversation();
    Q_INVOKABLE void toggleSpeechRecognition();
    Q_INVOKABLE void openAttachmentMenu();
    Q_INVOKABLE void expandQuickButtons();
    // A bubble's reminder callback.
    Q_INVOKABLE void showReminderDialog(const QString &prefilledContent);
    // "复制全部" of the text dialogs.
    Q_INVOKABLE void copyAllText(const QString &text);
    Q_INVOKABLE void backgroundImageFailed();
    // After scrollToEndRequested: what the list should do for its own extent and offset.
    Q_INVOKABLE ScrollAction scrollActionFor(double maxExtent, double offset) const;
    // The view reports each swapped frame while waitingForFrame is set.
    Q_INVOKABLE void onFrameSwapped();
    // The message bar at the bottom of the window.
    void showSnackBar(const QString &text);
    bool uploading() const { return !m_uploads.isEmpty(); }
    QString uploadName() const { return m_uploads.isEmpty() ? QString() : m_uploads.constFirst().name; }
    double uploadFraction() const { return m_uploads.isEmpty() ? 0 : m_uploads.constFirst().fraction; }
    // The attachments report each send's uploads here, under the number
    // startUpload() gave it. Sends may overlap: the line shows the oldest
    // still running and goes when the last ends.
    int startUpload() { return m_nextUpload++; }
    void setUploadProgress(int upload, const QString &name, double fraction);
    void endUpload(int upload);

    QCoro::Task<> refreshUserProfile();
    QCoro::Task<> startListening() { return m_dictation.start(); }
    QCoro::Task<> stopListening() { return m_dictation.stop(); }

    void classBegin() override {}
    void componentComplete() override;

signals:
    void environmentChanged();
    void currentUserChanged();
    void unreadCountChanged();
    void isLoadingChanged();
    void inputTextChanged();
    // The page itself replaced the field's text: the caret goes to its end, nothing selected.
    void inputTextReplaced();
    void voiceTextChanged();
    void isListeningChanged();
    void quickButtonStateChanged();
    // The page started with its parts.
    void partsChanged();
    void backgroundChanged();
    void assistantLookChanged();
    void waitingForFrameChanged();
    void uploadProgressChanged();
    // After the next frame: the list asks scrollActionFor and moves.
    void scrollToEndRequested();

private:
    void takeSetup(PageEnvironment &environment) override;
    void addWelcomeMessage();
    void appendMessage(ChatMessage message);
    void replaceInputText(const QString &text);
    void setVoiceText(const QString &text);
    void addToHistory(const QString &text);
    void beginAwaitingReply();
    void endAwaitingReply();
    void scheduleScrollToBottom();
    void afterNextFrame(std::function<void()> step);
    void syncAssistantLook(const User &user);
    void loadChatBackgroundFromStorage();
    void showMessage(const QString &text, bool failure, int durationMs);
    QDateTime now() const;
    // Shows the user's message, waits for the reply and handles it, or shows
    // the failure. Gives false when the page went away meanwhile.
    QCoro::Task<bool> deliver(ChatMessage sent, std::optional<qint64> fileId, bool scrollToEnd);
    QCoro::Task<> runSend(std::optional<QString> text);
    QCoro::Task<> donateShortcut();

    Setup m_setup;
    std::optional<User> m_givenUser;
    User m_currentUser;
    int m_unreadCount = 0;
    ChatMessageModel *m_messages;
    CategoryListFlows *m_categoryLists;
    int m_pendingReplies = 0;
    QString m_inputText;
    QString m_voiceText;
    QuickButtonState m_quickButtonState = QuickButtonState::Visible;
    std::optional<QString> m_savedChatBackground;
    bool m_backgroundImageFailed = false;
    QStringList m_inputHistory;
    int m_historyIndex = -1;
    QString m_historyDraft;
    FrameQueue m_frames{this, [this] { emit waitingForFrameChanged(); }};
    QMetaObject::Connection m_lookSubscription;
    struct Upload
    {
        int number = 0;
        QString name;
        double fraction = 0;
    };
    QList<Upload> m_uploads;
    int m_nextUpload = 0;
    // Last: it goes before anything its signals reach.
    Dictation m_dictation{QStringLiteral("MainChatPage"), this};
};
