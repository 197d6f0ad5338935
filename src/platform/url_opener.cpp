#include "url_opener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QStringList>

namespace {

// Types the desktop would run, install or launch rather than show. A type
// counts when it is, or inherits, one of these: scripts of every language
// inherit application/x-executable, so they are refused with the programs.
const QStringList &programTypes()
{
    static const QStringList types{
        QStringLiteral("application/x-executable"),
        QStringLiteral("application/x-sharedlib"),
        QStringLiteral("application/x-shellscript"),
        QStringLiteral("application/x-desktop"),
        QStringLiteral("application/x-ms-dos-executable"),
        QStringLiteral("application/x-msi"),
        QStringLiteral("application/x-java-archive"),
        QStringLiteral("application/x-java-jnlp-file"),
        QStringLiteral("application/vnd.appimage"),
        QStringLiteral("application/vnd.debian.binary-package"),
        QStringLiteral("application/x-rpm"),
        QStringLiteral("application/vnd.flatpak"),
        QStringLiteral("application/vnd.flatpak.ref"),
    };
    return types;
}

bool isProgramType(const QMimeType &type)
{
    for (const QString &name : programTypes()) {
        if (type.inherits(name))
            return true;
    }
    return false;
}

} // namespace

bool isWebPageUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

bool isOpenableLocalFile(const QString &path)
{
    if (path.isEmpty())
        return false;
    // A link is judged by what it points to.
    const QFileInfo info(QFileInfo(path).canonicalFilePath());
    if (!info.exists() || !info.isFile() || info.isExecutable())
        return false;
    // The desktop picks the application by name and by content, so both must pass.
    const QMimeDatabase types;
    return !isProgramType(types.mimeTypeForFile(info, QMimeDatabase::MatchExtension))
           && !isProgramType(types.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

bool DesktopUrlOpener::openWebPage(const QUrl &url)
{
    return isWebPageUrl(url) && QDesktopServices::openUrl(url);
}

bool DesktopUrlOpener::canOpenLocalFile(const QString &path) const
{
    return isOpenableLocalFile(path);
}

bool DesktopUrlOpener::openLocalFile(const QString &path)
{
    if (!isOpenableLocalFile(path))
        return false;
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
}
