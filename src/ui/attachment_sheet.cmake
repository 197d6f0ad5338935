# The chat pages' sheet of attachment sources.
target_sources(marlow_ui PRIVATE ui/attachment_sheet.h ui/attachment_sheet.cpp)
qt_target_qml_sources(marlow_qml QML_FILES ui/AttachmentSheet.qml)
