# The social centre with its two tabs, the friend-request sheet, and the
# guestbook wall with its rules, dialogs and views.
target_sources(marlow_social PRIVATE
  social/social_center_page_state.h social/social_center_page_state.cpp
  social/friend_requests_sheet.h social/friend_requests_sheet.cpp
  social/guestbook_rules.h social/guestbook_rules.cpp
  social/guestbook_dialogs.h social/guestbook_dialogs.cpp
  social/guestbook_page_state.h social/guestbook_page_state.cpp
  social/sticky_note_composer.h social/sticky_note_composer.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES
  social/FriendRequestsSheet.qml
  social/FriendSelectorDialog.qml
  social/GuestbookImageViewer.qml
  social/GuestbookPage.qml
  social/PostStickyNotePage.qml
  social/ReactionPickerSheet.qml
  social/ReplyDialog.qml
  social/StickyNoteCard.qml
)
