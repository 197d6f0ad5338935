#pragma once

#include "core/friend_choice.h"
#include "core/guestbook_reply.h"
#include "social_page_setup.h"
#include "ui/dialog_state.h"
#include "ui/page_environment.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>
#include <optional>

class ImagePicker;

// "选择可见的好友": a box per friend; a tick or untick is told at once, and
// both buttons only close.
class FriendSelectorState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the dialog opener")
    Q_PROPERTY(QVariantList friends READ friends NOTIFY friendsChanged)

public:
    using Toggled = std::function<void(qint64 id, bool ticked)>;
    FriendSelectorState(QList<FriendChoice> friends, QList<qint64> chosen, Toggled toggled, QObject *parent = nullptr);
    // Per friend: "id", "name", "ticked", "tickable".
    QVariantList friends() const;
    Q_INVOKABLE void setTicked(int row, bool ticked);
    Q_INVOKABLE void close();

signals:
    void friendsChanged();

private:
    QList<FriendChoice> m_friends;
    QList<qint64> m_chosen;
    Toggled m_toggled;
};

class FriendSelectorOpener
{
public:
    virtual ~FriendSelectorOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<> openFriendSelector(QList<FriendChoice> friends, QList<qint64> chosen,
                                             FriendSelectorState::Toggled toggled) = 0;
};

// What the composer needs beyond the social pages' setup: the picture
// library and the friend selector.
struct StickyNoteComposerParts
{
    std::shared_ptr<ImagePicker> images;
    std::shared_ptr<FriendSelectorOpener> friendSelector;
};

// The composer's pictures in picking order, each with its own upload state
// and server id, so removals and failures touch exactly their own picture.
class ComposerPictureModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the composer")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum class Upload { Running, Done, Failed };
    struct Picture
    {
        qint64 key = 0; // the picture's identity for this page
        QString path;
        Upload upload = Upload::Running;
        std::optional<qint64> imageId;
    };
    enum Role { SourceRole = Qt::UserRole + 1, UploadingRole };

    explicit ComposerPictureModel(QObject *parent = nullptr);
    const QList<Picture> &pictures() const { return m_pictures; }
    void append(const QList<Picture> &pictures);
    void removeAt(int row);
    void removeFailed();
    // False when the picture is gone meanwhile.
    bool finish(qint64 key, std::optional<qint64> imageId);
    QList<qint64> imageIds() const; // of uploaded pictures, in picture order

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    QList<Picture> m_pictures;
};

// The sticky-note composer: text (at most 500 characters), mood, colour,
// visibility with chosen friends, up to three pictures uploaded as soon as
// they are picked, and the post, after which the page closes with true.
class PostStickyNotePageState : public QObject, public QQmlParserStatus, public PageStart
{
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(PageEnvironment *environment READ environment WRITE setEnvironment NOTIFY environmentChanged)
    Q_PROPERTY(double ownerId READ ownerIdNumber WRITE setOwnerIdNumber NOTIFY environmentChanged)
    Q_PROPERTY(QString text READ text WRITE setText NOTIFY textChanged)
    Q_PROPERTY(int textLimit READ textLimit CONSTANT)
    Q_PROPERTY(bool configLoading READ configLoading NOTIFY configChanged)
    Q_PROPERTY(QVariantList moodTags READ moodTags NOTIFY configChanged)
    Q_PROPERTY(QStringList bgColors READ bgColors NOTIFY configChanged)
    Q_PROPERTY(QString mood READ mood NOTIFY moodChanged)
    Q_PROPERTY(QString color READ color NOTIFY colorChanged)
    Q_PROPERTY(QString visibility READ visibility NOTIFY visibilityChanged)
    Q_PROPERTY(QString specificDescription READ specificDescription NOTIFY visibilityChanged)
    Q_PROPERTY(ComposerPictureModel *pictures READ pictures CONSTANT)
    Q_PROPERTY(bool uploading READ uploading NOTIFY busyChanged)
    Q_PROPERTY(bool posting READ posting NOTIFY busyChanged)
    Q_PROPERTY(bool canPost READ canPost NOTIFY busyChanged)
    Q_PROPERTY(bool canAddPicture READ canAddPicture NOTIFY busyChanged)
    Q_PROPERTY(QString addPictureText READ addPictureText NOTIFY busyChanged)

public:
    struct Setup
    {
        SocialPageSetup page;
        StickyNoteComposerParts parts;
    };
    static constexpr int kTextLimit = 500;
    static constexpr int kMaxPictures = 3;

    explicit PostStickyNotePageState(QObject *parent = nullptr);
    PostStickyNotePageState(Setup setup, qint64 ownerId, QObject *parent = nullptr);
    ~PostStickyNotePageState() override;

    void start() override;

    void setEnvironment(PageEnvironment *environment);
    qint64 ownerId() const { return m_ownerId; }
    void setOwnerId(qint64 ownerId);
    // The view's number form of the id (QML numbers are doubles).
    double ownerIdNumber() const { return double(m_ownerId); }
    void setOwnerIdNumber(double ownerId) { setOwnerId(qint64(ownerId)); }
    QString text() const { return m_text; }
    void setText(const QString &text);
    int textLimit() const { return kTextLimit; }
    bool configLoading() const { return m_configLoading; }
    QVariantList moodTags() const; // {"key", "emoji", "label"}
    QStringList bgColors() const;  // only the colours the rule can read
    QString mood() const { return m_mood.value_or(QString()); }
    QString color() const { return m_color; }
    QString visibility() const { return m_visibility; }
    QString specificDescription() const;
    QList<qint64> chosenFriends() const { return m_chosenFriends; }
    ComposerPictureModel *pictures() const { return m_pictures; }
    bool uploading() const { return m_uploading; }
    bool posting() const { return m_posting; }
    // Posting waits for the uploads, so no picked picture is left behind.
    bool canPost() const { return !m_posting && !m_uploading; }
    bool canAddPicture() const { return !m_uploading && m_pictures->rowCount() < kMaxPictures; }
    QString addPictureText() const;

    QCoro::Task<> loadConfig();
    QCoro::Task<> loadFriends();
    QCoro::Task<> pickImage();
    QCoro::Task<> post();
    Q_INVOKABLE void tapMood(const QString &key);
    Q_INVOKABLE void chooseColor(const QString &color);
    Q_INVOKABLE void chooseVisibility(const QString &value);
    Q_INVOKABLE void addPictures();
    Q_INVOKABLE void removePicture(int row);
    Q_INVOKABLE void postNote();
    // The back arrow: the page before, with no note posted.
    Q_INVOKABLE void goBack();

    void classBegin() override {}
    void componentComplete() override;

signals:
    void environmentChanged();
    void textChanged();
    void configChanged();
    void moodChanged();
    void colorChanged();
    void visibilityChanged();
    void busyChanged();

private:
    void takeSetup(PageEnvironment &environment) override;
    void showMessage(const QString &text, bool failure = false);
    void setBusy(bool uploading, bool posting);
    void toggleFriend(qint64 id, bool ticked);
    QCoro::Task<> uploadNew(QList<qint64> keys);
    QCoro::Task<> showFriendSelector();

    Setup m_setup;
    qint64 m_ownerId = 0;
    QString m_text;
    GuestbookConfig m_config;
    bool m_configLoading = true;
    std::optional<QString> m_mood;
    QString m_color;
    QString m_visibility = QStringLiteral("all_friends");
    QList<qint64> m_chosenFriends;
    QList<FriendChoice> m_friends;
    ComposerPictureModel *m_pictures;
    qint64 m_nextKey = 1;
    bool m_uploading = false;
    bool m_posting = false;
};
