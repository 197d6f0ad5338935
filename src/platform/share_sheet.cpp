#include "share_sheet.h"

#include "transfer_folder.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPromise>
#include <QSaveFile>
#include <QThreadPool>
#include <atomic>

namespace {

constexpr qint64 kChunk = 1 << 20;
// The bar moves in thousandths: a handful of events for any size.
constexpr int kProgressSteps = 1000;

struct CopyStep
{
    QString source;
    QString target;
};

// What the copying thread and the waiting coroutine share.
struct CopyRun
{
    QList<CopyStep> steps;
    qint64 total = 0;
    std::atomic<qint64> done{0};
    std::atomic<bool> abandoned{false};
    QString failure; // written by the copying thread before it finishes
};

// Copies leave the window's thread; a pool of their own keeps them from
// holding up the decoding of pictures in the global one.
QThreadPool &copyPool()
{
    static QThreadPool *const pool = [] {
        static QThreadPool made;
        made.setMaxThreadCount(2);
        return &made;
    }();
    return *pool;
}

QString nameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Why `target` could not be written, in words.
QString saveFailure(const QFileDevice &file, const QString &target)
{
    const QString name = nameOf(target);
    if (file.error() == QFileDevice::ResourceError)
        return QStringLiteral("磁盘空间不足，无法保存文件: ") + name;
    const QFileInfo folder(QFileInfo(target).absolutePath());
    if (folder.isDir() && !folder.isWritable())
        return QStringLiteral("没有写入权限，无法保存文件: ") + name;
    return QStringLiteral("无法保存文件: ") + name;
}

class CopyFailed
{
public:
    QString text;
};

// One file, on the copying thread. Throws CopyFailed; a copy given up leaves nothing.
void copyOne(const CopyStep &step, CopyRun &run, QPromise<void> &promise)
{
    QFile from(step.source);
    if (!from.open(QIODevice::ReadOnly))
        throw CopyFailed{QStringLiteral("无法读取文件: ") + nameOf(step.source)};
    if (QFileInfo(step.target).isDir())
        throw CopyFailed{QStringLiteral("无法保存文件: ") + nameOf(step.target)};
    // A temporary file beside the target, renamed over it by commit().
    QSaveFile to(step.target);
    if (!to.open(QIODevice::WriteOnly))
        throw CopyFailed{saveFailure(to, step.target)};
    // In steps, so a large file never sits in memory whole.
    while (!from.atEnd()) {
        if (run.abandoned)
            throw CopyFailed{QStringLiteral("保存已取消: ") + nameOf(step.target)};
        const QByteArray chunk = from.read(kChunk);
        if (chunk.isEmpty() && from.error() != QFileDevice::NoError)
            throw CopyFailed{QStringLiteral("无法读取文件: ") + nameOf(step.source)};
        if (to.write(chunk) != chunk.size())
            throw CopyFailed{saveFailure(to, step.target)};
        const qint64 done = run.done += chunk.size();
        if (run.total > 0)
            promise.setProgressValue(int(double(done) / double(run.total) * kProgressSteps));
    }
    if (!to.commit())
        throw CopyFailed{saveFailure(to, step.target)};
}

void copyAll(CopyRun &run, QPromise<void> &promise)
{
    promise.start();
    QStringList made;
    try {
        for (const CopyStep &step : std::as_const(run.steps)) {
            copyOne(step, run, promise);
            made << step.target;
        }
    } catch (const CopyFailed &failure) {
        for (const QString &copy : std::as_const(made))
            QFile::remove(copy);
        run.failure = failure.text;
    }
    promise.finish();
}

QCoro::Task<> copySteps(QList<CopyStep> steps, CopyProgress progress)
{
    auto run = std::make_shared<CopyRun>();
    run->steps = std::move(steps);
    for (const CopyStep &step : std::as_const(run->steps))
        run->total += QFileInfo(step.source).size();
    auto promise = std::make_shared<QPromise<void>>();
    promise->setProgressRange(0, kProgressSteps);
    const QFuture<void> future = promise->future();
    QFutureWatcher<void> watcher;
    if (progress) {
        QObject::connect(&watcher, &QFutureWatcherBase::progressValueChanged, &watcher,
                         [run, progress](int) { progress(run->done, run->total); });
    }
    // A client that quits does not wait for the end of a large copy.
    QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &watcher,
                     [run] { run->abandoned = true; });
    watcher.setFuture(future);
    copyPool().start([run, promise] { copyAll(*run, *promise); });
    co_await qCoro(future).waitForFinished();
    if (!run->failure.isEmpty())
        throw ShareError(run->failure);
    if (progress)
        progress(run->total, run->total);
}

} // namespace

qint64 totalSize(const QStringList &paths)
{
    qint64 total = 0;
    for (const QString &path : paths)
        total += QFileInfo(path).size();
    return total;
}

QCoro::Task<> copyReplacing(QString source, QString target, CopyProgress progress)
{
    QList<CopyStep> steps{{std::move(source), std::move(target)}};
    co_await copySteps(std::move(steps), std::move(progress));
}

QCoro::Task<QStringList> copyIntoFolder(QStringList sources, QString folder, CopyProgress progress)
{
    // Joined by hand: QDir would take a name it reads as absolute (":x") for the whole path.
    QString base = QDir::cleanPath(QDir(folder).absolutePath());
    if (!base.endsWith(QLatin1Char('/')))
        base += QLatin1Char('/');
    QList<CopyStep> steps;
    QStringList targets;
    for (const QString &source : std::as_const(sources)) {
        // Free in the folder and not taken by an earlier file of this copy.
        const QString name = numberedFileName(nameOf(source), [&base, &targets](const QString &candidate) {
            return targets.contains(base + candidate) || QFileInfo::exists(base + candidate);
        });
        targets << base + name;
        steps.append({source, targets.constLast()});
    }
    co_await copySteps(std::move(steps), std::move(progress));
    co_return targets;
}
