/*
 * Holds the services the account pages share and the base state those pages build on. The services
 * and the dialog host each live in a process-wide slot, filled on first use unless configure() or
 * useWindowHost() came earlier. A page state copies the services when it first needs them, then
 * reaches the network, navigation, timers and message bar through its environment. Without an
 * environment, those calls give null, do nothing or fall back to the system timers.
 */
#include "account_page_state.h"

#include "chat/main_chat_page_state.h"
#include "core/api_error.h"
#include "core/log_service.h"
#include "platform/image_picker.h"
#include "platform/preference_store.h"
#include "platform/transfer_folder.h"
#include "platform/url_opener.h"
#include "ui/window_dialog_host.h"
#include "ui/window_file_picker.h"

namespace {
// A null slot means nothing is configured yet; instance() tests for that before it makes the
// desktop's set.
std::unique_ptr<AccountPageServices> &servicesSlot()
{
    static std::unique_ptr<AccountPageServices> slot;
    return slot;
}

// The pages' openers keep the host they were made with, so it is set once.
std::shared_ptr<WindowDialogHost> &hostSlot()
{
    static std::shared_ptr<WindowDialogHost> host;
    return host;
}
} // namespace

AccountPageServices &AccountPageServices::instance()
{
    std::unique_ptr<AccountPageServices> &slot = servicesSlot();
    if (!slot) {
        // The chat's store: its background and looks are what these pages set.
        auto files = std::make_shared<WindowFilePicker>(&dialogHost());
        std::shared_ptr<TransferFolder> folder = TransferFolder::forRun();
        // The picker and the services get the same folder, so a FittedCopy made with it removes
        // files from where the picker works.
        slot = std::make_unique<AccountPageServices>(
            AccountPageServices{ChatPageEnvironment::instance().preferences(), std::make_shared<DesktopUrlOpener>(),
                                std::make_shared<DesktopImagePicker>(files, folder), folder});
    }
    return *slot;
}

FittedCopy::FittedCopy(std::shared_ptr<TransferFolder> folder, QString path)
    : m_folder(std::move(folder))
    , m_path(std::move(path))
{}

FittedCopy::~FittedCopy()
{
    if (m_folder)
        m_folder->removeCopy(m_path);
}

// Replaces the whole set. Page states hold their own copy and keep the old services, but a
// reference taken from instance() earlier ends here.
void AccountPageServices::configure(AccountPageServices services)
{
    servicesSlot() = std::make_unique<AccountPageServices>(std::move(services));
}

WindowDialogHost &AccountPageServices::dialogHost()
{
    std::shared_ptr<WindowDialogHost> &host = hostSlot();
    if (!host)
        host = std::make_shared<WindowDialogHost>();
    return *host;
}

void AccountPageServices::useWindowHost(std::shared_ptr<WindowDialogHost> host)
{
    std::shared_ptr<WindowDialogHost> &slot = hostSlot();
    // The file picker holds a raw pointer to the first host, so that object stays in the slot for
    // good. A different host arriving later only lends its window.
    if (!slot)
        slot = std::move(host);
    else if (slot != host)
        slot->setWindow(host->window());
}

AccountPageState::AccountPageState(QObject *parent)
    : QObject(parent)
{}

AccountPageState::AccountPageState(PageEnvironment *environment, AccountPageServices services, QObject *parent)
    : QObject(parent)
    , m_environment(environment)
    , m_services(std::move(services))
{}

void AccountPageState::setEnvironment(PageEnvironment *environment)
{
    if (m_environment == environment)
        return;
    // The pointer clears itself when the environment is destroyed, so a replacement after that, or
    // after a null was set, counts as first again and runs environmentReady() once more.
    const bool first = !m_environment;
    m_environment = environment;
    // The preference store marks whether services were given at construction; those are kept, and
    // only a state without them takes the shared set.
    if (!m_services.preferences)
        m_services = AccountPageServices::instance();
    emit environmentChanged();
    // Runs last, so a page's loads find the environment and the services in place.
    if (first && environment)
        environmentReady();
}

ApiService *AccountPageState::api() const
{
    return m_environment ? m_environment->api() : nullptr;
}

Navigator *AccountPageState::navigator() const
{
    return m_environment ? m_environment->navigator() : nullptr;
}

std::shared_ptr<TimerFactory> AccountPageState::timers() const
{
    return m_environment ? m_environment->timers() : TimerFactory::system();
}

void AccountPageState::setBusy(bool busy)
{
    if (m_busy == busy)
        return;
    m_busy = busy;
    emit busyChanged();
}

// The new map replaces the old one whole, so a field that now passes loses its message, and an
// empty map clears them all.
bool AccountPageState::applyFieldErrors(AccountForms::FieldErrors errors)
{
    if (m_fieldErrors != errors) {
        m_fieldErrors = std::move(errors);
        emit fieldErrorsChanged();
    }
    return m_fieldErrors.isEmpty();
}

void AccountPageState::showMessage(const QString &text, MessageBarQueue::Tone tone, std::chrono::milliseconds duration)
{
    if (m_environment)
        m_environment->messageBar()->show(text, tone, duration);
}

void AccountPageState::pushPage(const Route &route)
{
    if (!navigator())
        return;
    // A failed push is logged and stops here, so the current page stays usable.
    try {
        navigator()->push(route);
    } catch (const std::exception &error) {
        print(QStringLiteral("❌ [AccountPage] 打开页面失败: ") + describeFailure(error));
    }
}

void AccountPageState::goBack()
{
    leave();
}
