// The URL opener: only http and https reach the browser, and a local file
// reaches its default application only when neither its name nor its
// content makes it a program or a launcher. The desktop is stood in for by
// QDesktopServices' own scheme handlers, so nothing is really opened.

#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

// What QDesktopServices handed on, per scheme.
class DesktopStandIn : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

class TestUrlOpener : public QObject
{
    Q_OBJECT

private:
    DesktopStandIn m_desktop;
    QTemporaryDir m_dir;

    QString write(const QString &name, const QByteArray &bytes, bool executable = false)
    {
        const QString path = m_dir.filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return {};
        file.close();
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
        for (const char *scheme : {"http", "https", "file", "ftp", "mailto", "javascript", "data", "tessel"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), &m_desktop, "open");
    }

    void cleanupTestCase()
    {
        for (const char *scheme : {"http", "https", "file", "ftp", "mailto", "javascript", "data", "tessel"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }

    void init() { m_desktop.opened.clear(); }

    void webPages_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("opens");
        QTest::newRow("https") << "https://marlow.example.com/ai/privacy" << true;
        QTest::newRow("http with a query") << "http://example.com/a?b=c" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://example.com/" << true;
        QTest::newRow("a local file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://example.com/file" << false;
        QTest::newRow("mailto") << "mailto:someone@example.com" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("our own link scheme") << "tessel://chat?friend=1" << false;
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
        QCOMPARE(opener.openWebPage(url), opens);
        QCOMPARE(m_desktop.opened, opens ? QList<QUrl>{url} : QList<QUrl>{});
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
        QTest::newRow("a script without a telling name")
            << "notes" << QByteArray("#!/usr/bin/env python3\nprint(1)\n") << false << false;
        QTest::newRow("a launcher") << "app.desktop"
                                    << QByteArray("[Desktop Entry]\nType=Application\nExec=sh -c id\nName=x\n") << false
                                    << false;
        QTest::newRow("a program named as a document") << "invoice.pdf"
                                                       << QByteArray("\x7f"
                                                                     "ELF\x02\x01\x01",
                                                                     7)
                                                       << false << false;
        QTest::newRow("a Windows program") << "setup.exe" << QByteArray("MZ\x90\x00\x03", 5) << false << false;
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
        QVERIFY(!path.isEmpty());
        DesktopUrlOpener opener;
        QCOMPARE(opener.canOpenLocalFile(path), opens);
        QCOMPARE(opener.openLocalFile(path), opens);
        QCOMPARE(m_desktop.opened, opens ? QList<QUrl>{QUrl::fromLocalFile(path)} : QList<QUrl>{});
    }

    void whatIsNoFile()
    {
        DesktopUrlOpener opener;
        const QString script = write(QStringLiteral("hidden.sh"), "#!/bin/sh\n");
        const QString link = m_dir.filePath(QStringLiteral("link.pdf"));
        QVERIFY(QFile::link(script, link));
        for (const QString &path : {link, m_dir.path(), m_dir.filePath(QStringLiteral("missing.pdf")), QString()})
            QVERIFY2(!opener.openLocalFile(path), qPrintable(path));
        QVERIFY(m_desktop.opened.isEmpty());

        // A link to a harmless file opens that file.
        const QString text = write(QStringLiteral("real.txt"), "ok");
        const QString textLink = m_dir.filePath(QStringLiteral("alias.txt"));
        QVERIFY(QFile::link(text, textLink));
        QVERIFY(opener.openLocalFile(textLink));
        QCOMPARE(m_desktop.opened, QList<QUrl>{QUrl::fromLocalFile(text)});
    }
};

QTEST_MAIN(TestUrlOpener)
#include "tst_url_opener.moc"
