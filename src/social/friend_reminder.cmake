# "设置提醒" for one friend: a one-time reminder sent for that friend.
target_sources(marlow_social PRIVATE social/friend_reminder_dialog.h social/friend_reminder_dialog.cpp)
qt_target_qml_sources(marlow_qml QML_FILES social/FriendReminderDialog.qml)
