/*
 * Works out which buttons a text field's selection menu offers and where the menu goes. Facts
 * about the field become flags, and the flags become a list of buttons; separately, the
 * selection's geometry becomes two anchors, from which one position is chosen. The class at the
 * end converts between these types and the variants QML uses.
 */
#include "selection_menu_rules.h"

#include <QVariantMap>
#include <algorithm>

SelectionMenuFlags selectionMenuFlags(const SelectionFieldFacts &facts)
{
    // The ends may come in either order: 5 and 0 in a text of 5 characters count as everything
    // selected, so "select all" is not offered.
    const int start = std::min(facts.selectionStart, facts.selectionEnd);
    const int end = std::max(facts.selectionStart, facts.selectionEnd);
    const bool hasSelection = end > start;
    const bool everythingSelected = start == 0 && end >= facts.textLength;
    SelectionMenuFlags flags;
    // A password may be pasted into but not cut or copied, which would put it on the clipboard.
    flags.cut = hasSelection && !facts.readOnly && !facts.password;
    flags.copy = hasSelection && !facts.password;
    flags.paste = facts.canPaste && !facts.readOnly;
    flags.selectAll = facts.textLength > 0 && !everythingSelected;
    return flags;
}

QList<SelectionMenuButton> selectionMenuButtons(const SelectionMenuFlags &flags)
{
    QList<SelectionMenuButton> buttons;
    if (flags.cut)
        buttons.append({SelectionAction::Cut, QStringLiteral("剪切")});
    if (flags.copy)
        buttons.append({SelectionAction::Copy, QStringLiteral("复制")});
    if (flags.paste)
        buttons.append({SelectionAction::Paste, QStringLiteral("粘贴")});
    if (flags.selectAll)
        buttons.append({SelectionAction::SelectAll, QStringLiteral("全选")});
    return buttons;
}

SelectionMenuAnchors selectionMenuAnchors(const QRectF &editableRegion, qreal lineHeight,
                                          const QPointF &selectionMidpoint, const QList<QPointF> &endpoints)
{
    const QPointF first = endpoints.isEmpty() ? QPointF() : endpoints.constFirst();
    // With a single endpoint, both anchors are taken from the same line.
    const QPointF last = endpoints.size() > 1 ? endpoints.at(1) : first;
    const qreal x = editableRegion.left() + selectionMidpoint.x();
    // The upper anchor goes up by a line height as well as the gap, to clear the first line's
    // text.
    return {QPointF(x, editableRegion.top() + first.y() - lineHeight - kSelectionMenuGap),
            QPointF(x, editableRegion.top() + last.y() + kSelectionMenuGap)};
}

QPointF selectionMenuPosition(const SelectionMenuAnchors &anchors, const QSizeF &menuSize, const QRectF &bounds)
{
    // With a menu 40 high and bounds starting at 0, an anchor at 100 puts the top at 60; an anchor
    // at 30 would give -10, so the lower anchor is used.
    const bool fitsAbove = anchors.above.y() - menuSize.height() >= bounds.top();
    const qreal y = fitsAbove ? anchors.above.y() - menuSize.height() : anchors.below.y();
    // Keeps the upper limit no less than the lower, as std::clamp requires; a menu wider than the
    // bounds then starts at their left edge.
    const qreal maxX = std::max(bounds.left(), bounds.right() - menuSize.width());
    const qreal x = std::clamp(anchors.above.x() - menuSize.width() / 2, bounds.left(), maxX);
    return {x, y};
}

namespace {

QString actionKey(SelectionAction action)
{
    switch (action) {
    case SelectionAction::Cut: return QStringLiteral("cut");
    case SelectionAction::Copy: return QStringLiteral("copy");
    case SelectionAction::Paste: return QStringLiteral("paste");
    case SelectionAction::SelectAll: return QStringLiteral("selectAll");
    }
    // Reached only by a value outside the cases above; a new action needs its key there.
    return {};
}

} // namespace

QVariantList SelectionMenuRules::buttons(int textLength, int selectionStart, int selectionEnd, bool readOnly,
                                         bool password, bool canPaste) const
{
    QVariantList list;
    const SelectionMenuFlags flags =
        selectionMenuFlags({textLength, selectionStart, selectionEnd, readOnly, password, canPaste});
    // The list keeps the order in which the buttons were added: cut, copy, paste, select all.
    for (const SelectionMenuButton &button : selectionMenuButtons(flags))
        list.append(
            QVariantMap{{QStringLiteral("action"), actionKey(button.action)}, {QStringLiteral("label"), button.label}});
    return list;
}

QPointF SelectionMenuRules::position(const QRectF &editableRegion, qreal lineHeight, const QPointF &selectionMidpoint,
                                     const QVariantList &endpoints, const QSizeF &menuSize, const QRectF &bounds) const
{
    QList<QPointF> points;
    for (const QVariant &point : endpoints)
        points.append(point.toPointF());
    return selectionMenuPosition(selectionMenuAnchors(editableRegion, lineHeight, selectionMidpoint, points), menuSize,
                                 bounds);
}
