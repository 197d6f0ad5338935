// Start-up cost of the client against a bare window of the same toolkit.
//
//   scripts/desktop-session.sh build/release/bench/bench_startup [--runs N]
//
// Each run starts a fresh process with an empty home folder and measures the
// wall time from its start to the first frame on screen, and its peak
// resident memory at that frame: "client" is the real client's start-up up to
// the first frame of the sign-in page, "empty" a Qt Quick Controls window with
// the same style and fonts (a drawer, two fields, a button). The two
// alternate, offscreen and then under a private Xvfb, so load on the machine
// falls on both alike. Prints medians and their ratios.

#include "core/server_address.h"
#include "shell/client_startup.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <sys/resource.h>

extern void qml_register_types_Marlow();

namespace {

const char *const kEmptyWindow = R"(
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

ApplicationWindow {
    width: 1100
    height: 760
    visible: true
    title: "marlow"
    Drawer { width: 280; height: parent.height }
    ColumnLayout {
        anchors.centerIn: parent
        width: 360
        TextField { Layout.fillWidth: true; placeholderText: "用户名" }
        TextField { Layout.fillWidth: true; placeholderText: "密码"; echoMode: TextInput.Password }
        Button { Layout.fillWidth: true; text: "登录" }
    }
}
)";

long peakResidentKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

bool showsItem(QQuickItem *item, const QString &name)
{
    if (!item || !item->isVisible())
        return false;
    if (item->objectName() == name)
        return true;
    const QList<QQuickItem *> children = item->childItems();
    return std::any_of(children.cbegin(), children.cend(), [&](QQuickItem *child) { return showsItem(child, name); });
}

// Reports the first frame after which `ready` holds, then ends the process.
void reportFirstFrame(QQuickWindow *window, std::function<bool()> ready)
{
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [ready = std::move(ready)] {
        static bool reported = false;
        if (reported || !ready())
            return;
        reported = true;
        std::printf("ready %ld\n", peakResidentKiB());
        std::fflush(stdout);
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
}

int runClient(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ClientStartup::nameApplication(app);
    // Nothing listens there: without a saved sign-in the client asks the server nothing.
    QString unused;
    const std::optional<ServerAddress> server = ServerAddress::parse(QStringLiteral("http://127.0.0.1:9"), &unused);
    qml_register_types_Marlow();
    ClientStartup client(app, *server);
    if (!client.load())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(client.engine().rootObjects().constFirst());
    if (!window)
        return 1;
    reportFirstFrame(window, [window] { return showsItem(window->contentItem(), QStringLiteral("loginPage")); });
    client.start();
    return app.exec();
}

int runEmpty(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QFont font = app.font();
    font.setFamilies({QStringLiteral("PingFang SC"), QStringLiteral("Noto Sans CJK SC")});
    app.setFont(font);
    QQuickStyle::setStyle(QStringLiteral("Material"));
    QQmlApplicationEngine engine;
    engine.loadData(kEmptyWindow);
    if (engine.rootObjects().isEmpty())
        return 1;
    auto *window = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst());
    reportFirstFrame(window, [] { return true; });
    return app.exec();
}

struct Sample
{
    double ms = 0;
    long kib = 0;
};

std::optional<Sample> measure(const QString &kind, const QProcessEnvironment &base)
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
    QElapsedTimer clock;
    clock.start();
    process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), kind});
    // The client prints its own console lines too; the report is the line
    // that begins "ready".
    QByteArray out;
    qsizetype at = -1;
    while ((at = out.indexOf("ready ")) < 0 || !out.mid(at).contains('\n')) {
        if (!process.waitForReadyRead(60000))
            break;
        out += process.readAllStandardOutput();
    }
    const double ms = double(clock.nsecsElapsed()) / 1e6;
    if (!process.waitForFinished(20000))
        process.kill();
    if (at < 0)
        return std::nullopt;
    const QList<QByteArray> words = out.mid(at, out.indexOf('\n', at) - at).split(' ');
    if (words.size() != 2)
        return std::nullopt;
    return Sample{ms, words.at(1).toLong()};
}

template<typename T> T median(QList<T> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values.at(n / 2) : (values.at(n / 2 - 1) + values.at(n / 2)) / 2;
}

// A private X display for the windowed runs; empty when none could start.
QString startDisplay(QProcess &server)
{
    server.start(QStringLiteral("Xvfb"),
                 {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                  QStringLiteral("1280x900x24"), QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray number;
    while (!number.contains('\n') && server.waitForReadyRead(20000))
        number += server.readAllStandardOutput();
    return number.contains('\n') ? QLatin1Char(':') + QString::fromLatin1(number.trimmed()) : QString();
}

int runParent(int runs)
{
    QTextStream out(stdout);
    QProcess xServer;
    const QString display = startDisplay(xServer);
    const auto stopDisplay = qScopeGuard([&] {
        xServer.terminate();
        xServer.waitForFinished(5000);
    });
    struct Platform
    {
        QString name;
        QString qpa;
    };
    QList<Platform> platforms{{QStringLiteral("offscreen"), QStringLiteral("offscreen")}};
    if (!display.isEmpty())
        platforms.append({QStringLiteral("Xvfb ") + display, QStringLiteral("xcb")});
    else
        out << "Xvfb did not start: the windowed runs are left out\n";

    out << "platform     kind     median ms   median peak MiB\n";
    for (const Platform &platform : platforms) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform.qpa);
        if (platform.qpa == QLatin1String("xcb"))
            env.insert(QStringLiteral("DISPLAY"), display);
        QHash<QString, QList<double>> times;
        QHash<QString, QList<double>> memory;
        for (int run = 0; run < runs; ++run) {
            for (const QString &kind : {QStringLiteral("client"), QStringLiteral("empty")}) {
                const std::optional<Sample> sample = measure(kind, env);
                if (!sample) {
                    out << kind << " did not reach its first frame on " << platform.name << "\n";
                    return 1;
                }
                times[kind].append(sample->ms);
                memory[kind].append(double(sample->kib) / 1024.0);
            }
        }
        for (const QString &kind : {QStringLiteral("client"), QStringLiteral("empty")})
            out << qSetFieldWidth(13) << Qt::left << platform.name << qSetFieldWidth(9) << kind << qSetFieldWidth(12)
                << QString::number(median(times[kind]), 'f', 0) << qSetFieldWidth(0)
                << QString::number(median(memory[kind]), 'f', 1) << "\n";
        out << "  client / empty: time "
            << QString::number(median(times[QStringLiteral("client")]) / median(times[QStringLiteral("empty")]), 'f', 2)
            << "x, memory "
            << QString::number(median(memory[QStringLiteral("client")]) / median(memory[QStringLiteral("empty")]), 'f',
                               2)
            << "x\n";
        out.flush();
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (qstrcmp(argv[i], "--child") == 0)
            return qstrcmp(argv[i + 1], "client") == 0 ? runClient(argc, argv) : runEmpty(argc, argv);
    }
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("runs"), QStringLiteral("Runs of each kind per platform."), QStringLiteral("n"),
                      QStringLiteral("10")});
    parser.process(app);
    return runParent(std::max(1, parser.value(QStringLiteral("runs")).toInt()));
}
