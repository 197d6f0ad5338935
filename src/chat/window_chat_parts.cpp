/*
 * Assembles the chat page's parts from the dialog host, server API, message bar and clock of the
 * page's environment. The work goes from the inside out: openers first, then the setups that take
 * them, then the parts that own those setups. Host, API and clock are handed on as plain pointers,
 * so they have to outlive whatever keeps them.
 */
#include "window_chat_parts.h"

#include "category_edit_sheet.h"
#include "chat_attachments.h"
#include "chat_reminder_flows.h"
#include "core/siri_shortcut_service.h"
#include "core/speech_service.h"
#include "item_reminder_dialog.h"
#include "main_chat_page_state.h"
#include "platform/image_picker.h"
#include "platform/speech_recognizer.h"
#include "platform/timer_factory.h"
#include "platform/transfer_folder.h"
#include "quick_button_dialogs.h"
#include "quick_buttons.h"
#include "reminders/local_reminder_scheduler_service.h"
#include "reminders/reminder_service.h"
#include "security_dialogs.h"
#include "siri_shortcut_donor.h"
#include "task_text_dialog.h"
#include "ui/confirm_dialog.h"
#include "ui/date_picker.h"
#include "ui/time_wheel.h"
#include "ui/window_file_picker.h"

ChatPageParts windowChatParts(MainChatPageState &page)
{
    ChatPageParts parts;
    PageEnvironment *environment = page.environment();
    // Everything below reads the environment; without one the page gets the parts as they were
    // default-made.
    if (!environment)
        return parts;
    WindowDialogHost *host = environment->dialogHost();
    ApiService *api = environment->api();
    MessageBarQueue *bar = environment->messageBar();
    // The address of the environment's own clock, not a copy, so its users share one time source.
    const Clock *clock = &environment->clock();

    auto confirm = std::make_shared<WindowConfirmOpener>(host);
    // Filled by position, so the values must follow the order of the struct's fields.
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
    // The setup is moved away here, so its fields have to be complete before this line.
    parts.dialogs.editSheet = std::make_shared<WindowCategoryEditSheetOpener>(host, std::move(sheet));

    // The chat's own reminders and the hand-off of those a reply found.
    ChatReminderFlowsSetup reminders;
    reminders.api = api;
    reminders.messageBar = bar;
    reminders.clock = clock;
    reminders.preferences = ChatPageEnvironment::instance().preferences();
    reminders.schedule = &LocalReminderSchedulerService::instance();
    // The service is looked up when a reminder is added, not while the parts are built.
    reminders.addSystemReminder = [](QDateTime due, std::optional<QString> repeat, QString title) {
        return ReminderService::instance().addSystemReminder(std::move(due), std::move(repeat), std::move(title));
    };
    reminders.dialogs = std::make_shared<WindowChatReminderDialogs>(host);
    reminders.confirm = confirm;
    reminders.datePicker = std::make_shared<WindowDatePickerOpener>(host);
    reminders.timeWheel = std::make_shared<WindowTimeWheelOpener>(host);
    // Holds a QPointer instead of the reference, so the question can still be asked after the page
    // is destroyed; the answer is then false.
    reminders.pageShown = [page = QPointer<MainChatPageState>(&page)] { return !page.isNull(); };
    parts.reminders = std::make_shared<ChatReminderFlows>(std::move(reminders));

    auto quickDialogs = std::make_shared<WindowQuickButtonDialogs>(host);
    // One object fills the four dialog roles after confirm. The state gets no QObject parent,
    // because the shared pointer owns it and a parent would delete it too.
    parts.quickButtons = std::make_shared<QuickButtonsState>(
        api, bar, QuickButtonsState::Dialogs{confirm, quickDialogs, quickDialogs, quickDialogs, quickDialogs});

    parts.speech = std::make_shared<SpeechService>(SpeechRecognizer::desktop(), TimerFactory::system());

    // The API goes in twice: the opener's dialogs submit codes with it, the flow requests the
    // reset mail.
    ChatSecurityFlow::Setup security{std::make_shared<WindowSecurityDialogOpener>(host, api), api, bar};
    // Takes the page as well, since replies resumed by a reset or after a closed dialog go
    // straight to it.
    parts.security = std::make_shared<ChatSecurityFlow>(std::move(security), page);

    ChatAttachmentFlow::Setup attachments;
    attachments.api = api;
    attachments.messageBar = bar;
    attachments.sheet = std::make_shared<WindowAttachmentSheetOpener>(host);
    attachments.description = std::make_shared<WindowAttachmentDescriptionOpener>(host);
    attachments.files = std::make_shared<WindowFilePicker>(host);
    attachments.folder = TransferFolder::forRun();
    // Reuses the file picker and folder of the same setup, so both must be set before this line.
    attachments.images = std::make_shared<DesktopImagePicker>(attachments.files, attachments.folder);
    parts.attachments = std::make_shared<ChatAttachmentFlow>(std::move(attachments));

    // Without a channel for this run, parts.shortcuts keeps its default.
    if (std::shared_ptr<HostChannel> shortcuts = SiriShortcutService::runChannel())
        parts.shortcuts = std::make_shared<SiriShortcutDonor>(std::move(shortcuts));
    return parts;
}
