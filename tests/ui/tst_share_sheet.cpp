// The share sheet: one file is saved where the user says (asking before a
// file there is replaced) or opened with its default application, several
// go into a folder with numbered names for those already there; only a
// written copy is a success, a failed copy or opening is a failure, and the
// dialogs show the right buttons and answer by them.

#include "await_task.h"
#include "fakes.h"
#include "qml_test_support.h"
#include "ui/confirm_dialog.h"
#include "ui/desktop_keys.h"
#include "ui/share_dialog.h"
#include "ui/window_dialog_host.h"
#include "ui_fakes.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <sys/resource.h>

namespace {

// Drives DialogShareSheet with fakes that play the user and the desktop, then the window's real
// share and confirm dialogs through QML. A sheet test queues its answers in the fakes, runs
// shareFiles to its end through awaitTask or failureOf, and then compares the outcome, the files
// on disk and the requests the fakes recorded. init() makes new fakes, folders, engine and window
// before each data row, so answers have to be queued inside the test and before the sheet runs.
// The dialog tests start a task, catch the dialog in m_dialogs through an observer, press its
// buttons or keys, and only then await the answer.
QByteArray contentOf(const QString &path)
{
    QFile file(path);
    // The marker keeps a file that cannot be opened apart from an empty one, and a failed
    // comparison prints it in place of the content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // Opening with WriteOnly alone cuts an existing file to nothing first, so the file ends up
    // holding just `bytes`. A short write counts as a failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Runs the share to its end and turns a ShareError into its message; an exception of another type
// passes through to the test. A share that ends without an error gives a marker text, which a
// comparison with an expected message then shows.
QString failureOf(QCoro::Task<ShareOutcome> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const ShareError &error) {
        return error.message();
    }
    return QStringLiteral("<no failure>");
}

// A file of `bytes` bytes that takes no room until copied (its holes read as zeros).
bool sparse(const QString &path, qint64 bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.resize(bytes);
}

// While it lives, this process can write no file beyond `bytes`: a write
// past it fails as on a full disk (EFBIG, its signal ignored).
class FileSizeLimit
{
public:
    // The limit belongs to the whole process, so it also binds a copy written on another thread.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // The signal is ignored before the limit is lowered: by default SIGXFSZ ends the process,
        // and the test run with it, where a write should just return an error.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = m_old;
        // Only the soft limit changes. The hard one stays as it was, which is what lets an
        // ordinary process raise the soft limit again in the destructor.
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // Undone in the reverse order: the old limit is back before the signal gets its old
        // handler, so at no moment does the low limit meet a signal that is not ignored.
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }
    // A copy would put the old limit back when it goes, while the first object still counts on the
    // low one.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

private:
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

// Hidden and system entries are listed too, so a leftover temporary file with a dot name is seen.
// A folder that does not exist gives an empty list, the same as an empty folder.
QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}

} // namespace

// The test keeps its own shared pointers to the fakes, so the recorded requests can still be read
// once the sheet that made them is gone. The upper fields serve the sheet tests, the view side the
// tests of real dialogs, though init() prepares both for every test.
class TestShareSheet : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    std::shared_ptr<FakeShareChoices> m_choices;
    std::shared_ptr<FakeFilePicker> m_files;
    std::shared_ptr<FakeConfirmOpener> m_confirm;
    std::shared_ptr<FakeUrlOpener> m_opener;
    std::shared_ptr<RecordingProgress> m_progress;
    QString m_transfers;
    QString m_downloads;

    // Gives a new sheet over the current fakes. The callers use it as a temporary inside one
    // expression, where it lives until awaitTask or failureOf has returned. Splitting such a call
    // in two statements would destroy the sheet while its task may still be running, unless the
    // pointer is kept in a variable.
    std::unique_ptr<DialogShareSheet> sheet()
    {
        return std::make_unique<DialogShareSheet>(
            DialogShareSheet::Parts{m_choices, m_files, m_confirm, m_opener, m_downloads, m_progress});
    }

    // Puts a file where the downloaded copies lie and returns its full path, or an empty string
    // when it could not be written.
    QString transferFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = QDir(m_transfers).filePath(name);
        return write(path, bytes) ? path : QString();
    }

    // View side.
    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine, so it is destroyed before it, the same order cleanup() keeps by
    // hand.
    std::unique_ptr<QQuickWindow> m_window;
    WindowDialogHost m_host;
    // A pointer here turns null when its dialog is destroyed but stays in the list, so last()
    // remains the latest dialog shown and tests can wait for isNull() to see it gone.
    QList<QPointer<QObject>> m_dialogs;

    // Looks by object name in the latest dialog alone and gives null when no dialog was shown or
    // the name is not found. That dialog must still exist, so look items up before the answer
    // closes it.
    QQuickItem *item(const char *name) const
    {
        return m_dialogs.isEmpty() ? nullptr : m_dialogs.last()->findChild<QQuickItem *>(QLatin1String(name));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QmlTestSupport::registerModule();
        // Collects for the whole run. init() empties the list and cleanup() reads it, so a warning
        // counts against the test that caused it.
        QmlTestSupport::installWarningCollector();
    }

    void cleanupTestCase() { QmlTestSupport::removeWarningCollector(); }

    // Runs before every data row as well, so no queued answer, recorded request or file carries
    // over from one row to the next.
    void init()
    {
        m_choices = std::make_shared<FakeShareChoices>();
        m_files = std::make_shared<FakeFilePicker>();
        m_confirm = std::make_shared<FakeConfirmOpener>();
        m_opener = std::make_shared<FakeUrlOpener>();
        m_progress = std::make_shared<RecordingProgress>();
        QDir root(m_dir.path());
        // This removes the temporary folder itself along with its content; mkpath then makes it
        // again as the parent of the two subfolders.
        root.removeRecursively();
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("transfers"))));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("Downloads"))));
        m_transfers = m_dir.filePath(QStringLiteral("transfers"));
        m_downloads = m_dir.filePath(QStringLiteral("Downloads"));

        QmlTestSupport::warnings().clear();
        m_dialogs.clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        m_window = QmlTestSupport::createWindow(
            *m_engine,
            "import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 500; height: 700; visible: true }");
        QVERIFY(m_window);
        // The host outlives the window of one test, so it has to be pointed at the new one each
        // time.
        m_host.setWindow(m_window.get());
        // Each dialog the host shows lands in m_dialogs, the one way the tests get at its items.
        m_host.setDialogObserver([this](QObject *dialog) { m_dialogs << dialog; });
    }

    void cleanup()
    {
        // The window goes before the engine its QML runs in. The warnings are read last, so those
        // raised while both are torn down fail the test too.
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    void saveAsCopiesIntoTheChosenPlace()
    {
        const QString source = transferFile(QStringLiteral("report.pdf"), "pdf bytes");
        m_choices->answers << ShareChoice::SaveAs;
        const QString target = QDir(m_downloads).filePath(QStringLiteral("我的报告.pdf"));
        // The place differs from the source in its name and holds non-ASCII characters, so the
        // copy has to follow the user's name and not the file's own.
        m_files->saveAnswers << target;
        QCOMPARE(awaitTask(sheet()->shareFiles({source}, QStringLiteral("保存文件: report.pdf"))), ShareOutcome::Saved);
        QCOMPARE(contentOf(target), QByteArray("pdf bytes"));
        QCOMPARE(m_choices->requests.at(0).text, QStringLiteral("保存文件: report.pdf"));
        QCOMPARE(m_choices->requests.at(0).fileNames, QStringList{QStringLiteral("report.pdf")});
        // One file that the opener does not refuse can be opened; programsAreNotOfferedToOpen
        // holds the opposite case.
        QVERIFY(m_choices->requests.at(0).canOpen);
        // The save dialog starts in Downloads with the file's own name.
        QCOMPARE(m_files->saveRequests.at(0).folder, m_downloads);
        QCOMPARE(m_files->saveRequests.at(0).fileName, QStringLiteral("report.pdf"));
        // Nothing was at the chosen place, so there was nothing to ask about.
        QVERIFY(m_confirm->requests.isEmpty());
    }

    void withoutADownloadsFolderTheDialogsStartAtHome_data()
    {
        QTest::addColumn<int>("choice");
        QTest::newRow("save as") << int(ShareChoice::SaveAs);
        QTest::newRow("to a folder") << int(ShareChoice::SaveToFolder);
    }

    // No place is queued in the picker, which then answers like a closed dialog, hence Dismissed.
    // What counts is the folder the dialog was asked to start in.
    void withoutADownloadsFolderTheDialogsStartAtHome()
    {
        QFETCH(int, choice);
        QVERIFY(QDir(m_downloads).removeRecursively());
        const QString source = transferFile(QStringLiteral("report.pdf"), "pdf bytes");
        m_choices->answers << ShareChoice(choice);
        QCOMPARE(awaitTask(sheet()->shareFiles({source}, QStringLiteral("保存文件: report.pdf"))),
                 ShareOutcome::Dismissed);
        // Only the list of the dialog that was shown has an entry; at(0) on the other would be out
        // of range.
        const QString folder = ShareChoice(choice) == ShareChoice::SaveAs ? m_files->saveRequests.at(0).folder
                                                                          : m_files->folderRequests.at(0).folder;
        QCOMPARE(folder, QDir::homePath());
    }

    void replacingAFileIsAskedFirst_data()
    {
        QTest::addColumn<bool>("replace");
        QTest::addColumn<QString>("then"); // kept: the name given next, empty for none
        QTest::newRow("replaced") << true << QString();
        QTest::newRow("kept, and the dialog closed") << false << QString();
        QTest::newRow("kept, and another name") << false << QStringLiteral("report (新).pdf");
    }

    // Keeping the file asks for the place again, where the user was.
    void replacingAFileIsAskedFirst()
    {
        QFETCH(bool, replace);
        QFETCH(QString, then);
        const QString source = transferFile(QStringLiteral("report.pdf"), "new");
        const QString target = QDir(m_downloads).filePath(QStringLiteral("report.pdf"));
        const QString other = then.isEmpty() ? QString() : QDir(m_downloads).filePath(then);
        QVERIFY(write(target, "old"));
        m_choices->answers << ShareChoice::SaveAs;
        m_files->saveAnswers << target;
        // Keeping the file brings a second save dialog, so a second answer is queued: nullopt for
        // closing it, or the other name. In the replaced row one answer is enough.
        if (!replace)
            m_files->saveAnswers << (other.isEmpty() ? std::nullopt : std::optional<QString>(other));
        m_confirm->answers << replace;
        const ShareOutcome outcome = awaitTask(sheet()->shareFiles({source}, QStringLiteral("保存文件: report.pdf")));
        // The condition groups as (replace || !other.isEmpty()). Keeping the file and closing the
        // dialog is thus the one row that ends as Dismissed; keeping it and naming “report
        // (新).pdf” is Saved.
        QCOMPARE(outcome, replace || !other.isEmpty() ? ShareOutcome::Saved : ShareOutcome::Dismissed);
        // Whatever the second dialog answers, a file the user kept still holds its old bytes.
        QCOMPARE(contentOf(target), replace ? QByteArray("new") : QByteArray("old"));
        if (!other.isEmpty())
            QCOMPARE(contentOf(other), QByteArray("new"));
        QCOMPARE(m_files->saveRequests.size(), replace ? 1 : 2);
        if (!replace) {
            // The second dialog starts from the refused target, its folder and its name, and not
            // from the defaults again.
            QCOMPARE(m_files->saveRequests.at(1).folder, QFileInfo(target).absolutePath());
            QCOMPARE(m_files->saveRequests.at(1).fileName, QStringLiteral("report.pdf"));
        }
        // One question even when a second name is given, because that name is free.
        QCOMPARE(m_confirm->requests.size(), 1);
        QCOMPARE(m_confirm->requests.at(0).text, QStringLiteral("“report.pdf”已存在，要替换它吗？"));
        QCOMPARE(m_confirm->requests.at(0).confirmText, QStringLiteral("替换"));
    }

    void openingHandsTheFileToItsApplication()
    {
        const QString source = transferFile(QStringLiteral("photo.jpg"), "jpeg");
        m_choices->answers << ShareChoice::Open;
        QCOMPARE(awaitTask(sheet()->shareFiles({source}, QStringLiteral("保存文件: photo.jpg"))), ShareOutcome::Opened);
        // The application gets the path of the transferred file itself; no copy is made first.
        QCOMPARE(m_opener->localFiles, QStringList{source});
    }

    void programsAreNotOfferedToOpen()
    {
        const QString source = transferFile(QStringLiteral("run.sh"), "#!/bin/sh\n");
        // Makes the opener refuse this path; the sheet has to ask it before it shows the dialog.
        m_opener->refusedFiles << source;
        m_choices->answers << ShareChoice::Open;
        QVERIFY(!failureOf(sheet()->shareFiles({source}, QStringLiteral("保存文件: run.sh"))).isEmpty());
        // There is just one file here, so it is the opener's refusal, and not the number of files,
        // that takes Open away.
        QVERIFY(!m_choices->requests.at(0).canOpen);
    }

    void severalGoIntoAFolderWithNumberedNames()
    {
        const QString first = transferFile(QStringLiteral("report.pdf"), "one");
        // The second source lies in a subfolder, which lets two files with the same name be shared
        // at once.
        QVERIFY(QDir().mkpath(QDir(m_transfers).filePath(QStringLiteral("b"))));
        const QString second = QDir(m_transfers).filePath(QStringLiteral("b/report.pdf"));
        QVERIFY(write(second, "two"));
        const QString third = transferFile(QStringLiteral("notes.txt"), "three");
        const QString folder = QDir(m_downloads).filePath(QStringLiteral("kept"));
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write(QDir(folder).filePath(QStringLiteral("notes.txt")), "there before"));
        m_choices->answers << ShareChoice::SaveToFolder;
        m_files->folderAnswers << folder;

        QCOMPARE(awaitTask(sheet()->shareFiles({first, second, third}, QStringLiteral("保存 3 个文件"))),
                 ShareOutcome::Saved);
        const QDir kept(folder);
        // Names are settled one file after the other. The first report.pdf finds its name free;
        // the second finds it taken by the first copy and becomes “report (2).pdf”, the number
        // going before the suffix. notes.txt was there already, so it stays as it was and the new
        // one becomes “notes (2).txt”.
        QCOMPARE(contentOf(kept.filePath(QStringLiteral("report.pdf"))), QByteArray("one"));
        QCOMPARE(contentOf(kept.filePath(QStringLiteral("report (2).pdf"))), QByteArray("two"));
        QCOMPARE(contentOf(kept.filePath(QStringLiteral("notes.txt"))), QByteArray("there before"));
        QCOMPARE(contentOf(kept.filePath(QStringLiteral("notes (2).txt"))), QByteArray("three"));
        // The opener refuses none of the three, yet Open is not offered for several files.
        QVERIFY(!m_choices->requests.at(0).canOpen);
    }

    void cancellingAnywhereDoesNothing_data()
    {
        QTest::addColumn<QString>("where");
        QTest::newRow("the share dialog") << "dialog";
        QTest::newRow("the save dialog") << "save";
        QTest::newRow("the folder dialog") << "folder";
    }

    // A dialog with no queued answer counts as closed. The first row queues nothing, so the share
    // dialog itself is dismissed; the other two answer that one and leave the picker empty.
    void cancellingAnywhereDoesNothing()
    {
        QFETCH(QString, where);
        const QString source = transferFile(QStringLiteral("report.pdf"), "x");
        if (where == QLatin1String("save"))
            m_choices->answers << ShareChoice::SaveAs;
        if (where == QLatin1String("folder"))
            m_choices->answers << ShareChoice::SaveToFolder;
        // The same path twice is enough to make a share of several files.
        const QStringList files = where == QLatin1String("folder") ? QStringList{source, source} : QStringList{source};
        QCOMPARE(awaitTask(sheet()->shareFiles(files, QStringLiteral("保存"))), ShareOutcome::Dismissed);
        QCOMPARE(QDir(m_downloads).entryList(QDir::Files | QDir::NoDotAndDotDot), QStringList());
    }

    void failuresAreFailures_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::newRow("the desktop cannot open it") << "open"
                                                    << "无法打开文件: report.pdf";
        QTest::newRow("the copy cannot be written") << "copy"
                                                    << "无法保存文件: report.pdf";
    }

    void failuresAreFailures()
    {
        QFETCH(QString, what);
        QFETCH(QString, text);
        const QString source = transferFile(QStringLiteral("report.pdf"), "x");
        if (what == QLatin1String("open")) {
            m_opener->desktopSucceeds = false;
            m_choices->answers << ShareChoice::Open;
        } else {
            m_choices->answers << ShareChoice::SaveAs;
            // None of the folders on this path exist, so the copy cannot even be created.
            m_files->saveAnswers << m_dir.filePath(QStringLiteral("no/such/folder/report.pdf"));
        }
        QCOMPARE(failureOf(sheet()->shareFiles({source}, QStringLiteral("保存文件: report.pdf"))), text);
    }

    // A copy of hundreds of MiB is written off the window's thread: a timer
    // of that thread keeps ticking all through it, and the bar moves to the end.
    void aLargeCopyLeavesTheWindowAnswering_data()
    {
        QTest::addColumn<int>("choice");
        QTest::newRow("save as") << int(ShareChoice::SaveAs);
        QTest::newRow("to a folder") << int(ShareChoice::SaveToFolder);
    }

    void aLargeCopyLeavesTheWindowAnswering()
    {
        QFETCH(int, choice);
        // 384 MiB, 402,653,184 bytes: long enough to copy that a blocked thread shows in the
        // timer, while the sparse source takes hardly any disk.
        constexpr qint64 kBytes = qint64(384) << 20;
        const QString first = QDir(m_transfers).filePath(QStringLiteral("film.mkv"));
        QVERIFY(sparse(first, kBytes));
        QStringList sources{first};
        QString target = QDir(m_downloads).filePath(QStringLiteral("影片.mkv"));
        if (ShareChoice(choice) == ShareChoice::SaveAs) {
            m_files->saveAnswers << target;
        } else {
            // The folder case adds a tiny second file, so that there are several, and its target
            // keeps the source's name because the user picks only the folder.
            QVERIFY(QDir().mkpath(QDir(m_transfers).filePath(QStringLiteral("b"))));
            const QString second = QDir(m_transfers).filePath(QStringLiteral("b/notes.txt"));
            QVERIFY(write(second, "notes"));
            sources << second;
            m_files->folderAnswers << m_downloads;
            target = QDir(m_downloads).filePath(QStringLiteral("film.mkv"));
        }
        m_choices->answers << ShareChoice(choice);

        int ticks = 0;
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        QTimer timer;
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, &timer, [&] {
            // restart() returns the milliseconds since the last tick and starts counting anew, so
            // one call both measures the gap and begins the next.
            longestGap = std::max(longestGap, sinceTick.restart());
            ++ticks;
        });
        QElapsedTimer copying;
        copying.start();
        // Started just before the timer, so the wait for the very first tick counts as a gap as
        // well.
        sinceTick.start();
        timer.start();
        const ShareOutcome outcome = awaitTask(sheet()->shareFiles(sources, QStringLiteral("保存")), 240000);
        timer.stop();
        const qint64 took = copying.elapsed();
        // The stretch from the last tick to the end has no tick to measure it, so it is added by
        // hand. The check below wants the longest gap under a quarter of the copy: in a copy of
        // 1000 ms a gap of 249 passes (996 < 1000) and one of 250 fails. A copy made on this
        // thread would leave a gap about as long as itself.
        longestGap = std::max(longestGap, sinceTick.elapsed());

        QCOMPARE(outcome, ShareOutcome::Saved);
        QCOMPARE(QFileInfo(target).size(), kBytes);
        // The thread never stood still for more than a small part of the copy.
        QVERIFY2(
            ticks >= 5 && longestGap * 4 < took,
            qPrintable(QStringLiteral("%1 ticks in %2 ms, longest gap %3 ms").arg(ticks).arg(took).arg(longestGap)));
        // One title, also when two files are copied: the whole share has a single progress.
        QCOMPARE(m_progress->titles, QStringList{QStringLiteral("正在保存...")});
        QVERIFY(
            std::any_of(m_progress->steps.cbegin(), m_progress->steps.cend(),
                        [](const RecordingProgress::Step &step) { return step.fraction > 0 && step.fraction < 1; }));
        // A step strictly between 0 and 1 shows that the bar moved on the way; the last has to be
        // exactly full.
        QCOMPARE(m_progress->steps.constLast().fraction, 1.0);
        QVERIFY(m_progress->allClosed());
        // Nothing but the copies in the folder: no temporary file stays.
        QCOMPARE(entriesOf(QFileInfo(target).absolutePath()).size(), sources.size());
    }

    void onlyALargeCopyShowsItsProgress_data()
    {
        QTest::addColumn<qint64>("bytes");
        QTest::addColumn<bool>("shown");
        // The cast is needed: a value's type has to match its column's, and a plain 9 would be an
        // int in a qint64 column.
        QTest::newRow("small") << qint64(9) << false;
        QTest::newRow("just below") << DialogShareSheet::kProgressFrom - 1 << false;
        // The threshold itself already shows progress; one byte less does not.
        QTest::newRow("large") << DialogShareSheet::kProgressFrom << true;
    }

    void onlyALargeCopyShowsItsProgress()
    {
        QFETCH(qint64, bytes);
        QFETCH(bool, shown);
        const QString source = QDir(m_transfers).filePath(QStringLiteral("report.pdf"));
        QVERIFY(sparse(source, bytes));
        m_choices->answers << ShareChoice::SaveAs;
        m_files->saveAnswers << QDir(m_downloads).filePath(QStringLiteral("report.pdf"));
        QCOMPARE(awaitTask(sheet()->shareFiles({source}, QStringLiteral("保存文件: report.pdf"))), ShareOutcome::Saved);
        QCOMPARE(m_progress->titles.size(), shown ? 1 : 0);
        // Holds for the rows without progress too, where there is nothing to close.
        QVERIFY(m_progress->allClosed());
    }

    // A copy that cannot be written to its end fails with a readable text and
    // leaves nothing of itself: no partial file, no temporary, no earlier
    // file of the same copy, and a file it was to replace as it was.
    void aFailingCopyLeavesNothing_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("existing"); // what the target held before; empty: nothing
        QTest::addColumn<QString>("where");    // "limit": writes stop at 4 MiB; "gone": the folder is missing
        QTest::addColumn<QString>("text");
        QTest::newRow("save as, the disk fills") << int(ShareChoice::SaveAs) << ""
                                                 << "limit"
                                                 << "无法保存文件: big.bin";
        QTest::newRow("save as over a file, the disk fills") << int(ShareChoice::SaveAs) << "old"
                                                             << "limit"
                                                             << "无法保存文件: big.bin";
        QTest::newRow("several, the second fills the disk") << int(ShareChoice::SaveToFolder) << ""
                                                            << "limit"
                                                            << "无法保存文件: big.bin";
        QTest::newRow("several, the folder is gone") << int(ShareChoice::SaveToFolder) << ""
                                                     << "gone"
                                                     << "无法保存文件: a.txt";
    }

    // The big file has 16 MiB and the limit stops writing at 4 MiB, so its copy breaks off
    // partway. In the row of several, the 5 bytes of a.txt fit and are written first, which is why
    // that finished copy has to go again too. With the folder gone the very first file fails, so
    // the message names a.txt and not big.bin.
    void aFailingCopyLeavesNothing()
    {
        QFETCH(int, choice);
        QFETCH(QString, existing);
        QFETCH(QString, where);
        QFETCH(QString, text);
        const QString small = transferFile(QStringLiteral("a.txt"), "small");
        const QString big = QDir(m_transfers).filePath(QStringLiteral("big.bin"));
        QVERIFY(sparse(big, qint64(16) << 20));
        const QString folder = where == QLatin1String("gone") ? m_dir.filePath(QStringLiteral("gone")) : m_downloads;
        QStringList sources{big};
        if (ShareChoice(choice) == ShareChoice::SaveAs) {
            m_files->saveAnswers << QDir(folder).filePath(QStringLiteral("big.bin"));
        } else {
            sources = QStringList{small, big};
            m_files->folderAnswers << folder;
        }
        if (!existing.isEmpty()) {
            // A file at the target brings up the question whether to replace it. It is answered
            // with yes, so the copy really starts and fails only while writing.
            QVERIFY(write(QDir(folder).filePath(QStringLiteral("big.bin")), existing.toUtf8()));
            m_confirm->answers << true;
        }
        m_choices->answers << ShareChoice(choice);
        QString failure;
        {
            // The inner block ends the limit as soon as the share has failed, before the checks
            // below. The limit is set last, after all the files of the test are written, as these
            // writes would be bound by it too.
            std::optional<FileSizeLimit> limit;
            if (where == QLatin1String("limit"))
                limit.emplace(rlim_t(4) << 20);
            failure = failureOf(sheet()->shareFiles(sources, QStringLiteral("保存")));
        }
        QCOMPARE(failure, text);
        const QStringList left = existing.isEmpty() ? QStringList() : QStringList{QStringLiteral("big.bin")};
        // In the row where the folder is gone this compares an empty list with an empty list, so
        // it also shows that the folder was not created by the attempt.
        QCOMPARE(entriesOf(folder), left);
        if (!existing.isEmpty())
            QCOMPARE(contentOf(QDir(folder).filePath(QStringLiteral("big.bin"))), existing.toUtf8());
        // The downloaded copies stay for another try.
        QVERIFY(QFileInfo::exists(big) && QFileInfo::exists(small));
        QVERIFY(m_progress->allClosed());
    }

    // A save or folder dialog whose answer names no local place fails the
    // share by its text; the downloaded copy stays.
    void aDialogThatNamesNoPlaceFailsTheShare_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QString>("text");
        QTest::newRow("save as") << int(ShareChoice::SaveAs) << "无法保存到所选位置";
        QTest::newRow("to a folder") << int(ShareChoice::SaveToFolder) << "无法使用所选文件夹";
    }

    void aDialogThatNamesNoPlaceFailsTheShare()
    {
        QFETCH(int, choice);
        QFETCH(QString, text);
        const QString source = transferFile(QStringLiteral("report.pdf"), "pdf bytes");
        m_choices->answers << ShareChoice(choice);
        // The picker fails with this text instead of answering, and the same text has to come out
        // of the share unchanged.
        m_files->failWith = text;
        const QStringList sources =
            ShareChoice(choice) == ShareChoice::SaveAs ? QStringList{source} : QStringList{source, source};
        QCOMPARE(failureOf(sheet()->shareFiles(sources, QStringLiteral("保存"))), text);
        QCOMPARE(contentOf(source), QByteArray("pdf bytes"));
        QCOMPARE(entriesOf(m_downloads), QStringList());
    }

    void aFolderIsNoPlaceToSaveAFileUnder()
    {
        const QString source = transferFile(QStringLiteral("report.pdf"), "pdf bytes");
        const QString folder = QDir(m_downloads).filePath(QStringLiteral("报告"));
        QVERIFY(QDir().mkpath(folder));
        m_choices->answers << ShareChoice::SaveAs;
        m_files->saveAnswers << folder;
        // The message names the place the user chose, 报告, and not the source report.pdf.
        QCOMPARE(failureOf(sheet()->shareFiles({source}, QStringLiteral("保存文件: report.pdf"))),
                 QStringLiteral("无法保存文件: 报告"));
        // Not asked whether to replace it.
        QVERIFY(m_confirm->requests.isEmpty());
        // Nor was the file put inside the folder under its own name.
        QCOMPARE(entriesOf(folder), QStringList());
    }

    // The window's share dialog: its buttons by the files, each answering its choice.
    void theDialogOffersWhatFits_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<bool>("canOpen");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("choice"); // -1: dismissed
        QTest::newRow("one file, save as") << 1 << true << "shareSaveAsButton" << int(ShareChoice::SaveAs);
        QTest::newRow("one file, open") << 1 << true << "shareOpenButton" << int(ShareChoice::Open);
        QTest::newRow("one program, cancel") << 1 << false << "shareCancelButton" << -1;
        QTest::newRow("several, to a folder") << 2 << true << "shareFolderButton" << int(ShareChoice::SaveToFolder);
    }

    void theDialogOffersWhatFits()
    {
        QFETCH(int, files);
        QFETCH(bool, canOpen);
        QFETCH(QString, button);
        QFETCH(int, choice);
        WindowShareChoiceOpener opener(&m_host);
        QStringList names{QStringLiteral("a.pdf")};
        if (files == 2)
            names << QStringLiteral("b.pdf");
        // The task is kept and not awaited yet, since it can end only once a button is pressed
        // further down. The dialog has to be in m_dialogs when this call returns, because the next
        // line reads last() at once.
        QCoro::Task<std::optional<ShareChoice>> chosen =
            opener.chooseShare({QStringLiteral("保存文件: <b>a</b>.pdf"), names, canOpen});
        QTRY_VERIFY(m_dialogs.last()->property("opened").toBool());
        const auto *heading = item("shareHeading");
        QVERIFY(heading);
        QCOMPARE(heading->property("text").toString(), QStringLiteral("保存文件: <b>a</b>.pdf"));
        // With plain text, a name holding `<b>` is shown letter by letter and not taken for
        // markup.
        QCOMPARE(heading->property("textFormat").toInt(), int(Qt::PlainText));
        QCOMPARE(item("shareSaveAsButton")->isVisible(), files == 1);
        // Open needs both one file and canOpen. The row of several passes canOpen as true, so
        // there the number of files alone hides the button.
        QCOMPARE(item("shareOpenButton")->isVisible(), files == 1 && canOpen);
        QCOMPARE(item("shareFolderButton")->isVisible(), files == 2);
        QQuickItem *pressed = item(button.toLatin1().constData());
        QVERIFY(pressed && pressed->isVisible());
        // A screen reader has to speak the words the button shows.
        QCOMPARE(QmlTestSupport::accessibleName(pressed), pressed->property("text").toString());
        // Raises the button's signal directly, so the test depends on neither the pointer nor the
        // button's position.
        QVERIFY(QMetaObject::invokeMethod(pressed, "clicked"));
        const std::optional<ShareChoice> result = awaitTask(std::move(chosen));
        // -1 stands for a dismissed dialog, which answers with no value at all.
        QCOMPARE(result.has_value(), choice >= 0);
        if (result)
            QCOMPARE(int(*result), choice);
        // Once answered the dialog has to be destroyed, not just hidden; the QPointer turns null
        // at that moment.
        QTRY_VERIFY(m_dialogs.last().isNull());
    }

    void theQuestionAnswersYesOnlyByItsButton_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<bool>("yes");
        QTest::newRow("confirmed") << "confirmButton" << true;
        QTest::newRow("cancelled") << "confirmCancelButton" << false;
        QTest::newRow("Escape") << "escape" << false;
    }

    void theQuestionAnswersYesOnlyByItsButton()
    {
        QFETCH(QString, how);
        QFETCH(bool, yes);
        WindowConfirmOpener opener;
        opener.setWindow(m_window.get());
        // This opener is given its own window and observer, as it does not go through m_host.
        opener.setDialogObserver([this](QObject *dialog) { m_dialogs << dialog; });
        QCoro::Task<bool> answer =
            opener.openConfirm({QStringLiteral("确认删除"), QStringLiteral("确定要删除文件 \"a.pdf\" 吗？"),
                                QStringLiteral("删除"), true});
        QTRY_VERIFY(m_dialogs.last()->property("opened").toBool());
        QCOMPARE(item("confirmMessage")->property("text").toString(), QStringLiteral("确定要删除文件 \"a.pdf\" 吗？"));
        QCOMPARE(item("confirmButton")->property("text").toString(), QStringLiteral("删除"));
        // Escape is sent to the window as a real key press, so the dialog has to hold the keyboard
        // focus to get it. The other rows raise the signal of the button named in `how`.
        if (how == QLatin1String("escape"))
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        else
            QVERIFY(QMetaObject::invokeMethod(item(how.toLatin1().constData()), "clicked"));
        QCOMPARE(awaitTask(std::move(answer)), yes);
    }

    // A keyboard user answers with no click: the keys start on the safe
    // answer before what cannot be undone, on the only one in a notice.
    void theQuestionAnswersByKeys_data()
    {
        QTest::addColumn<bool>("cancellable");
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<bool>("yes");
        const QList<int> enter{Qt::Key_Return};
        // With a deletion the focus starts on cancel, so Enter at once answers no, and one Tab
        // moves it to the confirm button. A question that destroys nothing starts on confirm.
        QTest::newRow("a deletion: Enter at once keeps") << true << true << enter << false;
        QTest::newRow("a deletion: Tab, then Enter deletes")
            << true << true << QList<int>{Qt::Key_Tab, Qt::Key_Return} << true;
        QTest::newRow("a deletion: Tab, then Space deletes")
            << true << true << QList<int>{Qt::Key_Tab, Qt::Key_Space} << true;
        QTest::newRow("a question: Enter at once confirms") << true << false << enter << true;
        QTest::newRow("a notice: Enter at once") << false << false << enter << true;
        // Key_Enter is the keypad's key and Key_Return the main one; Qt reports them as two keys,
        // so both need a row.
        QTest::newRow("a notice: keypad Enter") << false << false << QList<int>{Qt::Key_Enter} << true;
    }

    void theQuestionAnswersByKeys()
    {
        QFETCH(bool, cancellable);
        QFETCH(bool, destructive);
        QFETCH(QList<int>, keys);
        QFETCH(bool, yes);
        // Enter presses a focused button through the window's desktop keys, as in the client.
        DesktopKeys desktopKeys;
        desktopKeys.setWindow(m_window.get());
        WindowConfirmOpener opener;
        opener.setWindow(m_window.get());
        opener.setDialogObserver([this](QObject *dialog) { m_dialogs << dialog; });
        // Asked from a button the keyboard reached, which has the keys back after.
        QQmlComponent button(m_engine.get());
        button.setData("import QtQuick.Controls\nButton { text: \"删除\" }", QUrl());
        std::unique_ptr<QQuickItem> asker(qobject_cast<QQuickItem *>(button.create()));
        QVERIFY(asker);
        // An item needs a place in the window's scene before it can take the active focus. The
        // unique_ptr still owns it and destroys it at the end of the test, before cleanup() resets
        // the window.
        asker->setParentItem(m_window->contentItem());
        // The reason matters: Qt Quick Controls set visualFocus for focus gained by keys such as
        // Tab, not for a click. The last check relies on it.
        asker->forceActiveFocus(Qt::TabFocusReason);
        ConfirmRequest question{QStringLiteral("保存成功"), QStringLiteral("已保存"), QStringLiteral("确定"),
                                destructive};
        question.cancellable = cancellable;
        QCoro::Task<bool> answer = opener.openConfirm(std::move(question));
        QTRY_VERIFY(m_dialogs.last()->property("opened").toBool());
        QQuickItem *focused = m_window->activeFocusItem();
        // The focus has to have left the asking button, or the keys would press that one instead
        // of the dialog's.
        QVERIFY(focused && focused != asker.get());
        QVERIFY2(focused->property("visualFocus").toBool(), "the keys are where nobody sees them");
        for (const int key : keys)
            QTest::keyClick(m_window.get(), Qt::Key(key));
        // Waits until the dialog is destroyed before looking at the focus, which comes back to the
        // asker only after the dialog has let go of it.
        QTRY_VERIFY(m_dialogs.last().isNull());
        QCOMPARE(awaitTask(std::move(answer)), yes);
        QTRY_VERIFY(asker->hasActiveFocus());
        // The focus comes back as keyboard focus, so the user still sees where the keys are.
        QVERIFY(asker->property("visualFocus").toBool());
    }
};

QTEST_MAIN(TestShareSheet)
#include "tst_share_sheet.moc"
