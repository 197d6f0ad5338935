#include "window_chat_parts.h"

#include "category_edit_sheet.h"
#include "core/siri_shortcut_service.h"
#include "item_reminder_dialog.h"
#include "main_chat_page_state.h"
#include "quick_button_dialogs.h"
#include "quick_buttons.h"
#include "siri_shortcut_donor.h"
#include "task_text_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/date_picker.h"
#include "ui/time_wheel.h"

ChatPageParts windowChatParts(MainChatPageState &page)
{
    ChatPageParts parts;
    PageEnvironment *environment = page.environment();
    if (!environment)
        return parts;
    WindowDialogHost *host = environment->dialogHost();
    ApiService *api = environment->api();
    MessageBarQueue *bar = environment->messageBar();
    const Clock *clock = &environment->clock();

    auto confirm = std::make_shared<WindowConfirmOpener>(host);
    ItemReminderSetup reminder{api, bar, clock, std::make_shared<WindowDatePickerOpener>(host),
                               std::make_shared<WindowTimeWheelOpener>(host)};
    CategoryEditSheetSetup sheet;
    sheet.api = api;
    sheet.messageBar = bar;
    sheet.clock = clock;
    sheet.confirm = confirm;
    sheet.taskText = std::make_shared<WindowTaskTextDialogOpener>(host);
    sheet.reminder = std::make_shared<WindowItemReminderDialogOpener>(host, std::move(reminder));
    parts.dialogs.confirm = confirm;
    parts.dialogs.addRecord = std::make_shared<WindowAddRecordDialogOpener>(host, bar);
    parts.dialogs.editSheet = std::make_shared<WindowCategoryEditSheetOpener>(host, std::move(sheet));

    auto quickDialogs = std::make_shared<WindowQuickButtonDialogs>(host);
    parts.quickButtons = std::make_shared<QuickButtonsState>(
        api, bar, QuickButtonsState::Dialogs{confirm, quickDialogs, quickDialogs, quickDialogs, quickDialogs});

    if (std::shared_ptr<HostChannel> shortcuts = SiriShortcutService::runChannel())
        parts.shortcuts = std::make_shared<SiriShortcutDonor>(std::move(shortcuts));
    return parts;
}
