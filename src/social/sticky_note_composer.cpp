/*
 * Runs the sticky-note composer: the friend selector's ticks, the list of attached pictures, and
 * the page state that loads, edits, uploads and posts. start() launches the config and friends
 * loads side by side, and user actions launch further detached coroutines. A picked picture enters
 * the list as Running under its own key, uploadNew() settles it by that key, and post() sends the
 * ids gathered so far. The page can be destroyed during an await, so a coroutine checks a QPointer
 * before it touches members again. Uploading and posting are separate flags that change through
 * setBusy().
 */
#include "sticky_note_composer.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/json_read.h"
#include "core/log_service.h"
#include "guestbook_rules.h"
#include "platform/image_picker.h"
#include "social_page_environment.h"
#include "social_records.h"
#include "ui/message_bar_queue.h"
#include "ui/text_limit.h"

#include <QUrl>
#include <QVariantMap>

FriendSelectorState::FriendSelectorState(QList<FriendChoice> friends, QList<qint64> chosen, Toggled toggled,
                                         QObject *parent)
    : DialogState(nullptr, parent)
    , m_friends(std::move(friends))
    , m_chosen(std::move(chosen))
    , m_toggled(std::move(toggled))
{}

// A friend without an id is listed with id 0 as a filler, so the view has to go by "tickable" and
// not by the id.
QVariantList FriendSelectorState::friends() const
{
    QVariantList list;
    for (const FriendChoice &choice : m_friends) {
        list.append(QVariantMap{{QStringLiteral("id"), choice.id.value_or(0)},
                                {QStringLiteral("name"), choice.name},
                                {QStringLiteral("ticked"), choice.id && m_chosen.contains(*choice.id)},
                                {QStringLiteral("tickable"), choice.id.has_value()}});
    }
    return list;
}

void FriendSelectorState::setTicked(int row, bool ticked)
{
    // Rows index m_friends, whose order friends() keeps. A friend without an id cannot be ticked.
    if (row < 0 || row >= m_friends.size() || !m_friends.at(row).id)
        return;
    const qint64 id = *m_friends.at(row).id;
    // Repeating the present state ends here, so m_chosen gains no duplicate and the callback runs
    // just for real changes.
    if (ticked == m_chosen.contains(id))
        return;
    if (ticked)
        m_chosen.append(id);
    else
        m_chosen.removeAll(id);
    // m_chosen is the dialog's own list; the callback passes each change on at once, so a tick
    // counts without waiting for the dialog to close.
    if (m_toggled)
        m_toggled(id, ticked);
    emit friendsChanged();
}

void FriendSelectorState::close()
{
    finish(true);
}

ComposerPictureModel::ComposerPictureModel(QObject *parent)
    : QAbstractListModel(parent)
{}

void ComposerPictureModel::append(const QList<Picture> &pictures)
{
    if (pictures.isEmpty())
        return;
    // The last row is inclusive: with 1 picture held and 2 added, rows 1 to 2 are announced. An
    // empty addition would put the last row before the first, hence the early return.
    beginInsertRows({}, int(m_pictures.size()), int(m_pictures.size() + pictures.size()) - 1);
    m_pictures.append(pictures);
    endInsertRows();
    emit countChanged();
}

void ComposerPictureModel::removeAt(int row)
{
    if (row < 0 || row >= m_pictures.size())
        return;
    beginRemoveRows({}, row, row);
    m_pictures.removeAt(row);
    endRemoveRows();
    emit countChanged();
}

void ComposerPictureModel::removeFailed()
{
    // Goes backwards so that a removal shifts only rows already visited.
    for (int row = int(m_pictures.size()) - 1; row >= 0; --row) {
        if (m_pictures.at(row).upload == Upload::Failed)
            removeAt(row);
    }
}

// Searches by key because rows can shift while an upload runs. An empty `imageId` marks the upload
// as failed; false means that the picture is no longer in the list.
bool ComposerPictureModel::finish(qint64 key, std::optional<qint64> imageId)
{
    for (int row = 0; row < m_pictures.size(); ++row) {
        Picture &picture = m_pictures[row];
        if (picture.key != key)
            continue;
        picture.upload = imageId ? Upload::Done : Upload::Failed;
        picture.imageId = imageId;
        emit dataChanged(index(row), index(row), {UploadingRole});
        return true;
    }
    return false;
}

QList<qint64> ComposerPictureModel::imageIds() const
{
    QList<qint64> ids;
    // Keeps the list's order. Pictures still uploading or failed hold no id and are passed over.
    for (const Picture &picture : m_pictures) {
        if (picture.imageId)
            ids << *picture.imageId;
    }
    return ids;
}

int ComposerPictureModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which would be one of its items, has no rows.
    return parent.isValid() ? 0 : int(m_pictures.size());
}

QVariant ComposerPictureModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const Picture &picture = m_pictures.at(index.row());
    switch (role) {
    case SourceRole: return QUrl::fromLocalFile(picture.path).toString();
    case UploadingRole: return picture.upload == Upload::Running;
    default: return {};
    }
}

QHash<int, QByteArray> ComposerPictureModel::roleNames() const
{
    return {{SourceRole, "source"}, {UploadingRole, "uploading"}};
}

PostStickyNotePageState::PostStickyNotePageState(QObject *parent)
    : QObject(parent)
    , m_color(guestbook::kDefaultColor)
    , m_pictures(new ComposerPictureModel(this))
{}

PostStickyNotePageState::PostStickyNotePageState(Setup setup, qint64 ownerId, QObject *parent)
    : QObject(parent)
    , PageStart(SetupSource::Given)
    , m_setup(std::move(setup))
    , m_ownerId(ownerId)
    , m_color(guestbook::kDefaultColor)
    , m_pictures(new ComposerPictureModel(this))
{}

PostStickyNotePageState::~PostStickyNotePageState() = default;

void PostStickyNotePageState::setEnvironment(PageEnvironment *environment)
{
    changeEnvironment(environment, [this] { emit environmentChanged(); });
}

void PostStickyNotePageState::setOwnerId(qint64 ownerId)
{
    // The owner is fixed once the page has started.
    if (isStarted() || m_ownerId == ownerId)
        return;
    m_ownerId = ownerId;
    emit environmentChanged();
}

void PostStickyNotePageState::componentComplete()
{
    markComplete();
}

void PostStickyNotePageState::takeSetup(PageEnvironment &environment)
{
    const SocialPageSetup page = SocialPageSetup::from(environment);
    // SocialPageSetup::from takes its environment from shared(), which makes one if there is none,
    // so page.social is not null here.
    m_setup = {page, {page.social->noteImages, page.social->friendSelector}};
}

void PostStickyNotePageState::start()
{
    // The client is tested first, so that a call without one does not use up the single start.
    if (!m_setup.page.api || !beginStart())
        return;
    runDetached(loadConfig(), QStringLiteral("PostStickyNotePage.loadConfig"));
    runDetached(loadFriends(), QStringLiteral("PostStickyNotePage.loadFriends"));
}

void PostStickyNotePageState::setText(const QString &text)
{
    if (TextLimit::keepWithin(m_text, text, kTextLimit))
        emit textChanged();
}

QVariantList PostStickyNotePageState::moodTags() const
{
    QVariantList moods;
    const QJsonObject tags = m_config.values.value(QStringLiteral("mood_tags")).toObject();
    // QJsonObject does not keep the order in which keys were sent, so the order comes from the
    // separate moodOrder list.
    for (const QString &key : jsonread::keysInOrder(tags, m_config.moodOrder)) {
        const QJsonObject entry = tags.value(key).toObject();
        moods.append(QVariantMap{
            {QStringLiteral("key"), key},
            {QStringLiteral("emoji"), social::optionalText(entry, QStringLiteral("emoji")).value_or(QString())},
            {QStringLiteral("label"), social::optionalText(entry, QStringLiteral("label")).value_or(QString())}});
    }
    return moods;
}

QStringList PostStickyNotePageState::bgColors() const
{
    return guestbook::readableColors(m_config.values);
}

QString PostStickyNotePageState::specificDescription() const
{
    if (m_visibility == QLatin1String("specific_friends") && !m_chosenFriends.isEmpty())
        return QStringLiteral("已选择 ") + QString::number(m_chosenFriends.size()) + QStringLiteral(" 位好友");
    return QStringLiteral("选择特定好友可见");
}

QString PostStickyNotePageState::addPictureText() const
{
    // The 3 is written into the text rather than taken from kMaxPictures, so a new limit has to be
    // changed in both places.
    return QStringLiteral("添加图片 (") + QString::number(m_pictures->rowCount()) + QStringLiteral("/3)");
}

void PostStickyNotePageState::showMessage(const QString &text, bool failure)
{
    if (m_setup.page.messageBar)
        m_setup.page.messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal);
}

// Takes both flags so that a change gives one signal. A caller passes the flag it does not own as
// it stands, as in setBusy(true, m_posting), which keeps an upload and a post from clearing each
// other's flag.
void PostStickyNotePageState::setBusy(bool uploading, bool posting)
{
    if (m_uploading == uploading && m_posting == posting)
        return;
    m_uploading = uploading;
    m_posting = posting;
    emit busyChanged();
}

QCoro::Task<> PostStickyNotePageState::loadConfig()
{
    QPointer<PostStickyNotePageState> self(this);
    ApiService *api = m_setup.page.api;
    std::optional<QString> failure;
    GuestbookConfig config;
    try {
        config = co_await api->getGuestbookConfig();
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    // After a failure the config keeps its earlier value, but loading still ends and configChanged
    // is still sent, so the page does not stay in its loading state.
    if (!failure)
        m_config = std::move(config);
    m_configLoading = false;
    emit configChanged();
    if (failure)
        showMessage(QStringLiteral("加载配置失败: ") + *failure, true);
}

QCoro::Task<> PostStickyNotePageState::loadFriends()
{
    QPointer<PostStickyNotePageState> self(this);
    ApiService *api = m_setup.page.api;
    try {
        const QList<QJsonObject> friends = co_await api->getFriendsList();
        if (!self)
            co_return;
        m_friends.clear();
        for (const QJsonObject &record : friends) {
            // Only an integer id can be posted as a visible user.
            const QJsonValue id = record.value(QStringLiteral("friend_id"));
            // toInteger() gives 0 for a number with a fraction, so 12.5 fails the comparison while
            // 12 passes. An id sent as text is refused too, unlike in social::idOf. Such a friend
            // stays in the list without an id and cannot be ticked.
            const bool integer = id.isDouble() && id.toDouble() == double(id.toInteger());
            m_friends.append(
                {integer ? std::optional<qint64>(id.toInteger()) : std::nullopt,
                 social::optionalText(record, QStringLiteral("friend_username")).value_or(QStringLiteral("好友"))});
        }
    } catch (const std::exception &error) {
        // This failure is logged without a message on the page, and the list stays as it was.
        if (self)
            print(QStringLiteral("加载好友列表失败: ") + describeFailure(error));
    }
}

void PostStickyNotePageState::tapMood(const QString &key)
{
    // Tapping the chosen mood again clears it.
    if (m_mood == key)
        m_mood.reset();
    else
        m_mood = key;
    emit moodChanged();
}

void PostStickyNotePageState::chooseColor(const QString &color)
{
    // A text that does not read as a colour is ignored and the present colour stays.
    if (m_color == color || !guestbook::colorOfText(color))
        return;
    m_color = color;
    emit colorChanged();
}

void PostStickyNotePageState::chooseVisibility(const QString &value)
{
    static const QStringList values{QStringLiteral("all_friends"), QStringLiteral("specific_friends"),
                                    QStringLiteral("private")};
    if (!values.contains(value))
        return;
    if (m_visibility != value) {
        m_visibility = value;
        emit visibilityChanged();
    }
    // Stands outside the change test above, so choosing specific_friends a second time opens the
    // selector again to edit the choice.
    if (value == QLatin1String("specific_friends") && isStarted())
        runDetached(showFriendSelector(), QStringLiteral("PostStickyNotePage.friendSelector"));
}

void PostStickyNotePageState::toggleFriend(qint64 id, bool ticked)
{
    if (ticked && !m_chosenFriends.contains(id))
        m_chosenFriends.append(id);
    else if (!ticked)
        m_chosenFriends.removeAll(id);
    // The count of chosen friends is part of specificDescription(), so a tick is announced through
    // the visibility signal.
    emit visibilityChanged();
}

QCoro::Task<> PostStickyNotePageState::showFriendSelector()
{
    // The local copy keeps the opener alive through the await even if the page goes away.
    const std::shared_ptr<FriendSelectorOpener> opener = m_setup.parts.friendSelector;
    if (!opener)
        co_return;
    QPointer<PostStickyNotePageState> self(this);
    // Holds a QPointer and not `this`, because the dialog may report a tick after the page is
    // gone.
    FriendSelectorState::Toggled toggled = [self](qint64 id, bool ticked) {
        if (self)
            self->toggleFriend(id, ticked);
    };
    co_await opener->openFriendSelector(m_friends, m_chosenFriends, std::move(toggled));
}

void PostStickyNotePageState::addPictures()
{
    if (isStarted() && canAddPicture())
        runDetached(pickImage(), QStringLiteral("PostStickyNotePage.pickImage"));
}

QCoro::Task<> PostStickyNotePageState::pickImage()
{
    QPointer<PostStickyNotePageState> self(this);
    const std::shared_ptr<ImagePicker> images = m_setup.parts.images;
    if (!images || !canAddPicture())
        co_return;
    QList<PickedImage> picked;
    std::optional<QString> failure;
    try {
        picked = co_await images->pickFromLibrary(true, ImageLimits{1920, 1920, 85});
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    if (failure) {
        print(QStringLiteral("选择图片失败: ") + *failure);
        showMessage(QStringLiteral("选择图片失败: ") + *failure, true);
        co_return;
    }
    // A picking that ends after another filled the slots adds nothing.
    const qsizetype room = kMaxPictures - m_pictures->rowCount();
    // The state is read afresh after the await: another picking may have begun its upload
    // meanwhile, and then this one is dropped whole.
    if (picked.isEmpty() || room <= 0 || m_uploading)
        co_return;
    QList<ComposerPictureModel::Picture> added;
    QList<qint64> keys;
    // With one free slot and three pictures picked, the first is kept and the other two are
    // dropped without a message.
    for (const PickedImage &image : picked.mid(0, room)) {
        added.append({m_nextKey, image.path, ComposerPictureModel::Upload::Running, std::nullopt});
        // Keys come from a counter and are not reused, so one still names its picture after rows
        // have moved.
        keys.append(m_nextKey++);
    }
    m_pictures->append(added);
    co_await uploadNew(keys);
}

QCoro::Task<> PostStickyNotePageState::uploadNew(QList<qint64> keys)
{
    QPointer<PostStickyNotePageState> self(this);
    ApiService *api = m_setup.page.api;
    setBusy(true, m_posting);
    int successes = 0;
    int failures = 0;
    // Uploads run one after another, and a failed one does not stop those behind it.
    for (const qint64 key : keys) {
        QString path;
        // The path is copied out of the list, which may change during the upload's await.
        for (const ComposerPictureModel::Picture &picture : m_pictures->pictures()) {
            if (picture.key == key)
                path = picture.path;
        }
        if (path.isEmpty())
            continue; // removed meanwhile
        std::optional<qint64> imageId;
        try {
            const QJsonObject reply = co_await api->uploadImage(path);
            if (!self)
                co_return;
            // A reply without a usable image_id leaves imageId empty and so counts as a failure,
            // just like a thrown error.
            imageId = social::idOf(reply, QStringLiteral("image_id"));
            if (!imageId)
                print(QStringLiteral("图片上传失败: ") + QStringLiteral("no image_id"));
        } catch (const std::exception &error) {
            if (!self)
                co_return;
            print(QStringLiteral("图片上传失败: ") + describeFailure(error));
        }
        m_pictures->finish(key, imageId);
        // The conditional yields the counter itself, so the increment lands on one of the two
        // variables.
        ++(imageId ? successes : failures);
    }
    // Left meanwhile: the draft these pictures were for is gone.
    if (hasLeft())
        co_return;
    // Failed pictures go before the flag drops, so their slots are already free when busyChanged
    // is sent.
    m_pictures->removeFailed();
    setBusy(false, m_posting);
    if (failures == 0)
        showMessage(QStringLiteral("成功上传") + QString::number(successes) + QStringLiteral("张图片"));
    else if (successes > 0)
        showMessage(QStringLiteral("成功上传") + QString::number(successes) + QStringLiteral("张，失败")
                    + QString::number(failures) + QStringLiteral("张"));
    else
        showMessage(QStringLiteral("图片上传失败，请重试"), true);
}

void PostStickyNotePageState::removePicture(int row)
{
    if (row < 0 || row >= m_pictures->rowCount())
        return;
    // A picture still uploading is under its overlay and cannot be removed.
    if (m_pictures->pictures().at(row).upload == ComposerPictureModel::Upload::Running)
        return;
    m_pictures->removeAt(row);
    // Neither flag changed, so setBusy() would stay silent; the signal is sent directly for the
    // new picture count.
    emit busyChanged();
}

void PostStickyNotePageState::goBack()
{
    leave(m_setup.page.navigator);
}

void PostStickyNotePageState::postNote()
{
    if (isStarted() && canPost())
        runDetached(post(), QStringLiteral("PostStickyNotePage.post"));
}

QCoro::Task<> PostStickyNotePageState::post()
{
    QPointer<PostStickyNotePageState> self(this);
    if (!canPost())
        co_return;
    const QString content = m_text.trimmed();
    // The text is trimmed first, so one of nothing but spaces is refused as empty.
    if (content.isEmpty()) {
        showMessage(QStringLiteral("请输入便签内容"), true);
        co_return;
    }
    setBusy(m_uploading, true);
    ApiService::GuestbookPost note;
    note.moodTag = m_mood;
    note.bgColor = m_color;
    const QList<qint64> ids = m_pictures->imageIds();
    if (!ids.isEmpty()) {
        // The first picture goes out twice, alone in imageId and again in the full list; without
        // pictures neither field is set.
        note.imageId = ids.constFirst();
        note.imageIds = ids;
    }
    note.visibility = m_visibility;
    // Ticked friends are remembered when the visibility changes, so they are sent just for the
    // choice they belong to.
    if (m_visibility == QLatin1String("specific_friends"))
        note.visibleToUsers = m_chosenFriends;
    ApiService *api = m_setup.page.api;
    // Copied into locals because the page and its members may be gone once the await returns.
    const std::shared_ptr<SocialPageEnvironment> social = m_setup.page.social;
    const qint64 ownerId = m_ownerId;
    auto call = api->postGuestbookV2(content, m_ownerId, note);
    const std::optional<QString> failure = co_await failureOf(std::move(call));
    // `self` is tested first, since hasLeft() may run only on a living page. With the composer
    // gone, a successful post is announced through the shared notice so that the wall can still
    // learn of it; a failure passes without a message.
    if (!self || hasLeft()) {
        if (!failure && social)
            emit social->notePosts->postedAfterLeaving(ownerId);
        co_return;
    }
    if (failure) {
        // After a failure the page stays open with its draft, ready for another try.
        setBusy(m_uploading, false);
        showMessage(QStringLiteral("发布失败: ") + *failure, true);
        co_return;
    }
    // The posting flag is left set on success, as the page is closing; true tells the page below
    // that a note was posted.
    leave(m_setup.page.navigator, true);
}
