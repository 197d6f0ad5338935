// The URL opener: only http and https reach the browser, and a local file
// reaches its default application only when neither its name nor its
// content makes it a program or a launcher; the desktop's own answer is
// the opener's. The desktop is stood in for by an xdg-open first on PATH
// that records what it was given, and, where there is no xdg-open, by
// QDesktopServices' own scheme handlers, so nothing is really opened.

#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

// What QDesktopServices handed on, per scheme.
class DesktopStandIn : public QObject
{
    Q_OBJECT
public:
    // Filled only through Qt's scheme handlers, so an entry here means the opener went past
    // xdg-open. init() empties it before each test row.
    QList<QUrl> opened;

public slots:
    // QDesktopServices calls this by its name, the "open" given to setUrlHandler, so it has to
    // stay a slot that takes a QUrl.
    void open(const QUrl &url) { opened << url; }
};

class TestUrlOpener : public QObject
{
    Q_OBJECT

private:
    DesktopStandIn m_desktop;
    // Shared by all rows and tests, so files from earlier ones are still there. A name used again
    // is simply overwritten by write().
    QTemporaryDir m_dir;
    // The stand-in xdg-open, what it was handed, and the PATH it is first on.
    QTemporaryDir m_bin;
    // PATH as it was before the tests. noXdgOpen() rebuilds the test's PATH from it, and
    // cleanupTestCase() puts it back.
    QByteArray m_path;

    QString binFile(const char *name) const { return m_bin.filePath(QString::fromLatin1(name)); }

    // An xdg-open that records its argument and then does `behaviour`.
    bool installDesktop(const QByteArray &behaviour)
    {
        QFile script(binFile("xdg-open"));
        // The record is written before `behaviour` runs, so a script that fails or kills itself
        // still leaves its line. Appending with >> means two calls leave two lines, which lets the
        // tests notice an address handed on twice.
        const QByteArray text =
            "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + binFile("handed").toUtf8() + "'\n" + behaviour + "\n";
        if (!script.open(QIODevice::WriteOnly) || script.write(text) != text.size())
            return false;
        // Closing flushes the buffered text, so the script is complete before anything can run it.
        script.close();
        return script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    // What the stand-in xdg-open was handed, in order.
    QList<QUrl> handedOn() const
    {
        QFile log(binFile("handed"));
        QList<QUrl> urls;
        // No log means the script has not run since init() removed the file, which counts as
        // nothing handed on.
        if (!log.open(QIODevice::ReadOnly))
            return urls;
        // Each record ends in a newline, so splitting "a\n" gives "a" and an empty piece, which is
        // skipped. Turning lines back into QUrl compares addresses rather than bytes, so a
        // percent-encoded name still matches.
        for (const QByteArray &line : log.readAll().split('\n')) {
            if (!line.isEmpty())
                urls << QUrl::fromEncoded(line);
        }
        return urls;
    }

    // Runs the coroutine to its end from a plain test function. waitFor() spins an event loop
    // meanwhile, so process and timer events still reach the opener.
    static bool openWebPage(DesktopUrlOpener &opener, const QUrl &url)
    {
        QCoro::Task<bool> opening = opener.openWebPage(url);
        return QCoro::waitFor(std::move(opening));
    }
    static bool openLocalFile(DesktopUrlOpener &opener, const QString &path)
    {
        QCoro::Task<bool> opening = opener.openLocalFile(path);
        return QCoro::waitFor(std::move(opening));
    }

    // Returns the path of the written file, or an empty string if it could not be opened or
    // written in full; callers that expect a refusal should check for that first.
    QString write(const QString &name, const QByteArray &bytes, bool executable = false)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        file.close();
        // Permissions are set outright rather than added to, so the execute bit depends on the
        // argument alone, even when the name was used before.
        QFile::Permissions permissions = QFile::ReadOwner | QFile::WriteOwner;
        if (executable)
            permissions |= QFile::ExeOwner;
        file.setPermissions(permissions);
        return path;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_bin.isValid());
        m_path = qgetenv("PATH");
        QVERIFY(qputenv("PATH", m_bin.path().toUtf8() + ':' + m_path));
        // Schemes the opener must refuse are caught as well: if one slipped through to
        // QDesktopServices it would land in m_desktop and not in a real application.
        for (const char *scheme : {"http", "https", "file", "ftp", "mailto", "javascript", "data", "tessel"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_desktop, "open");
    }

    void cleanupTestCase()
    {
        // Has to name the same schemes as initTestCase(), or a handler stays registered.
        for (const char *scheme : {"http", "https", "file", "ftp", "mailto", "javascript", "data", "tessel"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
        qputenv("PATH", m_path);
    }

    // Runs before each data row, so every row starts with an empty record and a desktop that
    // accepts whatever it is given.
    void init()
    {
        m_desktop.opened.clear();
        QFile::remove(binFile("handed"));
        QVERIFY(installDesktop("exit 0"));
    }

    void webPages_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://marlow.example.com/ai/privacy" << true;
        QTest::newRow("http with a query") << "http://example.com/a?b=c" << true;
        // QUrl lowercases the scheme while parsing, so this one reads as https.
        QTest::newRow("scheme in capitals") << "HTTPS://example.com/" << true;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("mailto") << "mailto:someone@example.com" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("our own link scheme") << "tessel://chat?friend=1" << false;
        // The scheme is right but the host is empty, so a check of the scheme alone would let it
        // through.
        QTest::newRow("no host") << "https:///path" << false;
        QTest::newRow("relative") << "/ai/privacy" << false;
        QTest::newRow("empty") << "" << false;
    }

    void webPages()
    {
        QFETCH(QString, address);
        QFETCH(bool, opens);
        DesktopUrlOpener opener;
        const QUrl url(address);
        QCOMPARE(isWebPageUrl(url), opens);
        QCOMPARE(openWebPage(opener, url), opens);
        // A refusal has to do more than return false: nothing may have reached the desktop.
        QCOMPARE(handedOn(), opens ? QList<QUrl>{url} : QList<QUrl>{});
    }

    void localFiles_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("executable");
        QTest::addColumn<bool>("opens");
        QTest::newRow("a PDF") << "report.pdf" << QByteArray("%PDF-1.4\n%\xe2\xe3\xcf\xd3\n") << false << true;
        QTest::newRow("a text with a Chinese name") << "笔记.txt" << QByteArray("你好") << false << true;
        QTest::newRow("a shell script") << "run.sh" << QByteArray("#!/bin/sh\necho hi\n") << false << false;
        // Without an extension only the leading "#!" gives it away, so this row fails if the
        // opener judges by name alone.
        QTest::newRow("a script without a telling name")
            << "notes" << QByteArray("#!/usr/bin/env python3\nprint(1)\n") << false << false;
        QTest::newRow("a launcher") << "app.desktop"
                                    << QByteArray("[Desktop Entry]\nType=Application\nExec=sh -c id\nName=x\n") << false
                                    << false;
        // The literal is split after \x7f because the E of "ELF" would otherwise be read as
        // another hex digit. The length 7 is that one byte, three letters and three more bytes.
        QTest::newRow("a program named as a document") << "invoice.pdf"
                                                       << QByteArray("\x7f"
                                                                     "ELF\x02\x01\x01",
                                                                     7)
                                                       << false << false;
        // The length is given because the data holds a zero byte: built from the bare literal, the
        // array would stop after 3 of the 5 bytes.
        QTest::newRow("a Windows program") << "setup.exe" << QByteArray("MZ\x90\x00\x03", 5) << false << false;
        // Name and content are both harmless here, so only the execute bit can cause the refusal.
        QTest::newRow("marked executable") << "data.txt" << QByteArray("plain") << true << false;
        QTest::newRow("a Java archive") << "tool.jar" << QByteArray("PK\x03\x04", 4) << false << false;
    }

    void localFiles()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(bool, executable);
        QFETCH(bool, opens);
        const QString path = write(name, content, executable);
        // Without this a failed write would look like a correct refusal in the rows that expect
        // one.
        QVERIFY(!path.isEmpty());
        DesktopUrlOpener opener;
        QCOMPARE(opener.canOpenLocalFile(path), opens);
        QCOMPARE(openLocalFile(opener, path), opens);
        QCOMPARE(handedOn(), opens ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>{});
    }

    void whatIsNoFile()
    {
        DesktopUrlOpener opener;
        const QString script = write(QStringLiteral("hidden.sh"), "#!/bin/sh\n");
        // The link has a document's name but leads to a script, so it is refused only if the
        // opener looks at the target.
        const QString link = m_dir.filePath(QStringLiteral("link.pdf"));
        QVERIFY(QFile::link(script, link));
        for (const QString &path : {link, m_dir.path(), m_dir.filePath(QStringLiteral("missing.pdf")), QString()})
            QVERIFY2(!openLocalFile(opener, path), qPrintable(path));
        QVERIFY(handedOn().isEmpty());

        // A link to a harmless file opens that file.
        const QString text = write(QStringLiteral("real.txt"), "ok");
        const QString textLink = m_dir.filePath(QStringLiteral("alias.txt"));
        QVERIFY(QFile::link(text, textLink));
        QVERIFY(openLocalFile(opener, textLink));
        // The address expected is that of real.txt, not of alias.txt: the link is resolved before
        // the file is handed on.
        QCOMPARE(handedOn(), QList<QUrl>{QUrl::fromLocalFile(text)});
    }

    // The desktop's answer is the opener's: xdg-open ending in failure
    // (3: no method for the type, 4: the method failed) fails the opening;
    // one still running after a moment has started the application, which
    // counts as opened, and is left to run on.
    void desktopAnswers_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QByteArray>("behaviour");
        QTest::addColumn<bool>("opens");
        const QByteArray noMethod = "echo \"xdg-open: no method available for opening '$1'\" >&2; exit 3";
        // Polls every 0.1 s for the file "release", at most 100 times, then creates "finished".
        // The limit of about 10 s lets the script end even if the test fails early, yet exceeds
        // the 5 s allowed in desktopAnswers(), so an opener that waited for the end would be
        // caught.
        const QByteArray waits = "i=0; while [ ! -e '" + binFile("release").toUtf8()
                                 + "' ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i+1)); done; : > '"
                                 + binFile("finished").toUtf8() + "'";
        for (const char *target : {"web page", "local file"}) {
            const QString kind = QString::fromLatin1(target);
            QTest::addRow("%s, opened", target) << kind << QByteArray("exit 0") << true;
            QTest::addRow("%s, no method available", target) << kind << noMethod << false;
            QTest::addRow("%s, the method failed", target) << kind << QByteArray("exit 4") << false;
            // $$ is the shell's own process id, so the script dies by a signal and leaves no exit
            // code of its own.
            QTest::addRow("%s, killed", target) << kind << QByteArray("kill -9 $$") << false;
            QTest::addRow("%s, still running", target) << kind << waits << true;
        }
    }

    void desktopAnswers()
    {
        QFETCH(QString, target);
        QFETCH(QByteArray, behaviour);
        QFETCH(bool, opens);
        QVERIFY(installDesktop(behaviour));
        // Both files may remain from the previous "still running" row. An old "release" would end
        // the new script at once, and an old "finished" would make it look ended.
        QFile::remove(binFile("release"));
        QFile::remove(binFile("finished"));
        const bool web = target == QLatin1String("web page");
        const QString pdf = write(QStringLiteral("answer.pdf"), "%PDF-1.4\n");
        const QUrl url =
            web ? QUrl(QStringLiteral("https://marlow.example.com/ai/support.html")) : QUrl::fromLocalFile(pdf);
        DesktopUrlOpener opener;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(web ? openWebPage(opener, url) : openLocalFile(opener, pdf), opens);
        QVERIFY2(clock.elapsed() < 5000, "the opener waits only a moment for the desktop");
        // Exactly one entry, also in the failing rows: a failure is not tried again.
        QCOMPARE(handedOn(), QList<QUrl>{url});
        // Nor does a failing xdg-open make the opener fall back on Qt's services.
        QCOMPARE(m_desktop.opened, QList<QUrl>{});
        // Only the waiting script contains this word, in the path it polls.
        if (behaviour.contains("release")) {
            // Still running once answered, and it ends on its own.
            QVERIFY(!QFile::exists(binFile("finished")));
            QFile release(binFile("release"));
            QVERIFY(release.open(QIODevice::WriteOnly));
            release.close();
            // "finished" can appear only if the script was left alive after the opener had
            // answered.
            QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(binFile("finished")), 5000);
        }
    }

    // Without xdg-open the desktop is reached through Qt's own services.
    void noXdgOpen()
    {
        // As the whole of PATH, an empty directory leaves no xdg-open to be found.
        QTemporaryDir empty;
        QVERIFY(empty.isValid());
        QVERIFY(qputenv("PATH", empty.path().toUtf8()));
        DesktopUrlOpener opener;
        const QUrl url(QStringLiteral("https://marlow.example.com/ai/terms.html"));
        const QString pdf = write(QStringLiteral("fallback.pdf"), "%PDF-1.4\n");
        // Results are kept and checked later because a failing QVERIFY returns at once, which
        // would leave the following tests without their PATH.
        const bool webOpened = openWebPage(opener, url);
        const bool fileOpened = openLocalFile(opener, pdf);
        QVERIFY(qputenv("PATH", m_bin.path().toUtf8() + ':' + m_path));
        QVERIFY(webOpened);
        QVERIFY(fileOpened);
        QCOMPARE(m_desktop.opened, (QList<QUrl>{url, QUrl::fromLocalFile(pdf)}));
        QVERIFY(handedOn().isEmpty());
    }
};

QTEST_MAIN(TestUrlOpener)
#include "tst_url_opener.moc"
