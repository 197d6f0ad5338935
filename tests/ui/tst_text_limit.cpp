// Text limits in code points: length, cut and counter with emoji and CJK,
// a state's setter, the mending of an edit that went over, and the limiter
// on real text controls.

#include "qml_test_support.h"
#include "ui/text_limit.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

namespace {

// U+1F600 and U+1F44D: two UTF-16 units each. U+20BB7 (𠮷) is CJK beyond the basic plane.
const QString kGrin = QString::fromUtf8("\xF0\x9F\x98\x80");
const QString kThumb = QString::fromUtf8("\xF0\x9F\x91\x8D");
const QString kRareHan = QString::fromUtf8("\xF0\xA0\xAE\xB7");
const QString kLoneHigh = QString(QChar(0xD83D));

// QTest::keyClicks is for widgets only.
void typeText(QWindow *window, const char *text)
{
    for (const char *key = text; *key; ++key)
        QTest::keyClick(window, *key);
}

} // namespace

class TestTextLimit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
    }

    void cleanupTestCase() { QmlTestSupport::removeWarningCollector(); }

    void countsAndCuts_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<int>("length");
        QTest::addColumn<QString>("cut");
        QTest::addColumn<QString>("counter");
        QTest::newRow("empty") << QString() << 10 << 0 << QString() << "0/10";
        QTest::newRow("CJK of the basic plane") << "你好世界" << 3 << 4 << "你好世"
                                                << "4/3";
        QTest::newRow("within the limit") << "工作" << 10 << 2 << "工作"
                                          << "2/10";
        QTest::newRow("emoji count once") << kGrin + kThumb << 5 << 2 << kGrin + kThumb << "2/5";
        QTest::newRow("a cut never halves a pair") << "ab" + kGrin + "c" << 3 << 4 << "ab" + kGrin << "4/3";
        QTest::newRow("cut before a pair") << "ab" + kGrin << 2 << 3 << "ab"
                                           << "3/2";
        QTest::newRow("CJK beyond the basic plane") << kRareHan + "野家" << 2 << 3 << kRareHan + "野"
                                                    << "3/2";
        QTest::newRow("a lone surrogate counts once") << "a" + kLoneHigh + "b" << 2 << 3 << "a" + kLoneHigh << "3/2";
        QTest::newRow("limit 0") << "abc" << 0 << 3 << QString() << "3/0";
    }

    void countsAndCuts()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(int, length);
        QFETCH(QString, cut);
        QFETCH(QString, counter);
        QCOMPARE(TextLimit::length(text), length);
        QCOMPARE(TextLimit::truncated(text, limit), cut);
        QCOMPARE(TextLimit::counterText(text, limit), counter);
    }

    void stateSetterKeepsWithin_data()
    {
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("incoming");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("tell");
        QTest::newRow("ordinary change") << "ab"
                                         << "abc"
                                         << "abc" << true;
        QTest::newRow("same text") << "abc"
                                   << "abc"
                                   << "abc" << false;
        QTest::newRow("cut to the same text: the field is set back") << "abcde"
                                                                     << "abcdef"
                                                                     << "abcde" << true;
        QTest::newRow("emoji over the limit") << "abc"
                                              << "abc" + kGrin + kThumb << "abc" + kGrin + kThumb << true;
        QTest::newRow("one emoji too many") << "abcd"
                                            << "abcd" + kGrin + kThumb << "abcd" + kGrin << true;
    }

    void stateSetterKeepsWithin()
    {
        QFETCH(QString, kept);
        QFETCH(QString, incoming);
        QFETCH(QString, after);
        QFETCH(bool, tell);
        QCOMPARE(TextLimit::keepWithin(kept, incoming, 5), tell);
        QCOMPARE(kept, after);
    }

    void editsOverTheLimit_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("cursor");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("mendedCursor");
        // Limit 5 throughout.
        QTest::newRow("within the limit: untouched") << "abcd"
                                                     << "abcde" << 5 << "abcde" << 5;
        QTest::newRow("a key at the limit changes nothing") << "abcde"
                                                            << "abXcde" << 3 << "abcde" << 2;
        QTest::newRow("a paste is cut to fit") << "abc"
                                               << "abcXYZ" << 6 << "abcXY" << 5;
        QTest::newRow("a paste in the middle") << "abc"
                                               << "aXYZbc" << 4 << "aXYbc" << 3;
        QTest::newRow("a paste over a selection") << "abcde"
                                                  << "aXYZWe" << 5 << "aXYZe" << 4;
        QTest::newRow("an emoji paste keeps pairs whole")
            << "abc"
            << "abc" + kGrin + kThumb + kGrin << 9 << "abc" + kGrin + kThumb << 7;
        QTest::newRow("an emoji at the limit") << "abc" + kGrin + "d"
                                               << "abc" + kGrin + kThumb + "d" << 7 << "abc" + kGrin + "d" << 5;
        QTest::newRow("an emoji sharing its first unit with the next")
            << "abc" + kGrin + "d"
            << "abc" + QString::fromUtf8("\xF0\x9F\x98\x81") + kGrin + "d" << 5 << "abc" + kGrin + "d" << 3;
        QTest::newRow("already over: cut at the end") << "abcdefg"
                                                      << "abcdefgh" << 8 << "abcde" << 5;
        QTest::newRow("a cursor off the edit: found by comparison") << "abc"
                                                                    << "abcXYZ" << 0 << "abcXY" << 5;
    }

    void editsOverTheLimit()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, cursor);
        QFETCH(QString, text);
        QFETCH(int, mendedCursor);
        const TextLimit::Edit mended = TextLimit::fitEdit(before, after, cursor, 5);
        QCOMPARE(mended.text, text);
        QCOMPARE(mended.cursor, mendedCursor);
    }

    void limiterOnTextControls_data()
    {
        QTest::addColumn<QString>("control");
        QTest::newRow("TextArea") << "TextArea";
        QTest::newRow("TextField") << "TextField";
    }

    // Typing and pasting into a real control stays within the limit.
    void limiterOnTextControls()
    {
        QFETCH(QString, control);
        QmlTestSupport::warnings().clear();
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(
            engine, QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Marlow\n"
                                   "Window {\n"
                                   "  width: 300; height: 200; visible: true\n"
                                   "  property alias field: field\n"
                                   "  property alias limiter: limiter\n"
                                   "  %1 { id: field; anchors.fill: parent; focus: true\n"
                                   "    TextLimiter { id: limiter; limit: 5 } }\n"
                                   "}\n")
                        .arg(control)
                        .toUtf8());
        QVERIFY(window);
        auto *field = window->property("field").value<QQuickItem *>();
        auto *limiter = window->property("limiter").value<QObject *>();
        field->forceActiveFocus();
        QTRY_VERIFY(field->hasActiveFocus());

        typeText(window.get(), "abcdefg");
        QCOMPARE(field->property("text").toString(), QStringLiteral("abcde"));
        QCOMPARE(limiter->property("counterText").toString(), QStringLiteral("5/5"));

        // A key in the middle at the limit changes nothing and leaves the cursor.
        field->setProperty("cursorPosition", 2);
        typeText(window.get(), "X");
        QCOMPARE(field->property("text").toString(), QStringLiteral("abcde"));
        QCOMPARE(field->property("cursorPosition").toInt(), 2);

        QTest::keyClick(window.get(), Qt::Key_End);
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        QTest::keyClick(window.get(), Qt::Key_Backspace);
        QCOMPARE(limiter->property("length").toInt(), 3);
        QVERIFY(QMetaObject::invokeMethod(field, "insert", Q_ARG(int, 3), Q_ARG(QString, kGrin + kThumb + kGrin)));
        QCOMPARE(field->property("text").toString(), "abc" + kGrin + kThumb);
        QCOMPARE(limiter->property("counterText").toString(), QStringLiteral("5/5"));

        // A state setting more than the limit is cut too.
        field->setProperty("text", QStringLiteral("一二三四五六七"));
        QCOMPARE(field->property("text").toString(), QStringLiteral("一二三四五"));
        window.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TestTextLimit)
#include "tst_text_limit.moc"
