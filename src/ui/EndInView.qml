import QtQuick

// Keeps a chat's list at its newest message when the list is given another
// height (the window resized, a row shown above the input) while the newest
// message was in view; a list scrolled back stays where the user left it.
QtObject {
    id: keeper

    property ListView list
    // Whether the newest message was in view at the last move of the list.
    property bool atEnd: true

    function endY() {
        return Math.max(list.originY - list.topMargin,
                        list.originY + list.contentHeight + list.bottomMargin - list.height)
    }

    property Connections follower: Connections {
        target: keeper.list
        function onContentYChanged() { keeper.atEnd = keeper.list.contentY >= keeper.endY() - 1 }
        function onHeightChanged() {
            if (keeper.atEnd && keeper.list.count > 0)
                keeper.list.contentY = keeper.endY()
        }
    }
}
