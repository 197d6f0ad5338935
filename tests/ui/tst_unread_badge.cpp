// The one badge rule behind the drawer, the chat page's menu and the friend cards.

#include "ui/unread_badge.h"

#include <QTest>

class TestUnreadBadge : public QObject
{
    Q_OBJECT

private slots:
    void text_data()
    {
        QTest::addColumn<qint64>("count");
        QTest::addColumn<QString>("text");
        QTest::newRow("0: none") << qint64(0) << QString();
        QTest::newRow("negative: none") << qint64(-3) << QString();
        QTest::newRow("1") << qint64(1) << QStringLiteral("1");
        QTest::newRow("99") << qint64(99) << QStringLiteral("99");
        QTest::newRow("100: capped") << qint64(100) << QStringLiteral("99+");
        QTest::newRow("many") << qint64(12345) << QStringLiteral("99+");
        // Friend counts come from the server as 64-bit numbers.
        QTest::newRow("beyond int") << qint64(5'000'000'000) << QStringLiteral("99+");
    }

    void text()
    {
        QFETCH(qint64, count);
        QFETCH(QString, text);
        QCOMPARE(UnreadBadge::text(count), text);
    }
};

QTEST_GUILESS_MAIN(TestUnreadBadge)
#include "tst_unread_badge.moc"
