# What a message bubble decides without a view, and the caches all bubbles share.
target_sources(marlow_chat PRIVATE
  chat/message_classifier.h chat/message_classifier.cpp
  chat/bubble_caches.h chat/bubble_caches.cpp
  chat/category_list.h chat/category_list.cpp
)
