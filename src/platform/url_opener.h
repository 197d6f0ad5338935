#pragma once

#include <QCoroTask>
#include <QString>
#include <QUrl>

// Hands web pages and local files to the desktop. Web pages go to the
// browser; a local file goes to its default application only through its own
// call, so a link from the server can never start a program on this machine.
class UrlOpener
{
public:
    virtual ~UrlOpener() = default;
    // Opens an http or https address in the desktop's browser. False when the
    // address is refused (any other scheme, no host) or the desktop failed.
    virtual QCoro::Task<bool> openWebPage(QUrl url) = 0;
    // Whether openLocalFile would hand this file on: an existing regular file
    // that is neither a program nor a launcher (say so before offering it).
    virtual bool canOpenLocalFile(const QString &path) const = 0;
    // Opens a local file with the desktop's default application for its type.
    // False when the file is refused or the desktop failed.
    virtual QCoro::Task<bool> openLocalFile(QString path) = 0;
};

// An address the browser may be given: http or https with a host.
bool isWebPageUrl(const QUrl &url);
// A file the desktop may open: an existing regular file, not marked
// executable, whose type by name and by content is no program, script,
// launcher or installer package.
bool isOpenableLocalFile(const QString &path);

// xdg-open behind the checks above, whose answer is awaited: Qt's own call
// only reports that xdg-open was launched. Without xdg-open on PATH,
// QDesktopServices::openUrl.
class DesktopUrlOpener final : public UrlOpener
{
public:
    QCoro::Task<bool> openWebPage(QUrl url) override;
    bool canOpenLocalFile(const QString &path) const override;
    QCoro::Task<bool> openLocalFile(QString path) override;
};
