/*
 * Keeps the zoom and offset of one picture within its limits as sizes, limits and input change.
 * Wheel, key, tap and pinch input becomes a target zoom, drags and pans become a target offset,
 * and both end in apply(), which clamps them and signals only a real change. Size and limit
 * setters run the present transform through apply() again, so it stays valid. beginGesture() has
 * to come before dragTo() or pinchTo(), which count from the values it saved.
 */
#include "zoom_controller.h"

#include <algorithm>
#include <cmath>

namespace {

// Slack for rounding: with a minimum of 1, a zoom of 1.0005 still counts as fitted.
constexpr qreal kZoomedEpsilon = 1e-3;

} // namespace

ZoomController::ZoomController(QObject *parent)
    : QObject(parent)
{}

void ZoomController::setViewSize(const QSizeF &size)
{
    if (m_view == size)
        return;
    m_view = size;
    emit geometryChanged();
    apply(m_zoom, m_offset);
}

void ZoomController::setContentSize(const QSizeF &size)
{
    if (m_content == size)
        return;
    m_content = size;
    emit geometryChanged();
    apply(m_zoom, m_offset);
}

void ZoomController::setMinimumZoom(qreal zoom)
{
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(zoom > 0) || qFuzzyCompare(m_minimum, zoom))
        return;
    m_minimum = zoom;
    emit limitsChanged();
    apply(m_zoom, m_offset);
}

void ZoomController::setMaximumZoom(qreal zoom)
{
    if (!(zoom > 0) || qFuzzyCompare(m_maximum, zoom))
        return;
    m_maximum = zoom;
    emit limitsChanged();
    apply(m_zoom, m_offset);
}

void ZoomController::setDoubleTapZoom(qreal zoom)
{
    if (!(zoom > 0) || qFuzzyCompare(m_doubleTap, zoom))
        return;
    m_doubleTap = zoom;
    emit limitsChanged();
}

qreal ZoomController::coverZoom() const
{
    if (m_content.width() <= 0 || m_content.height() <= 0)
        return 1;
    return std::max(m_view.width() / m_content.width(), m_view.height() / m_content.height());
}

bool ZoomController::zoomed() const
{
    return m_zoom > m_minimum + kZoomedEpsilon;
}

qreal ZoomController::clampZoom(qreal zoom) const
{
    if (!std::isfinite(zoom))
        return m_zoom;
    // The upper bound is raised to the minimum when the limits cross, since std::clamp needs
    // ordered bounds.
    return std::clamp(zoom, m_minimum, std::max(m_minimum, m_maximum));
}

QPointF ZoomController::clampOffset(QPointF offset, qreal zoom) const
{
    // Half of what overhangs the view: a width of 400 at zoom 2 in a view of 400 may move 200
    // either way. A smaller picture gets no room and stays centred.
    const qreal roomX = std::max<qreal>(0, (m_content.width() * zoom - m_view.width()) / 2);
    const qreal roomY = std::max<qreal>(0, (m_content.height() * zoom - m_view.height()) / 2);
    return QPointF(std::clamp(offset.x(), -roomX, roomX), std::clamp(offset.y(), -roomY, roomY));
}

void ZoomController::apply(qreal zoom, QPointF offset)
{
    zoom = clampZoom(zoom);
    offset = clampOffset(offset, zoom);
    if (qFuzzyCompare(zoom, m_zoom) && offset == m_offset)
        return;
    m_zoom = zoom;
    m_offset = offset;
    emit transformChanged();
}

void ZoomController::zoomTo(qreal zoom, QPointF at)
{
    const qreal next = clampZoom(zoom);
    // The picture point under `at`, relative to the picture's centre at zoom 1.
    const QPointF fromCentre = at - centre() - m_offset;
    // With the view's centre at x 200, zooming from 1 to 2 at x 300 turns offset 0 into 100 - 100
    // * 2 = -100.
    const QPointF offset = at - centre() - fromCentre * (next / m_zoom);
    apply(next, offset);
}

void ZoomController::zoomBy(qreal factor, QPointF at)
{
    if (factor > 0)
        zoomTo(m_zoom * factor, at);
}

void ZoomController::zoomByWheel(qreal angleDelta, QPointF at)
{
    // One notch of 120 multiplies the zoom by 2^(1/4), about 1.19; four notches double it.
    zoomBy(std::pow(2.0, angleDelta / (kWheelNotch * kNotchesPerDoubling)), at);
}

void ZoomController::zoomIn()
{
    zoomBy(kStep, centre());
}

void ZoomController::zoomOut()
{
    zoomBy(1 / kStep, centre());
}

void ZoomController::toggleZoom(QPointF at)
{
    if (zoomed())
        reset();
    else
        zoomTo(m_doubleTap, at);
}

void ZoomController::reset()
{
    apply(m_minimum, QPointF());
}

void ZoomController::panBy(QPointF delta)
{
    apply(m_zoom, m_offset + delta);
}

void ZoomController::beginGesture()
{
    m_gestureZoom = m_zoom;
    m_gestureOffset = m_offset;
}

void ZoomController::dragTo(QPointF translation)
{
    apply(m_zoom, m_gestureOffset + translation);
}

void ZoomController::pinchTo(qreal scale, QPointF at)
{
    // Scaled from the saved zoom, so repeated reports do not compound: starting at 2, a scale of
    // 1.5 gives 3 however often it comes.
    if (scale > 0)
        zoomTo(m_gestureZoom * scale, at);
}

bool ZoomController::handleKey(int key)
{
    switch (key) {
    case Qt::Key_Plus:
    case Qt::Key_Equal: zoomIn(); return true;
    case Qt::Key_Minus: zoomOut(); return true;
    case Qt::Key_0: reset(); return true;
    default: break;
    }
    if (!zoomed())
        return false;
    const qreal stepX = m_view.width() * kPanStep;
    const qreal stepY = m_view.height() * kPanStep;
    // An arrow shows more of the picture on its side.
    switch (key) {
    case Qt::Key_Left: panBy(QPointF(stepX, 0)); return true;
    case Qt::Key_Right: panBy(QPointF(-stepX, 0)); return true;
    case Qt::Key_Up: panBy(QPointF(0, stepY)); return true;
    case Qt::Key_Down: panBy(QPointF(0, -stepY)); return true;
    default: return false;
    }
}
