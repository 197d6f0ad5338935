#include "url_opener.h"

#include <QCoroProcess>
#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QMimeType>
#include <QProcess>
#include <QStandardPaths>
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

// How long xdg-open may take to answer. It fails at once when there is no
// method; on some desktops it stays until the application it started ends,
// so one still running by then has opened the address.
constexpr int desktopAnswerMs = 2500;

// Hands `url` to xdg-open and awaits its exit status. xdg-open runs under a
// shell of ours that only waits for it: when the answer takes too long that
// shell is ended and xdg-open, with what it started, runs on without us.
// It writes where we write, so no pipe of ours is left to outlive us.
QCoro::Task<bool> openWithDesktop(QUrl url)
{
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (xdgOpen.isEmpty())
        co_return QDesktopServices::openUrl(url);
    QProcess shell;
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.setStandardInputFile(QProcess::nullDevice());
    // Program and address are arguments, never part of the shell's text.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("\"$1\" \"$2\" & wait \"$!\""),
                                            QStringLiteral("sh"), xdgOpen, QString::fromUtf8(url.toEncoded())});
    co_await qCoro(shell).waitForStarted(desktopAnswerMs);
    if (shell.state() != QProcess::Running)
        co_return false;
    const bool answered = co_await qCoro(shell).waitForFinished(desktopAnswerMs);
    if (!answered) {
        // Only our shell ends; xdg-open is left running.
        shell.kill();
        shell.waitForFinished(1000);
        co_return true;
    }
    if (shell.exitStatus() != QProcess::NormalExit)
        co_return false;
    co_return shell.exitCode() == 0;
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

QCoro::Task<bool> DesktopUrlOpener::openWebPage(QUrl url)
{
    if (!isWebPageUrl(url))
        co_return false;
    QCoro::Task<bool> opening = openWithDesktop(url);
    co_return co_await std::move(opening);
}

bool DesktopUrlOpener::canOpenLocalFile(const QString &path) const
{
    return isOpenableLocalFile(path);
}

QCoro::Task<bool> DesktopUrlOpener::openLocalFile(QString path)
{
    if (!isOpenableLocalFile(path))
        co_return false;
    QCoro::Task<bool> opening = openWithDesktop(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
    co_return co_await std::move(opening);
}
