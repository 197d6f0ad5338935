#pragma once

#include <QFile>
#include <QString>
#include <QTemporaryFile>

#include <cstdio>
#include <exception>
#include <functional>
#include <unistd.h>

// Runs `body` with fd 1 pointed at a temporary file and gives what it
// printed; what `body` throws is thrown again once the console is back.
// No QVERIFY may run inside: QTest's own report would vanish into the file.
inline QString captureConsole(const std::function<void()> &body)
{
    QTemporaryFile sink;
    if (!sink.open())
        return QStringLiteral("<capture failed>");
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(sink.handle(), STDOUT_FILENO);
    std::exception_ptr failure;
    try {
        body();
    } catch (...) {
        failure = std::current_exception();
    }
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    if (failure)
        std::rethrow_exception(failure);
    QFile written(sink.fileName());
    if (!written.open(QIODevice::ReadOnly))
        return QStringLiteral("<capture failed>");
    return QString::fromUtf8(written.readAll());
}
