import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Qt5Compat.GraphicalEffects
import Marlow

// A person as a circle: their picture cropped to fill it, else their initial
// in white on `color`, else (no name) the person icon. A picture that fails
// to load shows the initial too; with `showsLoading`, a small white ring
// turns while it loads.
Item {
    id: avatar

    property url source
    property string initial
    property color color: Theme.brand
    property real size: 36
    property string accessibleName: "头像"
    property bool showsLoading: false

    readonly property bool showsImage: image.status === Image.Ready

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: accessibleName

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: avatar.color
    }

    Text {
        anchors.centerIn: parent
        visible: !avatar.showsImage && avatar.initial !== ""
        text: avatar.initial
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: avatar.size * 0.45
        font.bold: true
    }

    MaterialIcon {
        anchors.centerIn: parent
        visible: !avatar.showsImage && avatar.initial === ""
        name: "person"
        color: "white"
        size: avatar.size * 0.6
    }

    // The picture's clip: opaque, so a translucent backing never fades the picture.
    Rectangle {
        id: clipDisc
        anchors.fill: parent
        radius: width / 2
        color: "black"
        visible: false
    }

    Image {
        id: image
        anchors.fill: parent
        source: avatar.source
        sourceSize.width: avatar.size * 2
        sourceSize.height: avatar.size * 2
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        visible: avatar.showsImage
        source: image
        maskSource: clipDisc
    }

    ProgressRing {
        anchors.centerIn: parent
        width: 24
        height: 24
        running: avatar.showsLoading && image.status === Image.Loading
        visible: running
        Material.accent: "white"
    }
}
