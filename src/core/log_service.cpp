/*
 * Keeps a log of reminder-related lines in memory, on the console and in a file. Code logs through
 * LogService, whose log() filters, redacts, stores and then writes the entry; print() only reaches
 * the console, and Qt's own messages come in through qtMessageHandler(). m_mutex guards the
 * service's state and its file, a separate mutex guards stdout. Until initialize() has set the
 * path, entries go to memory and console only.
 */
#include "log_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QtGlobal>
#include <chrono>
#include <cstdio>

namespace {

const char *levelIcon(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return "🔍";
    case LogLevel::Info: return "📋";
    case LogLevel::Warn: return "⚠️";
    case LogLevel::Error: return "❌";
    }
    return "";
}

// Labels are padded to five characters so that the columns of the log line up.
QString levelLabel(LogLevel level)
{
    switch (level) {
    case LogLevel::Debug: return QStringLiteral("DEBUG");
    case LogLevel::Info: return QStringLiteral("INFO ");
    case LogLevel::Warn: return QStringLiteral("WARN ");
    case LogLevel::Error: return QStringLiteral("ERROR");
    }
    return {};
}

// A function-local static is built on first use, so a line written during static initialisation
// finds the mutex ready.
QMutex &consoleMutex()
{
    static QMutex mutex;
    return mutex;
}

// Guards the Qt message handler against lines it causes itself.
thread_local bool t_inMessageHandler = false;

void qtMessageHandler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    // Handling a message can make Qt emit another, for instance while the log file is opened;
    // passing that on would re-enter the service on the same thread. The flag is per thread, so
    // messages from other threads still get through.
    if (t_inMessageHandler)
        return;
    t_inMessageHandler = true;
    const QString text = redactSecrets(message);
    if (isReminderLogMessage(text))
        writeConsoleLine(text);
    // Debug and info messages of Qt never become log entries; warnings and worse are all filed at
    // error level.
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg)
        LogService::instance().error(QString::fromLatin1(kQtErrorTag), text);
    t_inMessageHandler = false;
    if (type == QtFatalMsg) {
        // The last word of the process (no display, no platform plugin): on
        // the terminal too, or the user sees only "Aborted".
        std::fprintf(stderr, "marlow: %s\n", qPrintable(text));
        std::fflush(stderr);
        std::abort();
    }
}

} // namespace

bool isReminderLogMessage(const QString &text)
{
    static const QStringList keywords = {
        QStringLiteral("提醒"),     QStringLiteral("reminder"),
        QStringLiteral("任务提醒"), QStringLiteral("notification_fallback"),
        QStringLiteral("snooze"),   QStringLiteral("ack"),
    };
    const QString lower = text.toLower();
    for (const QString &keyword : keywords) {
        // Matches parts of words in either case, so "ack" also admits a line containing
        // "Callback".
        if (lower.contains(keyword.toLower()))
            return true;
    }
    return false;
}

QString redactSecrets(const QString &text)
{
    static const QRegularExpression tokenQuery(QStringLiteral("(token=)[^&\\s\"']+"),
                                               QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bearer(QStringLiteral("(Bearer\\s+)[^\\s\"',;]+"),
                                           QRegularExpression::CaseInsensitiveOption);
    // Spares lines without a secret both regular expressions.
    if (!text.contains(QLatin1String("token="), Qt::CaseInsensitive)
        && !text.contains(QLatin1String("bearer"), Qt::CaseInsensitive))
        return text;
    QString out = text;
    // The captured prefix is put back and only the value is replaced: "?token=abc&x=1" becomes
    // "?token=***&x=1".
    out.replace(tokenQuery, QStringLiteral("\\1***"));
    out.replace(bearer, QStringLiteral("\\1***"));
    return out;
}

void writeConsoleLine(const QString &line)
{
    // The line break is part of the same write, so under the lock lines from several threads do
    // not mix.
    const QByteArray bytes = line.toUtf8() + '\n';
    QMutexLocker lock(&consoleMutex());
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

void print(const QString &line)
{
    if (isReminderLogMessage(line))
        writeConsoleLine(redactSecrets(line));
}

void installConsoleFilter()
{
    // Replaces Qt's default output, so a Qt debug line without a reminder keyword no longer
    // appears.
    qInstallMessageHandler(qtMessageHandler);
}

QString LogEntry::toFileString() const
{
    QString stamp = timestamp.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Completes the milliseconds to six digits: .123 with a remainder of 45 becomes .123045, and
    // the zero padding keeps it from reading .12345. A remainder of 0 leaves three digits.
    if (microsecond != 0)
        stamp += QStringLiteral("%1").arg(microsecond, 3, 10, QLatin1Char('0'));
    // One arg() call fills all four places, so a "%1" inside a message stays as written.
    return QStringLiteral("[%1] [%2] [%3] %4").arg(stamp, levelLabel(level), tag, message);
}

QString LogEntry::toString() const
{
    return QStringLiteral("[%1] [%2] [%3] %4")
        .arg(timestamp.toString(QStringLiteral("HH:mm:ss.zzz")), levelLabel(level), tag, message);
}

LogService &LogService::instance()
{
    static LogService service;
    return service;
}

void LogService::info(const QString &tag, const QString &message)
{
    log(LogLevel::Info, tag, message);
}
void LogService::warn(const QString &message)
{
    // The fixed tag contains a keyword, so a warning passes the filter whatever its message says.
    log(LogLevel::Warn, QStringLiteral("Reminder"), message);
}
void LogService::error(const QString &tag, const QString &message)
{
    log(LogLevel::Error, tag, message);
}
void LogService::debug(const QString &tag, const QString &message)
{
    log(LogLevel::Debug, tag, message);
}

void LogService::setReminderOnlyMode()
{
    QMutexLocker lock(&m_mutex);
    m_reminderOnly = true;
}

void LogService::log(LogLevel level, const QString &tag, const QString &rawMessage)
{
    // Nothing switches the reminder-only mode off, so the filter applies always.
    if (!isReminderLogMessage(tag) && !isReminderLogMessage(rawMessage))
        return;
    // Redacted once, ahead of all three destinations; the filter above has seen the raw text.
    const QString message = redactSecrets(rawMessage);

    using namespace std::chrono;
    const auto usecs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    LogEntry entry;
    entry.timestamp = QDateTime::fromMSecsSinceEpoch(usecs / 1000);
    entry.microsecond = usecs % 1000;
    entry.level = level;
    entry.tag = tag;
    entry.message = message;

    {
        // Released before writeToFile(), which locks the same mutex; it is not recursive, so
        // holding it would deadlock.
        QMutexLocker lock(&m_mutex);
        m_entries.append(entry);
        // Each call adds one entry, so removing the oldest one is enough to keep the limit.
        if (m_entries.size() > kMaxEntries)
            m_entries.removeFirst();
    }
    writeConsoleLine(QStringLiteral("%1 [%2] %3").arg(QString::fromUtf8(levelIcon(level)), tag, message));
    writeToFile(entry);
}

void LogService::writeToFile(const LogEntry &entry)
{
    QMutexLocker lock(&m_mutex);
    if (m_filePath.isEmpty())
        return;
    QFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    file.write(entry.toFileString().toUtf8() + '\n');
    // Closed before the size check, so that the buffered line is on disk and counted, and the file
    // can be renamed.
    file.close();
    rotateIfNeeded();
}

// Expects m_mutex to be held by the caller. A file of exactly kRotateAboveBytes stays; only a
// larger one is moved.
void LogService::rotateIfNeeded()
{
    const QFileInfo info(m_filePath);
    if (!info.exists() || info.size() <= kRotateAboveBytes)
        return;
    const QString backup = m_filePath + QStringLiteral(".bak");
    // QFile::rename() does not overwrite, so the previous backup has to go first; one older file
    // is kept at most.
    QFile::remove(backup);
    // Logging carries on at m_filePath; the next write creates the file again.
    QFile::rename(m_filePath, backup);
}

void LogService::initialize()
{
    QString path;
    {
        QMutexLocker lock(&m_mutex);
        if (m_initialized)
            return;
        const QString home = qEnvironmentVariable("HOME");
        const QString folder = home + QStringLiteral("/Library/Logs/Tessel");
        if (!QDir().mkpath(folder)) {
            lock.unlock();
            print(QStringLiteral("❌ [LogService] 初始化失败: 无法创建目录 %1").arg(folder));
            // m_initialized is still false here, so a later call tries again.
            return;
        }
        m_filePath = folder + QStringLiteral("/app.log");
        m_initialized = true;
        path = m_filePath;
    }
    // Logged outside the block above because log() may take m_mutex itself.
    info(QStringLiteral("LogService"), QStringLiteral("Log service initialized. File: ") + path);
}

QList<LogEntry> LogService::entries() const
{
    QMutexLocker lock(&m_mutex);
    // Returns a list of its own, which the caller can walk while other threads go on logging.
    return m_entries;
}

QString LogService::logFilePath() const
{
    QMutexLocker lock(&m_mutex);
    return m_filePath;
}

bool LogService::isInitialized() const
{
    QMutexLocker lock(&m_mutex);
    return m_initialized;
}

void LogService::resetForTesting()
{
    QMutexLocker lock(&m_mutex);
    m_entries.clear();
    // Without a path nothing more is written to disk until initialize() runs again; existing log
    // files stay.
    m_filePath.clear();
    m_initialized = false;
    m_reminderOnly = true;
}
