# The view pieces every page shares: navigator, message bar, selection menu,
# theme, icons, the assistant's avatar circle, the window's dialog host, a
# dialog's plain-text title, the bottom sheet, text limits, the zoomable
# picture and its pager, the date picker and the time wheel, and a reminder
# dialog's day and time rows over them.
target_sources(marlow_ui PRIVATE
  ui/assistant_avatar_looks.h ui/assistant_avatar_looks.cpp
  ui/bottom_sheet_rules.h ui/bottom_sheet_rules.cpp
  ui/date_picker.h ui/date_picker.cpp
  ui/day_time_choice.h ui/day_time_choice.cpp
  ui/dialog_answer.h ui/dialog_answer.cpp
  ui/dialog_state.h ui/dialog_state.cpp
  ui/focus_in_view.h ui/focus_in_view.cpp
  ui/desktop_keys.h ui/desktop_keys.cpp
  ui/input_kind.h
  ui/frame_queue.h ui/frame_queue.cpp
  ui/image_pager_rules.h ui/image_pager_rules.cpp
  ui/material_icons.h ui/material_icons.cpp
  ui/message_bar_queue.h ui/message_bar_queue.cpp
  ui/navigator.h ui/navigator.cpp
  ui/open_sheets.h ui/open_sheets.cpp
  ui/page_environment.h
  ui/page_keys.h ui/page_keys.cpp
  ui/selection_menu_rules.h ui/selection_menu_rules.cpp
  ui/text_limit.h ui/text_limit.cpp
  ui/text_looks.h ui/text_looks.cpp
  ui/time_wheel.h ui/time_wheel.cpp
  ui/theme.h ui/theme.cpp
  ui/window_dialog_host.h ui/window_dialog_host.cpp
  ui/zoom_controller.h ui/zoom_controller.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES
  ui/AssistantAvatarCircle.qml
  ui/BottomSheet.qml
  ui/DatePickerDialog.qml
  ui/DayTimeRows.qml
  ui/DiagonalGradient.qml
  ui/DialogTitle.qml
  ui/EndInView.qml
  ui/FocusRing.qml
  ui/FormTextField.qml
  ui/ImagePager.qml
  ui/MaterialIcon.qml
  ui/MessageBar.qml
  ui/ProgressRing.qml
  ui/SelectionMenu.qml
  ui/SidewaysWheel.qml
  ui/TimeWheelSheet.qml
  ui/UnreadBadge.qml
  ui/ZoomableImage.qml
  ui/ZoomableImageDialog.qml
)
