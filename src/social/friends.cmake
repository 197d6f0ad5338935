# The friends list with user search, and the social centre that holds it;
# the rows of a list loaded again, by key (friends, guestbook notes).
target_sources(marlow_social PRIVATE
  social/friends_page_state.h social/friends_page_state.cpp
  social/keyed_rows.h social/keyed_rows.cpp
)
qt_target_qml_sources(marlow_qml QML_FILES
  social/FriendsPage.qml
  social/FriendRemarkDialog.qml
  social/FriendSearchDialog.qml
  social/SocialCenterPage.qml
  social/UserSearchResultsDialog.qml
)
