// The desktop's file dialogs behind the file picker: each request opens the
// right dialog (one file, several, save under a name, a folder) and gives
// the local paths it was accepted with; a cancelled dialog gives nothing,
// and without a window the picker fails by its message alone.

#include "await_task.h"
#include "qml_test_support.h"
#include "ui/window_dialog_host.h"
#include "ui/window_file_picker.h"

#include <QDir>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

class TestFilePicker : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QQmlEngine> m_engine;
    std::unique_ptr<QQuickWindow> m_window;
    WindowDialogHost m_host;
    QList<QPointer<QObject>> m_dialogs;
    QTemporaryDir m_dir;

    QObject *fileDialog() const { return m_dialogs.last()->findChild<QObject *>(QStringLiteral("fileDialog")); }
    QObject *folderDialog() const { return m_dialogs.last()->findChild<QObject *>(QStringLiteral("folderDialog")); }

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
        QmlTestSupport::warnings().clear();
        m_dialogs.clear();
        m_engine = std::make_unique<QQmlEngine>();
        QmlTestSupport::addModuleImportPath(*m_engine);
        m_window = QmlTestSupport::createWindow(*m_engine,
                                                "import QtQuick\nWindow { width: 800; height: 700; visible: true }");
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

    void openingFiles_data()
    {
        QTest::addColumn<bool>("multiple");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<QStringList>("filters");
        QTest::addColumn<QStringList>("offered");
        const QStringList pictures{QStringLiteral("图片 (*.png *.jpg)")};
        QTest::newRow("one, accepted") << false << true << pictures << pictures;
        QTest::newRow("several, accepted") << true << true << pictures << pictures;
        QTest::newRow("several, cancelled") << true << false << pictures << pictures;
        QTest::newRow("any type") << true << true << QStringList() << QStringList{QStringLiteral("所有文件 (*)")};
    }

    void openingFiles()
    {
        QFETCH(bool, multiple);
        QFETCH(bool, accept);
        QFETCH(QStringList, filters);
        QFETCH(QStringList, offered);
        WindowFilePicker picker(&m_host);
        QCoro::Task<QStringList> chosen = picker.openFiles({QStringLiteral("选择图片"), filters, multiple});
        QCOMPARE(m_dialogs.size(), 1);
        QObject *dialog = fileDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("title").toString(), QStringLiteral("选择图片"));
        QCOMPARE(dialog->property("nameFilters").toStringList(), offered);
        QCOMPARE(dialog->property("acceptLabel").toString(), QStringLiteral("打开"));
        QCOMPARE(dialog->property("fileMode").toInt(), multiple ? 1 : 0); // OpenFiles, OpenFile
        // Not wherever the client was started from.
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(QDir::homePath()));

        // What the dialog hands on when accepted (its own list selects the files).
        const QString first = m_dir.filePath(QStringLiteral("照片.png"));
        const QString second = m_dir.filePath(QStringLiteral("报告.pdf"));
        const QList<QUrl> urls = multiple ? QList<QUrl>{QUrl::fromLocalFile(first), QUrl::fromLocalFile(second)}
                                          : QList<QUrl>{QUrl::fromLocalFile(first)};
        if (accept)
            QVERIFY(QMetaObject::invokeMethod(m_dialogs.last(), "end", Q_ARG(QVariant, QVariant::fromValue(urls))));
        else
            QVERIFY(QMetaObject::invokeMethod(dialog, "reject"));
        const QStringList result = awaitTask(std::move(chosen));
        if (!accept) {
            QVERIFY(result.isEmpty());
        } else {
            const QStringList expected = multiple ? QStringList{first, second} : QStringList{first};
            QCOMPARE(result, expected);
        }
        QTRY_VERIFY(m_dialogs.at(0).isNull());
    }

    void savingSuggestsTheFolderAndName()
    {
        WindowFilePicker picker(&m_host);
        QCoro::Task<std::optional<QString>> chosen =
            picker.saveFile({QStringLiteral("另存为"), m_dir.path(), QStringLiteral("报告 2024.pdf")});
        QObject *dialog = fileDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QCOMPARE(dialog->property("fileMode").toInt(), 2); // SaveFile
        QCOMPARE(dialog->property("acceptLabel").toString(), QStringLiteral("保存"));
        QCOMPARE(dialog->property("currentFolder").toUrl(), QUrl::fromLocalFile(m_dir.path()));
        QCOMPARE(dialog->property("selectedFile").toUrl(),
                 QUrl::fromLocalFile(QDir(m_dir.path()).filePath(QStringLiteral("报告 2024.pdf"))));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QCOMPARE(awaitTask(std::move(chosen)), std::optional<QString>(m_dir.filePath(QStringLiteral("报告 2024.pdf"))));
    }

    void choosingAFolder()
    {
        WindowFilePicker picker(&m_host);
        QCoro::Task<std::optional<QString>> chosen =
            picker.chooseFolder({QStringLiteral("保存到文件夹"), m_dir.path()});
        QObject *dialog = folderDialog();
        QVERIFY(dialog);
        QTRY_VERIFY(dialog->property("visible").toBool());
        QVERIFY(!fileDialog()->property("visible").toBool());
        dialog->setProperty("selectedFolder", QUrl::fromLocalFile(m_dir.path()));
        QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
        QCOMPARE(awaitTask(std::move(chosen)), std::optional<QString>(m_dir.path()));
    }

    void withoutAWindowThePickerFailsByItsMessage()
    {
        WindowDialogHost nowhere;
        WindowFilePicker picker(&nowhere);
        try {
            awaitTask(picker.openFiles({}));
            QFAIL("no failure");
        } catch (const PickerError &error) {
            QCOMPARE(QString::fromUtf8(error.what()), QStringLiteral("没有可显示文件对话框的窗口"));
        }
    }
};

QTEST_MAIN(TestFilePicker)
#include "tst_file_picker.moc"
