// The transfer folder and the local name rule: a name from the server can
// never leave the folder or break the file system's limits, each run has a
// folder of its own that only its owner can read, and what earlier runs left
// goes at the next start while a running one keeps its folder.

#include "platform/transfer_folder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

namespace {

// On a folder, the execute bit is the right to enter it, so the owner needs it here. Files get by
// without it.
QFile::Permissions ownerOnlyFolder()
{
    return QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
}

// The permission bits Qt reports for the owner, group and others (not the "user" alias).
QFile::Permissions bitsOf(const QString &path)
{
    return QFileInfo(path).permissions()
           & (QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
              | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther);
}

} // namespace

class TestTransferFolder : public QObject
{
    Q_OBJECT

private slots:
    void localFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        // Longer than the 255 bytes a file name may have on common file systems, so these rows
        // have to be shortened.
        const QString longBase(300, QLatin1Char('a'));
        // Only 100 characters, yet 300 bytes in UTF-8: a rule that counted characters would let
        // this name through too long.
        const QString longChinese = QString(100, QChar(0x6587)); // 文, three bytes each
        QTest::newRow("plain") << "report.pdf"
                               << "report.pdf";
        QTest::newRow("parent segments") << "../x.pdf"
                                         << "x.pdf";
        QTest::newRow("directories") << "a/b/report.pdf"
                                     << "report.pdf";
        QTest::newRow("absolute") << "/etc/passwd"
                                  << "passwd";
        QTest::newRow("empty") << ""
                               << "fallback";
        // The last segment is what counts, and here it is empty. The folder's name is not used in
        // its place.
        QTest::newRow("trailing slash") << "dir/"
                                        << "fallback";
        QTest::newRow("one dot") << "."
                                 << "fallback";
        QTest::newRow("two dots") << ".."
                                  << "fallback";
        QTest::newRow("two dots after a folder") << "a/.."
                                                 << "fallback";
        // Built from pieces because a plain C string would end at the NUL, and the rest of the
        // name would not reach the test.
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b.txt") << "a_b.txt";
        // Each control character becomes one underscore, so the words on either side do not run
        // together.
        QTest::newRow("controls") << "tab\tline\nbell\x07.txt"
                                  << "tab_line_bell_.txt";
        QTest::newRow("DEL and C1") << QStringLiteral("x\x7f") + QChar(0x85) + QStringLiteral(".txt") << "x__.txt";
        QTest::newRow("hidden file stays") << ".bashrc"
                                           << ".bashrc";
        // Names from other systems: a backslash separates folders there.
        QTest::newRow("backslash separates folders") << "a\\b.txt"
                                                     << "b.txt";
        QTest::newRow("a Windows path") << "C:\\Users\\me\\report.pdf"
                                        << "report.pdf";
        QTest::newRow("parents by backslash") << "..\\..\\x.pdf"
                                              << "x.pdf";
        QTest::newRow("trailing backslash") << "dir\\"
                                            << "fallback";
        QTest::newRow("backslash then two dots") << "a\\.."
                                                 << "fallback";
        // Qt reads a leading ":" as a resource path and QDir::filePath keeps such a name whole.
        QTest::newRow("colon alone") << ":"
                                     << "_";
        QTest::newRow("leading colon") << ":report.pdf"
                                       << "_report.pdf";
        QTest::newRow("leading colon after folders") << "a/:x"
                                                     << "_x";
        // The folders are cut off before the leading colon is looked at. The colon goes with them,
        // and no underscore is added.
        QTest::newRow("resource path") << ":/qt/qml/Marlow/x.qml"
                                       << "x.qml";
        QTest::newRow("colon inside stays") << "会议 10:30.txt"
                                            << "会议 10:30.txt";
        // A leading tilde can be expanded to a home directory, by a shell for one. Elsewhere in a
        // name it has no such meaning and stays.
        QTest::newRow("tilde alone") << "~"
                                     << "_";
        QTest::newRow("home of another user") << "~root"
                                              << "_root";
        QTest::newRow("tilde inside stays") << "a~b.txt"
                                            << "a~b.txt";
        // More than "." and ".." is covered: a name made only of dots, only of spaces, or of both
        // falls back.
        QTest::newRow("three dots") << "..."
                                    << "fallback";
        QTest::newRow("dots after a folder") << "a/...."
                                             << "fallback";
        QTest::newRow("only spaces") << "   "
                                     << "fallback";
        QTest::newRow("dots and spaces") << ". ."
                                         << "fallback";
        // U+202E makes the text after it display from right to left, so this program would be
        // shown as "invoiceexe.pdf". Replacing the character shows the real ending.
        QTest::newRow("direction override")
            << QStringLiteral("invoice") + QChar(0x202E) + QStringLiteral("fdp.exe") << "invoice_fdp.exe";
        // Half of a surrogate pair has no UTF-8 form, so the name on disk would differ from the
        // one in memory. The complete pair in the next row is kept.
        QTest::newRow("unpaired surrogate")
            << QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b.txt") << "a_b.txt";
        QTest::newRow("emoji stay") << QString::fromUcs4(U"\U0001F600.png") << QString::fromUcs4(U"\U0001F600.png");
        // Windows reserves these names in either case, and with an extension as well. Only a base
        // that matches completely gets the underscore, so "CONSOLE" is left alone.
        QTest::newRow("device name") << "CON"
                                     << "_CON";
        QTest::newRow("device name with an extension") << "nul.txt"
                                                       << "_nul.txt";
        QTest::newRow("printer port") << "LPT9.log"
                                      << "_LPT9.log";
        QTest::newRow("longer than a device name") << "CONSOLE.txt"
                                                   << "CONSOLE.txt";
        // The underscore counts towards the limit: 1 + 250 + 4 = 255 bytes. Put in front after the
        // shortening, it would make 256.
        QTest::newRow("long, leading colon") << ":" + longBase + ".pdf"
                                             << "_" + QString(250, QLatin1Char('a')) + ".pdf";
        QTest::newRow("long, extension kept") << longBase + ".pdf" << QString(251, QLatin1Char('a')) + ".pdf";
        // The extension leaves 255 - 4 = 251 bytes. At three bytes each, 83 characters take 249,
        // and the 2 bytes left over stay unused rather than hold part of a character.
        QTest::newRow("long Chinese, whole characters") << longChinese + ".txt" << QString(83, QChar(0x6587)) + ".txt";
        QTest::newRow("long without extension") << longBase << QString(255, QLatin1Char('a'));
        // 251 + 4 is exactly 255, the longest name that passes unshortened.
        QTest::newRow("255 bytes exactly stay")
            << QString(251, QLatin1Char('b')) + ".pdf" << QString(251, QLatin1Char('b')) + ".pdf";
    }

    void localFileName()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        // The leading :: is needed because this test method has the same name and would hide the
        // function.
        const QString local = ::localFileName(name, QStringLiteral("fallback"));
        QCOMPARE(local, expected);
        // Measured in UTF-8, as file names are stored on the systems that limit them in bytes.
        // QString's own size counts UTF-16 units, which would be 87 for the long Chinese name
        // instead of its 253 bytes.
        QVERIFY(local.toUtf8().size() <= 255);
        QVERIFY(!local.contains(QLatin1Char('/')));
        QVERIFY(!local.contains(QLatin1Char('\\')));
        // The rule settles a name at once: a second pass changes nothing.
        QCOMPARE(::localFileName(local, QStringLiteral("other")), local);
    }

    // Every name of the table, written where the folder says: directly inside it, under the rule's name.
    void hostileNamesStayInsideTheFolder_data() { localFileName_data(); }

    void hostileNamesStayInsideTheFolder()
    {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QTemporaryDir root;
        TransferFolder folder(root.path());
        const QString path = folder.filePath(name, QStringLiteral("fallback"));
        // Compares the file's parent with the run's folder, so a name that led upwards, or into a
        // folder further down, would fail here.
        QCOMPARE(QFileInfo(path).absolutePath(), QFileInfo(folder.path()).absoluteFilePath());
        QFile file(path);
        // Really creating the file shows that the file system accepts the name, which comparing
        // strings could not.
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.close();
        // Hidden files are listed as well, or ".bashrc" would be missing. The list holds exactly
        // one name, so the run keeps nothing of its own, such as its lock, inside the folder.
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{expected});
    }

    void anUnusableFallbackFollowsTheRuleToo_data()
    {
        QTest::addColumn<QString>("fallback");
        QTest::addColumn<QString>("expected");
        QTest::newRow("usable") << "file_7"
                                << "file_7";
        // The fallback goes through the same cutting as a name does, so it cannot lead out of the
        // folder either.
        QTest::newRow("a path") << "../image.jpg"
                                << "image.jpg";
        QTest::newRow("a resource") << ":x"
                                    << "_x";
        // When the fallback leaves nothing usable, a fixed name takes over, so the result is not
        // empty.
        QTest::newRow("empty") << ""
                               << "文件";
        QTest::newRow("two dots") << ".."
                                  << "文件";
    }

    void anUnusableFallbackFollowsTheRuleToo()
    {
        QFETCH(QString, fallback);
        QFETCH(QString, expected);
        // ".." is not usable as a name, so the result depends on the fallback alone.
        QCOMPARE(::localFileName(QStringLiteral(".."), fallback), expected);
    }

    void longNamesNeverSplitACharacter()
    {
        // Emoji are surrogate pairs of four bytes: 70 of them are 280 bytes.
        QString emoji;
        for (int i = 0; i < 70; ++i)
            emoji += QString::fromUcs4(U"😀");
        // With ".png" there are 251 bytes left for the emoji: 62 of them take 248, and the
        // remaining 3 would hold only part of the next one.
        const QString local = ::localFileName(emoji + QStringLiteral(".png"), QStringLiteral("x"));
        QVERIFY(local.endsWith(QLatin1String(".png")));
        QVERIFY(local.toUtf8().size() <= 255);
        // Half a pair would turn into a replacement character on the way through UTF-8, and the
        // two strings would differ.
        QCOMPARE(QString::fromUtf8(local.toUtf8()), local);
        // ".png" takes the last four places, so this looks at the unit right before it, where a
        // cut pair would leave its first half.
        QVERIFY(!local.at(local.size() - 5).isHighSurrogate());
    }

    void numberedFileName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("taken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("free") << "report.pdf" << QStringList{"other.pdf"} << "report.pdf";
        // Numbering starts at 2, as the file already there counts as the first.
        QTest::newRow("taken once") << "report.pdf" << QStringList{"report.pdf"} << "report (2).pdf";
        QTest::newRow("taken twice") << "report.pdf" << QStringList{"report.pdf", "report (2).pdf"} << "report (3).pdf";
        QTest::newRow("no extension") << "README" << QStringList{"README"} << "README (2)";
        // The leading dot marks a hidden file and does not begin an extension, so the number goes
        // at the end.
        QTest::newRow("hidden file") << ".bashrc" << QStringList{".bashrc"} << ".bashrc (2)";
        // A numbered copy of a name that is there too counts on from its number
        // (a batch's second "doc.pdf" saved beside an old doc.pdf); a number
        // that is part of a name (a year) stays in it.
        QTest::newRow("a numbered copy, the name there too")
            << "doc (2).pdf" << QStringList{"doc.pdf", "doc (2).pdf"} << "doc (3).pdf";
        QTest::newRow("a numbered copy, further taken")
            << "doc (2).pdf" << QStringList{"doc.pdf", "doc (2).pdf", "doc (3).pdf"} << "doc (4).pdf";
        // "报告.pdf" is not taken, so 2024 is treated as part of the name and a number of its own is
        // added.
        QTest::newRow("a number of the name's own")
            << "报告 (2024).pdf" << QStringList{"报告 (2024).pdf"} << "报告 (2024) (2).pdf";
        // The same rule for a small number: without "doc.pdf" beside it, "(2)" is not counted on
        // from.
        QTest::newRow("a number alone, no name beside it")
            << "doc (2).pdf" << QStringList{"doc (2).pdf"} << "doc (2) (2).pdf";
        // The name already fills 255 bytes, and " (2)" needs 4 more, so the base shrinks from 251
        // to 247: 247 + 4 + 4 = 255.
        QTest::newRow("long name stays within the limit")
            << QString(251, QLatin1Char('a')) + ".pdf" << QStringList{QString(251, QLatin1Char('a')) + ".pdf"}
            << QString(247, QLatin1Char('a')) + " (2).pdf";
    }

    void numberedFileName()
    {
        QFETCH(QString, name);
        QFETCH(QStringList, taken);
        QFETCH(QString, expected);
        // The function learns what is taken only by asking this callback, so it can be tested
        // without a disk.
        QCOMPARE(::numberedFileName(name, [&](const QString &n) { return taken.contains(n); }), expected);
    }

    void theDefaultFolderIsInTheUsersCacheNotTheSharedTemporaryFolder()
    {
        const QString parent = TransferFolder::defaultParent();
        QVERIFY(parent.startsWith(QStandardPaths::writableLocation(QStandardPaths::CacheLocation)));
        // Under the cache, wherever that is, and never the shared temporary folder itself.
        const QString shared = QDir(QDir::tempPath()).absolutePath();
        QVERIFY(QDir(parent).absolutePath() != shared);
        // Rules out a folder directly below the shared one as well.
        QVERIFY(QFileInfo(parent).absolutePath() != shared);
    }

    void eachRunHasItsOwnFolderForItsOwnerOnly()
    {
        QTemporaryDir root;
        const QString parent = root.filePath(QStringLiteral("transfers"));
        TransferFolder first(parent);
        TransferFolder second(parent);
        // Nothing is made before the first use.
        QVERIFY(!QFileInfo::exists(parent));

        // The first call to path() makes the folder, and the parent too if it is missing. Later
        // calls return the same folder.
        const QString a = first.path();
        const QString b = second.path();
        QCOMPARE(first.path(), a);
        QVERIFY(a != b);
        QCOMPARE(QFileInfo(a).absolutePath(), QFileInfo(parent).absoluteFilePath());
        QCOMPARE(bitsOf(a), ownerOnlyFolder());
        // The parent was made by the class as well, so it has to be closed to others too, or they
        // could list the runs.
        QCOMPARE(bitsOf(parent), ownerOnlyFolder());
        // The name is random, not guessable from the run.
        QVERIFY(QFileInfo(a).fileName().size() > 6);

        // filePath() applies the local name rule itself, so callers can hand it a name as it came
        // from the server.
        const QString file = first.filePath(QStringLiteral("../../escape.txt"), QStringLiteral("文件"));
        QCOMPARE(file, QDir(a).filePath(QStringLiteral("escape.txt")));
        QCOMPARE(first.filePath(QStringLiteral(".."), QStringLiteral("文件")),
                 QDir(a).filePath(QStringLiteral("文件")));
    }

    void filesWrittenThereAreTheOwnersAndNeverExecutable()
    {
        QTemporaryDir root;
        TransferFolder folder(root.path());
        const QString path = folder.filePath(QStringLiteral("run.sh"), QStringLiteral("x"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\n");
        file.close();
        // Opens the file to others and makes it executable, so that restrictToOwner() has
        // something to take away whatever the default mode was.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                        | QFile::ExeOther);
        QVERIFY(TransferFolder::restrictToOwner(path));
        // An exact comparison: the owner loses the execute bit too, so a downloaded script cannot
        // be started directly.
        QCOMPARE(bitsOf(path), QFile::ReadOwner | QFile::WriteOwner);
    }

    void theNextStartRemovesEarlierRunsButNotALiveOne()
    {
        QTemporaryDir root;
        const QString parent = root.filePath(QStringLiteral("transfers"));
        // What a crashed or ended run left: a folder with a file, and a stray file.
        QVERIFY(QDir().mkpath(parent + QStringLiteral("/run-old/sub")));
        QFile left(parent + QStringLiteral("/run-old/sub/report.pdf"));
        QVERIFY(left.open(QIODevice::WriteOnly));
        left.close();
        QFile stray(parent + QStringLiteral("/stray.tmp"));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();

        TransferFolder live(parent);
        // Calling path() is what makes the live folder and its lock, so it has to come before the
        // removal.
        const QString livePath = live.path();
        QFile kept(QDir(livePath).filePath(QStringLiteral("kept.txt")));
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();

        // A static call that knows nothing of the object live. It has to recognise the running
        // folder from what is on disk.
        TransferFolder::removeEarlierRuns(parent);

        // The folder held a file in a subfolder, so the removal has to be recursive.
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/run-old")));
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/stray.tmp")));
        QVERIFY(QFileInfo::exists(kept.fileName()));
        // Nothing but the live run and its lock is left.
        QCOMPARE(QDir(parent).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).size(), 2);
    }

    void theRunsFolderClearsEarlierRunsAtItsFirstUse()
    {
        // Made as the client starts; the disk is not touched until a
        // transfer needs the folder.
        QTemporaryDir root;
        const QString parent = root.filePath(QStringLiteral("transfers"));
        QVERIFY(QDir().mkpath(parent + QStringLiteral("/run-old")));

        // The second argument asks for the clearing. The constructor only notes it, as the next
        // check shows; the work waits for path().
        TransferFolder folder(parent, true);
        QVERIFY(QFileInfo::exists(parent + QStringLiteral("/run-old")));

        const QString path = folder.path();
        // The old run is gone and the new folder is there after a single call, so clearing must
        // not take away the folder just made.
        QVERIFY(!QFileInfo::exists(parent + QStringLiteral("/run-old")));
        QVERIFY(QFileInfo::exists(path));
        // Asked again, its own folder stays.
        QCOMPARE(folder.path(), path);
        QVERIFY(QFileInfo::exists(path));
    }

    void removingFromAMissingFolderDoesNothing()
    {
        QTemporaryDir root;
        // Clearing must not create the parent as a side effect, so a client that has yet to
        // transfer anything leaves no folder behind.
        TransferFolder::removeEarlierRuns(root.filePath(QStringLiteral("none")));
        QVERIFY(!QFileInfo::exists(root.filePath(QStringLiteral("none"))));
    }

    void aFolderThatCannotBeMadeFailsWithAText()
    {
        QTemporaryDir root;
        // A regular file where a folder would have to be makes creation fail for any user. Taking
        // away permissions would not stop a test run as root.
        QFile blocker(root.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The constructor stands outside the check below and must not throw: the failure is
        // reported at first use, by path().
        TransferFolder folder(root.filePath(QStringLiteral("file/transfers")));
        QVERIFY_THROWS_EXCEPTION(TransferFolderError, folder.path());
    }
};

QTEST_GUILESS_MAIN(TestTransferFolder)
#include "tst_transfer_folder.moc"
