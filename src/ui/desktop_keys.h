#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>

class QKeyEvent;
class QQuickItem;

// Two keyboard habits of the desktop that the style leaves out, for a whole
// window:
// - Tab in an editable multi-line field moves the focus on, as from a
//   one-line field, instead of typing a tab: no field of ours wants one, and
//   a message, a note or a reminder would otherwise hold the keyboard.
//   (Shift+Tab already leaves; Ctrl+Tab is left to the field.)
// - Return or Enter presses the button that has the keyboard's focus, as
//   Space does. Buttons that hold a checked state keep to Space.
// - A control disabled while it has the keyboard's focus (a button pressed
//   by keys that waits for its answer, a code button counting down) loses
//   the keys to no control, as Qt does, so a second Return presses nothing;
//   but Tab then goes on from it, not from the top of the page, and once it
//   can be used again it takes the keys back, with its ring, if they are
//   still nowhere. A control hidden under the keys while its page stays (a
//   row of buttons that folds when one is tapped) loses them in the same
//   way, so Space presses nothing unseen; Tab goes on from it, and shown
//   again (a list loaded again) it takes them back.
// - Tab and Shift+Tab go along a list's rows by their order in the list: a
//   list makes only the rows in view and near it, as they come into view,
//   and the chain would follow that order or stop at the last row made.
//   The next row is brought into view and takes the keys.
// - Keys handed to a control while the keyboard is in use (a drawer or a
//   page closed by keys gives them back to what opened it) show their ring,
//   as Tab's do.
class DesktopKeys : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    using QObject::QObject;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    static bool tabAlongList(QQuickItem *focused, const QKeyEvent &key);
    static bool leaveList(QQuickItem *focused, QQuickItem *view, bool forward);
    static bool leaveTextArea(QQuickItem *focused, const QKeyEvent &key);
    bool pressButton(QQuickItem *focused, const QKeyEvent &key);
    bool releaseButton(const QKeyEvent &key);
    void focusMoved();
    bool tabOnFromDropped(const QKeyEvent &key);
    void dropKeysOfHidden(QQuickItem *hidden);
    bool keysAreWhereDropped() const;
    void showKeysOn(QQuickItem *control);
    void takeKeysBack();
    void forgetDropped();

    QPointer<QQuickWindow> m_window;
    // The button Return or Enter holds down, until the key is let go.
    QPointer<QQuickItem> m_pressed;
    // The item that had the keys, as last seen, and whether the keys or the
    // pointer were used last (a mouse user's keys are left as Qt leaves them).
    QPointer<QQuickItem> m_focused;
    bool m_keysUsedLast = false;
    // A control that lost the keys by being disabled or hidden, and the
    // focus scope they were left on (none: the window's content).
    QPointer<QQuickItem> m_dropped;
    QPointer<QQuickItem> m_droppedTo;
    // Hears the dropped control enabled or shown again.
    QMetaObject::Connection m_enabledAgain;
    // Hears the control with the keys being hidden.
    QMetaObject::Connection m_hidden;
};
