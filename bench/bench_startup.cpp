// Start-up cost of the client against the floor: a window of the same
// toolkit built the same way (bench/floor).
//
//   scripts/desktop-session.sh build/release/bench/bench_startup [--runs N]
//
// Each run starts a fresh process with an empty home folder and measures the
// wall time from its start to the first frame that shows the sign-in page (for
// the client, the sign-in page itself in full, not the progress page before
// it nor a transition between the two), and
// its peak resident memory at that frame. "client" is the real client's
// start-up (ClientStartup, as main.cpp); "empty" is bench_startup_floor, a
// window with the same style and fonts holding a drawer, two fields and a
// button, its QML compiled ahead of time into a module as the client's is.
// The two alternate, offscreen, then under a private Xvfb with a window
// manager, then there again with the accessibility bus on, where the time
// until the "登录" button shows on the bus is taken too, as a screen reader
// would see it. Load on the machine falls on both alike. Prints medians and
// their ratios, and the median time of each start-up step of the children
// (application, services, view, frame).

#include "atspi_client.h"
#include "core/server_address.h"
#include "shell/client_startup.h"
#include "startup_probe.h"
#include "x_session.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <optional>

extern void qml_register_types_Marlow();

namespace {

// The steps a child reports, each as the time since its main() began.
const QStringList kStepNames = {QStringLiteral("application"), QStringLiteral("services"), QStringLiteral("view"),
                                QStringLiteral("first frame")};

int runClient(int argc, char **argv)
{
    StartupProbe &probe = StartupProbe::begin();
    const bool stay = StartupProbe::staysAfterReport(argc, argv);
    QGuiApplication app(argc, argv);
    probe.mark();
    ClientStartup::nameApplication(app);
    // Nothing listens there: without a saved sign-in the client asks the server nothing.
    QString unused;
    const std::optional<ServerAddress> server = ServerAddress::parse(QStringLiteral("http://127.0.0.1:9"), &unused);
    qml_register_types_Marlow();
    ClientStartup client(app, *server);
    probe.mark();
    if (!client.load())
        return 1;
    probe.mark();
    auto *window = qobject_cast<QQuickWindow *>(client.engine().rootObjects().constFirst());
    if (!window)
        return 1;
    probe.reportFirstFrame(
        window, [window] { return StartupProbe::showsPageSettled(window, QStringLiteral("loginPage")); }, stay);
    client.start();
    return app.exec();
}

// One kind of child: what to start and the name it has on the accessibility bus.
struct Kind
{
    QString name;
    QString program;
    QStringList arguments;
    QString application;
};

struct Sample
{
    double ms = 0;
    long kib = 0;
    QList<double> stepMs;        // since the child's main(): application, services, view, first frame
    std::optional<double> busMs; // until the sign-in button shows on the accessibility bus
};

// The child's "ready" line, once it has come whole.
std::optional<QList<QByteArray>> readyLine(const QByteArray &out)
{
    const qsizetype at = out.indexOf("ready ");
    const qsizetype end = at < 0 ? -1 : out.indexOf('\n', at);
    if (end < 0)
        return std::nullopt;
    return out.mid(at, end - at).split(' ');
}

std::optional<Sample> measure(const Kind &kind, const QProcessEnvironment &base, const AtSpiClient *bus)
{
    QTemporaryDir home;
    QProcessEnvironment env = base;
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.path() + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home.path() + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CACHE_HOME"), home.path() + QStringLiteral("/cache"));
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    QStringList arguments = kind.arguments;
    if (bus)
        arguments.append(QStringLiteral("--stay"));
    QElapsedTimer clock;
    clock.start();
    process.start(kind.program, arguments);
    // The client prints its own console lines too; the report is the line that begins "ready".
    QByteArray out;
    std::optional<QList<QByteArray>> words;
    std::optional<double> readyMs;
    std::optional<double> busMs;
    while (clock.elapsed() < 60000) {
        const bool running = process.state() != QProcess::NotRunning;
        // Read through the bus, the child is polled between short waits for its report.
        process.waitForReadyRead(bus ? 2 : 1000);
        out += process.readAllStandardOutput();
        if (!readyMs && (words = readyLine(out)))
            readyMs = double(clock.nsecsElapsed()) / 1e6;
        if (bus && !busMs && bus->findShowing(kind.application, QStringLiteral("push button"), QStringLiteral("登录")))
            busMs = double(clock.nsecsElapsed()) / 1e6;
        if ((readyMs && (!bus || busMs)) || !running)
            break;
    }
    if (bus)
        process.terminate();
    if (!process.waitForFinished(20000))
        process.kill();
    if (!readyMs || (bus && !busMs) || words->size() != 2 + kStepNames.size())
        return std::nullopt;
    Sample sample{*readyMs, words->at(1).toLong(), {}, busMs};
    for (qsizetype i = 2; i < words->size(); ++i)
        sample.stepMs.append(words->at(i).toDouble());
    return sample;
}

template<typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

struct Platform
{
    QString name;
    QString qpa;
    bool accessibility = false;
};

struct Figures
{
    QList<double> times;
    QList<double> memory;
    QList<double> busTimes;
    QList<QList<double>> steps; // per step
};

bool runPlatform(const Platform &platform, const QList<Kind> &kinds, int runs, const QString &display,
                 const AtSpiClient *bus, QTextStream &out)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform.qpa);
    if (platform.qpa == QLatin1String("xcb"))
        env.insert(QStringLiteral("DISPLAY"), display);
    QHash<QString, Figures> figures;
    for (int run = 0; run < runs; ++run) {
        for (const Kind &kind : kinds) {
            const std::optional<Sample> sample = measure(kind, env, platform.accessibility ? bus : nullptr);
            if (!sample) {
                out << kind.name << " did not reach its first frame on " << platform.name << "\n";
                return false;
            }
            Figures &f = figures[kind.name];
            f.times.append(sample->ms);
            f.memory.append(double(sample->kib) / 1024.0);
            if (sample->busMs)
                f.busTimes.append(*sample->busMs);
            f.steps.resize(sample->stepMs.size());
            for (qsizetype i = 0; i < sample->stepMs.size(); ++i)
                f.steps[i].append(sample->stepMs.at(i));
        }
    }
    for (const Kind &kind : kinds) {
        const Figures &f = figures[kind.name];
        out << qSetFieldWidth(22) << Qt::left << platform.name << qSetFieldWidth(9) << kind.name << qSetFieldWidth(12)
            << fixed(median(f.times), 0) << qSetFieldWidth(18) << fixed(median(f.memory), 1) << qSetFieldWidth(0)
            << (f.busTimes.isEmpty() ? QStringLiteral("-") : fixed(median(f.busTimes), 0)) << "\n";
    }
    const Figures &client = figures[kinds.at(0).name];
    const Figures &empty = figures[kinds.at(1).name];
    out << "  client / empty: time " << fixed(median(client.times) / median(empty.times), 2) << "x, memory "
        << fixed(median(client.memory) / median(empty.memory), 2) << "x";
    if (!client.busTimes.isEmpty())
        out << ", until the button is on the bus " << fixed(median(client.busTimes) / median(empty.busTimes), 2) << "x";
    out << "\n";
    // Where the time goes: each step's median share, from the child's main().
    for (const Kind &kind : kinds) {
        const Figures &f = figures[kind.name];
        out << "  " << kind.name << " steps (median ms, each from the one before):";
        double before = 0;
        for (qsizetype i = 0; i < f.steps.size(); ++i) {
            const double at = median(f.steps.at(i));
            out << " " << kStepNames.at(i) << " " << fixed(at - before, 0);
            before = at;
        }
        out << "; before main() " << fixed(median(f.times) - (f.steps.isEmpty() ? 0 : median(f.steps.last())), 0)
            << "\n";
    }
    out.flush();
    return true;
}

int runParent(int runs)
{
    QTextStream out(stdout);
    const QList<Kind> kinds{
        {QStringLiteral("client"),
         QCoreApplication::applicationFilePath(),
         {QStringLiteral("--child"), QStringLiteral("client")},
         QStringLiteral("marlow")},
        {QStringLiteral("empty"), QStringLiteral(BENCH_STARTUP_FLOOR), {}, QStringLiteral("startup-floor")},
    };
    QList<Platform> platforms{{QStringLiteral("offscreen"), QStringLiteral("offscreen")}};
    XSession x;
    QString error;
    std::optional<AtSpiClient> bus;
    if (x.start(&error)) {
        platforms.append({QStringLiteral("Xvfb ") + x.display(), QStringLiteral("xcb")});
        // Last: once on, the accessibility bus stays on for the session.
        if ((bus = AtSpiClient::connect(&error)))
            platforms.append(
                {QStringLiteral("Xvfb ") + x.display() + QStringLiteral(" a11y"), QStringLiteral("xcb"), true});
        else
            out << "no accessibility bus (" << error << "): its runs are left out\n";
    } else {
        out << "no X session (" << error << "): the windowed runs are left out\n";
    }

    out << "platform              kind     median ms   median peak MiB   median ms to the button on the bus\n";
    for (const Platform &platform : platforms) {
        if (!runPlatform(platform, kinds, runs, x.display(), bus ? &*bus : nullptr, out))
            return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0)
            return runClient(argc, argv);
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each kind per platform."), QStringLiteral("n"),
                      QStringLiteral("10")});
    parser.process(app);
    return runParent(std::max(1, parser.value(QStringLiteral("runs")).toInt()));
}
