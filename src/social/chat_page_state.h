#pragma once

#include "core/dictation.h"
#include "platform/app_lifecycle_source.h"
#include "private_message_model.h"
#include "social_page_setup.h"
#include "ui/frame_queue.h"
#include "ui/page_environment.h"

#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class ApiService;
class ChatSpeechInput;
class Clock;
class MessageBarQueue;
class Navigator;
class SocialPageEnvironment;
class TimerHandle;

// The private chat with one friend: the conversation as the server keeps it,
// reloaded silently every 5 seconds and on every visible occasion, the
// unread messages marked read, sending text, dictation, the scroll-to-end
// requests, and the actions on messages and on the friend (copy, full text,
// report, block, reminder). Loads may overlap: each is numbered, a reply
// older than the one last applied is dropped whole, and no tick starts while
// another load waits.
class ChatPageState : public QObject, public QQmlParserStatus, public SocialPageStart
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PageEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    // A number, as QML hands it over; ids stay exact up to 2^53.
    Q_PROPERTY(double friendId READ friendIdNumber WRITE setFriendIdNumber NOTIFY friendChanged)
    Q_PROPERTY(QString friendName READ friendName WRITE setFriendName NOTIFY friendChanged)
    Q_PROPERTY(QString friendInitial READ friendInitial NOTIFY friendChanged)
    Q_PROPERTY(QString friendAvatarUrl READ friendAvatarUrl NOTIFY friendAvatarChanged)
    Q_PROPERTY(PrivateMessageModel *messages READ messages CONSTANT)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool isSending READ isSending NOTIFY isSendingChanged)
    Q_PROPERTY(QString inputText READ inputText WRITE setInputText NOTIFY inputTextChanged)
    Q_PROPERTY(bool canSend READ canSend NOTIFY canSendChanged)
    Q_PROPERTY(QString voiceText READ voiceText NOTIFY voiceTextChanged)
    Q_PROPERTY(bool isListening READ isListening NOTIFY isListeningChanged)
    Q_PROPERTY(QColor primaryColor READ primaryColor NOTIFY themeChanged)
    Q_PROPERTY(QColor gradientStart READ gradientStart NOTIFY themeChanged)
    Q_PROPERTY(QColor gradientEnd READ gradientEnd NOTIFY themeChanged)
    Q_PROPERTY(QColor inputTextColor READ inputTextColor NOTIFY themeChanged)
    Q_PROPERTY(QColor inputFieldColor READ inputFieldColor NOTIFY themeChanged)
    Q_PROPERTY(bool waitingForFrame READ waitingForFrame NOTIFY waitingForFrameChanged)
    Q_PROPERTY(bool blocking READ blocking NOTIFY blockingChanged)

public:
    enum class ScrollAction { None, Jump, Animate };
    Q_ENUM(ScrollAction)

    using Setup = SocialPageSetup;

    static constexpr std::chrono::milliseconds kReloadInterval{5000};
    static constexpr std::chrono::milliseconds kFocusWait{250};
    static constexpr std::chrono::milliseconds kScrollAttempts[] = {
        std::chrono::milliseconds(0), std::chrono::milliseconds(16), std::chrono::milliseconds(80),
        std::chrono::milliseconds(180), std::chrono::milliseconds(320)};
    static constexpr int kScrollAnimationMs = 280;

    explicit ChatPageState(QObject *parent = nullptr);
    ChatPageState(Setup setup, qint64 friendId, QString friendName, QObject *parent = nullptr);
    ~ChatPageState() override;

    // What the page does when it opens; a view's state starts once it is complete.
    void start() override;
    // What the page works with (its attachments use the same).
    const Setup &setup() const { return m_setup; }

    void setEnvironment(PageEnvironment *environment);
    qint64 friendId() const { return m_friendId; }
    void setFriendId(qint64 id);
    double friendIdNumber() const { return double(m_friendId); }
    void setFriendIdNumber(double id) { setFriendId(qint64(id)); }
    QString friendName() const { return m_friendName; }
    void setFriendName(const QString &name);
    QString friendInitial() const;
    QString friendAvatarUrl() const;
    std::optional<QString> friendAvatarPath() const { return m_friendAvatar; }
    PrivateMessageModel *messages() const { return m_messages; }
    bool isLoading() const { return m_visibleLoads > 0; }
    bool isSending() const { return m_isSending; }
    QString inputText() const { return m_inputText; }
    // The view reports every edit of the field.
    void setInputText(const QString &text);
    bool canSend() const { return !m_isSending && !m_inputText.trimmed().isEmpty(); }
    QString voiceText() const { return m_voiceText; }
    bool isListening() const { return m_dictation.isListening(); }
    std::optional<qint64> currentUserId() const { return m_currentUserId; }
    std::optional<QString> userTheme() const { return m_userTheme; }
    QColor primaryColor() const;
    QColor gradientStart() const;
    QColor gradientEnd() const;
    QColor inputTextColor() const;
    // Dark typed text on the light band, light text on a dark field of its own.
    QColor inputFieldColor() const;
    bool waitingForFrame() const { return m_frames.waiting(); }
    // The friend's block is on its way: the page takes nothing meanwhile, as
    // what it opened would stay over the page under it once it closes.
    bool blocking() const { return m_blocking; }
    int scrollRequestId() const { return m_scrollRequestId; }
    // Loads whose reply has not come yet.
    int loadsInFlight() const { return m_loadsInFlight; }
    int dictationCounter() const { return m_dictation.number(); }

    // A distance of less than 2 stays, an animated request of 24 or more animates, anything else jumps.
    static ScrollAction scrollActionForDistance(double distance, bool animate);

    // The send button and Enter.
    Q_INVOKABLE void send();
    QCoro::Task<> sendMessage(std::optional<QString> text = std::nullopt);
    // The whole conversation again; a visible load shows the progress indicator while it waits.
    QCoro::Task<> loadMessages(bool scrollToBottom = true, bool silent = false);
    Q_INVOKABLE void reload();
    Q_INVOKABLE void toggleSpeechRecognition();
    QCoro::Task<> startListening();
    QCoro::Task<> stopListening();
    // The add button.
    Q_INVOKABLE void openAttachments();
    // A long press on a bubble.
    Q_INVOKABLE void openMessageSheet(int row);
    // The header's menu: "reminder", "report" or "block".
    Q_INVOKABLE void handleTopMenuAction(const QString &action);
    // A picture in a bubble, and a file card's download button.
    Q_INVOKABLE void openImage(int row);
    Q_INVOKABLE void downloadFile(int row);
    Q_INVOKABLE void setInputFocused(bool focused);
    // The back arrow.
    Q_INVOKABLE void close();
    // After scrollToEndRequested: what the list does for its own extent and offset.
    Q_INVOKABLE ScrollAction scrollActionFor(double maxExtent, double offset, bool animate) const;
    // The view reports each swapped frame while waitingForFrame is set.
    Q_INVOKABLE void onFrameSwapped();

    QCoro::Task<> reportMessage(qint64 messageId);
    QCoro::Task<> confirmBlockFriend();
    void scheduleScrollToBottom(bool animate);

    void classBegin() override {}
    void componentComplete() override;

signals:
    void environmentChanged();
    void friendChanged();
    void friendAvatarChanged();
    void isLoadingChanged();
    void isSendingChanged();
    void inputTextChanged();
    // The page itself replaced the field's text: the caret goes to its end.
    void inputTextReplaced();
    void canSendChanged();
    void voiceTextChanged();
    void isListeningChanged();
    void themeChanged();
    void waitingForFrameChanged();
    void blockingChanged();
    // After the next frame: the list asks scrollActionFor and moves.
    void scrollToEndRequested(bool animate);

private:
    void setBlocking(bool blocking);
    void onTick();
    void onLifecycle(AppLifecycleSource::Event event);
    void beginVisibleLoad();
    void endVisibleLoad();
    void setSending(bool sending);
    void replaceInputText(const QString &text);
    void setVoiceText(const QString &text);
    void showMessage(const QString &text, bool failure = false,
                     std::chrono::milliseconds duration = std::chrono::milliseconds(4000));
    void copyToClipboard(const QString &text);
    QString themeKey() const;
    QCoro::Task<> loadCurrentUser();
    QCoro::Task<> runMessageSheet(int row);
    QCoro::Task<> runFullText(QString text);
    QCoro::Task<> runImage(QString source, std::optional<qint64> fileId, QString fileName);

    qint64 m_friendId = 0;
    QString m_friendName;
    PrivateMessageModel *m_messages;
    QString m_lastSignature;
    std::optional<QString> m_friendAvatar;
    std::optional<qint64> m_currentUserId;
    bool m_userLoading = false;
    std::optional<QString> m_userTheme;
    int m_visibleLoads = 1; // the opening load shows the indicator from the start
    int m_loadsInFlight = 0;
    bool m_windowAway = false; // minimised or hidden: the reload waits
    qint64 m_loadSequence = 0;
    qint64 m_appliedSequence = 0;
    bool m_isSending = false;
    bool m_blocking = false;
    QString m_inputText;
    QString m_voiceText;
    int m_scrollRequestId = 0;
    std::shared_ptr<ChatSpeechInput> m_speech;
    std::unique_ptr<TimerHandle> m_refreshTimer;
    std::unique_ptr<TimerHandle> m_focusWait;
    std::vector<std::unique_ptr<TimerHandle>> m_scrollAttempts;
    FrameQueue m_frames{this, [this] { emit waitingForFrameChanged(); }};
    // Last: it goes before anything its signals reach.
    Dictation m_dictation{QStringLiteral("ChatPage"), this};
};
