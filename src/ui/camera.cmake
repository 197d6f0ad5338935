# The camera's capture dialog behind the image picker's photos (Qt Multimedia
# through QML only, so it is loaded when the dialog first opens).
target_sources(marlow_ui PRIVATE
  ui/camera_capture.h ui/camera_capture.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES ui/CameraCaptureDialog.qml)
