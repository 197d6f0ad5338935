# The desktop's file and folder dialogs behind the platform's file picker.
target_sources(marlow_ui PRIVATE
  ui/window_file_picker.h ui/window_file_picker.cpp
  ui/file_chooser.h ui/file_chooser.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES ui/FilePickerDialog.qml ui/FileChooserDialog.qml)
