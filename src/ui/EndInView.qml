import QtQuick

// Keeps a chat's list at its newest message when the list is given another
// size (the window resized, a row shown above the input) or its messages
// grow (wrapped again) while the newest message was in view; a list
// scrolled back stays where the user left it.
QtObject {
    id: keeper

    property ListView list
    // Whether the newest message was in view at the last move of the list.
    property bool atEnd: true

    function endY() {
        return Math.max(list.originY - list.topMargin,
                        list.originY + list.contentHeight + list.bottomMargin - list.height)
    }

    function keepEnd() {
        if (atEnd && list.count > 0 && !list.moving)
            list.contentY = endY()
    }

    property Connections follower: Connections {
        target: keeper.list
        function onContentYChanged() { keeper.atEnd = keeper.list.contentY >= keeper.endY() - 1 }
        function onHeightChanged() { keeper.keepEnd() }
        // A narrower list wraps its messages again after its new size: they grow later.
        function onContentHeightChanged() { keeper.keepEnd() }
    }
}
