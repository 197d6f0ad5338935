#pragma once

#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QtQml/qqmlregistration.h>
#include <optional>

// Keeps the item that takes the keyboard's focus in view: each Flickable
// around it (a page's scrolling form, a sheet's list) scrolls just enough to
// show it whole, as Tab walks past the foot of a page. An item larger than
// its Flickable's view (a text area that scrolls itself) moves nothing, and
// so does a focus that moves while the mouse or touch was used last.
class FocusInView : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickWindow *window READ window WRITE setWindow NOTIFY windowChanged)

public:
    using QObject::QObject;

    // Space kept between the item and the view's edge, in pixels.
    static constexpr qreal kMargin = 8;

    QQuickWindow *window() const { return m_window; }
    void setWindow(QQuickWindow *window);

    // The content position along one axis that shows [start, end) of the
    // content in a view of `extent` now at `position`, within [lowest,
    // highest]; none when it shows already or cannot show whole.
    static std::optional<qreal> positionShowing(qreal start, qreal end, qreal position, qreal extent, qreal lowest,
                                                qreal highest);

signals:
    void windowChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void follow();

    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_connection;
    // Whether the window's last input was a key, not a press or the wheel.
    bool m_keyboardLast = false;
};
