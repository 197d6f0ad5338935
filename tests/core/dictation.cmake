# One owner's dictation over a chat page's recogniser: its lifetime rules.
marlow_add_test(tst_dictation SOURCES tst_dictation.cpp LIBS marlow_core)
