// The reminder views in an offscreen window: "创建提醒" with its friend
// panel, and a banner with its preview, which leaves the window usable.

#include "chat/chat_reminder_flows.h"
#include "qml_test_support.h"
#include "reminders/reminder_banners.h"
#include "ui/window_dialog_host.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

class TestChatReminderViews : public QObject
{
    Q_OBJECT

    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    WindowDialogHost m_host;
    QList<QObject *> m_dialogs;

    QQuickItem *inDialog(const QString &name) const
    {
        return QmlTestSupport::findItem(m_dialogs.constLast()->property("contentItem").value<QQuickItem *>(), name);
    }

    // Kept beside the build for looking at.
    void saveShot(const QString &name)
    {
        QTest::qWait(300); // the popup's fade
        m_window->grabWindow().save(QStringLiteral("%1.png").arg(name));
    }

private slots:
    void initTestCase()
    {
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
    }
    void cleanupTestCase() { QmlTestSupport::removeWarningCollector(); }

    void init()
    {
        QmlTestSupport::warnings().clear();
        m_dialogs.clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        m_window = QmlTestSupport::createWindow(
            *m_engine, "import QtQuick\nimport QtQuick.Controls\nApplicationWindow { width: 480; height: 800; "
                       "visible: true; TextField { objectName: \"pageField\"; y: 400; width: 200 } }");
        QVERIFY(m_window);
        m_host.setWindow(m_window.get());
        m_host.setDialogObserver([this](QObject *dialog) { m_dialogs << dialog; });
    }

    void cleanup()
    {
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    void theCreateDialogWithFriends()
    {
        ChatReminderDraft draft;
        draft.content = QStringLiteral("周五交周报");
        draft.date = QDate(2025, 3, 7);
        draft.time = QTime(8, 5);
        draft.notifyFriends = true;
        draft.friends = {{3, QStringLiteral("小王")}, {4, QStringLiteral("未知用户")}};
        draft.chosen = {4};
        WindowChatReminderDialogs dialogs(&m_host);
        auto state = std::make_unique<ChatReminderEditorState>(draft, ChatReminderEditorSetup{});
        QPointer<ChatReminderEditorState> editor = state.get();
        QCoro::Task<std::optional<QVariant>> shown = dialogs.openEditor(std::move(state));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QTRY_VERIFY(m_dialogs.first()->property("opened").toBool());
        QVERIFY(m_dialogs.first()->property("modal").toBool());
        QQuickItem *panel = inDialog(QStringLiteral("chatReminderFriendPanel"));
        QVERIFY(panel && panel->isVisible());
        QQuickItem *chooseAll = inDialog(QStringLiteral("chatReminderChooseAll"));
        QVERIFY(chooseAll && chooseAll->isVisible());
        QCOMPARE(chooseAll->property("text").toString(), QStringLiteral("全选"));
        saveShot(QStringLiteral("chat-reminder-create"));

        QMetaObject::invokeMethod(chooseAll, "clicked");
        QCOMPARE(editor->draft().chosen, (QList<qint64>{3, 4}));
        QTRY_COMPARE(chooseAll->property("text").toString(), QStringLiteral("取消全选"));
        editor->dismiss();
        QTRY_VERIFY(!editor);
    }

    void aBannerWithItsPreviewKeepsTheWindowUsable()
    {
        QQuickItem *pageField = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("pageField"));
        QVERIFY(pageField);
        pageField->forceActiveFocus();
        WindowReminderBannerOpener banners(&m_host);
        const QJsonObject active{{QStringLiteral("id"), 1},
                                 {QStringLiteral("content"), QStringLiteral("给花浇水")},
                                 {QStringLiteral("is_friend_reminder"), 1},
                                 {QStringLiteral("creator_name"), QStringLiteral("好友甲")},
                                 {QStringLiteral("remind_time"), QStringLiteral("2026-03-05 08:07")}};
        const QJsonObject next{{QStringLiteral("id"), 2}, {QStringLiteral("content"), QStringLiteral("吃药")}};
        auto state = std::make_unique<ReminderBannerState>(active, next);
        QPointer<ReminderBannerState> banner = state.get();
        QCoro::Task<std::optional<QVariant>> shown = banners.openBanner(std::move(state));
        QTRY_COMPARE(m_dialogs.size(), 1);
        QObject *popup = m_dialogs.first();
        QTRY_VERIFY(popup->property("opened").toBool());
        QVERIFY(!popup->property("modal").toBool());
        QCOMPARE(popup->property("height").toReal(), 146.0);
        QVERIFY(inDialog(QStringLiteral("bannerPreview"))->isVisible());
        QVERIFY(pageField->hasActiveFocus());
        saveShot(QStringLiteral("resume-banner"));

        // Typing still goes to the page under it.
        QTest::keyClick(m_window.get(), Qt::Key_O);
        QTest::keyClick(m_window.get(), Qt::Key_K);
        QCOMPARE(pageField->property("text").toString(), QStringLiteral("ok"));
        QQuickItem *close = inDialog(QStringLiteral("bannerClose"));
        QVERIFY(close);
        QCOMPARE(QmlTestSupport::accessibleName(close), QStringLiteral("关闭"));
        QMetaObject::invokeMethod(close, "clicked");
        QTRY_VERIFY(!banner);
    }
};

QTEST_MAIN(TestChatReminderViews)
#include "tst_chat_reminder_views.moc"
