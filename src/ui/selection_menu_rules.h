#pragma once

#include <QList>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// What a text control says about itself when its selection menu opens.
struct SelectionFieldFacts
{
    int textLength = 0;
    int selectionStart = 0;
    int selectionEnd = 0;
    bool readOnly = false;
    bool password = false; // its text shows as bullets
    bool canPaste = false; // the clipboard holds text and the control takes it
};

struct SelectionMenuFlags
{
    bool cut = false;
    bool copy = false;
    bool paste = false;
    bool selectAll = false;
};

enum class SelectionAction { Cut, Copy, Paste, SelectAll };

struct SelectionMenuButton
{
    SelectionAction action;
    QString label;
    bool operator==(const SelectionMenuButton &) const = default;
};

// Where the menu may sit: above the selection's first line or below its last.
struct SelectionMenuAnchors
{
    QPointF above;
    QPointF below;
};

// A password field never gives its text away: no cut, no copy.
SelectionMenuFlags selectionMenuFlags(const SelectionFieldFacts &facts);
// The enabled actions in their fixed order, with their Chinese labels.
QList<SelectionMenuButton> selectionMenuButtons(const SelectionMenuFlags &flags);
// editableRegion in window coordinates; midpoint and endpoints relative to it,
// endpoints at the bottom of their line (one for a collapsed selection).
SelectionMenuAnchors selectionMenuAnchors(const QRectF &editableRegion, qreal lineHeight,
                                          const QPointF &selectionMidpoint, const QList<QPointF> &endpoints);
// The menu's top-left corner: centred on the anchors, above when it fits inside bounds, else below.
QPointF selectionMenuPosition(const SelectionMenuAnchors &anchors, const QSizeF &menuSize, const QRectF &bounds);

inline constexpr qreal kSelectionMenuGap = 8;

// The rules above for the views' selection menu.
class SelectionMenuRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    // [{action: "cut" | "copy" | "paste" | "selectAll", label}], in menu order.
    Q_INVOKABLE QVariantList buttons(int textLength, int selectionStart, int selectionEnd, bool readOnly, bool password,
                                     bool canPaste) const;
    // endpoints: a list of one or two points.
    Q_INVOKABLE QPointF position(const QRectF &editableRegion, qreal lineHeight, const QPointF &selectionMidpoint,
                                 const QVariantList &endpoints, const QSizeF &menuSize, const QRectF &bounds) const;
};
