import Marlow

// Page 2 of the main page, reached only by a link.
ComingSoonPage {
    objectName: "remindersPage"
    iconName: "notifications"
    message: "提醒事项功能即将上线"
}
