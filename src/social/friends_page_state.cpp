/*
 * Holds the friends tab's rows and runs the actions started from them. start gives the model its
 * context, then loads the friends and the user's theme as two separate tasks; loadFriends merges
 * the conversations into the friends and refills the model and the request banner. Actions on a
 * row turn it into a friend id and name at once and go on with those, because a reload may move
 * the rows while a dialog or call is pending. The coroutines keep a QPointer to the page and test
 * it after a wait before they touch its members again.
 */
#include "friends_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/friend_choice.h"
#include "core/log_service.h"
#include "core/theme_palette.h"
#include "keyed_rows.h"
#include "platform/clock.h"
#include "social_page_environment.h"
#include "social_records.h"
#include "social_routes.h"
#include "ui/message_bar_queue.h"
#include "ui/navigator.h"
#include "ui/unread_badge.h"

#include <QJsonDocument>

// The tick refreshes just the time texts, and skips an empty list, whose last row would be -1.
// m_ticker is the last member declared, so it is destroyed before the friends its callbacks read.
FriendListModel::FriendListModel(QObject *parent)
    : QAbstractListModel(parent)
    , m_ticker([this] {
        if (!m_friends.isEmpty())
            emit dataChanged(index(0), index(int(m_friends.size()) - 1), {TimeTextRole});
    })
{}

void FriendListModel::setContext(Context context)
{
    // Stored before the ticker starts, because nextTimeTextChange reads the zone from it.
    m_context = std::move(context);
    m_ticker.start(m_context.clock, m_context.timers, [this](const QDateTime &now) { return nextTimeTextChange(now); });
}

void FriendListModel::setFriends(QList<QJsonObject> friends)
{
    // Loaded again (back from a chat), the cards of the same friends stay,
    // and so does the one that has the keys.
    if (social::KeyedRows::replace(*this, m_friends, std::move(friends),
                                   [](const QJsonObject &record) { return friendIdOf(record).value_or(0); }))
        emit countChanged();
    // The new records carry other message times, so the moment worked out for the old ones may now
    // be too late or too early.
    m_ticker.rearm();
}

// Starts from the next change that the day brings to the texts and lets each card pull it earlier,
// never later. With midnight next and two cards whose weeks run out at 15:30 and 18:00, the result
// is 15:30.
QDateTime FriendListModel::nextTimeTextChange(const QDateTime &now) const
{
    QDateTime next = social::nextDayTextChange(now, m_context.zone);
    for (const QJsonObject &record : m_friends) {
        const std::optional<QDateTime> weekEnd =
            social::listTextWeekEnd(social::textOf(record, QStringLiteral("last_message_time")), now, m_context.zone);
        if (weekEnd && *weekEnd < next)
            next = *weekEnd;
    }
    return next;
}

int FriendListModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat: a row has no children.
    return parent.isValid() ? 0 : int(m_friends.size());
}

QVariant FriendListModel::data(const QModelIndex &index, int role) const
{
    // Also rejects a row outside the list, so the at() below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QJsonObject &record = m_friends.at(index.row());
    switch (role) {
    case NameRole: return friendNameOf(record);
    case InitialRole: {
        // A record may name the friend under either key; "friend_username" wins, then "username",
        // then the letter "U". The avatar below is looked up in the same manner.
        const std::optional<QString> name = social::optionalText(record, QStringLiteral("friend_username"));
        return social::avatarInitial(
            name.value_or(social::optionalText(record, QStringLiteral("username")).value_or(QStringLiteral("U"))));
    }
    case AvatarUrlRole: {
        std::optional<QString> path = social::optionalText(record, QStringLiteral("friend_avatar"));
        if (!path)
            path = social::optionalText(record, QStringLiteral("avatar_url"));
        return (m_context.api && path ? m_context.api->fullAvatarUrl(path) : std::nullopt).value_or(QString());
    }
    case LastMessageRole:
        return social::optionalText(record, QStringLiteral("last_message")).value_or(QStringLiteral("暂无消息"));
    case TimeTextRole: {
        // The ticker runs on the same clock, so a text computed at a tick agrees with the moment
        // the tick was set for. Without a clock the system time serves.
        const QDateTime now = m_context.clock ? m_context.clock->now() : QDateTime::currentDateTime();
        return social::listTimeText(social::textOf(record, QStringLiteral("last_message_time")), now, m_context.zone);
    }
    case BadgeTextRole: return UnreadBadge::text(social::idOf(record, QStringLiteral("unread_count")).value_or(0));
    case DeletingRole: return isDeleting(index.row());
    default: return {};
    }
}

QHash<int, QByteArray> FriendListModel::roleNames() const
{
    return {{NameRole, "name"},           {InitialRole, "initial"},
            {AvatarUrlRole, "avatarUrl"}, {LastMessageRole, "lastMessage"},
            {TimeTextRole, "timeText"},   {BadgeTextRole, "badgeText"},
            {DeletingRole, "deleting"}};
}

// Goes from the row to the friend's id, as the marks are kept by id. A row out of range or a
// record without an id counts as not deleting.
bool FriendListModel::isDeleting(int row) const
{
    if (row < 0 || row >= m_friends.size())
        return false;
    const std::optional<qint64> id = friendIdOf(m_friends.at(row));
    return id && isDeletingFriend(*id);
}

// Marks a friend rather than a row, so the mark holds when setFriends replaces or reorders the
// list. It stays until it is taken off here, even if the friend has left the list.
void FriendListModel::setDeleting(qint64 friendId, bool deleting)
{
    if (deleting == m_deleting.contains(friendId))
        return;
    if (deleting)
        m_deleting.insert(friendId);
    else
        m_deleting.remove(friendId);
    // The set is changed first, because views read DeletingRole again when dataChanged arrives. A
    // friend who is no longer listed gives no signal.
    for (int row = 0; row < m_friends.size(); ++row) {
        if (friendIdOf(m_friends.at(row)) == friendId)
            emit dataChanged(index(row), index(row), {DeletingRole});
    }
}

FriendsPageState::FriendsPageState(QObject *parent)
    : QObject(parent)
    , m_friends(new FriendListModel(this))
{}

FriendsPageState::FriendsPageState(Setup setup, QObject *parent)
    : QObject(parent)
    , SocialPageStart(std::move(setup))
    , m_friends(new FriendListModel(this))
{}

FriendsPageState::~FriendsPageState() = default;

void FriendsPageState::setEnvironment(PageEnvironment *environment)
{
    changeEnvironment(environment, [this] { emit environmentChanged(); });
}

void FriendsPageState::componentComplete()
{
    markComplete();
}

void FriendsPageState::start()
{
    // Everything that needs the setup waits for this; until it succeeds the page's actions do
    // nothing.
    if (!beginStart())
        return;
    // Comes before the loads, as the rows they bring are drawn with this service, clock and zone.
    m_friends->setContext({m_setup.api, m_setup.clock, m_setup.social->zone, m_setup.social->timers});
    runDetached(loadFriends(), QStringLiteral("FriendsPage.loadFriends"));
    // Runs beside the friends' load, so a theme that fails or is slow holds back no rows.
    runDetached(loadUserTheme(), QStringLiteral("FriendsPage.loadUserTheme"));
}

QString FriendsPageState::requestBannerText() const
{
    return QStringLiteral("你有 ") + QString::number(m_requests.size()) + QStringLiteral(" 条好友请求");
}

QString FriendsPageState::themeKey() const
{
    // Light until loadUserTheme has stored a theme. The three colours below all go through this
    // key, which is why one themeChanged covers them.
    return m_userTheme.value_or(QStringLiteral("light"));
}

QColor FriendsPageState::primaryColor() const
{
    return ThemePalette::forKey(themeKey()).primary;
}

QColor FriendsPageState::gradientStart() const
{
    return ThemePalette::forKey(themeKey()).gradientStart;
}

QColor FriendsPageState::gradientEnd() const
{
    return ThemePalette::forKey(themeKey()).gradientEnd;
}

void FriendsPageState::setLoading(bool loading)
{
    // The flag is true from construction, so the first load signals nothing at its start, only
    // when it ends.
    if (m_isLoading == loading)
        return;
    m_isLoading = loading;
    emit isLoadingChanged();
}

void FriendsPageState::showMessage(const QString &text, bool failure)
{
    if (m_setup.messageBar)
        m_setup.messageBar->show(text, failure ? MessageBarQueue::Tone::Error : MessageBarQueue::Tone::Normal);
}

void FriendsPageState::reload()
{
    // Before the start there is nothing to reload: start makes the first load itself.
    if (isStarted())
        runDetached(loadFriends(), QStringLiteral("FriendsPage.loadFriends"));
}

// Fetches friends, requests and conversations one after another and changes the page once all
// three are in. If the conversations fail, the friends and requests already fetched are dropped
// and the old rows and banner stay. Failures are reported here and not thrown on, so callers can
// go on after awaiting it.
QCoro::Task<> FriendsPageState::loadFriends()
{
    QPointer<FriendsPageState> self(this);
    if (!isStarted())
        co_return;
    ApiService *api = m_setup.api;
    setLoading(true);
    std::optional<QString> failure;
    try {
        const QList<QJsonObject> friends = co_await api->getFriendsList();
        if (!self)
            co_return;
        const QList<QJsonObject> requests = co_await api->getFriendRequests();
        if (!self)
            co_return;
        const QList<QJsonObject> summaries = co_await api->getConversations();
        if (!self)
            co_return;
        QJsonArray shown;
        for (const QJsonObject &summary : summaries)
            shown.append(summary);
        print(QStringLiteral("🔍 [FriendsPage] 会话列表: ")
              + QString::fromUtf8(QJsonDocument(shown).toJson(QJsonDocument::Compact)));
        // From here to the end nothing waits, so the rows, the banner and the loading flag change
        // together, without returning to the event loop between them.
        const QList<QJsonObject> merged = social::mergeConversationSummaries(friends, summaries);
        for (const QJsonObject &record : merged) {
            print(QStringLiteral("🔍 [FriendsPage] 好友 %1 (ID: %2) 未读数: %3, 最后消息: %4")
                      .arg(friendNameOf(record), social::textOf(record, QStringLiteral("friend_id")),
                           social::textOf(record, QStringLiteral("unread_count")),
                           social::textOf(record, QStringLiteral("last_message"))));
        }
        m_friends->setFriends(merged);
        m_requests = requests;
        emit requestsChanged();
        setLoading(false);
        co_return;
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    // A call that throws skips the tests inside the try block, so the page may be gone here too.
    if (!self)
        co_return;
    print(QStringLiteral("❌ [FriendsPage] 加载失败: ") + *failure);
    setLoading(false);
    showMessage(QStringLiteral("加载失败: ") + *failure);
}

QCoro::Task<> FriendsPageState::loadUserTheme()
{
    QPointer<FriendsPageState> self(this);
    ApiService *api = m_setup.api;
    try {
        const User user = co_await api->getUserProfile();
        if (!self)
            co_return;
        m_userTheme = user.theme;
        emit themeChanged();
    } catch (const std::exception &error) {
        // Only logged: the page keeps the colours it has, and the user sees no message.
        print(QStringLiteral("加载用户主题失败: ") + describeFailure(error));
    }
}

void FriendsPageState::openChat(int row)
{
    // The row comes from QML and may be stale, so it is checked against the present list. A friend
    // being deleted can't be opened.
    if (!isStarted() || row < 0 || row >= m_friends->rowCount() || m_friends->isDeleting(row))
        return;
    const QJsonObject &record = m_friends->friends().at(row);
    const std::optional<qint64> id = friendIdOf(record);
    if (!id)
        return;
    // The coroutine takes the id and name by value; the record is a reference into the list, which
    // a reload replaces.
    runDetached(openChatWith(*id, friendNameOf(record)), QStringLiteral("FriendsPage.openChat"));
}

QCoro::Task<> FriendsPageState::openChatWith(qint64 friendId, QString friendName)
{
    QPointer<FriendsPageState> self(this);
    Navigator *navigator = m_setup.navigator;
    if (!navigator)
        co_return;
    QCoro::Task<QVariant> closed = navigator->pushForResult(SocialRoutes::chatPage(friendId, friendName));
    // Resumes when the chat page closes. Whatever it closed with, messages may have been read or
    // sent there, so the unread counts and last messages are loaded again.
    co_await std::move(closed);
    if (self)
        runDetached(loadFriends(), QStringLiteral("FriendsPage.loadFriends"));
}

void FriendsPageState::showFriendReminder(int row)
{
    if (!isStarted() || row < 0 || row >= m_friends->rowCount() || m_friends->isDeleting(row))
        return;
    const QJsonObject &record = m_friends->friends().at(row);
    // The opener gets the setup, the id and the name rather than the page, and reports nothing
    // back; the list isn't reloaded for a reminder.
    if (const std::optional<qint64> id = friendIdOf(record))
        m_setup.social->friendReminders->openFriendReminder(m_setup, *id, friendNameOf(record));
}

void FriendsPageState::deleteFriend(int row)
{
    if (!isStarted() || row < 0 || row >= m_friends->rowCount() || m_friends->isDeleting(row))
        return;
    const QJsonObject &record = m_friends->friends().at(row);
    if (const std::optional<qint64> id = friendIdOf(record))
        runDetached(confirmDeleteFriend(*id, friendNameOf(record)), QStringLiteral("FriendsPage.deleteFriend"));
}

// Asks, marks the card, deletes, then reloads. The mark is set after the user confirms, so a
// cancelled question leaves the card as it was.
QCoro::Task<> FriendsPageState::confirmDeleteFriend(qint64 friendId, QString name)
{
    QPointer<FriendsPageState> self(this);
    // A copy of its own keeps the opener alive while its dialog is awaited, even if the page and
    // its setup go first.
    const std::shared_ptr<ConfirmOpener> confirm = m_setup.social->dialogs.confirm;
    ConfirmRequest request{QStringLiteral("确认删除"),
                           QStringLiteral("确定要删除好友 ") + name + QStringLiteral(" 吗？"), QStringLiteral("删除"),
                           true, false};
    const bool confirmed = co_await confirm->openConfirm(std::move(request));
    // Asked twice before the first answer: the first deletion is the one.
    if (!self || !confirmed || m_friends->isDeletingFriend(friendId))
        co_return;
    // Until the list without the friend is in, the card takes nothing: a
    // chat opened meanwhile would be with a friend about to go.
    m_friends->setDeleting(friendId, true);
    ApiService *api = m_setup.api;
    auto call = api->deleteFriend(friendId);
    // Turns a thrown error into its text; an empty optional means that the server deleted the
    // friend.
    const std::optional<QString> failure = co_await failureOf(std::move(call));
    if (!self)
        co_return;
    if (failure) {
        // The friend is still there, so the card must work again.
        m_friends->setDeleting(friendId, false);
        showMessage(QStringLiteral("删除失败: ") + *failure, true);
        co_return;
    }
    showMessage(QStringLiteral("已删除好友"));
    // Awaited rather than detached, so the mark outlasts the old list. loadFriends deals with its
    // own errors, so the mark comes off after a failed reload as well.
    co_await loadFriends();
    if (self)
        m_friends->setDeleting(friendId, false);
}

void FriendsPageState::showAddFriendDialog()
{
    // One search at a time: a second answer would stack its results on the first.
    if (isStarted() && !m_searching)
        runDetached(runAddFriendDialog(), QStringLiteral("FriendsPage.addFriend"));
}

QCoro::Task<> FriendsPageState::runAddFriendDialog()
{
    QPointer<FriendsPageState> self(this);
    const std::shared_ptr<FriendSearchOpener> dialogs = m_setup.social->dialogs.friendSearch;
    // Keeps each edit on the page, so the dialog opens next time with the last keyword, even after
    // it was cancelled. The dialog may call this after the page is gone, hence the weak pointer.
    const auto edited = [self](QString keyword) {
        if (!self || self->m_searchKeyword == keyword)
            return;
        self->m_searchKeyword = keyword;
        emit self->searchKeywordChanged();
    };
    QCoro::Task<std::optional<QString>> shown = dialogs->openFriendSearch(m_searchKeyword, edited);
    const std::optional<QString> keyword = co_await std::move(shown);
    // No keyword means the dialog was closed without a search.
    if (self && keyword)
        co_await searchUsers(*keyword);
}

QCoro::Task<> FriendsPageState::searchUsers(QString keyword)
{
    QPointer<FriendsPageState> self(this);
    // Tested here again, since another search may have begun while the dialog was open. A keyword
    // of three spaces ends here without a message, while " ann " is sent with its spaces.
    if (!isStarted() || m_searching || keyword.trimmed().isEmpty())
        co_return;
    ApiService *api = m_setup.api;
    std::optional<QString> failure;
    QList<QJsonObject> users;
    // Nothing waits between the test above and this line, so two calls can't both get through.
    m_searching = true;
    emit searchingChanged();
    try {
        // As typed: only the blank test trims.
        users = co_await api->searchUsers(keyword);
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return;
    // Cleared on success and failure alike, and before the results open, so a new search needn't
    // wait for them to be closed.
    m_searching = false;
    emit searchingChanged();
    if (failure) {
        showMessage(QStringLiteral("搜索失败: ") + *failure, true);
        co_return;
    }
    if (users.isEmpty()) {
        showMessage(QStringLiteral("未找到用户"));
        co_return;
    }
    const std::shared_ptr<UserSearchResultsOpener> results = m_setup.social->dialogs.searchResults;
    // Not a coroutine itself, so its capture isn't needed once it has returned the task. The inner
    // lambda is one, but captures nothing and can be a temporary.
    const auto request = [self](qint64 userId) -> QCoro::Task<bool> {
        if (!self)
            return []() -> QCoro::Task<bool> { co_return false; }();
        return self->sendFriendRequest(userId);
    };
    QCoro::Task<> shown = results->openSearchResults(users, api, request);
    co_await std::move(shown);
}

// Asks for a remark, then sends the request. False covers a closed remark dialog, a refusal and a
// page that is gone alike; the message bar tells the user of a refusal.
QCoro::Task<bool> FriendsPageState::sendFriendRequest(qint64 userId)
{
    QPointer<FriendsPageState> self(this);
    if (!isStarted())
        co_return false;
    const std::shared_ptr<FriendRemarkOpener> remarks = m_setup.social->dialogs.friendRemark;
    QPointer<MessageBarQueue> bar = m_setup.messageBar;
    // Holds the message bar and not the page, so the remark dialog can still show its notes if the
    // page goes.
    const auto notify = [bar](QString text) {
        if (bar)
            bar->show(text);
    };
    QCoro::Task<std::optional<QString>> asked = remarks->openFriendRemark(notify);
    const std::optional<QString> remark = co_await std::move(asked);
    // An empty remark still counts as an answer and is sent; just a missing one stops here.
    if (!self || !remark)
        co_return false;
    ApiService *api = m_setup.api;
    std::optional<QString> failure;
    QJsonObject reply;
    try {
        reply = co_await api->sendFriendRequest(userId, *remark);
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    }
    if (!self)
        co_return false;
    if (failure) {
        showMessage(QStringLiteral("发送失败: ") + *failure, true);
        co_return false;
    }
    // The server's own wording comes first, and the fixed text serves when the reply has none.
    showMessage(social::optionalText(reply, QStringLiteral("message")).value_or(QStringLiteral("好友请求已发送")));
    co_return true;
}

void FriendsPageState::showFriendRequests()
{
    if (isStarted())
        m_setup.social->friendRequests->openFriendRequests(*this);
}

QCoro::Task<bool> FriendsPageState::answerFriendRequest(qint64 friendshipId, bool accept)
{
    QPointer<FriendsPageState> self(this);
    if (!isStarted())
        co_return false;
    ApiService *api = m_setup.api;
    // One of the two calls is made, never both: the conditional operator evaluates just the chosen
    // side.
    QCoro::Task<QJsonObject> call =
        accept ? api->acceptFriendRequest(friendshipId) : api->rejectFriendRequest(friendshipId);
    const std::optional<QString> failure = co_await failureOf(std::move(call));
    if (!self)
        co_return false;
    if (failure) {
        showMessage(QStringLiteral("操作失败: ") + *failure, true);
        co_return false;
    }
    showMessage(accept ? QStringLiteral("已接受好友请求") : QStringLiteral("已拒绝好友请求"));
    // Detached, so the true below reaches the sheet at once and it can close without waiting for
    // the list. The reload also takes the answered request off the banner.
    runDetached(loadFriends(), QStringLiteral("FriendsPage.loadFriends"));
    co_return true;
}
