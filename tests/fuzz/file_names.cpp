// The names server files are saved under on this machine: the local name
// rule, the numbered name for a name already taken, and the transfer
// folder's paths. Input: a file name as the server gives it; then names
// already taken, one a line. Promises: a local name is one plain file name
// (no folder part, no control character, not "." or "..", at most 255 bytes);
// a file name stays inside its folder; a numbered name is free and as short.

#include "fuzz_support.h"
#include "platform/transfer_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>

namespace {

const QString kFallback = QStringLiteral("file_7");

void checkPlainName(const QString &local, const QString &name)
{
    const QString detail = QStringLiteral("\"%1\" as \"%2\"").arg(name, local);
    FUZZ_CHECK(!local.isEmpty() && local != u"." && local != u"..", detail);
    FUZZ_CHECK(!local.contains(u'/'), detail);
    FUZZ_CHECK(local.toUtf8().size() <= 255, detail);
    for (const QChar c : local)
        FUZZ_CHECK(c.category() != QChar::Other_Control, detail);
}

TransferFolder &folder()
{
    static QTemporaryDir parent;
    static TransferFolder folder(parent.path());
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(fuzz::bytes(data, size)).split(u'\n');
    const QString name = lines.value(0);

    const QString local = localFileName(name, kFallback);
    checkPlainName(local, name);

    // Inside the run's folder, directly.
    const QString path = folder().filePath(name, kFallback);
    const QFileInfo file(path);
    FUZZ_CHECK(file.isAbsolute() && QDir::cleanPath(file.absolutePath()) == QDir::cleanPath(folder().path())
                   && file.fileName() == local,
               QStringLiteral("\"%1\" saved as %2 (folder %3)").arg(name, path, folder().path()));

    const QSet<QString> taken(lines.begin() + 1, lines.end());
    const QString numbered =
        numberedFileName(local, [&](const QString &candidate) { return taken.contains(candidate); });
    FUZZ_CHECK(!taken.contains(numbered), numbered);
    FUZZ_CHECK(numbered.toUtf8().size() <= 255, numbered);
    if (!taken.contains(local))
        FUZZ_CHECK(numbered == local, numbered);
    return 0;
}
