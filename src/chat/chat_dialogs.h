#pragma once

#include "add_record_dialog.h"
#include "category_edit_sheet.h"
#include "ui/confirm_dialog.h"

#include <memory>

// The dialogs the category lists of replies open: the questions, the
// add-record dialog and the category's edit sheet. The window's ones show
// them above every page; tests hand in doubles.
struct ChatDialogs
{
    std::shared_ptr<ConfirmOpener> confirm;
    std::shared_ptr<AddRecordDialogOpener> addRecord;
    std::shared_ptr<CategoryEditSheetOpener> editSheet;
};

// Fills every empty opener with one that opens nothing.
ChatDialogs completeWithInertDialogs(ChatDialogs dialogs);
