import Marlow

// Page 1 of the main page, reached only by a link.
ComingSoonPage {
    objectName: "plansPage"
    iconName: "task"
    message: "工作计划功能即将上线"
}
