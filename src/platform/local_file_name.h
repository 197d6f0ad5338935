#pragma once

#include <QString>
#include <functional>

// The one rule by which text from the server becomes the name of a local
// file: always a plain name inside whatever folder it is joined to, never a
// path, a resource (":x" to Qt), a home ("~"), a hidden control character or
// more than a file system holds. Pure functions, for the transfer folder and
// for every page that saves what the server names.

// The last segment after "/" or "\", with NUL, control and direction-override
// characters and unpaired surrogates replaced by "_"; a leading ":" or "~" is
// "_", a device name of other systems ("CON", "nul.txt", "LPT1") gets "_" in
// front, and a name over 255 bytes of UTF-8 is cut, keeping its extension. A
// segment that is empty or only dots and spaces gives `fallback` by the same
// rule, and an unusable fallback gives "文件".
QString localFileName(const QString &name, const QString &fallback);

// `name` itself when `taken` refuses it not, else the first free one of
// "base (2).ext", "base (3).ext", ... (each kept within 255 bytes).
QString numberedFileName(const QString &name, const std::function<bool(const QString &)> &taken);
