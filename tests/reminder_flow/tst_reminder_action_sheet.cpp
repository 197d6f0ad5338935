// The reminder action sheet: what it shows for a reminder, and the view in an
// offscreen window with its four buttons and exactly one answer per sheet.

#include "await_task.h"
#include "qml_test_support.h"
#include "reminders/reminder_action_sheet.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

using QmlTestSupport::accessibleName;
using QmlTestSupport::findItem;

// Two layers are tested. shownFields() checks the texts on the state object alone, while the other
// tests open real sheets through m_opener in a QML window, press buttons or close them, and read
// the outcome from m_called. The coroutine returned by showReminderActionSheet() ends when its
// sheet has been answered.
class TestReminderActionSheet : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine, so it is destroyed before it; the window is a QML object created
    // by that engine.
    std::unique_ptr<QQuickWindow> m_window;
    // Lives through all the tests of the class, so init() has to give it each new window.
    WindowReminderSheetOpener m_opener;
    // Sheets in the order they were opened, collected by the observer set in init(). The pointers
    // do not own the sheets.
    QList<QObject *> m_sheets;
    // Names of the callbacks in the order they ran. A sheet that answered twice would leave two
    // entries.
    QStringList m_called;

    ReminderSheetCallbacks recordingCallbacks()
    {
        ReminderSheetCallbacks callbacks;
        callbacks.onComplete = [this] { m_called << QStringLiteral("complete"); };
        callbacks.onDismiss = [this] { m_called << QStringLiteral("dismiss"); };
        callbacks.onSnooze1h = [this] { m_called << QStringLiteral("snooze1h"); };
        callbacks.onSnoozeTomorrow = [this] { m_called << QStringLiteral("snoozeTomorrow"); };
        return callbacks;
    }

    // A sheet is a popup and not an item itself, so the search starts from its contentItem. Gives
    // null when no item has that name, which callers check before use where a clear message
    // matters.
    QQuickItem *sheetItem(qsizetype index, const QString &name) const
    {
        return findItem(m_sheets.at(index)->property("contentItem").value<QQuickItem *>(), name);
    }

private slots:
    // Registration and the warning collector serve the whole process, so they are set up once and
    // not for each test.
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
    }

    void cleanupTestCase() { QmlTestSupport::removeWarningCollector(); }

    // Builds a fresh engine and window for each test and clears the collected warnings first, so
    // that a warning is charged to the test that caused it.
    void init()
    {
        QmlTestSupport::warnings().clear();
        m_called.clear();
        m_sheets.clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        QQmlComponent component(m_engine.get());
        component.setData("import QtQuick\nWindow { width: 420; height: 760; visible: true }", QUrl());
        // If the QML fails to load, the cast gives null and the check below prints the component's
        // errors.
        m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        // Popups and key events need a window that is really on show, so the test goes on only
        // when it is exposed.
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_opener.setWindow(m_window.get());
        m_opener.setSheetObserver([this](QObject *sheet) { m_sheets << sheet; });
    }

    // The warnings are read after window and engine are gone, so those raised while the QML is
    // torn down count too. One collected warning fails the test.
    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    // An empty header or time means that the sheet has no such line.
    void shownFields_data()
    {
        QTest::addColumn<QJsonObject>("reminder");
        QTest::addColumn<QString>("content");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QString>("time");
        const QString friendName = QStringLiteral("好友甲");
        QTest::newRow("no content") << QJsonObject{} << "您有一个新提醒"
                                    << ""
                                    << "";
        QTest::newRow("friend's with creator")
            << QJsonObject{{"content", "开会"}, {"is_friend_reminder", 1}, {"creator_name", friendName}} << "开会"
            << "来自 好友甲 的提醒"
            << "";
        // Here the flag must be the number 1: with the text "1" and the same creator the header
        // stays empty.
        QTest::newRow("friend flag as text: no header")
            << QJsonObject{{"content", "开会"}, {"is_friend_reminder", "1"}, {"creator_name", friendName}} << "开会"
            << ""
            << "";
        QTest::newRow("empty creator: no header")
            << QJsonObject{{"content", "开会"}, {"is_friend_reminder", 1}, {"creator_name", ""}} << "开会"
            << ""
            << "";
        // Month, day, hour and minute are shown; the year and the seconds are dropped.
        QTest::newRow("time") << QJsonObject{{"content", "a"}, {"remind_time", "2026-03-05 08:07:00"}} << "a"
                              << ""
                              << "03月05日 08:07";
        QTest::newRow("unparsable time shown as it is")
            << QJsonObject{{"content", "a"}, {"remind_time", "明天早上"}} << "a"
            << ""
            << "明天早上";
        QTest::newRow("empty time: no line") << QJsonObject{{"content", "a"}, {"remind_time", ""}} << "a"
                                             << ""
                                             << "";
    }

    // The state is built directly from a reminder, so these checks need neither a window nor a
    // sheet.
    void shownFields()
    {
        QFETCH(QJsonObject, reminder);
        QFETCH(QString, content);
        QFETCH(QString, header);
        QFETCH(QString, time);
        const ReminderActionSheetState state(ReminderPresentation(reminder), false, nullptr);
        QCOMPARE(state.content(), content);
        QCOMPARE(state.headerText(), header);
        QCOMPARE(state.timeText(), time);
    }

    void buttonsAnswerOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("called");
        QTest::newRow("知道了") << "completeButton"
                                << "complete";
        QTest::newRow("1小时后提醒") << "snooze1hButton"
                                     << "snooze1h";
        QTest::newRow("明天同一时间提醒") << "snoozeTomorrowButton"
                                          << "snoozeTomorrow";
        QTest::newRow("关闭") << "dismissButton"
                              << "dismiss";
    }

    // The task is started but not awaited yet: it runs as far as opening the sheet, then waits for
    // the answer. The test presses the button in between and awaits the task afterwards.
    void buttonsAnswerOnce()
    {
        QFETCH(QString, button);
        QFETCH(QString, called);
        QCoro::Task<> shown = showReminderActionSheet(
            &m_opener, recordingCallbacks(),
            ReminderPresentation(QJsonObject{{"id", 5}, {"content", "喝水"}, {"remind_time", "2026-03-05 08:07:00"}}));
        QCOMPARE(m_sheets.size(), 1);
        // "opened" turns true when the opening transition has ended; the sheet exists before that.
        QTRY_VERIFY(m_sheets.at(0)->property("opened").toBool());

        const QList<QPair<QString, QString>> buttons{
            {QStringLiteral("completeButton"), QStringLiteral("知道了")},
            {QStringLiteral("snooze1hButton"), QStringLiteral("1小时后提醒")},
            {QStringLiteral("snoozeTomorrowButton"), QStringLiteral("明天同一时间提醒")},
            {QStringLiteral("dismissButton"), QStringLiteral("关闭")}};
        for (const auto &[name, text] : buttons) {
            QQuickItem *item = sheetItem(0, name);
            QVERIFY2(item, qPrintable(name));
            QCOMPARE(item->property("text").toString(), text);
            QCOMPARE(accessibleName(item), text);
        }
        QCOMPARE(sheetItem(0, QStringLiteral("reminderContent"))->property("text").toString(), QStringLiteral("喝水"));
        QCOMPARE(sheetItem(0, QStringLiteral("reminderTime"))->property("text").toString(),
                 QStringLiteral("03月05日 08:07"));

        QQuickItem *chosen = sheetItem(0, button);
        // Emits the button's signal directly, so the test depends on neither the button's position
        // nor mouse events.
        QVERIFY(QMetaObject::invokeMethod(chosen, "clicked"));
        QVERIFY(QMetaObject::invokeMethod(chosen, "clicked")); // a second tap before it is gone
        awaitTask(std::move(shown));
        QCOMPARE(m_called, QStringList{called});
        // Closing a sheet without a button counts as a dismissal. Waiting until the sheet has
        // closed shows that the close following a button's answer does not add a "dismiss" to it.
        QTest::qWait(400); // the closing animation and the sheet's own end
        QCOMPARE(m_called, QStringList{called});
    }

    // A reminder longer than the window has room for: its text scrolls and
    // the four answers stay on screen.
    void aLongReminderLeavesTheAnswersOnScreen_data()
    {
        // Two windows too small for their text and one short text as the counter-check. The length
        // also decides below whether a scroll bar is expected.
        QTest::addColumn<QSize>("window");
        QTest::addColumn<int>("length");
        QTest::newRow("420 x 600, 5000 characters") << QSize(420, 600) << 5000;
        QTest::newRow("1100 x 760, 3000 characters") << QSize(1100, 760) << 3000;
        QTest::newRow("420 x 600, a short one") << QSize(420, 600) << 4;
    }

    void aLongReminderLeavesTheAnswersOnScreen()
    {
        QFETCH(QSize, window);
        QFETCH(int, length);
        m_window->resize(window);
        QString content;
        // Numbered words give the text places to wrap. The loop overshoots and the cut sets the
        // exact length: for 4, "word0 " is cut to "word".
        for (int i = 0; content.size() < length; ++i)
            content += QStringLiteral("word%1 ").arg(i);
        content.truncate(length);
        QCoro::Task<> shown = showReminderActionSheet(
            &m_opener, recordingCallbacks(), ReminderPresentation(QJsonObject{{"id", 5}, {"content", content}}));
        QTRY_VERIFY(!m_sheets.isEmpty() && m_sheets.at(0)->property("opened").toBool());
        const QRectF inWindow(QPointF(0, 0), QSizeF(window));
        for (const char *name : {"completeButton", "snooze1hButton", "snoozeTomorrowButton", "dismissButton"}) {
            QQuickItem *button = sheetItem(0, QString::fromLatin1(name));
            QVERIFY2(button, name);
            // The button's own rectangle is mapped to scene coordinates, which start at the
            // window's top left corner, so it can be compared with inWindow. contains() asks for
            // the whole rectangle, so a button cut off at an edge fails.
            const QRectF at = button->mapRectToScene(QRectF(0, 0, button->width(), button->height()));
            QVERIFY2(inWindow.contains(at), qPrintable(QStringLiteral("%1 at %2,%3 %4x%5")
                                                           .arg(QString::fromLatin1(name))
                                                           .arg(at.x())
                                                           .arg(at.y())
                                                           .arg(at.width())
                                                           .arg(at.height())));
        }
        QQuickItem *text = sheetItem(0, QStringLiteral("reminderContent"));
        QVERIFY(text);
        QCOMPARE(text->property("text").toString(), content);
        // A short text shows whole, in its own height; a long one scrolls,
        // its lines clear of the scroll bar.
        if (length < 10)
            QVERIFY(text->height() < 60);
        // Looks for a vertical scroll bar that has something to scroll: its size is the visible
        // share of the content, so 1.0 means that everything fits. The class is matched by name
        // because it is private to Qt Quick Controls.
        QQuickItem *bar = nullptr;
        for (QQuickItem *child : m_sheets.at(0)->findChildren<QQuickItem *>())
            if (child->inherits("QQuickScrollBar") && child->property("orientation").toInt() == Qt::Vertical
                && child->property("size").toReal() < 1.0)
                bar = child;
        QCOMPARE(bar != nullptr, length >= 10);
        if (bar) {
            // Compares the text's right edge with the bar's left edge in scene coordinates. The
            // half pixel allows for rounding.
            const qreal textEnd = text->mapToScene(QPointF(text->width(), 0)).x();
            const qreal barStart = bar->mapToScene(QPointF(0, 0)).x();
            QVERIFY2(textEnd <= barStart + 0.5,
                     qPrintable(QStringLiteral("text to %1, bar from %2").arg(textEnd).arg(barStart)));
        }
        // Closes the sheet so that the waiting task can end; awaited with the sheet still open, it
        // would have nothing to finish it.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        awaitTask(std::move(shown));
    }

    // Covers two ways of closing, the popup's close() and the Escape key. Both must give
    // "dismiss".
    void closingWithoutAButtonDismisses()
    {
        QCoro::Task<> first =
            showReminderActionSheet(&m_opener, recordingCallbacks(), ReminderPresentation(QJsonObject{{"id", 1}}));
        QCoro::Task<> second =
            showReminderActionSheet(&m_opener, recordingCallbacks(), ReminderPresentation(QJsonObject{{"id", 2}}));
        QCOMPARE(m_sheets.size(), 2); // a second sheet stacks above the first
        QTRY_VERIFY(m_sheets.at(1)->property("opened").toBool());

        // Closing the upper sheet must end its own task alone: after it there is one "dismiss",
        // and the lower sheet is still open to take the Escape key.
        QVERIFY(QMetaObject::invokeMethod(m_sheets.at(1), "close"));
        awaitTask(std::move(second));
        QCOMPARE(m_called, QStringList{QStringLiteral("dismiss")});

        QTRY_VERIFY(m_sheets.at(0)->property("opened").toBool());
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        awaitTask(std::move(first));
        QCOMPARE(m_called, (QStringList{QStringLiteral("dismiss"), QStringLiteral("dismiss")}));
    }

    void noWindowNoSheet()
    {
        // A separate opener that was not given a window, since m_opener already has one from
        // init().
        WindowReminderSheetOpener opener;
        QVERIFY(!opener.canOpen());
        // openSheet() reports the missing window as an exception through its task, so callers are
        // expected to ask canOpen() first.
        QVERIFY_THROWS_EXCEPTION(std::exception, awaitTask(opener.openSheet(ReminderPresentation())));
    }
};

// Makes the main function that runs the private slots as tests. The .moc include after it supplies
// the meta-object of the class defined above.
QTEST_MAIN(TestReminderActionSheet)
#include "tst_reminder_action_sheet.moc"
