# The file manager: its rules, its list and its page.
target_sources(marlow_files PRIVATE
  files/file_rules.h files/file_rules.cpp
  files/file_list_model.h files/file_list_model.cpp
  files/file_manager_page_state.h files/file_manager_page_state.cpp
  files/image_viewer_page_state.h files/image_viewer_page_state.cpp
  files/file_manager_dialogs.h files/file_manager_dialogs.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES files/FileManagerPage.qml files/ImageViewerPage.qml
  files/UploadSourceSheet.qml files/FileDescriptionDialog.qml files/FriendPickerDialog.qml)
