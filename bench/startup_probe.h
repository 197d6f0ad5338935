#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <functional>

class QQuickItem;
class QQuickWindow;

// The child's side of the start-up benchmark: the time of each of its
// start-up steps since its main() began, and one line on stdout at the first
// frame after which the page it waits for shows:
// "ready <peak KiB> <ms at each step> <ms at the frame>".
class StartupProbe
{
public:
    // Call first thing in main().
    static StartupProbe &begin();
    static StartupProbe &instance();

    // Ends one step (application made, services made, view made).
    void mark();

    // Reports the first frame of `window` after which `ready` holds. Then the
    // process ends, unless `stay`: a child read through the accessibility bus
    // lives on until the benchmark ends it.
    void reportFirstFrame(QQuickWindow *window, std::function<bool()> ready, bool stay);

    // True while `item` and an item below it named `name` are visible.
    static bool showsItem(QQuickItem *item, const QString &name);

    // True while the window's page stack shows the page named `page` in
    // full: it is the current page and no transition is moving it.
    static bool showsPageSettled(QQuickWindow *window, const QString &page);

    // "--stay" among the arguments.
    static bool staysAfterReport(int argc, char **argv);

private:
    QElapsedTimer m_sinceMain;
    QList<qint64> m_marks;
    bool m_reported = false;
};
