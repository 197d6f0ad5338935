// The desktop's file dialogs behind the file picker: each request opens the
// right dialog (files, one or several, in the client's own, save under a name, a
// folder) and gives the local paths it was accepted with; a cancelled dialog
// gives nothing, and without a window the picker fails by its message alone.

#include "await_task.h"
#include "qml_test_support.h"
#include "ui/window_dialog_host.h"
#include "ui/window_file_picker.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>

// Each test asks the picker for something, acts on the dialog as a user would or through its
// properties, and then awaits the task for the paths. Window and engine are new for each test,
// while m_host and m_dir last for the whole run; what a test writes into m_dir is still there for
// the next one.
class TestFilePicker : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_engine;
    // Declared after the engine so that it is destroyed before it, should cleanup not have done so
    // already.
    std::unique_ptr<QQuickWindow> m_window;
    WindowDialogHost m_host;
    // Filled by the host's observer in the order the dialogs are made. A QPointer turns null once
    // its dialog is destroyed, which is how the tests see that an answered dialog is really gone.
    QList<QPointer<QObject>> m_dialogs;
    QTemporaryDir m_dir;

    // Both lookups need a dialog already recorded, as last() on an empty list is invalid. The file
    // dialog and the folder dialog are children of the same object, so a test can also check that
    // the one not asked for stays hidden.
    QObject *fileDialog() const { return m_dialogs.last()->findChild<QObject *>(QStringLiteral("fileDialog")); }
    QObject *folderDialog() const { return m_dialogs.last()->findChild<QObject *>(QStringLiteral("folderDialog")); }

    // The client's several-files dialog and the parts the tests use.
    struct Chooser
    {
        // Plain pointers into a living dialog: they are not to be used once the task has given its
        // result, since the dialog is destroyed after that. All of them are null if the dialog did
        // not open, so the tests check one before going on.
        QObject *dialog = nullptr;
        QQuickItem *root = nullptr;
        QQuickItem *list = nullptr;
        QQuickItem *location = nullptr;
        QQuickItem *count = nullptr;

        // Searches from root by object name, so it also reaches parts that lie outside the list.
        QQuickItem *part(const char *name) const { return QmlTestSupport::findItem(root, QString::fromLatin1(name)); }
        // A row shown, by the name of its file.
        QQuickItem *row(const QString &name) const
        {
            // A list view keeps its rows as children of its content item, next to items that are
            // not shown, hence the check for visible ones. A row outside the view may have no item
            // at all; null then means "not there yet" as well as "no such file", and callers wait
            // for it where the list has just changed.
            for (QQuickItem *row : list->property("contentItem").value<QQuickItem *>()->childItems())
                if (row->isVisible() && QmlTestSupport::accessibleName(row) == name)
                    return row;
            return nullptr;
        }
    };

    // The latest dialog's chooser once open; an empty one if it never opens.
    Chooser openedChooser() const
    {
        Chooser chooser;
        chooser.dialog = m_dialogs.last()->findChild<QObject *>(QStringLiteral("fileChooserDialog"));
        // Runs the event loop until the popup has finished opening. Clicks sent earlier could
        // miss, as the positions of its parts may still be moving.
        if (!chooser.dialog || !QTest::qWaitFor([&] { return chooser.dialog->property("opened").toBool(); }))
            return {};
        // The parent of the content item, and not the item itself, so that the title and the
        // buttons around the content are found too.
        chooser.root = chooser.dialog->property("contentItem").value<QQuickItem *>()->parentItem();
        chooser.list = chooser.part("fileChooserList");
        chooser.location = chooser.part("fileChooserLocation");
        chooser.count = chooser.part("fileChooserCount");
        return chooser;
    }

    // A folder typed into the location field opens.
    void typeFolder(const Chooser &chooser, const QString &folder)
    {
        // keyClick goes to whatever has the focus, so the field must have it before Return is
        // sent. The text is set as a property because a path may hold characters that key events
        // cannot type.
        chooser.location->forceActiveFocus();
        chooser.location->setProperty("text", folder);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
    }

    // Opening for writing is enough to make an empty file, which is closed again as the temporary
    // QFile goes away. Stops at the first failure. Names are read as Latin-1, and a folder in a
    // name, as in "inner/first.png", has to exist already.
    static bool makeFiles(const QTemporaryDir &folder, std::initializer_list<const char *> names)
    {
        for (const char *name : names)
            if (!QFile(folder.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly))
                return false;
        return true;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QmlTestSupport::registerModule();
        QmlTestSupport::installWarningCollector();
    }

    void cleanupTestCase() { QmlTestSupport::removeWarningCollector(); }

    void init()
    {
        // Emptied first, so that the check in cleanup holds a test to its own QML warnings alone.
        QmlTestSupport::warnings().clear();
        m_dialogs.clear();
        m_engine = std::make_unique<QQmlEngine>();
        // Added before any QML is loaded, because imports are looked up at loading.
        QmlTestSupport::addModuleImportPath(*m_engine);
        m_window = QmlTestSupport::createWindow(*m_engine,
                                                "import QtQuick\nWindow { width: 800; height: 700; visible: true }");
        QVERIFY(m_window);
        // The host outlives the windows, so it is given the new one before each test.
        m_host.setWindow(m_window.get());
        m_host.setDialogObserver([this](QObject *dialog) { m_dialogs << dialog; });
    }

    void cleanup()
    {
        // The window goes before the engine its items were made by. The warnings are read after
        // both are gone, so those given while the scene is torn down count as well.
        m_window.reset();
        m_engine.reset();
        QVERIFY2(QmlTestSupport::warnings().isEmpty(), qPrintable(QmlTestSupport::warnings().join(QLatin1Char('\n'))));
    }

    // One file is opened in the client's own dialog, as several are: a
    // click chooses a file, another click another one instead.
    void openingOneFile_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("filters");
        // The filters the dialog is expected to show. They differ from those asked for in the last
        // row alone, where an empty list becomes one filter for all files.
        QTest::addColumn<QStringList>("offered");
        const QStringList pictures{QStringLiteral("图片 (*.png *.jpg)")};
        QTest::newRow("accepted") << true << pictures << pictures;
        QTest::newRow("closed with Escape") << false << pictures << pictures;
        QTest::newRow("any type") << true << QStringList() << QStringList{QStringLiteral("所有文件 (*)")};
    }

    void openingOneFile()
    {
        QFETCH(bool, accept);
        QFETCH(QStringList, filters);
        QFETCH(QStringList, offered);
        QTemporaryDir folder;
        QVERIFY(makeFiles(folder, {"a.png", "b.png"}));
        // A memory of its own, still empty, makes the dialog start at home whatever the tests
        // before it opened.
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        // The task starts running at the call and stops where it waits for the user, so the dialog
        // is already recorded on the next line. The task has to be kept until it is awaited.
        QCoro::Task<QStringList> chosen = picker.openFiles({QStringLiteral("选择图片"), filters, false});
        QCOMPARE(m_dialogs.size(), 1);
        // The object holds Qt's file dialog too; it must stay closed while the client's own is
        // used for opening.
        QVERIFY(!fileDialog()->property("visible").toBool());
        const Chooser chooser = openedChooser();
        QVERIFY(chooser.list);
        QCOMPARE(chooser.part("fileChooserTitle")->property("text").toString(), QStringLiteral("选择图片"));
        QCOMPARE(chooser.dialog->property("chooser").value<FileChooserModel *>()->filters(), offered);
        QCOMPARE(chooser.part("fileChooserAccept")->property("text").toString(), QStringLiteral("打开"));
        // Not wherever the client was started from.
        QCOMPARE(chooser.location->property("text").toString(), QDir::homePath());

        typeFolder(chooser, folder.path());
        // The rows are made after the folder has been read and laid out, so they are waited for.
        QTRY_VERIFY(chooser.row(QStringLiteral("b.png")));
        // "a.png" is chosen, "b.png" takes its place, and the second click on "b.png" leaves it
        // chosen instead of taking the mark off.
        for (const char *name : {"a.png", "b.png", "b.png"})
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                              QmlTestSupport::centreOf(chooser.row(QString::fromLatin1(name))));
        QTRY_COMPARE(chooser.count->property("text").toString(), QStringLiteral("已选择“b.png”"));
        QVERIFY(!chooser.row(QStringLiteral("a.png"))->property("chosen").toBool());
        // Ctrl+A chooses nothing more in a dialog of one file.
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(chooser.count->property("text").toString(), QStringLiteral("已选择“b.png”"));
        if (accept)
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                              QmlTestSupport::centreOf(chooser.part("fileChooserAccept")));
        else
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        // Awaiting uses the task up, hence the move. Escape ends it with an empty list and not
        // with an error.
        const QStringList result = awaitTask(std::move(chosen));
        QCOMPARE(result, accept ? QStringList{folder.filePath(QStringLiteral("b.png"))} : QStringList());
        // The dialog is destroyed some time after the result is given, so this waits instead of
        // checking once.
        QTRY_VERIFY(m_dialogs.at(0).isNull());

        // The next one starts where the file was taken from.
        QCoro::Task<QStringList> again = picker.openFiles({QStringLiteral("选择图片"), filters, false});
        const Chooser next = openedChooser();
        QVERIFY(next.location);
        // The same picker and memory as before. Only an accepted dialog leaves its folder there;
        // after Escape the next one starts at home again.
        QCOMPARE(next.location->property("text").toString(), accept ? folder.path() : QDir::homePath());
        // Closed and awaited so that no dialog or unfinished task is left when the window is
        // destroyed.
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCOMPARE(awaitTask(std::move(again)), QStringList());
    }

    // The file clicked is the file opened, though files come into its folder
    // while the dialog is open (a download, a log being written).
    void theFileClickedIsOpenedThoughTheFolderChanges()
    {
        QTemporaryDir folder;
        QVERIFY(makeFiles(folder, {"b.txt", "d.txt", "f.txt"}));
        auto memory = std::make_shared<OpenFolderMemory>();
        // Filled in beforehand, so the dialog opens in this folder without a location being typed.
        memory->folder = folder.path();
        WindowFilePicker picker(&m_host, memory);
        QCoro::Task<QStringList> chosen = picker.openFiles({QStringLiteral("选择文件"), {}, false});
        // Whichever dialog shows it: the row of "d.txt", and "打开".
        const auto shown = [this](const std::function<bool(QQuickItem *)> &wanted) {
            QQuickItem *found = nullptr;
            // A std::function because a lambda cannot call itself by name. The whole tree is
            // walked, and of several matches the last one found is given.
            const std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
                if (item->isVisible() && wanted(item))
                    found = item;
                for (QQuickItem *child : item->childItems())
                    look(child);
            };
            look(m_window->contentItem());
            return found;
        };
        // Takes either way of naming a row, a fileName property or the accessible name, so the
        // test does not depend on which dialog is shown.
        const auto isRow = [](QQuickItem *item) {
            return item->inherits("QQuickItemDelegate")
                   && (item->property("fileName").toString() == QStringLiteral("d.txt")
                       || QmlTestSupport::accessibleName(item) == QStringLiteral("d.txt"));
        };
        QQuickItem *row = nullptr;
        // Assigned inside the macro, so that each try searches again; the items do not exist right
        // after the request.
        QTRY_VERIFY((row = shown(isRow)) != nullptr);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(row));
        // "d.txt" was at index 1 among b, d, f. With a and c added, index 1 is "b.txt" and "d.txt"
        // is at 3, so a choice remembered by its row would open the wrong file.
        QVERIFY(makeFiles(folder, {"a.txt", "c.txt"}));
        QTest::qWait(1500); // a file system watcher's time to tell a list of the change
        // Looked up after the wait, among the items as they are now.
        QQuickItem *open = shown([](QQuickItem *item) {
            return item->inherits("QQuickAbstractButton")
                   && item->property("text").toString() == QStringLiteral("打开");
        });
        QVERIFY(open);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(open));
        QCOMPARE(awaitTask(std::move(chosen)), QStringList{folder.filePath(QStringLiteral("d.txt"))});
    }

    // A page made later (the file manager opened again, another page's
    // picture) starts its open dialog where the last file of the run came
    // from, not at home again.
    void aLaterPageStartsWhereTheLastFileCameFrom()
    {
        // The run's memory outlives this test: it is left as it was found.
        const auto restore = qScopeGuard([] { OpenFolderMemory::forRun()->folder.clear(); });
        // A name outside ASCII also checks that the path comes through the location field
        // unchanged.
        const QString taken = m_dir.filePath(QStringLiteral("照片.png"));
        QVERIFY(QFile(taken).open(QIODevice::WriteOnly));
        {
            // Made without a memory of its own, it uses the one of the run. The block ends its
            // life before the next picker is made, so the folder can only have come through that
            // shared memory.
            WindowFilePicker first(&m_host);
            QCoro::Task<QStringList> chosen = first.openFiles({QStringLiteral("选择图片"), {}, false});
            const Chooser chooser = openedChooser();
            QVERIFY(chooser.location);
            // A file's path typed and entered opens it.
            typeFolder(chooser, taken);
            QCOMPARE(awaitTask(std::move(chosen)), QStringList{taken});
        }
        // The first dialog has to be gone before the next is opened, or two of them would share
        // the window.
        QTRY_VERIFY(m_dialogs.last().isNull());

        WindowFilePicker later(&m_host);
        QCoro::Task<QStringList> again = later.openFiles({QStringLiteral("选择文件"), {}, false});
        const Chooser chooser = openedChooser();
        QVERIFY(chooser.location);
        QCOMPARE(chooser.location->property("text").toString(), m_dir.path());
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCOMPARE(awaitTask(std::move(again)), QStringList());
    }

    // Several files are chosen by clicks on the rows, and come back in the
    // order clicked.
    void choosingSeveralFiles_data()
    {
        // The column decides how the dialog is ended; everything before that is the same in both
        // rows.
        QTest::addColumn<bool>("accept");
        QTest::newRow("opened") << true;
        QTest::newRow("closed with Escape") << false;
    }

    void choosingSeveralFiles()
    {
        QFETCH(bool, accept);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(makeFiles(folder, {"a.png", "b.png", "c.png"}));
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        QCoro::Task<QStringList> chosen =
            picker.openFiles({QStringLiteral("选择图片"), {QStringLiteral("图片 (*.png *.jpg)")}, true});
        QCOMPARE(m_dialogs.size(), 1);
        QVERIFY(!fileDialog()->property("visible").toBool());
        const Chooser chooser = openedChooser();
        QVERIFY(chooser.list);
        // The list takes the focus by itself on opening, so its keys work without a click first.
        QTRY_VERIFY(chooser.list->hasActiveFocus());
        QCOMPARE(chooser.part("fileChooserTitle")->property("text").toString(), QStringLiteral("选择图片"));
        QCOMPARE(chooser.location->property("text").toString(), QDir::homePath());

        typeFolder(chooser, folder.path());
        // The count is that of the list and covers rows without an item, unlike row(), which needs
        // the item.
        QTRY_COMPARE(chooser.list->property("count").toInt(), 3);
        // The list's keys: End and Home go to its ends.
        chooser.list->forceActiveFocus();
        // Three rows, so the last index is 2. The current row moves without anything being chosen,
        // as the button checked next is still disabled.
        QTest::keyClick(m_window.get(), Qt::Key_End);
        QCOMPARE(chooser.list->property("currentIndex").toInt(), 2);
        QTest::keyClick(m_window.get(), Qt::Key_Home);
        QCOMPARE(chooser.list->property("currentIndex").toInt(), 0);

        auto *accept_button = chooser.part("fileChooserAccept");
        // With nothing chosen there is nothing to open, and the button must say so before the
        // clicks and change after them.
        QVERIFY(!accept_button->isEnabled());
        // Clicked against the order of the list, so that the result shows whether the order of the
        // clicks was kept.
        for (const char *name : {"c.png", "a.png"}) {
            QQuickItem *row = chooser.row(QString::fromLatin1(name));
            // The name is the message too, telling which row was missing.
            QVERIFY2(row, name);
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(row));
        }
        QTRY_COMPARE(chooser.count->property("text").toString(), QStringLiteral("已选择 2 个文件"));
        QVERIFY(accept_button->isEnabled());
        if (accept)
            QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(accept_button));
        else
            QTest::keyClick(m_window.get(), Qt::Key_Escape);
        const QStringList result = awaitTask(std::move(chosen));
        // "c.png" comes first, as clicked; sorted paths would fail here.
        QCOMPARE(result, accept ? (QStringList{folder.filePath(QStringLiteral("c.png")),
                                               folder.filePath(QStringLiteral("a.png"))})
                                : QStringList());
        QTRY_VERIFY(m_dialogs.at(0).isNull());

        // The next one opens in the folder the files came from.
        QCoro::Task<QStringList> again =
            picker.openFiles({QStringLiteral("选择图片"), {QStringLiteral("图片 (*.png *.jpg)")}, true});
        const Chooser next = openedChooser();
        QVERIFY(next.location);
        QCOMPARE(next.location->property("text").toString(), accept ? folder.path() : QDir::homePath());
        QTest::keyClick(m_window.get(), Qt::Key_Escape);
        QCOMPARE(awaitTask(std::move(again)), QStringList());
    }

    // A double click on a folder opens that folder alone (its second click
    // lands on a row of the folder opened and chooses nothing there); on a
    // file it opens the dialog with the file chosen, whatever its mark was.
    void doubleClicksInTheSeveralFilesDialog()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // mkpath makes both levels. "deeper" is there to be hit by a second click that goes on to
        // the folder just opened.
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("inner/deeper")));
        QVERIFY(makeFiles(folder, {"inner/first.png", "top.png"}));
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        QCoro::Task<QStringList> chosen =
            picker.openFiles({QStringLiteral("选择图片"), {QStringLiteral("图片 (*.png *.jpg)")}, true});
        const Chooser chooser = openedChooser();
        QVERIFY(chooser.list);
        typeFolder(chooser, folder.path());
        // The folder "inner" and the file "top.png".
        QTRY_COMPARE(chooser.list->property("count").toInt(), 2);
        QTRY_VERIFY(chooser.row(QStringLiteral("inner")));
        // "inner" and, in it, "deeper" lie at the same place: the second click would open "deeper".
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {},
                           QmlTestSupport::centreOf(chooser.row(QStringLiteral("inner"))));
        QTRY_COMPARE(chooser.location->property("text").toString(), folder.filePath(QStringLiteral("inner")));
        // The wait above ends as soon as "inner" is reached, so it would not notice a step further
        // into "deeper". After a moment for late events the same location is checked again.
        QTest::qWait(50);
        QCOMPARE(chooser.location->property("text").toString(), folder.filePath(QStringLiteral("inner")));
        QCOMPARE(chooser.count->property("text").toString(), QStringLiteral("未选择文件"));

        QQuickItem *file = nullptr;
        QTRY_VERIFY((file = chooser.row(QStringLiteral("first.png"))) != nullptr);
        // Past the double-click time of the folder's opening.
        QTest::qWait(QGuiApplication::styleHints()->mouseDoubleClickInterval() + 50);
        // The double click alone accepts: "打开" is not pressed. Its first click marks the file, and
        // the second must not take the mark off, or the result would be empty.
        QTest::mouseDClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(file));
        QCOMPARE(awaitTask(std::move(chosen)), QStringList{folder.filePath(QStringLiteral("inner/first.png"))});
    }

    // Shift and a click choose the files from the current row to the one
    // clicked; Ctrl+A every file shown. The order is the list's.
    void aRangeOfFilesByShiftClickAndCtrlA()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("sub")));
        QVERIFY(makeFiles(folder, {"a.png", "b.png", "c.png", "d.png"}));
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        QCoro::Task<QStringList> chosen =
            picker.openFiles({QStringLiteral("选择图片"), {QStringLiteral("图片 (*.png *.jpg)")}, true});
        const Chooser chooser = openedChooser();
        QVERIFY(chooser.list);
        typeFolder(chooser, folder.path());
        // The rows are "sub" at 0, then a, b, c and d at 1 to 4; the indices used below follow
        // from this.
        QTRY_COMPARE(chooser.list->property("count").toInt(), 5);
        QTRY_VERIFY(chooser.row(QStringLiteral("d.png")));
        // A plain click chooses "d.png" and makes its row, 4, the current one, from which the
        // range is measured.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          QmlTestSupport::centreOf(chooser.row(QStringLiteral("d.png"))));
        // Rows 2 to 4 are b, c and d. "d.png" is chosen already and keeps its first place, so the
        // order is now d, b, c.
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::ShiftModifier,
                          QmlTestSupport::centreOf(chooser.row(QStringLiteral("b.png"))));
        QTRY_COMPARE(chooser.count->property("text").toString(), QStringLiteral("已选择 3 个文件"));
        // The Shift click moved the current row: Space leaves "b.png" again.
        QCOMPARE(chooser.list->property("currentIndex").toInt(), 2);
        // Space acts on the current row as a click does. Without "b.png" the order is d, c.
        QTest::keyClick(m_window.get(), Qt::Key_Space);
        QCOMPARE(chooser.count->property("text").toString(), QStringLiteral("已选择 2 个文件"));

        // Adds the files still missing in the order of the list, a and then b, behind d and c.
        // This is why "b.png", first marked before "c.png", comes last in the result.
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(chooser.count->property("text").toString(), QStringLiteral("已选择 4 个文件"));
        QCOMPARE(chooser.location->property("text").toString(), folder.path()); // the folder "sub" not gone into
        // Accepts through the dialog's own method; the button has its tests elsewhere in this
        // class.
        QMetaObject::invokeMethod(chooser.dialog, "accept");
        QCOMPARE(awaitTask(std::move(chosen)),
                 (QStringList{folder.filePath(QStringLiteral("d.png")), folder.filePath(QStringLiteral("c.png")),
                              folder.filePath(QStringLiteral("a.png")), folder.filePath(QStringLiteral("b.png"))}));
    }

    void savingSuggestsTheFolderAndName()
    {
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        // The call has run up to its waiting point, so the dialog exists on return; it becomes
        // visible a little later and is waited for.
        QCoro::Task<std::optional<QString>> chosen =
            picker.saveFile({QStringLiteral("另存为"), m_dir.path(), QStringLiteral("报告 2024.pdf")});
        QObject *dialog = fileDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        // Read as a number, since the property belongs to a QML type whose enum is not known here.
        QCOMPARE(dialog->property("fileMode").toInt(), 2); // SaveFile
        QCOMPARE(dialog->property("acceptLabel").toString(), QStringLiteral("保存"));
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(m_dir.path()));
        // The suggestion is the folder and the name joined. The name holds Chinese and a space, so
        // it also shows that nothing is lost on the way into a URL and back to a path.
        QCOMPARE(dialog->property("selectedFile").toUrl(),
                 QUrl::fromLocalFile(QDir(m_dir.path()).filePath(QStringLiteral("报告 2024.pdf"))));
        // Accepted untouched: the suggested file itself must come back.
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QCOMPARE(awaitTask(std::move(chosen)), std::optional<QString>(m_dir.filePath(QStringLiteral("报告 2024.pdf"))));
    }

    // A name typed after going to another folder by the location bar
    // (Ctrl+L): "保存" can be pressed at once and saves there under that name.
    void savingInAFolderTypedAndANameTyped()
    {
        // A sibling of nothing the dialog shows as a file, but inside m_dir, the folder it starts
        // in; going there is a real change of folder.
        const QString other = m_dir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(other));
        // Puts a file into the folder, so the dialog arrives in one that is not empty and the name
        // field still has to keep its own text.
        QFile(QDir(other).filePath(QStringLiteral("old.txt"))).open(QIODevice::WriteOnly);
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        QCoro::Task<std::optional<QString>> chosen =
            picker.saveFile({QStringLiteral("另存为"), m_dir.path(), QStringLiteral("日落.png")});
        QObject *dialog = fileDialog();
        QTRY_VERIFY(dialog->property("visible").toBool());
        auto *name = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("fileNameTextField"));
        QVERIFY(name);
        QQuickItem *save = nullptr;
        // Walks the items for a button by its label. With several matches the last one counts, and
        // the check below fails if there was none.
        const std::function<void(QQuickItem *)> findSave = [&](QQuickItem *item) {
            if (item->inherits("QQuickAbstractButton") && item->property("text").toString() == QStringLiteral("保存"))
                save = item;
            for (QQuickItem *child : item->childItems())
                findSave(child);
        };
        findSave(m_window->contentItem());
        QVERIFY(save);
        QTRY_VERIFY(save->isEnabled());

        QTest::keyClick(m_window.get(), Qt::Key_L, Qt::ControlModifier);
        // The field is not looked up by name: it is whatever text input Ctrl+L gave the focus to.
        // The check rules out that the focus stayed in the name field, where the path would be
        // taken for a file name.
        QQuickItem *location = m_window->activeFocusItem();
        QVERIFY(location && location != name && location->inherits("QQuickTextInput"));
        location->setProperty("text", other);
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        // The folder changes after Return has been handled, so the test waits for it before it
        // looks at the name.
        QTRY_COMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(other));
        // The name stays, and can be saved there as it is.
        QTRY_COMPARE(name->property("text").toString(), QStringLiteral("日落.png"));
        QTRY_VERIFY(save->isEnabled());

        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(name));
        QTRY_VERIFY(name->hasActiveFocus());
        // Selects the old name so that typing replaces it; otherwise the new letters would be
        // added to "日落.png".
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        // A view of the literal stops before its closing zero. Going over the literal itself would
        // send that zero as a key as well.
        for (const char key : QByteArrayView("copy.png"))
            QTest::keyClick(m_window.get(), key);
        QCOMPARE(name->property("text").toString(), QStringLiteral("copy.png"));
        QTRY_VERIFY(save->isEnabled());
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(save));
        // The folder is the one typed in the location bar, not the one the request suggested.
        QCOMPARE(awaitTask(std::move(chosen)),
                 std::optional<QString>(QDir(other).filePath(QStringLiteral("copy.png"))));
    }

    // Return in the name field saves under the name typed, as "保存" does;
    // with no name it does nothing and the dialog stays.
    void returnInTheNameFieldSaves_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("saves");
        QTest::newRow("a name") << QStringLiteral("notes.txt") << true;
        QTest::newRow("no name") << QString() << false;
    }

    void returnInTheNameFieldSaves()
    {
        QFETCH(QString, typed);
        QFETCH(bool, saves);
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        QCoro::Task<std::optional<QString>> chosen =
            picker.saveFile({QStringLiteral("另存为"), m_dir.path(), QStringLiteral("日落.png")});
        // A QPointer, because the dialog may be destroyed while the test still holds it; the last
        // checks then read null and not a dangling pointer.
        QPointer<QObject> dialog = fileDialog();
        QTRY_VERIFY(dialog->property("visible").toBool());
        auto *name = QmlTestSupport::findItem(m_window->contentItem(), QStringLiteral("fileNameTextField"));
        QVERIFY(name);
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, QmlTestSupport::centreOf(name));
        QTRY_VERIFY(name->hasActiveFocus());
        // The suggested name is removed with keys, as a user would do it, and the field checked to
        // be empty, so that both rows start from nothing.
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(m_window.get(), Qt::Key_Delete);
        QCOMPARE(name->property("text").toString(), QString());
        // Sent one key at a time, which limits the names to Latin-1. The empty text sends no key
        // and leaves the field empty.
        for (const QChar key : typed)
            QTest::keyClick(m_window.get(), key.toLatin1());
        QTest::keyClick(m_window.get(), Qt::Key_Return);
        // Ends here, since the task has been moved from and its dialog has been answered.
        if (saves) {
            QCOMPARE(awaitTask(std::move(chosen)), std::optional<QString>(m_dir.filePath(typed)));
            return;
        }
        // That nothing happens cannot be waited for as a condition, so the dialog gets some time
        // in which it could wrongly close.
        QTest::qWait(100);
        QVERIFY(dialog && dialog->property("visible").toBool());
        // Ends the task still waiting. A rejected dialog gives an optional without a value, not an
        // empty path.
        QMetaObject::invokeMethod(dialog, "reject");
        QCOMPARE(awaitTask(std::move(chosen)), std::optional<QString>());
    }

    void choosingAFolder()
    {
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        QCoro::Task<std::optional<QString>> chosen =
            picker.chooseFolder({QStringLiteral("保存到文件夹"), m_dir.path()});
        QObject *dialog = folderDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        // The reverse of the other tests: here the file dialog is the one that must stay hidden.
        QVERIFY(!fileDialog()->property("visible").toBool());
        // Set directly, standing in for a folder picked in the list.
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(m_dir.path()));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QCOMPARE(awaitTask(std::move(chosen)), std::optional<QString>(m_dir.path()));
    }

    // What Qt 6.4's save and folder dialogs hand back, as seen when a user
    // picks or types (under Xvfb, typed by xdotool): a picked file or a
    // location-bar entry is a file URL (relative as typed); a name typed into
    // the save dialog's name field is a URL without a scheme, parsed from the
    // folder, "/" and the text. "<folder>" is the folder the dialog shows, "<root>" its
    // parent, "<home>" the home folder; an expected text beginning with "!"
    // is the picker's failure.
    void whatTheDialogGivesIsAPath_data()
    {
        // The mode is kept as an int, a type that test data can hold as it is, and turned back
        // into the enum in the test.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("form"); // "file", "typed" or "url"
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("expected");
        const int save = int(FilePickerDialogState::Mode::SaveFile);
        const int folder = int(FilePickerDialogState::Mode::Folder);
        QTest::newRow("save, the suggested name kept") << save << "file"
                                                       << "<folder>/report.pdf"
                                                       << "<folder>/report.pdf";
        QTest::newRow("save, a plain name typed") << save << "typed"
                                                  << "saved.pdf"
                                                  << "<folder>/saved.pdf";
        QTest::newRow("save, a relative path typed") << save << "typed"
                                                     << "sub/saved.pdf"
                                                     << "<folder>/sub/saved.pdf";
        // Leads out of the folder shown, so the result has to be a cleaned path:
        // "<folder>/../up.pdf" would name the same file but fail the comparison.
        QTest::newRow("save, up a folder") << save << "typed"
                                           << "../up.pdf"
                                           << "<root>/up.pdf";
        // An absolute path behind the folder and "/" gives a doubled slash in the middle of the
        // text. That is what tells it from a relative one, and the folder in front has to be
        // dropped.
        QTest::newRow("save, an absolute path typed") << save << "typed"
                                                      << "<root>/elsewhere/abs.pdf"
                                                      << "<root>/elsewhere/abs.pdf";
        // The "~" is behind the folder here as well, so it has to be recognised in the part typed
        // and not at the start of the whole path.
        QTest::newRow("save, home typed") << save << "typed"
                                          << "~/at home.pdf"
                                          << "<home>/at home.pdf";
        // Parsed as a URL, the "#" begins the fragment "b?c.pdf" and the path ends at "a". The
        // picker has to put the parts together again.
        QTest::newRow("save, # and ? in the name") << save << "typed"
                                                   << "a#b?c.pdf"
                                                   << "<folder>/a#b?c.pdf";
        // The other order is split differently: path "x", query "q", fragment "f.pdf". Joining
        // them in a fixed way must suit both rows.
        QTest::newRow("save, ? before #") << save << "typed"
                                          << "x?q#f.pdf"
                                          << "<folder>/x?q#f.pdf";
        // No two hex digits follow the "%", so it is a plain character of the name and must come
        // back as one.
        QTest::newRow("save, a percent sign") << save << "typed"
                                              << "100%.pdf"
                                              << "<folder>/100%.pdf";
        QTest::newRow("save, Chinese and spaces") << save << "typed"
                                                  << "我的 报告 (2).pdf"
                                                  << "<folder>/我的 报告 (2).pdf";
        QTest::newRow("save, the location bar") << save << "file"
                                                << "<root>/bar.pdf"
                                                << "<root>/bar.pdf";
        // An address that is not a local file has no path to save to; the picker fails with a
        // message instead of making up a path.
        QTest::newRow("save, a web address") << save << "url"
                                             << "https://example.com/x.pdf"
                                             << "!无法保存到所选位置";
        QTest::newRow("folder, a subfolder picked") << folder << "file"
                                                    << "<folder>/sub"
                                                    << "<folder>/sub";
        QTest::newRow("folder, typed in the location bar") << folder << "file"
                                                           << "<root>"
                                                           << "<root>";
        QTest::newRow("folder, a web address") << folder << "url"
                                               << "https://example.com/"
                                               << "!无法使用所选文件夹";
    }

    void whatTheDialogGivesIsAPath()
    {
        QFETCH(int, mode);
        QFETCH(QString, form);
        QFETCH(QString, given);
        QFETCH(QString, expected);
        // A folder below m_dir, so that "<root>", its parent, is a folder of the test too.
        const QString start = m_dir.filePath(QStringLiteral("start"));
        QVERIFY(QDir().mkpath(start));
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        // The tasks have different types, so there is a place for each. The switch fills one of
        // them, and that one is awaited below.
        std::optional<QCoro::Task<QStringList>> opening;
        std::optional<QCoro::Task<std::optional<QString>>> choosing;
        switch (FilePickerDialogState::Mode(mode)) {
        case FilePickerDialogState::Mode::OpenFile:
        case FilePickerDialogState::Mode::OpenFiles:
            opening.emplace(picker.openFiles(
                {QStringLiteral("选择文件"), {}, mode == int(FilePickerDialogState::Mode::OpenFiles)}));
            break;
        case FilePickerDialogState::Mode::SaveFile:
            choosing.emplace(picker.saveFile({QStringLiteral("另存为"), start, QStringLiteral("report.pdf")}));
            break;
        case FilePickerDialogState::Mode::Folder:
            choosing.emplace(picker.chooseFolder({QStringLiteral("保存到文件夹"), start}));
            break;
        }
        QObject *dialog = mode == int(FilePickerDialogState::Mode::Folder) ? folderDialog() : fileDialog();
        QTRY_VERIFY(dialog->property("visible").toBool());
        // Taken from the dialog and not from start, so the placeholders stand for the folder
        // exactly as the dialog writes it.
        const QString shown = dialog->property("currentFolder").toUrl().toLocalFile();
        const auto placed = [&](QString text) {
            return text.replace(QLatin1String("<folder>"), shown)
                .replace(QLatin1String("<root>"), QFileInfo(shown).absolutePath())
                .replace(QLatin1String("<home>"), QDir::homePath());
        };
        const QString text = placed(given);
        // fromLocalFile encodes special characters, so "#" stays part of the path; the QUrl
        // constructor parses them. With "/t/start" shown, "a#b?c.pdf" typed becomes
        // QUrl("/t/start/a#b?c.pdf"), which has no scheme and has lost everything from "#" on out
        // of its path.
        const QUrl url = form == QLatin1String("file")    ? QUrl::fromLocalFile(text)
                         : form == QLatin1String("typed") ? QUrl(shown + QLatin1Char('/') + text)
                                                          : QUrl(text);
        // Hands the URL straight to the method that ends the dialog, so the exact form is tested,
        // whatever Qt's dialog would make of it. The list travels inside a QVariant, as a QML
        // function takes its arguments.
        QVERIFY(
            QMetaObject::invokeMethod(m_dialogs.last(), "end", Q_ARG(QVariant, QVariant::fromValue(QList<QUrl>{url}))));
        QString result;
        try {
            if (opening)
                result = awaitTask(std::move(*opening)).join(QLatin1Char('|'));
            else
                result = awaitTask(std::move(*choosing)).value_or(QStringLiteral("<none>"));
        } catch (const PickerError &error) {
            result = QLatin1Char('!') + error.message();
        }
        // A message is compared as it stands; only paths have placeholders to fill in.
        QCOMPARE(result, expected.startsWith(QLatin1Char('!')) ? expected : placed(expected));
    }

    // Qt's folder dialog selects the first subfolder of the folder it shows
    // (and none where there is no subfolder): accepted as it opens, it
    // gives the folder it shows.
    void aFolderDialogAcceptedAsItOpensGivesTheFolderShown()
    {
        const QString start = m_dir.filePath(QStringLiteral("shown"));
        // Two subfolders, neither of them the answer: "a sub" is the one a dialog selecting its
        // first row would give back.
        QVERIFY(QDir().mkpath(start + QStringLiteral("/a sub")));
        QVERIFY(QDir().mkpath(start + QStringLiteral("/b sub")));
        WindowFilePicker picker(&m_host, std::make_shared<OpenFolderMemory>());
        QCoro::Task<std::optional<QString>> chosen = picker.chooseFolder({QStringLiteral("保存到文件夹"), start});
        QObject *dialog = folderDialog();
        QTRY_VERIFY(dialog->property("visible").toBool());
        // Its list has read the folder.
        QTRY_VERIFY(m_window->findChild<QObject *>(QStringLiteral("folderDialogListView"))
                    && m_window->findChild<QObject *>(QStringLiteral("folderDialogListView"))->property("count").toInt()
                           == 2);
        // Checked after the list has been filled, because the unwanted selection comes with the
        // rows. Accepting earlier would pass without having tried the case.
        QTRY_COMPARE(dialog->property("selectedFolder").toUrl(), QUrl::fromLocalFile(start));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QCOMPARE(awaitTask(std::move(chosen)), std::optional<QString>(start));
    }

    void withoutAWindowThePickerFailsByItsMessage()
    {
        // A host that was given no window, in place of m_host, which has had one since init.
        WindowDialogHost nowhere;
        WindowFilePicker picker(&nowhere);
        try {
            // The error is not thrown by the call but carried in the task and thrown again on
            // awaiting, so both stand inside the try.
            awaitTask(picker.openFiles({}));
            QFAIL("no failure");
        } catch (const PickerError &error) {
            // what() gives bytes, here in UTF-8, so they are decoded before the comparison with
            // the Chinese text.
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("没有可显示文件对话框的窗口"));
        }
    }
};

// Windows, focus and key events need a GUI application, so this test has the full main and not the
// one without a GUI.
QTEST_MAIN(TestFilePicker)
#include "tst_file_picker.moc"
