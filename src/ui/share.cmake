# The share dialog behind the platform's share sheet.
target_sources(marlow_ui PRIVATE ui/share_dialog.h ui/share_dialog.cpp)
qt_target_qml_sources(marlow_qml QML_FILES ui/ShareDialog.qml)
