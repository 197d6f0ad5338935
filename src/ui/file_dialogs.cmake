# The desktop's file and folder dialogs behind the platform's file picker.
target_sources(marlow_ui PRIVATE
  ui/window_file_picker.h ui/window_file_picker.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES ui/FilePickerDialog.qml)
