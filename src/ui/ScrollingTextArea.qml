import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T

// A multi-line field of bounded height. Its one child is the TextArea, named
// in `field`: the field grows with its text from `minimumLines` to
// `maximumLines` lines (0: no limit of its own, its container bounds it),
// then scrolls inside itself and keeps the caret in view, as a TextArea in a
// ScrollView does. A height given by anchors or a layout wins over the lines.
ScrollView {
    id: scroller

    property T.TextArea field: null
    property int minimumLines: 1
    property int maximumLines: minimumLines

    readonly property FontMetrics metrics: FontMetrics { font: scroller.field ? scroller.field.font : scroller.font }

    function heightOf(lines: int): real {
        return field ? lines * metrics.lineSpacing + field.topPadding + field.bottomPadding : 0
    }

    clip: true
    implicitWidth: field ? field.implicitWidth : 0
    implicitHeight: !field ? 0 : Math.max(heightOf(minimumLines),
                                          maximumLines > 0 ? Math.min(field.implicitHeight, heightOf(maximumLines))
                                                           : field.implicitHeight)
    // The style's bars lie over the text even when clear and take a left
    // press there: none across (the text wraps), one down only while it scrolls.
    ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
    ScrollBar.vertical.policy: contentHeight > availableHeight ? ScrollBar.AsNeeded : ScrollBar.AlwaysOff
}
