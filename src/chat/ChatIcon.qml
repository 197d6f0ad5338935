import QtQuick
import Marlow

// A Material icon by name; names the shared table does not list are drawn
// through the icon font's own ligatures.
MaterialIcon {
    text: Theme.icon(name) !== "" ? Theme.icon(name) : name
}
