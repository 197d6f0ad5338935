// The dialogs a message's text is selected in, "选择文字" of a reply and
// "文本操作" of a private message, driven with a real mouse's input: a drag
// across the text selects what it went over, the wheel scrolls a long text,
// and the keyboard moves the caret and the selection.

#include "qml_test_support.h"
#include "social/social_dialogs.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <algorithm>

namespace {

enum class Kind { ChatText, FullText };

const QString s_shortText = QStringLiteral("alpha beta gamma delta epsilon");

// Enough lines that the dialog shows only some of them.
QString longText()
{
    QStringList lines;
    for (int line = 1; line <= 80; ++line)
        lines << QStringLiteral("line %1 of the reply").arg(line);
    return lines.join(QLatin1Char('\n'));
}

QQuickItem *sceneRoot(QQuickWindow *window)
{
    QQuickItem *top = window->contentItem();
    while (top->parentItem())
        top = top->parentItem();
    return top;
}

// The window point on the caret boundary before the character at `position`.
QPoint pointAt(QQuickItem *text, int position)
{
    QRectF caret;
    QMetaObject::invokeMethod(text, "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, position));
    return text->mapToScene(QPointF(caret.x(), caret.center().y())).toPoint();
}

// Where the first line's last character starts (the text wraps).
int lastOnFirstLine(QQuickItem *text)
{
    const int length = text->property("length").toInt();
    const int firstLine = pointAt(text, 0).y();
    int position = 0;
    while (position + 1 < length && pointAt(text, position + 1).y() == firstLine)
        ++position;
    return position;
}

} // namespace

Q_DECLARE_METATYPE(Kind)

class TestTextSelectionDialogs : public QObject
{
    Q_OBJECT

private:
    QQmlEngine *m_engine = nullptr;
    std::unique_ptr<QQuickWindow> m_window;
    std::unique_ptr<FullTextDialogState> m_fullText;
    QQuickItem *m_text = nullptr;

    // The dialog of `kind` opened over a window on `text`; m_text is its text.
    bool openDialog(Kind kind, const QString &text)
    {
        m_window.reset();
        m_fullText.reset();
        delete m_engine;
        m_engine = new QQmlEngine;
        QmlTestSupport::addModuleImportPath(*m_engine);
        const QByteArray dialogView =
            kind == Kind::ChatText ? QByteArray(R"(ChatTextDialog { parent: Overlay.overlay; title: "选择文字" })")
                                   : QByteArray("FullTextDialog {}");
        m_window = QmlTestSupport::createWindow(*m_engine, QByteArray(R"(
            import QtQuick
            import QtQuick.Controls
            import Marlow
            ApplicationWindow {
                width: 480; height: 640; visible: true
                )") + dialogView + "\n}");
        if (!m_window)
            return false;
        QObject *dialog = m_window->findChild<QObject *>(kind == Kind::ChatText ? QStringLiteral("chatTextDialog")
                                                                                : QStringLiteral("fullTextDialog"));
        if (!dialog)
            return false;
        if (kind == Kind::ChatText) {
            dialog->setProperty("text", text);
        } else {
            m_fullText = std::make_unique<FullTextDialogState>(text);
            dialog->setProperty("dialog", QVariant::fromValue(m_fullText.get()));
        }
        QMetaObject::invokeMethod(dialog, "open");
        m_text = QmlTestSupport::findItem(sceneRoot(m_window.get()), kind == Kind::ChatText
                                                                         ? QStringLiteral("chatTextDialogText")
                                                                         : QStringLiteral("fullText"));
        if (!m_text)
            return false;
        // Opened and laid out: the popup's enter transition has run.
        return QTest::qWaitFor([&] { return dialog->property("opened").toBool(); });
    }

    void drag(const QList<QPoint> &path)
    {
        QTest::mousePress(m_window.get(), Qt::LeftButton, Qt::NoModifier, path.first());
        for (const QPoint &point : path.mid(1))
            QTest::mouseMove(m_window.get(), point);
        QTest::mouseRelease(m_window.get(), Qt::LeftButton, Qt::NoModifier, path.last());
    }

    // The text's flickable: the ScrollView's content item holds the text.
    QQuickItem *flickable() const { return m_text->parentItem()->parentItem(); }

private slots:
    void initTestCase() { QmlTestSupport::registerModule(); }

    void cleanupTestCase()
    {
        m_window.reset();
        m_fullText.reset();
        delete m_engine;
    }

    void dragSelects_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        for (const auto &[kind, name] :
             {std::pair{Kind::ChatText, "选择文字"}, std::pair{Kind::FullText, "文本操作"}}) {
            QTest::addRow("%s: backwards", name) << kind << s_shortText << 22 << 6;
            // -1: from the last character of the first line, at the right edge.
            QTest::addRow("%s: from the right edge", name) << kind << QString(120, QLatin1Char('x')) << -1 << 3;
        }
        // A synthesised press that starts at the text's first character makes
        // the style's text area select whole lines (a real mouse's does not).
        QTest::newRow("选择文字: along the line") << Kind::ChatText << s_shortText << 0 << 16;
        QTest::newRow("选择文字: down a long text")
            << Kind::ChatText << longText() << 0 << longText().indexOf(QStringLiteral("line 4 ")) + 7;
    }

    void dragSelects()
    {
        QFETCH(Kind, kind);
        QFETCH(QString, text);
        QFETCH(int, from);
        QFETCH(int, to);
        QVERIFY(openDialog(kind, text));
        if (from < 0)
            from = lastOnFirstLine(m_text);

        // Several steps, each further than a drag's threshold.
        const QPoint start = pointAt(m_text, from);
        const QPoint end = pointAt(m_text, to);
        QList<QPoint> path;
        for (int step = 0; step <= 6; ++step)
            path << start + (end - start) * step / 6;
        drag(path);

        QCOMPARE(m_text->property("selectedText").toString(), text.mid(qMin(from, to), qAbs(to - from)));
        QVERIFY(m_text->hasActiveFocus());
    }

    void wheelScrollsALongText_data()
    {
        QTest::addColumn<Kind>("kind");
        QTest::newRow("选择文字") << Kind::ChatText;
        QTest::newRow("文本操作") << Kind::FullText;
    }

    void wheelScrollsALongText()
    {
        QFETCH(Kind, kind);
        QVERIFY(openDialog(kind, longText()));
        QQuickItem *view = flickable();
        QVERIFY(view->property("contentHeight").toReal() > view->height());
        // Its scroll bar is there to drag too.
        const QList<QQuickItem *> bars = view->parentItem()->childItems();
        QVERIFY(std::any_of(bars.begin(), bars.end(), [](QQuickItem *bar) {
            return bar->inherits("QQuickScrollBar") && bar->isVisible()
                   && bar->property("orientation").toInt() == Qt::Vertical;
        }));
        QCOMPARE(view->property("contentY").toReal(), 0.0);

        const QPoint inside = view->mapToScene(QPointF(view->width() / 2, view->height() / 2)).toPoint();
        QWheelEvent wheel(inside, m_window->mapToGlobal(inside), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QGuiApplication::sendEvent(m_window.get(), &wheel);
        QTRY_VERIFY(view->property("contentY").toReal() > 0);
    }

    void keyboardMovesTheSelection_data() { wheelScrollsALongText_data(); }

    void keyboardMovesTheSelection()
    {
        QFETCH(Kind, kind);
        QVERIFY(openDialog(kind, s_shortText));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, Qt::NoModifier, pointAt(m_text, 6));
        QTRY_VERIFY(m_text->hasActiveFocus());
        QCOMPARE(m_text->property("cursorPosition").toInt(), 6);

        for (int step = 0; step < 4; ++step)
            QTest::keyClick(m_window.get(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(m_text->property("selectedText").toString(), QStringLiteral("beta"));
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        QTest::keyClick(m_window.get(), Qt::Key_C, Qt::ControlModifier);
        QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("beta"));
        QTest::keyClick(m_window.get(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(m_text->property("selectedText").toString(), s_shortText);
    }
};

QTEST_MAIN(TestTextSelectionDialogs)
#include "tst_text_selection_dialogs.moc"
