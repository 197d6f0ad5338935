// The list behind the several-files dialog, over a small folder tree of its
// own: what one folder shows under each type filter, the choice kept from
// folder to folder in the order made, and where a typed location leads.

#include "ui/file_chooser.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Position in the result is the row number, which rowOf relies on. Comparing the whole list
// therefore checks what is let through and how it is sorted in one go.
QStringList namesShown(const FileChooserModel &model)
{
    QStringList names;
    for (int row = 0; row < model.rowCount(); ++row)
        names << model.data(model.index(row), FileChooserModel::NameRole).toString();
    return names;
}

// Gives -1 for a name that is not shown. A row number holds only for the folder and filter it was
// looked up under, so the tests look it up again at each step instead of keeping it across a
// change of folder.
int rowOf(const FileChooserModel &model, const QString &name)
{
    return int(namesShown(model).indexOf(name));
}

} // namespace

// The tree is made once, in initTestCase, and the tests after it only read it; several of them
// compare complete listings, so one more file in it would break them. Each test builds its own
// model, so neither a choice nor a folder is carried from one test to the next.
class TestFileChooser : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // The order matters: a new model starts with index 0, the pictures, and setFilterIndex(1)
    // picks the one that lets every file through.
    const QStringList m_filters{QStringLiteral("图片 (*.png *.jpg)"), QStringLiteral("所有文件 (*)")};

    // Cleaned, because the model's folders and paths are compared with it as text: a doubled or
    // trailing slash would fail a comparison though the file is the same.
    QString path(const QString &name) const { return QDir::cleanPath(m_dir.filePath(name)); }

    // The folder of the file has to exist already, since opening a file for writing does not make
    // folders. A failed QVERIFY2 marks the test as failed but returns from this helper alone, so
    // the caller goes on with its next file.
    void makeFile(const QString &name, const QByteArray &contents = "x")
    {
        QFile file(path(name));
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
        file.write(contents);
    }

private slots:
    void initTestCase()
    {
        // The client's own locale, by which names are sorted.
        QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
        QVERIFY(m_dir.isValid());
        // Made before the files, two of which go inside these folders. The names are UTF-8 in the
        // source, hence fromUtf8.
        for (const char *folder : {"相册", "b-notes", ".hidden-folder", "相册/旅行"})
            QVERIFY(QDir(m_dir.path()).mkpath(QString::fromUtf8(folder)));
        // Each name tries one rule: photo10 and photo2 swap places if digits are compared as
        // characters, SUNSET.JPG has to match "*.jpg" in the other case, report.pdf is outside the
        // picture filter, and .hidden.png fits "*.png", so that only its being hidden keeps it
        // out.
        for (const char *file : {"photo10.png", "photo2.png", "SUNSET.JPG", "report.pdf", ".hidden.png",
                                 "相册/海边.jpg", "相册/旅行/山.png"})
            makeFile(QString::fromUtf8(file));
    }

    // Sizes show in the units of every list of the client, in the Chinese
    // locale too (Qt's own translate "bytes" only: "13 字节" beside "9.8 kB").
    void sizesShowInOneSetOfUnits()
    {
        // A folder apart from the shared tree, whose listings would change with these files.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        // 10,000 / 1024 is 9.77, shown as 9.8 KB; one byte over 3 * 1024 * 1024 still rounds to
        // 3.0 MB. The names run from a to d so that the rows come in the order of the sizes listed
        // here.
        const QList<QPair<QString, qint64>> files{{QStringLiteral("a.png"), 0},
                                                  {QStringLiteral("b.png"), 13},
                                                  {QStringLiteral("c.png"), 10'000},
                                                  {QStringLiteral("d.png"), 3 * 1024 * 1024 + 1}};
        for (const auto &[name, size] : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly));
            // Gives the file its length without writing that many bytes; the size is the one thing
            // the list reads from it here.
            QVERIFY(file.resize(size));
        }
        FileChooserModel model(m_filters, dir.path());
        QStringList details;
        for (int row = 0; row < model.rowCount(); ++row)
            details << model.data(model.index(row), FileChooserModel::DetailRole).toString();
        QCOMPARE(details, (QStringList{"0 B", "13 B", "9.8 KB", "3.0 MB"}));
    }

    void theFolderShowsSubfoldersFirstThenTheFilesItsFilterLetsThrough()
    {
        FileChooserModel model(m_filters, m_dir.path());
        QCOMPARE(model.folder(), QDir::cleanPath(m_dir.path()));
        // Numbers in names in their order, upper and lower case alike, hidden entries left out;
        // folders whatever the filter. (Chinese sorts before Latin in the Chinese order.)
        QCOMPARE(namesShown(model),
                 (QStringList{QStringLiteral("相册"), QStringLiteral("b-notes"), QStringLiteral("photo2.png"),
                              QStringLiteral("photo10.png"), QStringLiteral("SUNSET.JPG")}));
        // Rows 0 and 2 are "相册" and "photo2.png", as the comparison above has just settled. A
        // folder has an empty detail where a file shows its size.
        QVERIFY(model.data(model.index(0), FileChooserModel::IsFolderRole).toBool());
        QVERIFY(!model.data(model.index(2), FileChooserModel::IsFolderRole).toBool());
        QCOMPARE(model.data(model.index(0), FileChooserModel::DetailRole).toString(), QString());
        QVERIFY(!model.data(model.index(2), FileChooserModel::DetailRole).toString().isEmpty());

        // The names are read right after the call, with no event loop run between, so the model
        // has to fill its rows again before setFilterIndex returns.
        model.setFilterIndex(1);
        QCOMPARE(model.filterIndex(), 1);
        QVERIFY(namesShown(model).contains(QStringLiteral("report.pdf")));
        // The pattern "*" would fit this name too: hidden entries are left out by a rule of their
        // own, not by the filter.
        QVERIFY(!namesShown(model).contains(QStringLiteral(".hidden.png")));
    }

    void withoutFiltersEveryFileIsOffered()
    {
        // With an empty list the model puts in a filter of its own, so filters() has one entry
        // even then and index 0 is valid.
        FileChooserModel model({}, m_dir.path());
        QCOMPARE(model.filters(), QStringList{QStringLiteral("所有文件 (*)")});
        QVERIFY(namesShown(model).contains(QStringLiteral("report.pdf")));
    }

    void theChoiceStaysFromFolderToFolderInTheOrderMade()
    {
        FileChooserModel model(m_filters, m_dir.path());
        // Counts the changes of the choice over the first half of the test; it is made before the
        // first activate so that none is missed.
        QSignalSpy chosen(&model, &FileChooserModel::chosenChanged);
        QCOMPARE(model.chosenText(), QStringLiteral("未选择文件"));

        // activate does what a row calls for: it turns a file's mark on or off, and opens a
        // folder.
        model.activate(rowOf(model, QStringLiteral("SUNSET.JPG")));
        model.activate(rowOf(model, QStringLiteral("photo2.png")));
        QVERIFY(
            model.data(model.index(rowOf(model, QStringLiteral("photo2.png"))), FileChooserModel::ChosenRole).toBool());
        model.activate(rowOf(model, QStringLiteral("相册")));
        QCOMPARE(model.folder(), path(QStringLiteral("相册")));
        model.activate(rowOf(model, QStringLiteral("海边.jpg")));
        // Two from the tree's top and one from "相册": the count covers files whose rows are not
        // shown at the moment.
        QCOMPARE(model.chosenText(), QStringLiteral("已选择 3 个文件"));

        // Chosen again: left out of the choice. Going up gives the row of the folder left.
        const int left = model.goUp();
        QCOMPARE(left, rowOf(model, QStringLiteral("相册")));
        QCOMPARE(model.folder(), QDir::cleanPath(m_dir.path()));
        QVERIFY(
            model.data(model.index(rowOf(model, QStringLiteral("SUNSET.JPG"))), FileChooserModel::ChosenRole).toBool());
        model.activate(rowOf(model, QStringLiteral("SUNSET.JPG")));
        // Taking out the first file leaves the other two in their order.
        QCOMPARE(model.chosenPaths(),
                 (QStringList{path(QStringLiteral("photo2.png")), path(QStringLiteral("相册/海边.jpg"))}));
        // Three files added and one taken out make four; opening "相册" and going up again change no
        // choice and send nothing.
        QCOMPARE(chosen.count(), 4);

        // A double click's choosing: chosen once, whatever it was.
        const int sunset = rowOf(model, QStringLiteral("SUNSET.JPG"));
        // Unlike activate, choose does not turn a mark off, so the second call changes nothing,
        // and on a folder's row it neither chooses nor opens. SUNSET.JPG now comes last, since its
        // earlier place went when it was left out.
        model.choose(sunset);
        model.choose(sunset);
        model.choose(rowOf(model, QStringLiteral("相册")));
        QCOMPARE(model.chosenPaths(),
                 (QStringList{path(QStringLiteral("photo2.png")), path(QStringLiteral("相册/海边.jpg")),
                              path(QStringLiteral("SUNSET.JPG"))}));
        QCOMPARE(model.folder(), QDir::cleanPath(m_dir.path()));
    }

    // A single one holds one file: every way of choosing replaces it, and a
    // file chosen again stays chosen.
    void aSingleOneKeepsTheLastFileChosen()
    {
        FileChooserModel model(m_filters, m_dir.path(), true);
        QVERIFY(model.single());
        // When one file takes the place of another, the row of the old one changes without having
        // been clicked; a view repaints it only if dataChanged tells it to.
        QSignalSpy rows(&model, &QAbstractItemModel::dataChanged);
        model.activate(rowOf(model, QStringLiteral("photo2.png")));
        model.activate(rowOf(model, QStringLiteral("SUNSET.JPG")));
        // Activating the same file a second time would take its mark off in a model of several
        // files; here it has to stay.
        model.activate(rowOf(model, QStringLiteral("SUNSET.JPG")));
        QCOMPARE(model.chosenPaths(), QStringList{path(QStringLiteral("SUNSET.JPG"))});
        QCOMPARE(model.chosenText(), QStringLiteral("已选择“SUNSET.JPG”"));
        // The row left shows it is left.
        QVERIFY(!rows.isEmpty());
        QVERIFY(!model.data(model.index(rowOf(model, QStringLiteral("photo2.png"))), FileChooserModel::ChosenRole)
                     .toBool());

        // These are rows 2 and 3. Of the range only the file at its far end is kept, so
        // photo10.png replaces SUNSET.JPG.
        model.chooseRange(rowOf(model, QStringLiteral("photo2.png")), rowOf(model, QStringLiteral("photo10.png")));
        QCOMPARE(model.chosenPaths(), QStringList{path(QStringLiteral("photo10.png"))});
        // A folder's row leaves the file already chosen as it is, instead of clearing it.
        model.choose(rowOf(model, QStringLiteral("相册")));
        QCOMPARE(model.chosenPaths(), QStringList{path(QStringLiteral("photo10.png"))});
        QVERIFY(model.goTo(QStringLiteral("相册/海边.jpg")));
        QCOMPARE(model.chosenPaths(), QStringList{path(QStringLiteral("相册/海边.jpg"))});
    }

    // A Shift click or Ctrl+A: the files of the rows between, in the list's
    // order, the ones already chosen kept where they were; folders passed over.
    void aRangeChoosesTheFilesBetween_data()
    {
        // The ends are given by name and turned into rows in the test, so the data does not depend
        // on where the sorting puts them.
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QStringList>("chosen");
        const QStringList all{QStringLiteral("photo2.png"), QStringLiteral("photo10.png"),
                              QStringLiteral("SUNSET.JPG")};
        QTest::newRow("downwards") << QString() << "photo2.png"
                                   << "SUNSET.JPG" << all;
        // Same result as downwards: the order is that of the list, not of the direction in which
        // the range was drawn.
        QTest::newRow("upwards") << QString() << "SUNSET.JPG"
                                 << "photo2.png" << all;
        // Rows 0 to 3 hold two folders and two pictures. SUNSET.JPG, chosen earlier and outside
        // the range, keeps its first place and the two pictures follow it.
        QTest::newRow("from a folder, one chosen before")
            << "SUNSET.JPG"
            << "相册"
            << "photo10.png"
            << QStringList{QStringLiteral("SUNSET.JPG"), QStringLiteral("photo2.png"), QStringLiteral("photo10.png")};
        QTest::newRow("folders only") << QString() << "相册"
                                      << "b-notes" << QStringList();
        QTest::newRow("one row") << QString() << "photo10.png"
                                 << "photo10.png" << QStringList{QStringLiteral("photo10.png")};
    }

    void aRangeChoosesTheFilesBetween()
    {
        QFETCH(QString, before);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QStringList, chosen);
        FileChooserModel model(m_filters, m_dir.path());
        if (!before.isEmpty())
            model.activate(rowOf(model, before));
        // Made after the file chosen before, so that only the range's own signal is counted.
        QSignalSpy changed(&model, &FileChooserModel::chosenChanged);
        model.chooseRange(rowOf(model, from), rowOf(model, to));
        QStringList paths;
        for (const QString &name : std::as_const(chosen))
            paths << path(name);
        QCOMPARE(model.chosenPaths(), paths);
        // One signal for a whole range, and none if it adds nothing. From a folder: 3 paths
        // against 1 chosen before, so 1; folders only: 0 against 0, so 0.
        QCOMPARE(changed.count(), paths.size() > (before.isEmpty() ? 0 : 1) ? 1 : 0);
        for (int row = 0; row < model.rowCount(); ++row)
            QCOMPARE(model.data(model.index(row), FileChooserModel::ChosenRole).toBool(),
                     paths.contains(model.data(model.index(row), FileChooserModel::PathRole).toString()));
        // Out of the list at both ends: the whole list.
        model.chooseRange(-5, 99);
        // The ends are cut to the five rows shown. That gives the three pictures, as report.pdf is
        // not in the list under this filter.
        QCOMPARE(model.chosenCount(), 3);
    }

    void goingUpStopsAtTheRoot()
    {
        FileChooserModel model(m_filters, QStringLiteral("/"));
        QVERIFY(!model.canGoUp());
        // -1 stands for no row, where a successful goUp gives the row of the folder just left.
        QCOMPARE(model.goUp(), -1);
        QCOMPARE(model.folder(), QStringLiteral("/"));
        FileChooserModel inside(m_filters, path(QStringLiteral("相册")));
        QVERIFY(inside.canGoUp());
    }

    void aFolderThatCannotBeReadStartsAtHome()
    {
        // The constructor has no way to report a failure, so a folder that is missing is replaced
        // by the home folder instead of giving an empty list.
        FileChooserModel model(m_filters, path(QStringLiteral("no such folder")));
        QCOMPARE(model.folder(), QDir::cleanPath(QDir::homePath()));
    }

    void aTypedLocation_data()
    {
        QTest::addColumn<QString>("typed");
        // What goTo returns: true for a file, which is then chosen, false for a folder, which is
        // opened, and for a location that leads nowhere.
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("folder"); // relative to the tree; "" the tree itself
        QTest::addColumn<QString>("chosen"); // relative to the tree; "" nothing chosen
        QTest::addColumn<QString>("problem");
        // The file is chosen where it lies; the folder shown stays the tree itself.
        QTest::newRow("a file by its full path") << path(QStringLiteral("相册/旅行/山.png")) << true << QString()
                                                 << QStringLiteral("相册/旅行/山.png") << QString();
        // Chosen although the picture filter keeps it out of the list: a name typed in full is not
        // held to the filter.
        QTest::newRow("a file of the folder shown")
            << QStringLiteral("report.pdf") << true << QString() << QStringLiteral("report.pdf") << QString();
        QTest::newRow("a hidden file named")
            << QStringLiteral(".hidden.png") << true << QString() << QStringLiteral(".hidden.png") << QString();
        QTest::newRow("a subfolder") << QStringLiteral("相册/旅行") << false << QStringLiteral("相册/旅行") << QString()
                                     << QString();
        QTest::newRow("a folder by its full path, with a slash")
            << path(QStringLiteral("b-notes")) + QLatin1Char('/') << false << QStringLiteral("b-notes") << QString()
            << QString();
        // The file exists, but in "相册". A bare name is looked for in the folder shown only, and
        // the message repeats it as typed.
        QTest::newRow("nothing there") << QStringLiteral("海边.jpg") << false << QString() << QString()
                                       << QStringLiteral("找不到“海边.jpg”");
        QTest::newRow("nothing typed") << QString() << false << QString() << QString() << QString();
        QTest::newRow("a file URL pasted") << QUrl::fromLocalFile(path(QStringLiteral("report.pdf"))).toString() << true
                                           << QString() << QStringLiteral("report.pdf") << QString();
        QTest::newRow("a folder URL pasted") << QUrl::fromLocalFile(path(QStringLiteral("相册"))).toString() << false
                                             << QStringLiteral("相册") << QString() << QString();
    }

    void aTypedLocation()
    {
        QFETCH(QString, typed);
        QFETCH(bool, done);
        QFETCH(QString, folder);
        QFETCH(QString, chosen);
        QFETCH(QString, problem);
        FileChooserModel model(m_filters, m_dir.path());
        QCOMPARE(model.goTo(typed), done);
        QCOMPARE(model.folder(), folder.isEmpty() ? QDir::cleanPath(m_dir.path()) : path(folder));
        QCOMPARE(model.chosenPaths(), chosen.isEmpty() ? QStringList() : QStringList{path(chosen)});
        QCOMPARE(model.problem(), problem);
        // A location found later, or a file chosen, clears what the last one said.
        if (!problem.isEmpty()) {
            // False here means a folder was opened, not a failure; the cleared problem tells the
            // two apart. The failed location after it leaves "相册" open, which is why the row of
            // "海边.jpg" can be found at the end.
            QVERIFY(!model.goTo(QStringLiteral("相册")));
            QCOMPARE(model.problem(), QString());
            QVERIFY(!model.goTo(QStringLiteral("nothing-here")));
            QVERIFY(!model.problem().isEmpty());
            model.activate(rowOf(model, QStringLiteral("海边.jpg")));
            QCOMPARE(model.problem(), QString());
        }
    }

    void aTypedHomeLocationIsHome()
    {
        FileChooserModel model(m_filters, m_dir.path());
        QVERIFY(!model.goTo(QStringLiteral("~")));
        QCOMPARE(model.folder(), QDir::cleanPath(QDir::homePath()));
    }

    void aFilterGivesItsPatterns_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("patterns");
        QTest::newRow("named") << QStringLiteral("图片 (*.png *.jpg)")
                               << QStringList{QStringLiteral("*.png"), QStringLiteral("*.jpg")};
        QTest::newRow("every file") << QStringLiteral("所有文件 (*)") << QStringList{QStringLiteral("*")};
        // The patterns come from the last pair of parentheses; taking the first would give "PDF"
        // as a pattern.
        QTest::newRow("parentheses in the name")
            << QStringLiteral("文档 (PDF) (*.pdf)") << QStringList{QStringLiteral("*.pdf")};
        // Without parentheses the whole text is taken as patterns, split at the spaces.
        QTest::newRow("bare patterns") << QStringLiteral("*.txt *.md")
                                       << QStringList{QStringLiteral("*.txt"), QStringLiteral("*.md")};
    }

    void aFilterGivesItsPatterns()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, patterns);
        QCOMPARE(FileChooserModel::patternsOf(filter), patterns);
    }
};

// The model needs no window, so the test runs without a GUI application and without a display.
QTEST_GUILESS_MAIN(TestFileChooser)
#include "tst_file_chooser.moc"
