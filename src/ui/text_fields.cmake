# The multi-line field of bounded height that scrolls inside itself.
qt_target_qml_sources(marlow_qml QML_FILES ui/ScrollingTextArea.qml)
