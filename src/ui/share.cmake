# The share dialog behind the platform's share sheet, and the two-button question.
target_sources(marlow_ui PRIVATE
  ui/confirm_dialog.h ui/confirm_dialog.cpp
  ui/share_dialog.h ui/share_dialog.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES ui/ConfirmDialog.qml ui/ShareDialog.qml)
