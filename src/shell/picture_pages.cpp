/*
 * Turns a choice of chat background or assistant avatar into a stored value and publishes it to
 * QML through setValue(), whose signal refreshes the previews. The background lives in the
 * preference store, and the server is used to upload a picture and to clear the profile on reset.
 * The avatar lives on the server, with a local mirror under a key for each user. Work that waits
 * runs in detached coroutines that may outlast their page, so they copy what they still need
 * before the first wait and check a QPointer before touching the page again. Background choices
 * are also counted, so that a late reply yields to a newer choice.
 */
#include "picture_pages.h"

#include "core/api_error.h"
#include "core/api_service.h"
#include "core/assistant_avatar.h"
#include "core/async.h"
#include "core/log_service.h"
#include "platform/preference_store.h"

#include <QVariantMap>
#include <stdexcept>

namespace {

// The failure of an upload reply that names no picture.
constexpr auto kNoImagePath = "服务器未返回图片地址";

// The hex text is stored exactly as written here, so it must keep the "#RRGGBB" form:
// previewKind() recognises a colour by its leading "#".
struct BackgroundPreset
{
    QString name;
    QString hex;
};

// Built once on the first call. The order matters: presets() hands the list to QML in this order
// and choosePreset() takes an index into it.
const QList<BackgroundPreset> &backgroundPresets()
{
    static const QList<BackgroundPreset> presets = {
        {QStringLiteral("柔和粉"), QStringLiteral("#FFE5EC")}, {QStringLiteral("天空蓝"), QStringLiteral("#E0F2F7")},
        {QStringLiteral("薄荷绿"), QStringLiteral("#E0F7E9")}, {QStringLiteral("淡紫色"), QStringLiteral("#F3E5F5")},
        {QStringLiteral("暖米色"), QStringLiteral("#FFF8E1")}, {QStringLiteral("珊瑚橙"), QStringLiteral("#FFE4CC")},
    };
    return presets;
}

// "#RRGGBB" read as alpha FF and the six digits after the first "#".
QColor storedColor(const QString &value)
{
    bool ok = false;
    // "#E0F2F7" gives the section "E0F2F7" and so 0xFFE0F2F7. Text without a "#" gives an empty
    // section, which does not parse, and the result is an invalid QColor.
    const uint rgb = value.section(QLatin1Char('#'), 1).toUInt(&ok, 16);
    return ok ? QColor::fromRgb(QRgb(0xFF000000u | rgb)) : QColor();
}

// The inverse of storedColor(). The mask drops the alpha, and padding to six digits keeps leading
// zeros: pure blue becomes "#0000FF", not "#FF".
QString hexOf(const QColor &colour)
{
    return QStringLiteral("#") + QStringLiteral("%1").arg(colour.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// Pages keep a plain pointer to this opener, so it is a function-local static that lives until the
// program exits rather than with one page.
WindowColorPickerOpener &windowColorOpener()
{
    static WindowColorPickerOpener opener(&AccountPageServices::dialogHost());
    return opener;
}

// The one picture of a library pick, or none.
std::optional<PickedImage> firstOf(const QList<PickedImage> &pictures)
{
    return pictures.isEmpty() ? std::nullopt : std::optional<PickedImage>(pictures.constFirst());
}

} // namespace

// Nothing is loaded here; the stored background is read in environmentReady().
ChatBackgroundPageState::ChatBackgroundPageState(QObject *parent)
    : AccountPageState(parent)
    , m_colors(&windowColorOpener())
{}

// With the environment passed in, the services are set once the base is constructed, so the body
// can load at once. The page does not own `colors`, which must outlive it; null is allowed and
// makes the colour dialog unavailable.
ChatBackgroundPageState::ChatBackgroundPageState(PageEnvironment *environment, AccountPageServices services,
                                                 ColorPickerOpener *colors, QObject *parent)
    : AccountPageState(environment, std::move(services), parent)
    , m_colors(colors)
{
    loadCurrentBackground();
}

void ChatBackgroundPageState::environmentReady()
{
    loadCurrentBackground();
}

// Changes only what the page shows. Callers write the store first, so a failed write leaves the
// earlier background on display.
void ChatBackgroundPageState::setValue(std::optional<QString> value)
{
    m_value = std::move(value);
    emit valueChanged();
}

// A key that is not stored unsets the value, which previewKind() reports as the default. Without a
// preference store the value stays as it was.
void ChatBackgroundPageState::loadCurrentBackground()
{
    if (services().preferences)
        setValue(services().preferences->value(QString::fromLatin1(kKey)));
}

// The stored text carries its own kind: unset is the default, "#FFE5EC" is a colour, and other
// text is taken as a picture's path. An empty string therefore counts as a picture, not as the
// default.
ChatBackgroundPageState::PreviewKind ChatBackgroundPageState::previewKind() const
{
    if (!m_value)
        return PreviewKind::Default;
    return m_value->startsWith(QLatin1Char('#')) ? PreviewKind::Color : PreviewKind::Image;
}

QColor ChatBackgroundPageState::previewColor() const
{
    // Dereferencing m_value relies on previewKind() returning Color only when a value is set.
    return previewKind() == PreviewKind::Color ? storedColor(*m_value) : QColor();
}

// The value holds the path as the server returned it, so the service has to build the full
// address. Without a service, or when it gives no address, the result is empty.
QString ChatBackgroundPageState::previewImageUrl() const
{
    if (previewKind() != PreviewKind::Image || !api())
        return {};
    return api()->fullAvatarUrl(m_value).value_or(QString());
}

QVariantList ChatBackgroundPageState::presets() const
{
    QVariantList list;
    for (const BackgroundPreset &preset : backgroundPresets()) {
        list.append(QVariantMap{{QStringLiteral("name"), preset.name},
                                {QStringLiteral("hex"), preset.hex},
                                {QStringLiteral("color"), storedColor(preset.hex)}});
    }
    return list;
}

// With six presets, indexes 0 to 5 are accepted; -1 or 6 is ignored, as is a press while the page
// is busy.
void ChatBackgroundPageState::choosePreset(int index)
{
    if (busy() || index < 0 || index >= backgroundPresets().size())
        return;
    selectColor(backgroundPresets().at(index).hex, backgroundPresets().at(index).name);
}

// Shared by the presets and the colour dialog. It runs without waiting and does not look at the
// busy flag, so a dialog opened earlier can still deliver its colour during an upload or a reset.
void ChatBackgroundPageState::selectColor(const QString &hex, const QString &name)
{
    // Overtakes work still waiting for the server: if a reset took number 1 and this raises the
    // count to 2, the reset finds 1 != 2 on resuming and leaves the colour in place.
    ++m_choices;
    setBusy(true);
    try {
        services().preferences->setValue(QString::fromLatin1(kKey), hex);
        print(QStringLiteral("🎨 [背景颜色] 已保存: ") + name + QStringLiteral(" (") + hex + QStringLiteral(")"));
    } catch (const std::exception &error) {
        setBusy(false);
        print(QStringLiteral("❌ [背景] 保存颜色失败: ") + describeFailure(error));
        showMessage(QStringLiteral("保存颜色失败: ") + describeFailure(error));
        return;
    }
    setValue(hex);
    setBusy(false);
    showMessage(QStringLiteral("✅ 背景颜色已设置为 ") + name, MessageBarQueue::Tone::Normal, kMessageDuration);
}

void ChatBackgroundPageState::openColorPicker()
{
    if (!busy())
        runDetached(chooseColorInDialog(), QStringLiteral("ChatBackgroundPage.color"));
}

QCoro::Task<> ChatBackgroundPageState::chooseColorInDialog()
{
    if (!m_colors || !m_colors->canOpen())
        co_return;
    // The dialog starts from the current colour; for a picture or the default it starts from
    // 0xFFE0F2F7, the same colour as the second preset.
    const QColor start = previewKind() == PreviewKind::Color ? previewColor() : QColor::fromRgba(kDialogStart);
    QPointer<ChatBackgroundPageState> self(this);
    const std::optional<QColor> chosen = co_await m_colors->openColorPicker(start);
    // The page may be destroyed while the dialog is open, so `self` is tested before any member is
    // used. An empty result changes nothing. hexOf() drops the alpha of the chosen colour.
    if (self && chosen)
        selectColor(hexOf(*chosen), QStringLiteral("自定义颜色"));
}

void ChatBackgroundPageState::pickImage()
{
    runDetached(pickBackgroundImage(), QStringLiteral("ChatBackgroundPage.image"));
}

// Picks, uploads, then stores the path from the reply. Leaving the page before the pick returns
// ends the work, but once the upload has begun the path is still stored and only the page's own
// updates are skipped.
QCoro::Task<> ChatBackgroundPageState::pickBackgroundImage()
{
    if (!services().images || !api())
        co_return;
    QPointer<ChatBackgroundPageState> self(this);
    // Copied before the first wait because services() and api() belong to the page, which may be
    // gone afterwards. The shared pointers keep the picker and the store alive until the coroutine
    // ends.
    std::shared_ptr<ImagePicker> images = services().images;
    std::shared_ptr<PreferenceStore> store = services().preferences;
    ApiService *service = api();
    const QString key = QString::fromLatin1(kKey);
    std::optional<PickedImage> picked;
    try {
        picked = firstOf(co_await images->pickFromLibrary(false, kPictureLimits));
        if (!self || !picked)
            co_return;
        // Declared in the try block so that it lives across the upload and is destroyed on
        // success, early return and exception alike.
        const FittedCopy copy(services().folder, picked->path);
        // Set only after a picture was picked, so a cancelled pick has no busy flag to undo.
        setBusy(true);
        const int choice = ++m_choices;
        const QJsonObject reply = co_await service->uploadImage(picked->path);
        // The count can be read only while the page exists, so `self` comes first. Returning
        // without clearing the busy flag is deliberate here: the later choice manages it.
        if (self && choice != m_choices)
            co_return; // a later choice holds the background
        const QString path = reply.value(QStringLiteral("file_path")).toString();
        print(QStringLiteral("🖼️ [背景上传] 服务器返回的 URL: ") + path);
        print(QStringLiteral("🖼️ [背景上传] URL 长度: ") + QString::number(path.size()));
        print(QStringLiteral("🖼️ [背景上传] URL 为空?: ")
              + (path.isEmpty() ? QStringLiteral("true") : QStringLiteral("false")));
        // A reply without the picture's path would store a background that shows nothing.
        if (path.isEmpty())
            throw std::runtime_error(kNoImagePath);
        store->setValue(key, path);
        print(QStringLiteral("🖼️ [背景保存] 已保存到本地存储 (chat_background key)"));
        // The value read back serves the log only; a mismatch does not change the outcome.
        const QString readBack = store->value(key).value_or(QString());
        print(QStringLiteral("🖼️ [背景验证] 从本地存储读取: ") + readBack);
        print(QStringLiteral("🖼️ [背景验证] 读取成功?: ")
              + (readBack == path ? QStringLiteral("true") : QStringLiteral("false")));
        if (!self)
            co_return;
        setValue(path);
        print(QStringLiteral("🖼️ [背景状态] _backgroundImagePath 已更新: ") + path);
        setBusy(false);
        showMessage(QStringLiteral("✅ 背景图片已保存"), MessageBarQueue::Tone::Normal, kMessageDuration);
        print(QStringLiteral("🖼️ [背景] 背景图片已保存: ") + path);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [背景] 选择图片失败: ") + describeFailure(error));
        if (!self)
            co_return;
        setBusy(false);
        showMessage(QStringLiteral("选择图片失败: ") + describeFailure(error));
    }
}

void ChatBackgroundPageState::reset()
{
    runDetached(resetBackground(), QStringLiteral("ChatBackgroundPage.reset"));
}

// Removes the local key, then sends an empty background to the profile, and shows the default only
// after the server has answered.
QCoro::Task<> ChatBackgroundPageState::resetBackground()
{
    if (!api())
        co_return;
    QPointer<ChatBackgroundPageState> self(this);
    setBusy(true);
    const int choice = ++m_choices;
    try {
        services().preferences->remove(QString::fromLatin1(kKey));
        print(QStringLiteral("🔄 [背景] 正在清除服务器上的背景设置..."));
        co_await api()->updateUserProfile(std::nullopt, QString());
        print(QStringLiteral("🔄 [背景] 服务器背景已清除"));
        // A later choice has already stored and shown its own value; going on would replace it on
        // the page with the default.
        if (!self || choice != m_choices)
            co_return; // gone, or a later choice holds the background
        setValue(std::nullopt);
        setBusy(false);
        showMessage(QStringLiteral("✅ 已恢复默认背景"), MessageBarQueue::Tone::Normal, kMessageDuration);
        print(QStringLiteral("🔄 [背景] 已恢复默认背景（本地 + 服务器）"));
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [背景] 重置失败: ") + describeFailure(error));
        if (!self)
            co_return;
        setBusy(false);
        showMessage(QStringLiteral("重置失败: ") + describeFailure(error));
    }
}

// Only logs: the stored value is kept even though its picture could not be shown.
void ChatBackgroundPageState::reportPreviewFailure(const QString &error)
{
    print(QStringLiteral("❌ [背景预览] 加载失败: ") + error);
}

// Unlike the background, the look needs the profile from the server, so the value stays unset
// until that reply arrives.
void AssistantLookPageState::environmentReady()
{
    runDetached(loadCurrentAvatar(), QStringLiteral("AIAvatarPage.load"));
}

void AssistantLookPageState::setValue(std::optional<QString> value)
{
    m_value = std::move(value);
    emit valueChanged();
}

// Depends on the current value through "marked", so QML reads the whole list again on
// valueChanged. The comparison goes through assistantAvatarValuesEqual() rather than a plain
// string match.
QVariantList AssistantLookPageState::presets() const
{
    QVariantList list;
    for (const AssistantAvatarPreset &preset : assistantAvatarPresets()) {
        const QString value = preset.storageValue();
        list.append(QVariantMap{{QStringLiteral("value"), value},
                                {QStringLiteral("label"), preset.label},
                                {QStringLiteral("marked"), assistantAvatarValuesEqual(m_value, value)}});
    }
    return list;
}

// For the id 42 the key is "ai_assistant_avatar_42". Without an id the callers skip the mirror but
// still update the server. A failed fetch throws into the caller's try block, before the server is
// asked to change anything.
QCoro::Task<std::optional<QString>> AssistantLookPageState::storageKey(ApiService *api)
{
    const User user = co_await api->getUserProfile();
    if (!user.id)
        co_return std::nullopt;
    co_return QStringLiteral("ai_assistant_avatar_") + QString::number(*user.id);
}

QCoro::Task<> AssistantLookPageState::loadCurrentAvatar()
{
    if (!api())
        co_return;
    QPointer<AssistantLookPageState> self(this);
    std::shared_ptr<PreferenceStore> store = services().preferences;
    try {
        // One reply supplies both the id and the look, so the key is built here instead of through
        // storageKey(), which would fetch the profile a second time.
        const User user = co_await api()->getUserProfile();
        if (!self)
            co_return;
        const std::optional<QString> key =
            user.id ? std::optional<QString>(QStringLiteral("ai_assistant_avatar_") + QString::number(*user.id))
                    : std::nullopt;
        const std::optional<QString> stored = key ? store->value(*key) : std::nullopt;
        const std::optional<QString> server = normalizeAssistantAvatarValue(user.aiAvatarUrl);
        // The server's look wins and refreshes the mirror. The mirrored value is shown only when
        // the server's normalizes to none, for example after "A" is stored locally and the profile
        // holds no look.
        if (key && server)
            store->setValue(*key, *server);
        setValue(server ? server : normalizeAssistantAvatarValue(stored));
    } catch (const std::exception &error) {
        // A failed load is only logged, and the page keeps the value it had.
        print(QStringLiteral("加载AI头像失败: ") + describeFailure(error));
    }
}

void AssistantLookPageState::choosePreset(int index)
{
    const QList<AssistantAvatarPreset> &all = assistantAvatarPresets();
    if (busy() || index < 0 || index >= all.size())
        return;
    runDetached(selectPresetAvatar(all.at(index).storageValue(), all.at(index).label),
                QStringLiteral("AIAvatarPage.preset"));
}

// Takes its strings by value because the coroutine outlives the call that started it; references
// to the caller's temporaries would dangle after the first wait.
QCoro::Task<> AssistantLookPageState::selectPresetAvatar(QString value, QString label)
{
    if (busy() || !api())
        co_return;
    QPointer<AssistantLookPageState> self(this);
    std::shared_ptr<PreferenceStore> store = services().preferences;
    ApiService *service = api();
    // Set before the first wait, so a second press is ignored while this one is under way.
    setBusy(true);
    // A value that cannot be normalized is kept as given.
    const QString kept = normalizeAssistantAvatarValue(value).value_or(value);
    try {
        const std::optional<QString> key = co_await storageKey(service);
        if (key)
            store->setValue(*key, kept);
        co_await service->updateAIAvatar(kept);
        if (!self)
            co_return;
        setValue(kept);
        setBusy(false);
        showMessage(QStringLiteral("✅ 已设置为 ") + label);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setBusy(false);
        showMessage(QStringLiteral("设置失败: ") + describeFailure(error));
    }
}

void AssistantLookPageState::pickImage()
{
    if (!busy())
        runDetached(uploadCustomAvatar(), QStringLiteral("AIAvatarPage.upload"));
}

// The busy flag is raised only once a picture was picked. A page left during the pick ends the
// work there, before anything is uploaded.
QCoro::Task<> AssistantLookPageState::uploadCustomAvatar()
{
    if (busy() || !api() || !services().images)
        co_return;
    QPointer<AssistantLookPageState> self(this);
    std::shared_ptr<ImagePicker> images = services().images;
    std::shared_ptr<PreferenceStore> store = services().preferences;
    ApiService *service = api();
    try {
        const std::optional<PickedImage> picked = firstOf(co_await images->pickFromLibrary(false, kPictureLimits));
        if (!self || !picked)
            co_return;
        const FittedCopy copy(services().folder, picked->path);
        setBusy(true);
        const QJsonObject reply = co_await service->uploadImage(picked->path);
        const QString path = reply.value(QStringLiteral("file_path")).toString();
        // An empty value would reset the look on the server: nothing is kept or sent.
        if (path.isEmpty())
            throw std::runtime_error(kNoImagePath);
        // Once the picture is on the server the look is kept and sent,
        // also when the page was left meanwhile: only the page's own
        // state and messages wait for it.
        const std::optional<QString> key = co_await storageKey(service);
        if (key)
            store->setValue(*key, path);
        co_await service->updateAIAvatar(path);
        if (!self)
            co_return;
        setValue(path);
        setBusy(false);
        showMessage(QStringLiteral("✅ 自定义头像已保存"));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setBusy(false);
        showMessage(QStringLiteral("上传失败: ") + describeFailure(error));
    }
}

void AssistantLookPageState::reset()
{
    if (!busy())
        runDetached(resetAvatar(), QStringLiteral("AIAvatarPage.reset"));
}

// Clears the mirror as well as the server's look, and shows the default only after the server has
// answered.
QCoro::Task<> AssistantLookPageState::resetAvatar()
{
    if (busy() || !api())
        co_return;
    QPointer<AssistantLookPageState> self(this);
    std::shared_ptr<PreferenceStore> store = services().preferences;
    ApiService *service = api();
    setBusy(true);
    try {
        const std::optional<QString> key = co_await storageKey(service);
        // A mirror left behind would bring the old look back: loadCurrentAvatar() falls back to it
        // when the server has none.
        if (key)
            store->remove(*key);
        co_await service->updateAIAvatar(QString());
        if (!self)
            co_return;
        setValue(std::nullopt);
        setBusy(false);
        showMessage(QStringLiteral("✅ 已恢复默认头像"));
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        setBusy(false);
        showMessage(QStringLiteral("重置失败: ") + describeFailure(error));
    }
}
