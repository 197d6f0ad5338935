// The form field's look with and without a check message: the style's
// underline stays a line under the text (never stretched into a filled box)
// and the message stands below it. The form's filled buttons show a ring
// while the keyboard's focus is on them.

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

    void filledButtonShowsTheKeyboardFocus_data()
    {
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("button");
        QTest::newRow("form button") << R"(Column {
                FormTextField { objectName: "field"; width: 360; label: "邮箱" }
                FormButton { objectName: "formButton"; width: 360; text: "确认修改" }
            })"
                                     << "field"
                                     << "formButton";
        QTest::newRow("sign-in") << "LoginPage { anchors.fill: parent }"
                                 << "password_field"
                                 << "login_button";
    }

    void filledButtonShowsTheKeyboardFocus()
    {
        QFETCH(QString, content);
        QFETCH(QString, from);
        QFETCH(QString, button);
        QQmlEngine engine;
        QmlTestSupport::addModuleImportPath(engine);
        std::unique_ptr<QQuickWindow> window = QmlTestSupport::createWindow(
            engine, QStringLiteral("import QtQuick\nimport QtQuick.Controls\nimport Marlow\n"
                                   "ApplicationWindow { width: 480; height: 760; visible: true\n%1\n}")
                        .arg(content)
                        .toUtf8());
        QVERIFY(window);
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        QQuickItem *field = findItem(window->contentItem(), from);
        QQuickItem *target = findItem(window->contentItem(), button);
        QVERIFY(field && target);
        QQuickItem *ring = findItem(target, QStringLiteral("focusRing"));
        QVERIFY(ring);
        field->forceActiveFocus(Qt::TabFocusReason);
        QTRY_VERIFY(field->hasActiveFocus());
        QVERIFY(!ring->isVisible());
        QTest::keyClick(window.get(), Qt::Key_Tab);
        QTRY_VERIFY(target->hasActiveFocus());
        QVERIFY(ring->isVisible());
        QTest::keyClick(window.get(), Qt::Key_Backtab);
        QTRY_VERIFY(!ring->isVisible());
    }
};

QTEST_MAIN(TestFormTextField)
#include "tst_form_text_field.moc"
