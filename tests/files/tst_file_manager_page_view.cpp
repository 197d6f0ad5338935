// The file manager's view in the client's smallest window, with more files
// than fit: its statistics, search and chips scroll away with the rows
// wherever a drag starts, and at the top they still take typing and clicks.

#include "api_fixture.h"
#include "files/file_manager_page_state.h"
#include "files_test_environment.h"
#include "qml_test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

constexpr int kDocuments = 12;

// Twelve documents (or as many as asked) and one picture without a stored
// path (so no thumbnail is fetched).
QByteArray fileList(int documents = kDocuments)
{
    QJsonArray files;
    for (int i = 1; i <= documents; ++i) {
        files.append(QJsonObject{{"id", i},
                                 {"original_name", QStringLiteral("report_%1.pdf").arg(i)},
                                 {"mime_type", "application/pdf"},
                                 {"file_size", 2048}});
    }
    files.append(QJsonObject{{"id", 99}, {"original_name", "cat.png"}, {"mime_type", "image/png"}});
    return QJsonDocument(files).toJson(QJsonDocument::Compact);
}

// What scrolls `item`: its nearest Flickable, or `fallback` when it has none.
QQuickItem *scrollerOf(QQuickItem *item, QQuickItem *fallback)
{
    for (QQuickItem *up = item->parentItem(); up; up = up->parentItem()) {
        if (up->inherits("QQuickFlickable"))
            return up;
    }
    return fallback;
}

qreal sceneY(const QQuickItem *item)
{
    return item->mapToScene(QPointF(0, 0)).y();
}

// A slow drag by `dy` from `from`, in steps the list follows.
void drag(QQuickWindow *window, QPoint from, int dy)
{
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    constexpr int kSteps = 10;
    for (int step = 1; step <= kSteps; ++step)
        QTest::mouseMove(window, from + QPoint(0, dy * step / kSteps), 20);
    QTest::mouseMove(window, from + QPoint(0, dy), 100); // at rest before the release: no flick
    QTest::mouseRelease(window, Qt::LeftButton, {}, from + QPoint(0, dy), 20);
}

} // namespace

class TestFileManagerPageView : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ApiFixture> m_fx;
    std::unique_ptr<FilesTestEnvironment> m_env;
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    FileManagerPageState *m_state = nullptr;

    QQuickItem *item(const QString &name) const { return QmlTestSupport::findItem(m_window->contentItem(), name); }

private slots:
    void initTestCase()
    {
        // A desktop has a pointer that hovers; the offscreen platform says it has none.
        qputenv("QT_QUICK_CONTROLS_HOVER_ENABLED", "1");
        QmlTestSupport::registerModule();
    }

    void init()
    {
        m_fx = std::make_unique<ApiFixture>();
        QVERIFY(m_fx->start());
        m_fx->signIn(QStringLiteral("SeCrEt"));
        m_fx->route("GET", QStringLiteral("/api/files"), 200, fileList());
        m_fx->route("GET", QStringLiteral("/api/file/stats"), 200,
                    R"({"stats":{"total_files":13,"total_size":"4096"}})");
        m_env = std::make_unique<FilesTestEnvironment>(*m_fx);

        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        QQmlComponent component(m_engine.get());
        component.setData(R"(
            import QtQuick
            import QtQuick.Controls
            import Marlow
            ApplicationWindow {
                id: root
                width: 420; height: 560
                required property PageEnvironment environment
                FileManagerPage { anchors.fill: parent; appState: root.environment }
                // The keys' desktop habits, as the client's window has them.
                DesktopKeys { window: root }
            })",
                          QUrl(QStringLiteral("qrc:/test/FileManagerPageTest.qml")));
        m_window.reset(qobject_cast<QQuickWindow *>(component.createWithInitialProperties(
            {{QStringLiteral("environment"), QVariant::fromValue<PageEnvironment *>(m_env.get())}})));
        QVERIFY2(m_window, qPrintable(component.errorString()));
        m_state = m_window->findChild<FileManagerPageState *>();
        QVERIFY(m_state);
        QQuickItem *list = item(QStringLiteral("fileList"));
        QVERIFY(list);
        QTRY_COMPARE(list->property("count").toInt(), kDocuments + 1);
        // Shown once loaded: the test is about the list, not the spinner before it.
        m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        QTRY_VERIFY(item(QStringLiteral("fileRow_0")));
    }

    void cleanup()
    {
        m_state = nullptr;
        if (m_window) {
            QmlTestSupport::releasePictures(m_window.get());
            // The rows' hidden check boxes drew the style's check mark too: its
            // texture stays cached with the renderer until the picture cache
            // lets the picture go, which one more frame then frees.
            m_window->releaseResources();
            QSignalSpy swapped(m_window.get(), &QQuickWindow::frameSwapped);
            m_window->update();
            swapped.wait(1000);
        }
        m_window.reset();
        m_engine.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_env.reset();
        m_fx.reset();
    }

    // The app bar's icons say what they do when the pointer rests on them,
    // in both modes.
    void theBarsIconsNameThemselvesOnHover()
    {
        const auto tipOver = [this](const QString &button) -> QString {
            QQuickItem *target = item(button);
            if (!target || !target->isVisible())
                return QStringLiteral("<%1 not shown>").arg(button);
            // Placed in the bar by the frame after it shows.
            QSignalSpy drawn(m_window.get(), &QQuickWindow::frameSwapped);
            m_window->update();
            if (!drawn.wait(1000))
                return QStringLiteral("<no frame>");
            // From outside it, so that the pointer enters it.
            QTest::mouseMove(m_window.get(), QPoint(2, m_window->height() - 2));
            QTest::mouseMove(m_window.get(), QmlTestSupport::centreOf(target));
            QTest::mouseMove(m_window.get(), QmlTestSupport::centreOf(target) + QPoint(1, 0));
            if (!QTest::qWaitFor([&] { return target->property("hovered").toBool(); }))
                return QStringLiteral("<%1 not hovered>").arg(button);
            QString shown;
            (void)QTest::qWaitFor([&] {
                // The one tool tip the engine shares between all its items.
                for (QObject *tip : m_engine->findChildren<QObject *>(Qt::FindDirectChildrenOnly)) {
                    if (tip->inherits("QQuickToolTip") && tip->property("visible").toBool())
                        shown = tip->property("text").toString();
                }
                return !shown.isEmpty();
            });
            return shown;
        };
        QCOMPARE(tipOver(QStringLiteral("selectModeButton")), QStringLiteral("选择文件"));
        QCOMPARE(tipOver(QStringLiteral("refreshButton")), QStringLiteral("刷新"));
        m_state->setSelectionMode(true);
        m_state->toggleSelected(0);
        QCOMPARE(tipOver(QStringLiteral("downloadSelectedButton")), QStringLiteral("下载选中文件"));
        QCOMPARE(tipOver(QStringLiteral("selectAllButton")), QStringLiteral("全选/取消全选"));
    }

    // Escape leaves the selection mode as its "取消选择" does, wherever the
    // keys are on the page; out of it Escape does not leave the page.
    void escapeLeavesTheSelection()
    {
        QSignalSpy popped(&m_env->navigatorRef(), &Navigator::popRequested);
        QQuickItem *enter = item(QStringLiteral("selectModeButton"));
        QVERIFY(enter);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(enter));
        QVERIFY(m_state->selectionMode());
        QQuickItem *row = item(QStringLiteral("fileRow_0"));
        QVERIFY(row);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(row));
        QCOMPARE(m_state->selectedCount(), 1);

        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(!m_state->selectionMode());
        QCOMPARE(m_state->selectedCount(), 0);
        QTRY_VERIFY(item(QStringLiteral("backButton")));

        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QVERIFY(!m_state->selectionMode());
        QCOMPARE(popped.count(), 0);
    }

    // The statistics, search and chips are the top of the one column the
    // rows are in: a drag on either moves both by the same distance.
    void aDragAnywhereScrollsTheHeaderWithTheRows_data()
    {
        QTest::addColumn<QString>("grabbed");
        QTest::addColumn<qreal>("down"); // where in it, as a part of its height
        QTest::newRow("on the statistics") << QStringLiteral("fileListHeader") << 0.1;
        QTest::newRow("on a file") << QStringLiteral("fileRow_0") << 0.5;
    }
    void aDragAnywhereScrollsTheHeaderWithTheRows()
    {
        QFETCH(QString, grabbed);
        QFETCH(qreal, down);
        QQuickItem *list = item(QStringLiteral("fileList"));
        QQuickItem *header = item(QStringLiteral("fileListHeader"));
        QQuickItem *row = item(QStringLiteral("fileRow_0"));
        QQuickItem *start = item(grabbed);
        QVERIFY(header && row && start);
        const qreal headerBefore = sceneY(header);
        const qreal rowBefore = sceneY(row);

        drag(m_window.get(), start->mapToScene(QPointF(start->width() / 2, start->height() * down)).toPoint(), -100);
        QTRY_VERIFY(!scrollerOf(header, list)->property("moving").toBool());

        const qreal headerMoved = sceneY(header) - headerBefore;
        const qreal rowMoved = sceneY(row) - rowBefore;
        QVERIFY2(rowMoved < -50, qPrintable(QStringLiteral("the rows moved by %1").arg(rowMoved)));
        QCOMPARE(headerMoved, rowMoved);
    }

    // A store of hundreds of files makes only the rows in view and near it,
    // and Tab still walks the rows in their order, each brought into view.
    void manyFilesMakeOnlyTheRowsInView()
    {
        constexpr int kMany = 400;
        m_fx->route("GET", QStringLiteral("/api/files"), 200, fileList(kMany));
        m_state->reload();
        QQuickItem *list = item(QStringLiteral("fileList"));
        QTRY_COMPARE(list->property("count").toInt(), kMany + 1);
        QTRY_VERIFY(item(QStringLiteral("fileRow_0")));
        QVERIFY2(!item(QStringLiteral("fileRow_%1").arg(kMany - 1)), "the last row is made while far out of view");

        QQuickItem *field = item(QStringLiteral("fileSearchField"));
        QVERIFY(field);
        field->forceActiveFocus(Qt::TabFocusReason);
        int lastRow = -1;
        // The row of the control with the keys: a card or one of its buttons; -1 elsewhere.
        const auto rowWithTheKeys = [this] {
            static const QRegularExpression rowName(QStringLiteral("_(\\d+)$"));
            QQuickItem *focused = m_window->activeFocusItem();
            const QString name = focused ? focused->objectName() : QString();
            const QRegularExpressionMatch match = rowName.match(name);
            const bool inARow = name.startsWith(QLatin1String("fileRow_")) || name.contains(QLatin1String("Button_"));
            return match.hasMatch() && inARow ? match.captured(1).toInt() : -1;
        };
        for (int i = 0; i < 80; ++i) {
            QTest::keyClick(m_window.get(), Qt::Key_Tab);
            QQuickItem *focused = m_window->activeFocusItem();
            QVERIFY(focused);
            const int row = rowWithTheKeys();
            if (row < 0)
                continue;
            QVERIFY2(row >= lastRow, qPrintable(QStringLiteral("row %1 after row %2").arg(row).arg(lastRow)));
            lastRow = row;
            const QRectF shown = focused->mapRectToItem(list, focused->boundingRect());
            QTRY_VERIFY2(focused->mapRectToItem(list, focused->boundingRect()).top() >= -0.5
                             && focused->mapRectToItem(list, focused->boundingRect()).bottom() <= list->height() + 0.5,
                         qPrintable(QStringLiteral("%1 at %2-%3 of %4")
                                        .arg(focused->objectName())
                                        .arg(shown.top())
                                        .arg(shown.bottom())
                                        .arg(list->height())));
        }
        QVERIFY2(lastRow >= 15, qPrintable(QStringLiteral("Tab reached row %1 only").arg(lastRow)));

        // And back up by Shift+Tab, through rows made again on the way.
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(m_window.get(), Qt::Key_Backtab);
            QVERIFY(m_window->activeFocusItem());
            const int row = rowWithTheKeys();
            if (row < 0)
                continue;
            QVERIFY2(row <= lastRow, qPrintable(QStringLiteral("row %1 before row %2").arg(row).arg(lastRow)));
            lastRow = row;
        }
        QVERIFY2(lastRow < 10, qPrintable(QStringLiteral("Shift+Tab came back to row %1 only").arg(lastRow)));
    }

    // At the top the search field takes focus and keeps it while typing
    // filters the rows under it; a chip takes a click; with nothing left the
    // placeholder shows below the header.
    void theHeaderStaysUsable()
    {
        QQuickItem *field = item(QStringLiteral("fileSearchField"));
        QVERIFY(field && field->isVisible());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(field));
        QTRY_VERIFY(field->hasActiveFocus());
        for (const char key : {'c', 'a', 't'})
            QTest::keyClick(m_window.get(), key);
        QCOMPARE(m_state->searchText(), QStringLiteral("cat"));
        QVERIFY(field->hasActiveFocus());
        QTRY_COMPARE(item(QStringLiteral("fileList"))->property("count").toInt(), 1);

        QQuickItem *chip = item(QStringLiteral("chip_文档"));
        QVERIFY(chip);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(chip));
        QCOMPARE(m_state->category(), QStringLiteral("文档"));

        QQuickItem *placeholder = item(QStringLiteral("noFilesPlaceholder"));
        QVERIFY(placeholder);
        QTRY_VERIFY(placeholder->isVisible());
        QQuickItem *header = item(QStringLiteral("fileListHeader"));
        // Placed on the next polish.
        const auto placed = [&] {
            return sceneY(placeholder) >= sceneY(header) + header->height()
                   && sceneY(placeholder) + placeholder->height() <= m_window->height();
        };
        QTRY_VERIFY2(placed(), qPrintable(QStringLiteral("the placeholder at %1-%2, the header ends at %3")
                                              .arg(sceneY(placeholder))
                                              .arg(sceneY(placeholder) + placeholder->height())
                                              .arg(sceneY(header) + header->height())));
    }
};

QTEST_MAIN(TestFileManagerPageView)
#include "tst_file_manager_page_view.moc"
