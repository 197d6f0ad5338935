import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Marlow

// The report of a private message or a guestbook entry: a reason, optional
// details, "取消" and "提交举报". A click outside closes it like "取消",
// but not while the report is being sent.
Dialog {
    id: reportDialog
    objectName: "reportDialog"

    property ReportDialogState dialog: null
    readonly property bool submitting: dialog !== null && dialog.busy

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(400, (parent ? parent.width : 400) - 48)
    modal: true
    title: dialog ? dialog.title : ""
    // While the report is sent only its answer closes it.
    closePolicy: submitting ? Popup.NoAutoClose : Popup.CloseOnEscape | Popup.CloseOnPressOutside

    Connections {
        target: reportDialog.dialog
        function onCloseRequested() { reportDialog.close() }
        function onReasonIndexChanged() { reasonBox.currentIndex = reportDialog.dialog.reasonIndex }
    }
    onClosed: if (dialog) dialog.dismiss()

    ScrollView {
        anchors.fill: parent
        implicitHeight: form.implicitHeight
        contentWidth: availableWidth
        clip: true

        ColumnLayout {
            id: form
            width: parent.width
            spacing: 16

            ComboBox {
                id: reasonBox
                objectName: "reasonBox"
                Layout.fillWidth: true
                model: reportDialog.dialog ? reportDialog.dialog.reasonLabels : []
                currentIndex: reportDialog.dialog ? reportDialog.dialog.reasonIndex : -1
                enabled: !reportDialog.submitting
                Accessible.name: "举报原因"
                onActivated: (index) => { if (reportDialog.dialog) reportDialog.dialog.reasonIndex = index }
            }

            // Up to four lines, then it scrolls.
            ScrollingTextArea {
                Layout.fillWidth: true
                field: detailsField
                maximumLines: 4

                TextArea {
                    id: detailsField
                    objectName: "detailsField"
                    placeholderText: "补充说明（可选）"
                    Accessible.name: "补充说明（可选）"
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    selectByMouse: true
                    text: reportDialog.dialog ? reportDialog.dialog.details : ""
                    onTextChanged: if (reportDialog.dialog) reportDialog.dialog.details = text
                    SelectionMenu {}
                }
            }
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "reportCancelButton"
            text: "取消"
            flat: true
            enabled: !reportDialog.submitting
            Accessible.name: text
            onClicked: reportDialog.close()
        }
        Button {
            id: reportSubmitButton
            FocusRing { target: reportSubmitButton.background }
            objectName: "reportSubmitButton"
            text: reportDialog.dialog ? reportDialog.dialog.submitText : "提交举报"
            highlighted: true
            enabled: !reportDialog.submitting
            Accessible.name: text
            onClicked: if (reportDialog.dialog) reportDialog.dialog.submit()
        }
    }
}
