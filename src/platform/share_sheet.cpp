#include "share_sheet.h"

#include "transfer_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace {

constexpr qint64 kChunk = 1 << 20;

} // namespace

void copyReplacing(const QString &source, const QString &target)
{
    const QString name = QFileInfo(target).fileName();
    QFile from(source);
    if (!from.open(QIODevice::ReadOnly))
        throw ShareError(QStringLiteral("无法读取文件: ") + QFileInfo(source).fileName());
    QSaveFile to(target);
    if (!to.open(QIODevice::WriteOnly))
        throw ShareError(QStringLiteral("无法保存文件: ") + name);
    // In steps, so a large file never sits in memory whole.
    while (!from.atEnd()) {
        const QByteArray chunk = from.read(kChunk);
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError)
            throw ShareError(QStringLiteral("无法读取文件: ") + QFileInfo(source).fileName());
        if (to.write(chunk) != chunk.size())
            throw ShareError(QStringLiteral("无法保存文件: ") + name);
    }
    if (!to.commit())
        throw ShareError(QStringLiteral("无法保存文件: ") + name);
}

QStringList copyIntoFolder(const QStringList &sources, const QString &folder)
{
    const QDir dir(folder);
    QStringList copies;
    for (const QString &source : sources) {
        const QString name = numberedFileName(QFileInfo(source).fileName(), [&dir](const QString &candidate) {
            return QFileInfo::exists(dir.filePath(candidate));
        });
        const QString target = dir.filePath(name);
        copyReplacing(source, target);
        copies << target;
    }
    return copies;
}
