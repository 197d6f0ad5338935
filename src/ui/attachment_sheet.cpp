/*
 * Offers the attachment sources as a sheet and hands the chosen one back to the awaiting caller.
 * One table feeds both the entries shown and the lookup of a tapped key, so the two cannot drift
 * apart. The choice travels through the dialog host as an int.
 */
#include "attachment_sheet.h"

#include <QVariantMap>

namespace {

const QUrl kSheetView(QStringLiteral("qrc:/qt/qml/Marlow/ui/AttachmentSheet.qml"));

struct Entry
{
    const char *key;
    const char *label;
    const char *icon;
    AttachmentSource source;
};

constexpr Entry kEntries[] = {
    {"camera", "拍照", "camera_alt", AttachmentSource::Camera},
    {"library", "选择图片", "image", AttachmentSource::Library},
    {"file", "选择文件", "attach_file", AttachmentSource::File},
};

} // namespace

QVariantList AttachmentSheetState::entries() const
{
    QVariantList list;
    // Labels hold Chinese text and need UTF-8 decoding; keys and icon names are plain ASCII.
    for (const Entry &entry : kEntries)
        list.append(QVariantMap{{QStringLiteral("key"), QString::fromLatin1(entry.key)},
                                {QStringLiteral("label"), QString::fromUtf8(entry.label)},
                                {QStringLiteral("icon"), QString::fromLatin1(entry.icon)}});
    return list;
}

void AttachmentSheetState::choose(const QString &key)
{
    // An unknown key matches no entry, so the sheet is not finished.
    for (const Entry &entry : kEntries) {
        if (key == QLatin1String(entry.key))
            finish(QVariant(int(entry.source)));
    }
}

QCoro::Task<std::optional<AttachmentSource>> WindowAttachmentSheetOpener::openAttachmentSheet()
{
    if (!m_host)
        throw DialogError("no dialog host for the attachment sheet");
    auto state = std::make_unique<AttachmentSheetState>();
    QCoro::Task<std::optional<QVariant>> shown = m_host->open(kSheetView, QStringLiteral("dialog"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    // Undoes the int cast in choose: "library" went out as 1 and comes back as Library.
    co_return AttachmentSource(result->toInt());
}
