#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>
#include <QString>

// The reminder-keyword filter: every console line and every kept log entry
// passes it. Plain, case-blind substring tests, no word boundaries.
bool isReminderLogMessage(const QString &text);

// Hides sign-in tokens from a line: "token=..." query values and "Bearer ..." values.
QString redactSecrets(const QString &text);

// The console printer: drops lines the filter refuses, prints the rest.
void print(const QString &line);

// Writes a line to the console as it is, with no filter. Only the filtered
// printers and the Qt message handler call it.
void writeConsoleLine(const QString &line);

// Sends everything Qt prints through the same filter, and Qt warnings and QML
// errors also to the log under kQtErrorTag. Installed first thing in main.
void installConsoleFilter();

// The fixed tag under which uncaught errors and Qt's own errors are logged.
inline constexpr auto kQtErrorTag = "QtError";

enum class LogLevel { Debug, Info, Warn, Error };

struct LogEntry
{
    QDateTime timestamp;    // local time of the call
    qint64 microsecond = 0; // 0..999 within the millisecond
    LogLevel level = LogLevel::Info;
    QString tag;
    QString message;

    QString toFileString() const;
    QString toString() const;
};

// The one logger. Keeps the latest kept entries in memory, prints them, and
// appends them to one log file. Safe to call from any thread (Qt may log from one).
class LogService
{
public:
    static LogService &instance();

    static constexpr int kMaxEntries = 500;
    static constexpr qint64 kRotateAboveBytes = 2 * 1024 * 1024;

    void info(const QString &tag, const QString &message);
    void warn(const QString &message);
    void error(const QString &tag, const QString &message);
    void debug(const QString &tag, const QString &message);

    // Opens the log folder and file once; a failure prints one line and a later call tries again.
    void initialize();
    void setReminderOnlyMode();

    QList<LogEntry> entries() const;
    QString logFilePath() const;
    bool isInitialized() const;

    // For tests: forget entries and the file so a suite starts clean.
    void resetForTesting();

private:
    LogService() = default;
    void log(LogLevel level, const QString &tag, const QString &message);
    void writeToFile(const LogEntry &entry);
    void rotateIfNeeded();

    mutable QMutex m_mutex;
    QList<LogEntry> m_entries;
    QString m_filePath;
    bool m_initialized = false;
    bool m_reminderOnly = true;
};

inline LogService &logger()
{
    return LogService::instance();
}
