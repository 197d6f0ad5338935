#pragma once

#include "core/guestbook_reply.h"
#include "social_page_setup.h"
#include "ui/page_environment.h"
#include "ui/time_text_ticker.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QSet>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>
#include <optional>

class ApiService;
class Clock;
class TimerFactory;

namespace social {
struct KeyedRows;
}

// The wall's notes in the server's order, each read by the wall's rules:
// colour, tilt, mood, pictures, time, reactions, replies and the menu.
class GuestbookNoteModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the guestbook page")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        NoteIdRole = Qt::UserRole + 1,
        AuthorRole,
        ContentRole,
        ColorRole,
        RotationRole,
        MoodEmojiRole,
        MenuActionRole, // "delete" or "report"
        MenuLabelRole,
        ImageUrlsRole,
        TileSizeRole, // 0: none or one picture across the card
        TimeLabelRole,
        ReactionsRole, // {"type", "emoji", "count"}
        RepliesRole,   // {"id", "author", "content", "time", "pressAction"}
    };

    struct Context
    {
        const ApiService *api = nullptr;
        const Clock *clock = nullptr;
        QTimeZone zone = QTimeZone::systemTimeZone();
        GuestbookConfig config;
        std::optional<qint64> userId;
        // Keep the "5分钟前" of the notes and replies current; none: they stay.
        std::shared_ptr<TimerFactory> timers;
    };

    explicit GuestbookNoteModel(QObject *parent = nullptr);
    void setContext(Context context);
    void setNotes(QList<GuestbookNote> notes);
    const QList<GuestbookNote> &notes() const { return m_notes; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    friend struct social::KeyedRows; // its row signals

    QDateTime nextTimeLabelChange(const QDateTime &now) const;

    Context m_context;
    QList<GuestbookNote> m_notes;
    TimeTextTicker m_ticker;
};

// The guestbook wall: the user's profile, the configuration and the notes
// (loaded one after the other), marking the wall viewed once, and the
// actions on its cards: replies, reactions, deleting and reporting; the
// composer opens from here.
class GuestbookPageState : public QObject, public QQmlParserStatus, public SocialPageStart
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PageEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(bool profileFailed READ profileFailed NOTIFY userChanged)
    Q_PROPERTY(bool canPost READ canPost NOTIFY userChanged)
    Q_PROPERTY(GuestbookNoteModel *notes READ notes CONSTANT)

public:
    using Setup = SocialPageSetup;

    explicit GuestbookPageState(QObject *parent = nullptr);
    explicit GuestbookPageState(Setup setup, QObject *parent = nullptr);
    ~GuestbookPageState() override;

    void start() override;

    void setEnvironment(PageEnvironment *environment);
    bool isLoading() const { return m_isLoading; }
    bool profileFailed() const { return m_profileFailed; }
    bool canPost() const { return m_userId.has_value(); }
    GuestbookNoteModel *notes() const { return m_notes; }
    std::optional<qint64> userId() const { return m_userId; }
    QString themeKey() const { return m_themeKey.value_or(QStringLiteral("light")); }
    bool wasViewed() const { return m_viewed; }

    // The opening steps: profile, configuration, notes.
    QCoro::Task<> init();
    QCoro::Task<> loadMessages();
    // Runs the opening steps again (the error view's "重试").
    Q_INVOKABLE void retry();
    // Pulled down or F5.
    Q_INVOKABLE void reload();
    Q_INVOKABLE void openPostPage();
    Q_INVOKABLE void showReplyDialog(int row);
    Q_INVOKABLE void addReaction(int row, const QString &type);
    Q_INVOKABLE void showReactionPicker(int row);
    Q_INVOKABLE void chooseMenuAction(int row);
    Q_INVOKABLE void pressReply(int row, int replyIndex);
    Q_INVOKABLE void showImageViewer(int row, int imageIndex);
    // The viewer's download: this system gives no place to save to.
    void downloadImage();

    QCoro::Task<> submitReply(qint64 noteId, qint64 authorId, QString text);
    QCoro::Task<> react(qint64 noteId, QString type);
    QCoro::Task<> deleteMessage(qint64 id);
    QCoro::Task<> postAndReload();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void environmentChanged();
    void isLoadingChanged();
    void userChanged();
    // The wall was marked viewed (once per page life).
    void viewed();

private:
    // A note of this wall was posted: it is shown, with the message.
    void noteLanded();
    void setLoading(bool loading);
    void showMessage(const QString &text, bool failure = false);
    void reloadDetached();
    void updateContext();
    std::optional<QJsonObject> noteAt(int row) const;
    QCoro::Task<> getCurrentUserId();
    QCoro::Task<> loadConfig();
    QCoro::Task<> markViewed();
    QCoro::Task<> runReplyDialog(qint64 noteId, qint64 authorId);
    QCoro::Task<> runReactionPicker(qint64 noteId);
    QCoro::Task<> report(qint64 id, bool reply);

    bool m_initRunning = false;
    bool m_isLoading = true;
    bool m_profileFailed = false;
    bool m_viewed = false;
    GuestbookNoteModel *m_notes;
    GuestbookConfig m_config;
    std::optional<qint64> m_userId;
    std::optional<QString> m_themeKey;
    QSet<qint64> m_deleting; // notes and replies whose deletion is on its way
};
