import QtQuick
import Qt5Compat.GraphicalEffects
import Marlow

// The assistant's look as a circle: a preset's icon, a picture, or the default look.
Item {
    id: circle

    property string value
    property real size: 40

    readonly property var look: AssistantAvatarLooks.look(value)
    readonly property var shown: image.status === Image.Error ? AssistantAvatarLooks.defaultLook() : look
    readonly property bool showsImage: shown.imageUrl !== ""

    implicitWidth: size
    implicitHeight: size
    Accessible.role: Accessible.Graphic
    Accessible.name: "助手头像"

    Rectangle {
        id: disc
        anchors.fill: parent
        radius: width / 2
        color: circle.shown.fill
    }

    Image {
        id: image
        anchors.fill: parent
        source: circle.look.imageUrl
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        visible: false
    }

    OpacityMask {
        anchors.fill: parent
        source: image
        maskSource: disc
        visible: circle.showsImage && image.status === Image.Ready
    }

    MaterialIcon {
        anchors.centerIn: parent
        visible: !circle.showsImage
        name: circle.shown.icon
        color: circle.shown.iconColor
        size: circle.size * AssistantAvatarLooks.iconScale()
    }
}
