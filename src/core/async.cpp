/*
 * Keeps exceptions from unawaited tasks from getting lost, by wrapping each task in a coroutine
 * that awaits it and reports what it throws.
 */
#include "async.h"

#include "api_error.h"
#include "log_service.h"

namespace {

QCoro::Task<> guarded(QCoro::Task<> task, QString what)
{
    // Filled in by the handlers and reported after them; success returns before that point.
    QString failure;
    try {
        co_await std::move(task);
        co_return;
    } catch (const std::exception &error) {
        failure = describeFailure(error);
    } catch (...) {
        failure = QStringLiteral("unknown exception");
    }
    const QString text = what + QStringLiteral(": ") + failure;
    print(QStringLiteral("❌ [Zone Error] ") + text);
    LogService::instance().error(QString::fromLatin1(kQtErrorTag), text);
}

} // namespace

void runDetached(QCoro::Task<> task, QString what)
{
    // The returned task may go; the coroutine frame lives until it finishes.
    guarded(std::move(task), std::move(what));
}
