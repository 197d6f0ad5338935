#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

// Where the server lives. The base address is scheme, host, optional port and
// the web root "/ai"; REST paths, file addresses and pages are built from it.
struct ServerAddress
{
    QUrl base; // e.g. https://host:8443/ai, no trailing slash

    // Base text without a trailing slash, the form paths are appended to.
    QString baseText() const;

    // Checks one address text: https is required, http is accepted only for a
    // loopback host. An address without a path gets the web root "/ai".
    // On failure gives nothing and sets *error to a message for the user.
    static std::optional<ServerAddress> parse(const QString &text, QString *error);

    // The address from "--server URL" (or "--server=URL"), else the environment
    // value, else the compiled default.
    static QString chooseText(const QStringList &arguments, const QString &environmentValue,
                              const QString &compiledDefault);
};
