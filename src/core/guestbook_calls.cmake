# The guestbook calls of the server client.
target_sources(marlow_core PRIVATE core/api_guestbook_calls.cpp core/guestbook_reply.h)
