#pragma once

#include "chat_page_parts.h"

// The parts of a chat page shown in the app's window: the category lists'
// dialogs and the quick buttons, on the dialog host its environment hands
// it. Parts that later work fills stay empty (inert).
ChatPageParts windowChatParts(MainChatPageState &page);
