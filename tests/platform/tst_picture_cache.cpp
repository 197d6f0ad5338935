// The disk cache of the server's pictures: entries named by user and path,
// the least recently used going first past the limit (in a run and across
// runs), a wipe, and a folder only its owner reads.

#include "platform/picture_cache.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes an entry of `bytes` bytes as a download would, then admits it.
bool store(PictureCache &cache, const QString &key, qint64 bytes)
{
    // Nothing here makes the folder, so it must exist by the time entryPath() returns, for a new
    // cache as well as for one that has just been wiped.
    QFile file(cache.entryPath(key));
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(bytes, 'x')) != bytes)
        return false;
    // Closing flushes the buffered bytes first. admit() is given only the key, so it can learn the
    // size only from what is on disk by now.
    file.close();
    return cache.admit(key);
}

} // namespace

class TestPictureCache : public QObject
{
    Q_OBJECT

private:
    // Replaced before each test. Dropping the old object deletes its directory, so no entry
    // carries over from one test to the next.
    std::unique_ptr<QTemporaryDir> m_dir;

    // A child of the temporary directory that nothing in the fixture creates: the cache has to
    // make it and set its permissions.
    QString folder() const { return m_dir->filePath(QStringLiteral("pictures")); }

    // Reads the names from disk rather than from the cache's own account, so a file left behind by
    // a refusal or an eviction shows up. Sorted, because the expected lists are compared in order.
    QStringList kept() const
    {
        QStringList names = QDir(folder()).entryList(QDir::Files);
        names.sort();
        return names;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void keysTellUsersAndPathsApartAndShowNeither_data()
    {
        QTest::addColumn<qint64>("userA");
        QTest::addColumn<QString>("pathA");
        QTest::addColumn<qint64>("userB");
        QTest::addColumn<QString>("pathB");
        QTest::addColumn<bool>("same");
        QTest::newRow("one user, one path") << qint64(7) << "uploads/a.png" << qint64(7) << "uploads/a.png" << true;
        QTest::newRow("two users, one path") << qint64(7) << "uploads/a.png" << qint64(8) << "uploads/a.png" << false;
        QTest::newRow("one user, two paths") << qint64(7) << "uploads/a.png" << qint64(7) << "uploads/b.png" << false;
        // The separator keeps "1" + "2/x" apart from "12" + "/x".
        QTest::newRow("digits moved across") << qint64(1) << "2/x" << qint64(12) << "/x" << false;
    }

    void keysTellUsersAndPathsApartAndShowNeither()
    {
        QFETCH(qint64, userA);
        QFETCH(QString, pathA);
        QFETCH(qint64, userB);
        QFETCH(QString, pathB);
        QFETCH(bool, same);
        const QString a = PictureCache::key(userA, pathA);
        QCOMPARE(a == PictureCache::key(userB, pathB), same);
        QCOMPARE(a.size(), 64);
        // The path's extension stands in for the whole path here. The last row has no "png" in it,
        // so there only the comparison above says anything.
        QVERIFY(!a.contains(QStringLiteral("png")));
    }

    void theLeastRecentlyUsedGoFirst()
    {
        // The limit holds two entries of 400 bytes but not three: the third brings the total to
        // 1200, and dropping one brings it back to 800.
        PictureCache cache(folder(), 1000);
        QVERIFY(store(cache, QStringLiteral("a").repeated(64), 400));
        QVERIFY(store(cache, QStringLiteral("b").repeated(64), 400));
        QVERIFY(cache.lookup(QStringLiteral("a").repeated(64))); // a is now the newer use
        QVERIFY(store(cache, QStringLiteral("c").repeated(64), 400));
        QCOMPARE(kept(), (QStringList{QStringLiteral("a").repeated(64), QStringLiteral("c").repeated(64)}));
        QCOMPARE(cache.totalBytes(), 800);
        QVERIFY(!cache.lookup(QStringLiteral("b").repeated(64)));

        // One larger than the whole limit is not kept, and pushes nothing out.
        QVERIFY(!store(cache, QStringLiteral("d").repeated(64), 1001));
        // store() has already written the file of 1001 bytes when admit() refuses it, so a count
        // of two also means the refused file was deleted.
        QCOMPARE(kept().size(), 2);
        QCOMPARE(cache.totalBytes(), 800);

        // Stored again, an entry counts once.
        QVERIFY(store(cache, QStringLiteral("c").repeated(64), 500));
        // 800 - 400 + 500 = 900. Counting the old size as well would give 1300 and push an entry
        // out.
        QCOMPARE(cache.totalBytes(), 900);
    }

    void aLaterRunKeepsTheOrderAndTheLimit()
    {
        const QString old = QStringLiteral("1").repeated(64);
        const QString recent = QStringLiteral("2").repeated(64);
        {
            // The limit is far above 800 bytes so that both entries survive this run. The scope
            // ends the first cache before the next one reads the folder.
            PictureCache cache(folder(), 10000);
            QVERIFY(store(cache, old, 400));
            QVERIFY(store(cache, recent, 400));
        }
        // The older use is older on disk too.
        QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        {
            QFile file(QDir(folder()).filePath(old));
            // ReadWrite opens the file without truncating it. WriteOnly alone would empty it, and
            // the sizes checked below would no longer hold.
            QVERIFY(file.open(QIODevice::ReadWrite));
            // The two entries were written moments apart, so their times could be too close to
            // tell the order. A minute's difference makes it certain for the later cache, which
            // has only the disk to go by.
            QVERIFY(file.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
        }
        QFile stray(QDir(folder()).filePath(QStringLiteral("stray.tmp")));
        QVERIFY(stray.open(QIODevice::WriteOnly));
        stray.close();

        // 800 bytes are found against a limit of 500, so the older entry goes and 400 remain.
        PictureCache smaller(folder(), 500);
        QVERIFY(smaller.lookup(recent));
        QVERIFY(!smaller.lookup(old));
        QCOMPARE(kept(), QStringList{recent}); // and nothing that is no entry
        QCOMPARE(smaller.totalBytes(), 400);
    }

    void onlyItsOwnerReadsIt()
    {
        PictureCache cache(folder(), 1000);
        const QString key = QStringLiteral("e").repeated(64);
        QVERIFY(store(cache, key, 10));
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther
                                          | QFile::WriteOther | QFile::ExeOther;
        const QFile::Permissions folderBits = QFileInfo(folder()).permissions();
        QVERIFY(!(folderBits & others));
        QVERIFY(folderBits.testFlags(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        const QFile::Permissions fileBits = QFileInfo(QDir(folder()).filePath(key)).permissions();
        // store() creates the file with the process's default mode, which commonly lets others
        // read it, so the cache has to narrow it. A picture needs no execute bit, not even for its
        // owner.
        QVERIFY(!(fileBits & (others | QFile::ExeOwner)));
    }

    void aWipeRemovesEverythingAndMovesTheGeneration()
    {
        PictureCache cache(folder(), 1000);
        QVERIFY(store(cache, QStringLiteral("f").repeated(64), 10));
        const quint64 before = cache.generation();
        cache.wipe();
        // The folder itself goes, not just the entries in it, which is why the store at the end
        // needs it made anew.
        QVERIFY(!QFileInfo::exists(folder()));
        QCOMPARE(cache.totalBytes(), 0);
        QVERIFY(!cache.lookup(QStringLiteral("f").repeated(64)));
        QCOMPARE(cache.generation(), before + 1);
        // It fills again afterwards.
        QVERIFY(store(cache, QStringLiteral("f").repeated(64), 10));
    }
};

QTEST_GUILESS_MAIN(TestPictureCache)
#include "tst_picture_cache.moc"
