# The modal progress dialog of one transfer, shared by uploads, downloads and saved copies.
target_sources(marlow_ui PRIVATE ui/transfer_progress.h ui/transfer_progress.cpp)
qt_target_qml_sources(marlow_qml QML_FILES ui/TransferProgressDialog.qml)
