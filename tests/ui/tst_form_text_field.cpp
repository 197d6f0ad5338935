// The form field's look with and without a check message: the style's
// underline stays a line under the text (never stretched into a filled box)
// and the message stands below it.

#include "qml_test_support.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using QmlTestSupport::findItem;

class TestFormTextField : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QmlTestSupport::registerModule(); }

    void underlineAndMessage_data()
    {
        QTest::addColumn<QString>("error");
        QTest::newRow("no message") << QString();
        QTest::newRow("a failed check") << QStringLiteral("请输入用户名");
    }

    void underlineAndMessage()
    {
        QFETCH(QString, error);
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(engine, R"(
import QtQuick
import QtQuick.Controls
import Marlow
ApplicationWindow {
    width: 400; height: 200; visible: true
    FormTextField { objectName: "field"; width: 360; label: "用户名"; iconName: "person" }
})");
        QVERIFY(window);
        QQuickItem *field = findItem(window->contentItem(), QStringLiteral("field"));
        QVERIFY(field);
        field->setProperty("errorText", error);
        QQuickItem *message = findItem(field, QStringLiteral("fieldError"));
        QVERIFY(message);
        QTRY_COMPARE_WITH_TIMEOUT(message->isVisible(), !error.isEmpty(), 5000);

        auto *line = field->property("background").value<QQuickItem *>();
        QVERIFY(line);
        QVERIFY2(line->height() <= 2, qPrintable(QStringLiteral("underline %1 px high").arg(line->height())));
        if (!error.isEmpty())
            QVERIFY(message->y() >= line->y() + line->height());
        // The line sits under the text, above the room kept for the message.
        QVERIFY(line->y() < field->height() - (error.isEmpty() ? 0 : 18));
    }
};

QTEST_MAIN(TestFormTextField)
#include "tst_form_text_field.moc"
