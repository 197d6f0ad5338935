#pragma once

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
    virtual bool openWebPage(const QUrl &url) = 0;
    // Whether openLocalFile would hand this file on: an existing regular file
    // that is neither a program nor a launcher (say so before offering it).
    virtual bool canOpenLocalFile(const QString &path) const = 0;
    // Opens a local file with the desktop's default application for its type.
    virtual bool openLocalFile(const QString &path) = 0;
};

// An address the browser may be given: http or https with a host.
bool isWebPageUrl(const QUrl &url);
// A file the desktop may open: an existing regular file, not marked
// executable, whose type by name and by content is no program, script,
// launcher or installer package.
bool isOpenableLocalFile(const QString &path);

// QDesktopServices::openUrl behind the checks above.
class DesktopUrlOpener final : public UrlOpener
{
public:
    bool openWebPage(const QUrl &url) override;
    bool canOpenLocalFile(const QString &path) const override;
    bool openLocalFile(const QString &path) override;
};
