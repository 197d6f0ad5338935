pragma ComponentBehavior: Bound

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Marlow

// "搜索结果": the users a search found, each with its friendship state or an
// "添加" button that asks for a remark and sends the request.
Dialog {
    id: resultsDialog
    objectName: "userSearchResultsDialog"

    property UserSearchResultsState dialog: null
    // Set by the dialog host: asked for by a keyboard user, whose keys show their ring.
    property bool askedByKeys: false

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, (parent ? parent.width : 440) - 48)
    height: Math.min(implicitHeight, (parent ? parent.height : 600) - 96)
    modal: true
    title: "搜索结果"
    readonly property bool busy: dialog !== null && dialog.busy
    // While a request is sent only its outcome closes the list.
    closePolicy: busy ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: resultsDialog.dialog
        function onCloseRequested() { resultsDialog.close() }
    }
    onClosed: if (dialog) dialog.dismiss()
    // The keys start on the first "添加" (the footer's "关闭" comes first in
    // the chain, the rows are no stops), or on "关闭" when nobody can be added.
    onOpened: {
        const next = closeButton.nextItemInFocusChain(true)
        const first = next && next.objectName === "requestButton" ? next : closeButton
        first.forceActiveFocus(askedByKeys ? Qt.TabFocusReason : Qt.OtherFocusReason)
    }

    ListView {
        id: resultList
        objectName: "searchResultList"
        anchors.fill: parent
        implicitHeight: contentHeight
        clip: true
        model: resultsDialog.dialog ? resultsDialog.dialog.users : null
        Accessible.role: Accessible.List
        Accessible.name: "搜索结果"

        delegate: ItemDelegate {
            // The row itself does nothing: its "添加" is the stop.
            focusPolicy: Qt.NoFocus
            id: result
            required property int index
            required property string name
            required property string initial
            required property string avatarUrl
            required property string statusLabel

            width: ListView.view.width
            Accessible.name: name
            contentItem: RowLayout {
                spacing: 12
                PersonAvatar {
                    source: result.avatarUrl
                    initial: result.initial
                    color: Theme.primaryFor("light")
                }
                Label {
                    Layout.fillWidth: true
                    text: result.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                }
                Label {
                    visible: result.statusLabel !== ""
                    text: result.statusLabel
                    textFormat: Text.PlainText
                    color: Theme.placeholderText
                }
                Button {
                    FocusRing { target: (parent as Button).background }
                    objectName: "requestButton"
                    visible: result.statusLabel === ""
                    text: "添加"
                    Accessible.name: "添加 " + result.name
                    enabled: !resultsDialog.busy
                    onClicked: if (resultsDialog.dialog) resultsDialog.dialog.add(result.index)
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            id: closeButton
            objectName: "resultsCloseButton"
            text: "关闭"
            flat: true
            enabled: !resultsDialog.busy
            Accessible.name: text
            onClicked: resultsDialog.close()
        }
    }
}
