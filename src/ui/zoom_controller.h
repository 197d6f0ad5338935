#pragma once

#include <QObject>
#include <QPointF>
#include <QSizeF>
#include <QtQml/qqmlregistration.h>

// The zoom and pan of one picture in a ZoomableImage. Zoom 1 is the picture
// fitted whole into the view; zooming keeps the point under the cursor (or
// the fingers) where it is; a zoomed picture pans within its own edges, and
// along an axis where it is smaller than the view it stays centred. The
// offset is the picture centre's distance from the view's centre.
class ZoomController : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSizeF viewSize READ viewSize WRITE setViewSize NOTIFY geometryChanged)
    // The picture's size at zoom 1, as it is painted fitted into the view.
    Q_PROPERTY(QSizeF contentSize READ contentSize WRITE setContentSize NOTIFY geometryChanged)
    Q_PROPERTY(qreal minimumZoom READ minimumZoom WRITE setMinimumZoom NOTIFY limitsChanged)
    Q_PROPERTY(qreal maximumZoom READ maximumZoom WRITE setMaximumZoom NOTIFY limitsChanged)
    Q_PROPERTY(qreal doubleTapZoom READ doubleTapZoom WRITE setDoubleTapZoom NOTIFY limitsChanged)
    // The zoom at which the picture just covers the view (its viewers set
    // their largest zoom as a multiple of it).
    Q_PROPERTY(qreal coverZoom READ coverZoom NOTIFY geometryChanged)
    Q_PROPERTY(qreal zoom READ zoom NOTIFY transformChanged)
    Q_PROPERTY(QPointF offset READ offset NOTIFY transformChanged)
    Q_PROPERTY(bool zoomed READ zoomed NOTIFY transformChanged)

public:
    static constexpr qreal kStep = 1.25;      // one key press or button
    static constexpr qreal kWheelNotch = 120; // angle delta of one wheel notch
    static constexpr qreal kNotchesPerDoubling = 4;
    static constexpr qreal kPanStep = 0.1; // of the view's size, per arrow key

    explicit ZoomController(QObject *parent = nullptr);

    QSizeF viewSize() const { return m_view; }
    void setViewSize(const QSizeF &size);
    QSizeF contentSize() const { return m_content; }
    void setContentSize(const QSizeF &size);
    qreal minimumZoom() const { return m_minimum; }
    void setMinimumZoom(qreal zoom);
    qreal maximumZoom() const { return m_maximum; }
    void setMaximumZoom(qreal zoom);
    qreal doubleTapZoom() const { return m_doubleTap; }
    void setDoubleTapZoom(qreal zoom);
    qreal coverZoom() const;

    qreal zoom() const { return m_zoom; }
    QPointF offset() const { return m_offset; }
    bool zoomed() const;

    // `at` is in the view's coordinates; the picture point under it stays.
    Q_INVOKABLE void zoomTo(qreal zoom, QPointF at);
    Q_INVOKABLE void zoomBy(qreal factor, QPointF at);
    Q_INVOKABLE void zoomByWheel(qreal angleDelta, QPointF at);
    Q_INVOKABLE void zoomIn(); // about the view's centre
    Q_INVOKABLE void zoomOut();
    // Zoomed: back to fitted; fitted: to the double-tap zoom about `at`.
    Q_INVOKABLE void toggleZoom(QPointF at);
    Q_INVOKABLE void reset();
    Q_INVOKABLE void panBy(QPointF delta);

    // A drag or pinch, relative to where it started.
    Q_INVOKABLE void beginGesture();
    Q_INVOKABLE void dragTo(QPointF translation);
    Q_INVOKABLE void pinchTo(qreal scale, QPointF at);

    // + or = zooms in, - out, 0 fits; the arrows pan while zoomed. False for
    // a key it leaves alone (an arrow while fitted, for a pager around it).
    Q_INVOKABLE bool handleKey(int key);

signals:
    void geometryChanged();
    void limitsChanged();
    void transformChanged();

private:
    QPointF centre() const { return QPointF(m_view.width() / 2, m_view.height() / 2); }
    qreal clampZoom(qreal zoom) const;
    QPointF clampOffset(QPointF offset, qreal zoom) const;
    void apply(qreal zoom, QPointF offset);

    QSizeF m_view;
    QSizeF m_content;
    qreal m_minimum = 1;
    qreal m_maximum = 5;
    qreal m_doubleTap = 2.5;
    qreal m_zoom = 1;
    QPointF m_offset;
    qreal m_gestureZoom = 1;
    QPointF m_gestureOffset;
};
