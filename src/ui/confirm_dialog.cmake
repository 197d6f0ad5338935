# The two-button question before deleting or blocking, and a person's avatar circle.
target_sources(marlow_ui PRIVATE ui/confirm_dialog.h ui/confirm_dialog.cpp)
qt_target_qml_sources(marlow_qml QML_FILES ui/ConfirmDialog.qml ui/PersonAvatar.qml)
