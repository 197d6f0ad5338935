#pragma once

#include "dialog_state.h"

#include <QCoroTask>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>

// A dialog that could not be shown: no window, or a view that does not load.
class DialogError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Shows dialogs and sheets in one application window, above every page. Each
// feature's opener interface (what its flows await, and what tests answer
// with a double) has a window implementation built on this: make the state,
// open the view with it, turn the answer into the feature's result.
//
// A view's root is a popup-like object with open() and a closed() signal
// (BottomSheet, a Popup, a Dialog, or an Item wrapping a QtQuick.Dialogs
// dialog that emits closed()). It closes itself on its state's
// closeRequested() and calls dismiss() on it when it closes otherwise. Each
// dialog is its own object, so a second one stacks above the first; it is
// deleted once closed and takes its state along, unless the state is busy:
// then the state stays (with the window) until its call answered it.
class WindowDialogHost
{
public:
    void setWindow(QQuickWindow *window);
    QQuickWindow *window() const { return m_window; }
    // Whether a dialog can be shown now: a window with a QML engine.
    bool canOpen() const;
    // Told of every dialog made, before it opens (view tests drive it through this).
    void setDialogObserver(std::function<void(QObject *dialog)> observer) { m_observer = std::move(observer); }

    // Makes `view` with `state` as its `stateProperty` (and `properties`
    // besides), opens it and gives the answer once it is in: a value, or none
    // when it was closed without one. The dialog owns the state from here on.
    // Throws DialogError when nothing could be shown. The host may go away
    // while the dialog is open.
    QCoro::Task<std::optional<QVariant>> open(QUrl view, QString stateProperty, std::unique_ptr<DialogState> state,
                                              QVariantMap properties = {});

private:
    QPointer<QQuickWindow> m_window;
    std::function<void(QObject *dialog)> m_observer;
};

// The host's open dialogs in one window, oldest first. Qt 6.4 lets no wheel
// turn through to a popup above a modal one (a time wheel over a reminder's
// dialog would not turn), so only the topmost of them is modal; those beneath
// keep their dimming, and the topmost still keeps the input to itself.
// A dialog takes no click that goes on from the one that asked for it (a
// double click on its opener, a quick second click on the last of a row of
// questions opening at one place): the presses that follow that click within
// the double-click interval, and their releases, are dropped while it is open.
class DialogStack final : public QObject
{
    Q_OBJECT
public:
    // The window's stack, made with its host or its first dialog; the window owns it.
    static DialogStack *of(QQuickWindow *window);

    void push(QObject *dialog);
    void remove(QObject *dialog);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit DialogStack(QQuickWindow *window);
    void restack();
    bool dropsPress(quint64 timestamp);

    // The last press in the window, and the one a dropped press goes on from.
    std::optional<quint64> m_lastPress;
    std::optional<quint64> m_askingPress;
    bool m_dropRelease = false;

    struct Entry
    {
        QPointer<QObject> dialog;
        bool modal = false; // as the view made it
    };
    QList<Entry> m_entries;
};

// One open dialog's start and end. Opened with the keys on no control of
// its own, it starts them on its first choice, ringed for a keyboard user.
// Closed, it deletes the view and, when its state is still busy, keeps the
// state until it is answered. A child of the view.
// The item that had the keys when the dialog was asked for has them again,
// ringed as it was (Qt gives them back, if at all, as from no key). The
// controls under the pointer then (the row clicked) are told it left them:
// Qt 6.4 does not, when a second dialog opens over the first, and the row
// stays grey as if hovered until the pointer crosses it again.
class ClosingDialog final : public QObject
{
    Q_OBJECT
public:
    ClosingDialog(QObject *dialog, DialogState *state, QQuickWindow *window);
    // Whether the keys were on a ring when the dialog was asked for: a keyboard user's.
    bool openerRinged() const { return m_openerRinged; }

public slots:
    void viewOpened();
    void viewClosed();

private:
    void giveFocusBack();
    void unhoverOpeners();

    QPointer<DialogState> m_state;
    QPointer<QQuickWindow> m_window;
    QPointer<QQuickItem> m_opener;
    bool m_openerRinged = false;
    QList<QPointer<QQuickItem>> m_hovered;
};
