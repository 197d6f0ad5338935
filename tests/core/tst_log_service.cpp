// The logger and the console filter: which lines pass, the entry and file
// line forms, the in-memory cap, the log file with its rotation, and the Qt
// message handler with its redaction of sign-in tokens.

#include "console_capture.h"
#include "core/log_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// Drives the one shared logger and the console filter, and compares what comes out in three
// places: the captured console, the entries in memory and the bytes of the log file. Each test
// starts with a new temporary HOME and a reset logger, because a successful initialize() fixes the
// file path until the next reset. Tests that need the file initialise first, with the console
// captured, then log and read the file back from disk. Folder names are chosen with care, since a
// keyword in the path would let the logger's own start line through and upset the counts.
Q_DECLARE_METATYPE(LogLevel)

namespace {

// Our handler for the duration of one scope; QTest's own is put back after.
class ConsoleFilterScope
{
public:
    // Installing a null handler returns the one in place, which is kept for the destructor; only
    // then does the filter go in.
    ConsoleFilterScope()
        : m_previous(qInstallMessageHandler(nullptr))
    {
        installConsoleFilter();
    }
    // Runs on each way out of the scope, so a later test does not inherit the filter.
    ~ConsoleFilterScope() { qInstallMessageHandler(m_previous); }
    // A copy would put the old handler back a second time, perhaps while another scope still needs
    // the filter.
    ConsoleFilterScope(const ConsoleFilterScope &) = delete;
    ConsoleFilterScope &operator=(const ConsoleFilterScope &) = delete;

private:
    QtMessageHandler m_previous;
};

// A file that is missing or cannot be opened gives empty bytes, so comparing with an empty string
// does not tell an empty file from none.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces what the file held, and counts a short write as failure. The file closes on return, so
// the logger and readAll() see the full content.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Dropping empty parts means the newline at the end adds no extra element; it also means blank
// lines inside the text go unnoticed.
QStringList lines(const QString &text)
{
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestLogService : public QObject
{
    Q_OBJECT

private:
    // Held by pointer so that init() can try another folder and cleanup() can delete it at a set
    // moment; the folder goes from disk with the object.
    std::unique_ptr<QTemporaryDir> m_tmp;

    // The same instance serves all tests, so entries and path would carry over without the reset
    // in init() and cleanup().
    static LogService &log() { return LogService::instance(); }

    // A fresh home under the temporary folder; HOME points at it.
    QString useHome(const QString &name)
    {
        const QString home = m_tmp->filePath(name);
        QDir().mkpath(home);
        // The environment belongs to the whole process. The value stays until the next useHome(),
        // and it has to be set before initialize() for the logger to use it.
        qputenv("HOME", home.toUtf8());
        return home;
    }

    // Builds the path without creating anything. It is spelled out here and not asked of the
    // logger, so a change of the logger's folder makes the tests fail.
    static QString logFolder(const QString &home) { return home + QStringLiteral("/Library/Logs/Tessel"); }

    // Initialises under `home` without the init line reaching the test output.
    static void initializeQuietly()
    {
        // The captured text is thrown away; tests that care about this output capture it
        // themselves.
        captureConsole([] { log().initialize(); });
    }

private slots:
    void init()
    {
        // The folder's random name must not hold a keyword, or the filter would keep path lines.
        do {
            m_tmp = std::make_unique<QTemporaryDir>();
            // A failed check here leaves init(), and QTest then skips the test function.
            QVERIFY(m_tmp->isValid());
        } while (isReminderLogMessage(m_tmp->path()));
        useHome(QStringLiteral("home"));
        // Without the reset, an initialize() in the test would keep the path of an earlier home.
        log().resetForTesting();
    }

    void cleanup()
    {
        // The logger is reset while the folder its path points into still exists.
        log().resetForTesting();
        m_tmp.reset();
    }

    void filter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("passes");

        QTest::newRow("chinese reminder") << QStringLiteral("设置提醒成功") << true;
        QTest::newRow("task reminder") << QStringLiteral("任务提醒已送达") << true;
        QTest::newRow("reminder any case") << QStringLiteral("REMINDER scheduled") << true;
        // "FALLBACK" also holds "ack" when case is ignored, so this row alone does not prove that
        // the longer key is needed.
        QTest::newRow("fallback key") << QStringLiteral("use NOTIFICATION_FALLBACK payload") << true;
        QTest::newRow("snooze") << QStringLiteral("Snoozed for 5 min") << true;
        QTest::newRow("ack alone") << QStringLiteral("Ack") << true;
        // Keywords match anywhere inside a word: "Stack", "callback" and "package" all hold "ack"
        // and pass. Lines about stacks and packages therefore reach the log on purpose of this
        // table, and a match on whole words would break it.
        QTest::newRow("ack inside stack") << QStringLiteral("Stack trace:\n#0 main") << true;
        QTest::newRow("ack inside callback") << QStringLiteral("callback failed") << true;
        QTest::newRow("ack inside package") << QStringLiteral("package:marlow/x.dart") << true;
        QTest::newRow("app start") << QStringLiteral("应用启动") << false;
        QTest::newRow("plain english") << QStringLiteral("Log service initialized") << false;
        // The English keyword needs its full length; "remind" is two letters short of it.
        QTest::newRow("remind is not reminder") << QStringLiteral("remind me") << false;
        QTest::newRow("notification alone") << QStringLiteral("notification shown") << false;
        QTest::newRow("empty") << QString() << false;
    }

    void filter()
    {
        QFETCH(QString, text);
        QFETCH(bool, passes);
        QCOMPARE(isReminderLogMessage(text), passes);
    }

    void redaction_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");

        QTest::newRow("query value") << QStringLiteral("GET /api/file?token=abc")
                                     << QStringLiteral("GET /api/file?token=***");
        // The value runs up to the "&", with its percent escapes, and the parameters after it stay
        // readable.
        QTest::newRow("query value before next")
            << QStringLiteral("/x?token=a%2Bb&page=2") << QStringLiteral("/x?token=***&page=2");
        QTest::newRow("query any case") << QStringLiteral("TOKEN=abc done") << QStringLiteral("TOKEN=*** done");
        QTest::newRow("bearer header") << QStringLiteral("Authorization: Bearer abc.def")
                                       << QStringLiteral("Authorization: Bearer ***");
        // A comma ends the value and is kept, while the dot in "abc.def" above belongs to the
        // value.
        QTest::newRow("bearer in a list") << QStringLiteral("bearer abc, next") << QStringLiteral("bearer ***, next");
        QTest::newRow("both in one line")
            << QStringLiteral("Bearer abc and ?token=abc") << QStringLiteral("Bearer *** and ?token=***");
        // Redacting a line a second time must leave it as it is.
        QTest::newRow("already redacted") << QStringLiteral("token=***") << QStringLiteral("token=***");
        QTest::newRow("nothing secret") << QStringLiteral("reminder 7 ack") << QStringLiteral("reminder 7 ack");
        // With no value after it, the word is plain text and stays.
        QTest::newRow("bare word bearer") << QStringLiteral("Bearer") << QStringLiteral("Bearer");
    }

    void redaction()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(redactSecrets(text), expected);
    }

    void entryLines_data()
    {
        QTest::addColumn<LogLevel>("level");
        // The part below the millisecond, 0 to 999; the timestamp itself holds only milliseconds.
        QTest::addColumn<qint64>("microsecond");
        QTest::addColumn<QString>("fileLine");
        QTest::addColumn<QString>("shortLine");

        QTest::newRow("info, no microseconds")
            << LogLevel::Info << qint64(0) << QStringLiteral("[2024-03-05T07:08:09.012] [INFO ] [Reminder] 你好")
            << QStringLiteral("[07:08:09.012] [INFO ] [Reminder] 你好");
        // 7 is written as "007" behind the milliseconds, giving .012007; unpadded it would read as
        // .0127. Level names are filled up to five places so the columns line up, and the short
        // form leaves out the date and the microseconds.
        QTest::newRow("warn, padded microseconds")
            << LogLevel::Warn << qint64(7) << QStringLiteral("[2024-03-05T07:08:09.012007] [WARN ] [Reminder] 你好")
            << QStringLiteral("[07:08:09.012] [WARN ] [Reminder] 你好");
        QTest::newRow("error, full microseconds")
            << LogLevel::Error << qint64(999) << QStringLiteral("[2024-03-05T07:08:09.012999] [ERROR] [Reminder] 你好")
            << QStringLiteral("[07:08:09.012] [ERROR] [Reminder] 你好");
        QTest::newRow("debug") << LogLevel::Debug << qint64(40)
                               << QStringLiteral("[2024-03-05T07:08:09.012040] [DEBUG] [Reminder] 你好")
                               << QStringLiteral("[07:08:09.012] [DEBUG] [Reminder] 你好");
    }

    void entryLines()
    {
        QFETCH(LogLevel, level);
        QFETCH(qint64, microsecond);
        QFETCH(QString, fileLine);
        QFETCH(QString, shortLine);

        LogEntry entry;
        // A fixed time set by hand makes the full text predictable, which a logged entry with the
        // current time could not offer.
        entry.timestamp = QDateTime(QDate(2024, 3, 5), QTime(7, 8, 9, 12));
        entry.microsecond = microsecond;
        entry.level = level;
        entry.tag = QStringLiteral("Reminder");
        entry.message = QStringLiteral("你好");
        QCOMPARE(entry.toFileString(), fileLine);
        QCOMPARE(entry.toString(), shortLine);
    }

    // Which calls are kept, and what a kept one prints and stores.
    void keepOrDrop_data()
    {
        QTest::addColumn<LogLevel>("level");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("printed"); // empty: dropped
        QTest::addColumn<QString>("stored");

        // "x" has no keyword. It passes because warn() takes no tag and files its message under
        // "Reminder", which has one.
        QTest::newRow("warn of anything") << LogLevel::Warn << QStringLiteral("Reminder") << QStringLiteral("x")
                                          << QStringLiteral("⚠️ [Reminder] x") << QStringLiteral("x");
        QTest::newRow("app start dropped")
            << LogLevel::Info << QStringLiteral("App") << QStringLiteral("应用启动") << QString() << QString();
        QTest::newRow("message passes") << LogLevel::Info << QStringLiteral("App") << QStringLiteral("Stack trace")
                                        << QStringLiteral("📋 [App] Stack trace") << QStringLiteral("Stack trace");
        // The message has no keyword here; the one in the tag is enough.
        QTest::newRow("tag passes") << LogLevel::Error << QStringLiteral("ReminderDialog") << QStringLiteral("boom")
                                    << QStringLiteral("❌ [ReminderDialog] boom") << QStringLiteral("boom");
        // The error level gives no free pass: with no keyword in tag or message, the line is
        // dropped like any other.
        QTest::newRow("error dropped") << LogLevel::Error << QString::fromLatin1(kQtErrorTag)
                                       << QStringLiteral("QML: binding loop") << QString() << QString();
        QTest::newRow("debug passes") << LogLevel::Debug << QStringLiteral("Sched") << QStringLiteral("snooze 5")
                                      << QStringLiteral("🔍 [Sched] snooze 5") << QStringLiteral("snooze 5");
        // The token must be hidden in the stored entry as well as on the console.
        QTest::newRow("token hidden") << LogLevel::Info << QStringLiteral("Reminder")
                                      << QStringLiteral("GET /r?token=abc")
                                      << QStringLiteral("📋 [Reminder] GET /r?token=***")
                                      << QStringLiteral("GET /r?token=***");
    }

    // Logs one line and checks the console, the memory and the file together: a dropped line must
    // appear in none of them, a kept one exactly once in each.
    void keepOrDrop()
    {
        QFETCH(LogLevel, level);
        QFETCH(QString, tag);
        QFETCH(QString, message);
        QFETCH(QString, printed);
        QFETCH(QString, stored);
        // The path has no keyword here, so the start line is filtered out and the counts below
        // begin at zero.
        initializeQuietly();

        const QDateTime before = QDateTime::currentDateTime();
        const QString out = captureConsole([&] {
            switch (level) {
            case LogLevel::Debug: log().debug(tag, message); break;
            case LogLevel::Info: log().info(tag, message); break;
            // The tag column is not passed on, so a row for warn must name "Reminder" to match the
            // entry.
            case LogLevel::Warn: log().warn(message); break;
            case LogLevel::Error: log().error(tag, message); break;
            }
        });
        const QDateTime after = QDateTime::currentDateTime();
        const QString file = QString::fromUtf8(readAll(log().logFilePath()));

        if (printed.isEmpty()) {
            QVERIFY(log().entries().isEmpty());
            QCOMPARE(out, QString());
            QCOMPARE(file, QString());
            return;
        }
        QCOMPARE(out, printed + QLatin1Char('\n'));
        QCOMPARE(log().entries().size(), 1);
        const LogEntry entry = log().entries().constFirst();
        QCOMPARE(entry.level, level);
        QCOMPARE(entry.tag, tag);
        QCOMPARE(entry.message, stored);
        // The stamp may lie up to one millisecond before the first reading of the clock, but not
        // after the second.
        QVERIFY(entry.timestamp >= before.addMSecs(-1) && entry.timestamp <= after);
        QVERIFY(entry.microsecond >= 0 && entry.microsecond < 1000);
        // Comparing the whole file, not just its end, also proves that no start line or other text
        // was written.
        QCOMPARE(file, entry.toFileString() + QLatin1Char('\n'));
        QVERIFY(!file.contains(QLatin1String("abc")));
    }

    // Checks a line made with the real clock, where entryLines() uses a fixed time; the fraction
    // may therefore have three or six digits.
    void fileLineForm()
    {
        initializeQuietly();
        captureConsole([] { log().info(QStringLiteral("Reminder"), QStringLiteral("提醒 7 已确认")); });
        const QString file = QString::fromUtf8(readAll(log().logFilePath()));
        static const QRegularExpression form(QStringLiteral(
            R"(^\[\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}(\d{3})?\] \[INFO \] \[Reminder\] 提醒 7 已确认\n$)"));
        QVERIFY2(form.match(file).hasMatch(), qPrintable(file));
        // Six fractional digits exactly when the microseconds are not zero.
        const bool six = log().entries().constFirst().microsecond != 0;
        // The first "." opens the fraction and the first "]" closes the time stamp, so the
        // distance between them counts the digits: positions 20 and 24 give 3, positions 20 and 27
        // give 6.
        QCOMPARE(int(file.indexOf(QLatin1Char(']')) - file.indexOf(QLatin1Char('.')) - 1), six ? 6 : 3);
    }

    // Logs one line more than fits, without initialising, so only memory is involved. The oldest
    // entry, "m1", must be the one to go, which leaves "m2" to "m501".
    void keepsLatest500()
    {
        captureConsole([] {
            for (int i = 1; i <= 501; ++i)
                log().warn(QStringLiteral("m%1").arg(i));
        });
        const QList<LogEntry> entries = log().entries();
        QCOMPARE(entries.size(), LogService::kMaxEntries);
        QCOMPARE(entries.constFirst().message, QStringLiteral("m2"));
        QCOMPARE(entries.constLast().message, QStringLiteral("m501"));
    }

    void initializeMakesFolderAndFile_data()
    {
        QTest::addColumn<QString>("homeName");
        QTest::addColumn<bool>("initLineKept");

        QTest::newRow("plain home") << QStringLiteral("li") << false;
        // The init line names the path, so a keyword there keeps it.
        QTest::newRow("keyword in home") << QStringLiteral("reminders") << true;
    }

    void initializeMakesFolderAndFile()
    {
        QFETCH(QString, homeName);
        QFETCH(bool, initLineKept);
        const QString home = useHome(homeName);
        const QString path = logFolder(home) + QStringLiteral("/app.log");
        QVERIFY(!QDir(logFolder(home)).exists());

        // Logged before there is a file, to show below that opening one does not write earlier
        // entries into it.
        captureConsole([] { log().warn(QStringLiteral("before")); });
        initializeQuietly();
        QVERIFY(log().isInitialized());
        QVERIFY(QDir(logFolder(home)).exists());
        QCOMPARE(log().logFilePath(), path);

        const QString file = QString::fromUtf8(readAll(path));
        QCOMPARE(file.contains(QLatin1String("Log service initialized. File: ") + path), initLineKept);
        // Entries from before the file was open stay in memory only.
        QVERIFY(!file.contains(QLatin1String("before")));
        // One entry is "before"; the second, where there is one, is the start line.
        QCOMPARE(log().entries().size(), initLineKept ? 2 : 1);

        // A second call changes nothing, even with another HOME.
        useHome(QStringLiteral("other"));
        initializeQuietly();
        QCOMPARE(log().logFilePath(), path);
        QCOMPARE(log().entries().size(), initLineKept ? 2 : 1);
    }

    void appendsToExistingFile()
    {
        const QString home = useHome(QStringLiteral("li"));
        QVERIFY(QDir().mkpath(logFolder(home)));
        const QString path = logFolder(home) + QStringLiteral("/app.log");
        // The old text ends with a newline, so the new line starts on its own and the file splits
        // into two.
        QVERIFY(writeFile(path, "earlier run\n"));
        initializeQuietly();
        captureConsole([] { log().warn(QStringLiteral("now")); });
        const QStringList fileLines = lines(QString::fromUtf8(readAll(path)));
        // Exactly two lines: the earlier run is kept, and no start line is added since "li" has no
        // keyword.
        QCOMPARE(fileLines.size(), 2);
        QCOMPARE(fileLines.at(0), QStringLiteral("earlier run"));
        QVERIFY(fileLines.at(1).endsWith(QLatin1String("[WARN ] [Reminder] now")));
    }

    void initializeFailureIsRetried()
    {
        const QString home = useHome(QStringLiteral("li"));
        // A file where the Library folder belongs makes the folder impossible.
        QVERIFY(writeFile(home + QStringLiteral("/Library"), "x"));
        const QString out = captureConsole([] {
            log().initialize();
            log().warn(QStringLiteral("memory only"));
        });
        QVERIFY(!log().isInitialized());
        QCOMPARE(log().logFilePath(), QString());
        // Only the warning is kept; the failure message itself does not become an entry.
        QCOMPARE(log().entries().size(), 1);
        // The failure line has no keyword, so the filter keeps it off the console.
        QVERIFY2(!out.contains(QLatin1String("初始化失败")), qPrintable(out));

        QVERIFY(QFile::remove(home + QStringLiteral("/Library")));
        // HOME is unchanged, only the obstacle is gone. A failed initialize() must leave the
        // logger ready to try again, while after a success a further call changes nothing.
        initializeQuietly();
        QVERIFY(log().isInitialized());
        QCOMPARE(log().logFilePath(), logFolder(home) + QStringLiteral("/app.log"));
    }

    void writeFailureIsSwallowed()
    {
        initializeQuietly();
        const QString path = log().logFilePath();
        // A folder at the file's path makes every append fail.
        QVERIFY(QDir().mkpath(path));
        const QString out = captureConsole([] { log().warn(QStringLiteral("still kept")); });
        // The line still reaches console and memory, and no complaint about the file is printed
        // beside it.
        QCOMPARE(out, QStringLiteral("⚠️ [Reminder] still kept\n"));
        QCOMPARE(log().entries().size(), 1);
        QVERIFY(QFileInfo(path).isDir());
    }

    void rotation_data()
    {
        QTest::addColumn<QString>("homeName");

        QTest::newRow("plain home") << QStringLiteral("li");
        // A ".bak" in the home's name must not move where logging continues.
        QTest::newRow("home named .bak") << QStringLiteral("li.bak");
    }

    // Fills the file to just under the limit, lets one line cross it, then logs another. The full
    // file must become the backup, and the next line must open a new file at the old path.
    void rotation()
    {
        QFETCH(QString, homeName);
        const QString home = useHome(homeName);
        initializeQuietly();
        const QString path = log().logFilePath();
        const QString backup = path + QStringLiteral(".bak");
        QCOMPARE(path, logFolder(home) + QStringLiteral("/app.log"));

        // An older backup is put in the way; it must be replaced, not added to or left to block
        // the move.
        QVERIFY(writeFile(backup, "older generation\n"));
        // Ten bytes short plus the newline leaves the file nine below the limit, so any log line
        // is long enough to cross it.
        QVERIFY(writeFile(path, QByteArray(LogService::kRotateAboveBytes - 10, 'x') + '\n'));
        captureConsole([] { log().warn(QStringLiteral("crosses the limit")); });

        // The move comes right after the write that crosses the limit: the crossing line ends up
        // in the backup, and there is no app.log until the next line is logged.
        QVERIFY(!QFile::exists(path));
        const QByteArray moved = readAll(backup);
        QVERIFY(moved.size() > LogService::kRotateAboveBytes);
        QVERIFY(moved.startsWith("xxx"));
        QVERIFY(moved.endsWith("[Reminder] crosses the limit\n"));

        captureConsole([] { log().warn(QStringLiteral("first of the new file")); });
        QCOMPARE(log().logFilePath(), path);
        const QStringList fresh = lines(QString::fromUtf8(readAll(path)));
        QCOMPARE(fresh.size(), 1);
        QVERIFY(fresh.constFirst().endsWith(QLatin1String("[Reminder] first of the new file")));
        // The first line of the new file must not touch the backup again.
        QCOMPARE(readAll(backup), moved);
    }

    // Rotation starts above the limit, not at it. The test measures a line, fills the file so that
    // this line lands exactly on the limit, and wants no backup.
    void fileOfExactlyTheLimitStays()
    {
        initializeQuietly();
        const QString path = log().logFilePath();
        const QString message = QStringLiteral("exact");
        // Serves only to measure. Its level is not set, which does not matter since each level
        // name fills five places; any microsecond other than zero gives the six-digit form.
        LogEntry probe;
        probe.timestamp = QDateTime::currentDateTime();
        probe.microsecond = 1;
        probe.tag = QStringLiteral("Reminder");
        probe.message = message;
        // Counted in UTF-8 bytes, as in the file, plus one for the newline. This line has 53
        // characters, so 54 bytes.
        const qint64 lineBytes = probe.toFileString().toUtf8().size() + 1;

        // The line is three bytes shorter when the microseconds happen to be zero; try again then.
        bool exact = false;
        for (int attempt = 0; attempt < 5 && !exact; ++attempt) {
            // With a line of 54 bytes, limit - 55 times "x" and a newline make limit - 54, and the
            // logged line fills the rest. Each attempt writes the file anew, so a line from an
            // earlier one does not count.
            QVERIFY(writeFile(path, QByteArray(LogService::kRotateAboveBytes - lineBytes - 1, 'x') + '\n'));
            captureConsole([&] { log().warn(message); });
            // Entries pile up over the attempts, so the last one is the line just written.
            exact = log().entries().constLast().microsecond != 0;
        }
        QVERIFY(exact);
        QCOMPARE(QFileInfo(path).size(), LogService::kRotateAboveBytes);
        QVERIFY(!QFile::exists(path + QStringLiteral(".bak")));
    }

    void printFilters_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("printed");

        QTest::newRow("no keyword") << QStringLiteral("⏭️ plain line") << QString();
        QTest::newRow("keyword") << QStringLiteral("⏰ 提醒 已排程") << QStringLiteral("⏰ 提醒 已排程\n");
        QTest::newRow("token hidden") << QStringLiteral("reminder GET /r?token=abc")
                                      << QStringLiteral("reminder GET /r?token=***\n");
    }

    // print() filters and redacts like the logger but stores nothing, so the entries stay empty
    // even for a line that is shown.
    void printFilters()
    {
        QFETCH(QString, line);
        QFETCH(QString, printed);
        QCOMPARE(captureConsole([&] { print(line); }), printed);
        QVERIFY(log().entries().isEmpty());
    }

    void qtMessages_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown"); // empty: nothing printed
        QTest::addColumn<bool>("logged");

        QTest::newRow("warning without keyword")
            << int(QtWarningMsg) << QStringLiteral("QQmlComponent: Component is not ready") << QString() << false;
        QTest::newRow("warning with keyword") << int(QtWarningMsg) << QStringLiteral("reminder list failed")
                                              << QStringLiteral("reminder list failed") << true;
        QTest::newRow("critical with stack")
            << int(QtCriticalMsg) << QStringLiteral("Stack trace: #0") << QStringLiteral("Stack trace: #0") << true;
        // A debug message with a keyword is shown but makes no entry; the rows that are logged are
        // warnings and criticals.
        QTest::newRow("debug with keyword")
            << int(QtDebugMsg) << QStringLiteral("snooze pressed") << QStringLiteral("snooze pressed") << false;
        QTest::newRow("info without keyword") << int(QtInfoMsg) << QStringLiteral("hello") << QString() << false;
        QTest::newRow("warning with token query")
            << int(QtWarningMsg) << QStringLiteral("reminder fetch failed: https://h/ai/api/r?token=abc&x=1")
            << QStringLiteral("reminder fetch failed: https://h/ai/api/r?token=***&x=1") << true;
        QTest::newRow("warning with bearer")
            << int(QtWarningMsg) << QStringLiteral("reminder request Authorization: Bearer abc")
            << QStringLiteral("reminder request Authorization: Bearer ***") << true;
        // Without a keyword the line is dropped whole, so neither the token nor its redacted form
        // appears.
        QTest::newRow("token without keyword")
            << int(QtWarningMsg) << QStringLiteral("GET https://h/x?token=abc") << QString() << false;
    }

    // Sends a real Qt message through the installed filter. A logged one shows up twice on the
    // console, first as the message itself and then as the logger's line under the Qt error tag.
    void qtMessages()
    {
        QFETCH(int, type);
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QFETCH(bool, logged);
        initializeQuietly();

        const QString out = captureConsole([&] {
            // Lives inside the captured call, so QTest's own handler is back before the checks
            // below report anything.
            const ConsoleFilterScope filter;
            // Kept in a variable because constData() points into it, and passed through "%s" so
            // that a percent sign in a message is not taken as a format.
            const QByteArray utf8 = message.toUtf8();
            switch (QtMsgType(type)) {
            case QtDebugMsg: qDebug("%s", utf8.constData()); break;
            case QtInfoMsg: qInfo("%s", utf8.constData()); break;
            case QtWarningMsg: qWarning("%s", utf8.constData()); break;
            case QtCriticalMsg: qCritical("%s", utf8.constData()); break;
            // A fatal message would end the test process, so none is sent.
            case QtFatalMsg: break;
            }
        });
        const QString file = QString::fromUtf8(readAll(log().logFilePath()));

        // Checked for every row before the exact comparison, so a leaked token is reported as
        // such.
        QVERIFY2(!out.contains(QLatin1String("abc")), qPrintable(out));
        QVERIFY2(!file.contains(QLatin1String("abc")), qPrintable(file));
        QStringList expectedOut;
        if (!shown.isEmpty())
            expectedOut << shown;
        if (logged)
            expectedOut << QStringLiteral("❌ [QtError] ") + shown;
        // The order counts too: the message comes before the logger's line.
        QCOMPARE(lines(out), expectedOut);

        const QList<LogEntry> entries = log().entries();
        QCOMPARE(entries.size(), logged ? 1 : 0);
        if (logged) {
            QCOMPARE(entries.constFirst().level, LogLevel::Error);
            QCOMPARE(entries.constFirst().tag, QString::fromLatin1(kQtErrorTag));
            QCOMPARE(entries.constFirst().message, shown);
            QCOMPARE(file, entries.constFirst().toFileString() + QLatin1Char('\n'));
        } else {
            QCOMPARE(file, QString());
        }
    }
};

QTEST_GUILESS_MAIN(TestLogService)
#include "tst_log_service.moc"
