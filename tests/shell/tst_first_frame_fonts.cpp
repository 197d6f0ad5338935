// The window and the sign-in page find every font they draw in made while
// the QML loader thread read the views: from the view's making to the
// sign-in page's first frame, the window's thread matches no font (each
// match is a fontconfig search and a face, a few milliseconds of the start).

#include "core/server_address.h"
#include "shell/client_startup.h"
#include "startup_probe.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

extern void qml_register_types_Marlow();

namespace {

// The font matches Qt reports on the application's thread while it is installed.
class FontMatchLog
{
public:
    FontMatchLog()
    {
        s_matches = &m_matches;
        m_previous = qInstallMessageHandler(record);
        QLoggingCategory::setFilterRules(QStringLiteral("qt.text.font.match.debug=true"));
    }
    ~FontMatchLog()
    {
        QLoggingCategory::setFilterRules(QString());
        qInstallMessageHandler(m_previous);
        s_matches = nullptr;
    }
    FontMatchLog(const FontMatchLog &) = delete;
    FontMatchLog &operator=(const FontMatchLog &) = delete;

    QStringList matches() const { return m_matches; }

private:
    static void record(QtMsgType type, const QMessageLogContext &context, const QString &text)
    {
        if (qstrcmp(context.category, "qt.text.font.match") != 0) {
            if (type != QtDebugMsg)
                std::fprintf(stderr, "%s\n", qPrintable(text));
            return;
        }
        if (s_matches && QThread::currentThread() == qApp->thread()
            && text.startsWith(QLatin1String("QFontDatabasePrivate::match")))
            s_matches->append(text.simplified());
    }

    static inline QStringList *s_matches = nullptr;
    QStringList m_matches;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

class TestFirstFrameFonts : public QObject
{
    Q_OBJECT

private slots:
    void theSignInPageFindsItsFontsMade()
    {
        QTemporaryDir home;
        QVERIFY(home.isValid());
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toUtf8());

        auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        ClientStartup::nameApplication(*app);
        QString error;
        // Nothing listens there: without a saved sign-in the client asks the server nothing.
        const std::optional<ServerAddress> address = ServerAddress::parse(QStringLiteral("http://127.0.0.1:9"), &error);
        QVERIFY2(address, qPrintable(error));
        qml_register_types_Marlow();
        ClientStartup client(*app, *address);

        QStringList matches;
        {
            FontMatchLog log;
            QVERIFY(client.load());
            auto *window = qobject_cast<QQuickWindow *>(client.engine().rootObjects().constFirst());
            QVERIFY(window);
            bool shown = false;
            connect(window, &QQuickWindow::frameSwapped, this, [&] {
                if (!shown && StartupProbe::showsItem(window->contentItem(), QStringLiteral("loginPage"))) {
                    shown = true;
                    matches = log.matches();
                }
            });
            client.start();
            QTRY_VERIFY_WITH_TIMEOUT(shown, 30000);
        }
        QVERIFY2(matches.isEmpty(), qPrintable(matches.join(u'\n')));
    }
};

QTEST_MAIN(TestFirstFrameFonts)
#include "tst_first_frame_fonts.moc"
