/*
 * Runs the signed-in user's profile page and its two dialogs: one confirms the deletion of the
 * account, the other asks where a new avatar comes from. The page shows m_currentUser and keeps
 * the phone number being edited apart from it; takeUser() fills both, from a user handed in and
 * from each load. Slow work runs in coroutines that can outlive the page or dialog, so after a
 * wait a QPointer is checked before members are touched. The deletion dialog calls back into the
 * page for each attempt and closes only when one succeeds.
 */
#include "profile_page_state.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/async.h"
#include "core/iso_date_time.h"
#include "core/log_service.h"
#include "page_routes.h"
#include "platform/clock.h"

#include <QTimeZone>

namespace {

struct LevelRow
{
    // The least age in whole days that earns the level; the bound itself counts.
    qint64 fromDays;
    ProfileLevel level;
};

// Highest first: the first row the age reaches is the level.
const QList<LevelRow> &levelRows()
{
    // Keep fromDays falling. With the 7 row first, an account of 400 days would stop there and
    // never reach 365.
    static const QList<LevelRow> rows = {
        {365, {QStringLiteral("VIP会员"), QStringLiteral("workspace_premium"), QColor(0xFF, 0xC1, 0x07)}},
        {90, {QStringLiteral("高级会员"), QStringLiteral("diamond"), QColor(0x9C, 0x27, 0xB0)}},
        {30, {QStringLiteral("中级会员"), QStringLiteral("star"), QColor(0x21, 0x96, 0xF3)}},
        {7, {QStringLiteral("初级会员"), QStringLiteral("star_half"), QColor(0x4C, 0xAF, 0x50)}},
    };
    return rows;
}

// Stands for an age below 7 days, a creation time later than now, and a missing or unreadable text
// alike.
const ProfileLevel &newcomer()
{
    static const ProfileLevel level{QStringLiteral("新手"), QStringLiteral("emoji_events"), QColor(0x9E, 0x9E, 0x9E)};
    return level;
}

// 24 * 60 * 60 * 1000. Days are spans of 24 hours, so midnight plays no part in the count.
constexpr qint64 kMSecsPerDay = 86'400'000;

// Pages built with the parent-only constructor share this one opener and hold a bare pointer to
// it, which a function static keeps valid until the program ends.
WindowDeleteAccountOpener &windowDeleteOpener()
{
    static WindowDeleteAccountOpener opener(&AccountPageServices::dialogHost());
    return opener;
}

WindowAvatarSourceOpener &windowSourceOpener()
{
    static WindowAvatarSourceOpener opener(&AccountPageServices::dialogHost());
    return opener;
}

} // namespace

ProfileLevel profileLevel(const std::optional<QString> &createdAt, const QDateTime &now, const QTimeZone &zone)
{
    if (!createdAt)
        return newcomer();
    const std::optional<QDateTime> created = isotime::localDateTime(*createdAt, zone);
    if (!created)
        return newcomer();
    // An age of 89 days and 23 hours gives 89 and picks the 30 row; one hour later the 90 row
    // answers.
    const qint64 days = created->msecsTo(now) / kMSecsPerDay; // cut towards zero
    for (const LevelRow &row : levelRows()) {
        if (days >= row.fromDays)
            return row.level;
    }
    return newcomer();
}

DeleteAccountDialogState::DeleteAccountDialogState(Attempt attempt, QObject *parent)
    : DialogState(nullptr, parent)
    , m_attempt(std::move(attempt))
{}

void DeleteAccountDialogState::setTexts(QString password, QString confirmation)
{
    m_password = std::move(password);
    m_confirmation = std::move(confirmation);
    emit textsChanged();
}

void DeleteAccountDialogState::setRunning(bool running)
{
    if (m_running == running)
        return;
    m_running = running;
    emit runningChanged();
}

void DeleteAccountDialogState::confirm()
{
    if (!m_running && !answered())
        runDetached(runAttempt(), QStringLiteral("DeleteAccountDialog.confirm"));
}

QCoro::Task<> DeleteAccountDialogState::runAttempt()
{
    // Checked here as well as in confirm(), since this can be called directly. An empty
    // std::function would throw when called.
    if (m_running || !m_attempt)
        co_return;
    // Set before the attempt starts, so a second confirm() during the wait is ignored.
    setRunning(true);
    DialogCall call(*this);
    QPointer<DeleteAccountDialogState> self(this);
    // The password goes as typed: one with blanks around it is a valid password.
    QCoro::Task<bool> attempt = m_attempt(m_password, m_confirmation.trimmed());
    const bool deleted = co_await std::move(attempt);
    if (!self)
        co_return;
    setRunning(false);
    // A false answer leaves the dialog open with both texts kept, ready for another try.
    if (deleted)
        finish(QVariant(true));
}

// The dialog's answer is dropped: the attempt itself has already dealt with the result by the time
// the dialog closes.
QCoro::Task<> WindowDeleteAccountOpener::openDeleteAccount(DeleteAccountDialogState::Attempt attempt)
{
    auto state = std::make_unique<DeleteAccountDialogState>(std::move(attempt));
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/shell/DeleteAccountDialog.qml")), QStringLiteral("dialog"),
                     std::move(state));
    co_await std::move(shown);
}

QCoro::Task<std::optional<AvatarSource>> WindowAvatarSourceOpener::openAvatarSource()
{
    auto state = std::make_unique<AvatarSourceDialogState>();
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/shell/AvatarSourceDialog.qml")), QStringLiteral("dialog"),
                     std::move(state));
    const std::optional<QVariant> answer = co_await std::move(shown);
    if (!answer)
        co_return std::nullopt;
    // The answer is the enum's number from chooseCamera() or chooseLibrary(), so 0 turns back into
    // Camera and 1 into Library.
    co_return AvatarSource(answer->toInt());
}

ProfilePageState::ProfilePageState(QObject *parent)
    : AccountPageState(parent)
    , m_deleteDialog(&windowDeleteOpener())
    , m_sourceDialog(&windowSourceOpener())
{}

// Both openers are borrowed and must outlive the page. Either may be null; the action that needs
// it then does nothing.
ProfilePageState::ProfilePageState(PageEnvironment *environment, AccountPageServices services,
                                   DeleteAccountOpener *deleteDialog, AvatarSourceOpener *sourceDialog, QObject *parent)
    : AccountPageState(environment, std::move(services), parent)
    , m_deleteDialog(deleteDialog)
    , m_sourceDialog(sourceDialog)
{}

void ProfilePageState::environmentReady()
{
    // avatarUrl() and level() read through the environment, so bindings evaluated before it was
    // there have to be read again.
    emit currentUserChanged();
    runDetached(loadUserProfile(), QStringLiteral("ProfilePage.load"));
}

// Replaces the phone field too, so a number typed but not saved is lost when a user is handed in
// or loaded. Absent values become empty texts.
void ProfilePageState::takeUser(const User &user)
{
    m_currentUser = user;
    m_phone = user.phone.value_or(QString());
    m_email = user.email.value_or(QString());
    emit currentUserChanged();
    emit fieldsChanged();
}

void ProfilePageState::setUser(const User &user)
{
    takeUser(user);
}

void ProfilePageState::setUserValue(const QVariant &value)
{
    if (value.canConvert<User>())
        setUser(value.value<User>());
}

void ProfilePageState::setPhone(QString phone)
{
    if (m_phone == phone)
        return;
    m_phone = std::move(phone);
    emit fieldsChanged();
}

QString ProfilePageState::avatarUrl() const
{
    return api() ? api()->fullAvatarUrl(m_currentUser.avatarUrl).value_or(QString()) : QString();
}

// Worked out at each call from the clock's present time; nothing is cached, so levelText(),
// levelIcon() and levelColor() each compute it.
ProfileLevel ProfilePageState::level() const
{
    const Clock &clock = environment() ? environment()->clock() : Clock::system();
    return profileLevel(m_currentUser.createdAt, clock.now(), QTimeZone::systemTimeZone());
}

QString ProfilePageState::createdText() const
{
    if (!m_currentUser.createdAt)
        return QStringLiteral("未知");
    // Keeps what stands before the first blank: "2024-03-01 10:20:30" gives "2024-03-01". A text
    // without a blank is shown whole.
    return m_currentUser.createdAt->section(QLatin1Char(' '), 0, 0);
}

QString ProfilePageState::userIdText() const
{
    return m_currentUser.id ? QString::number(*m_currentUser.id) : QStringLiteral("未知");
}

void ProfilePageState::save()
{
    if (!busy())
        runDetached(saveProfile(), QStringLiteral("ProfilePage.save"));
}

void ProfilePageState::openDeleteDialog()
{
    runDetached(showDeleteAccountDialog(), QStringLiteral("ProfilePage.delete"));
}

void ProfilePageState::changeAvatar()
{
    runDetached(pickAndUploadAvatar(), QStringLiteral("ProfilePage.avatar"));
}

QCoro::Task<> ProfilePageState::pickAndUploadAvatar()
{
    if (!m_sourceDialog || !services().images || !api())
        co_return;
    QPointer<ProfilePageState> self(this);
    // A copy of the shared pointer keeps the picker alive during the waits, even if the page and
    // its services go.
    std::shared_ptr<ImagePicker> images = services().images;
    std::optional<PickedImage> picked;
    try {
        // No value means the dialog was closed without a choice, which ends the action without a
        // message.
        const std::optional<AvatarSource> source = co_await m_sourceDialog->openAvatarSource();
        if (!self || !source)
            co_return;
        if (*source == AvatarSource::Camera) {
            picked = co_await images->takePhoto(kAvatarLimits);
        } else {
            const QList<PickedImage> chosen = co_await images->pickFromLibrary(false, kAvatarLimits);
            // An empty list leaves picked unset, and the check below ends the action without a
            // message.
            if (!chosen.isEmpty())
                picked = chosen.constFirst();
        }
    } catch (const std::exception &error) {
        if (self)
            showMessage(QStringLiteral("选择图片失败: ") + describeFailure(error), MessageBarQueue::Tone::Error);
        co_return;
    }
    if (!self || !picked)
        co_return;
    // Lives in the coroutine's frame, so it is destroyed only once the upload has answered or
    // failed.
    const FittedCopy copy(services().folder, picked->path);
    setBusy(true);
    try {
        const QString address = co_await api()->uploadAvatar(picked->path);
        if (!self)
            co_return;
        // Only the user's avatar address is replaced. takeUser() would also reset the phone field
        // and drop an unsaved edit.
        m_currentUser = m_currentUser.copyWith(address);
        emit currentUserChanged();
        setBusy(false);
        showMessage(QStringLiteral("头像更新成功"), MessageBarQueue::Tone::Success);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setBusy(false);
        showMessage(QStringLiteral("上传失败: ") + describeFailure(error), MessageBarQueue::Tone::Error);
    }
}

// A failure is only logged and the user shown before stays. It does not reach the caller, so
// saveProfile() carries on after a failed reload.
QCoro::Task<> ProfilePageState::loadUserProfile()
{
    if (!api())
        co_return;
    QPointer<ProfilePageState> self(this);
    try {
        const User user = co_await api()->getUserProfile();
        if (self)
            takeUser(user);
    } catch (const std::exception &error) {
        print(QStringLiteral("加载用户资料失败: ") + describeFailure(error));
    }
}

QCoro::Task<> ProfilePageState::saveProfile()
{
    if (busy() || !api())
        co_return;
    // Set before the first wait, so a second save during the request returns at the check above.
    // It stays set until the reload is over.
    setBusy(true);
    QPointer<ProfilePageState> self(this);
    try {
        co_await api()->updateUserProfile(m_phone.trimmed());
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setBusy(false);
        showMessage(QStringLiteral("保存失败: ") + describeFailure(error), MessageBarQueue::Tone::Error);
        co_return;
    }
    if (!self)
        co_return;
    // Reads the user back, so the fields show what the server now holds, not the text as typed.
    co_await loadUserProfile();
    if (!self)
        co_return;
    setBusy(false);
    showMessage(QStringLiteral("保存成功"), MessageBarQueue::Tone::Success);
}

QCoro::Task<> ProfilePageState::showDeleteAccountDialog()
{
    if (!m_deleteDialog || !m_deleteDialog->canOpen())
        co_return;
    QPointer<ProfilePageState> self(this);
    // The lambda is no coroutine itself: it hands its captured pointer to a static one by value.
    // The running attempt therefore owns its copies and does not depend on the lambda staying
    // alive.
    DeleteAccountDialogState::Attempt attempt = [self](QString password, QString confirmation) {
        return ProfilePageState::attemptDeletion(self, std::move(password), std::move(confirmation));
    };
    co_await m_deleteDialog->openDeleteAccount(std::move(attempt));
}

QCoro::Task<bool> ProfilePageState::attemptDeletion(QPointer<ProfilePageState> page, QString password,
                                                    QString confirmation)
{
    if (!page)
        co_return false;
    co_return co_await page->deleteAccount(std::move(password), std::move(confirmation));
}

// Gives true only after the server has deleted the account. Each refusal or failure gives false,
// which keeps the dialog open.
QCoro::Task<bool> ProfilePageState::deleteAccount(QString password, QString confirmation)
{
    if (password.isEmpty()) {
        showMessage(QStringLiteral("请输入当前密码"), MessageBarQueue::Tone::Error);
        co_return false;
    }
    // Case does not matter: "delete" becomes "DELETE" and passes. Blanks are not cut here, the
    // dialog has done that already.
    const QString word = confirmation.toUpper();
    if (word != QStringLiteral("DELETE")) {
        showMessage(QStringLiteral("请输入 DELETE 以确认删除账号"), MessageBarQueue::Tone::Error);
        co_return false;
    }
    if (!api() || !environment())
        co_return false;
    // The root's pieces carry what follows: the page may be gone by the answer.
    QPointer<Navigator> stack = navigator();
    QPointer<MessageBarQueue> bar = environment()->messageBar();
    try {
        co_await api()->deleteAccount(word, password);
    } catch (const std::exception &error) {
        if (bar)
            bar->show(QStringLiteral("删除失败: ") + describeFailure(error), MessageBarQueue::Tone::Error);
        co_return false;
    }
    // No account and no token: the sign-in page, wherever the user went meanwhile.
    if (bar)
        bar->show(QStringLiteral("账号已永久删除"), MessageBarQueue::Tone::Success);
    // Done before the true answer goes back, so the dialog finishes after the sign-in page has
    // replaced the stack.
    if (stack)
        stack->clearAndPush(PageRoutes::loginPage());
    co_return true;
}
