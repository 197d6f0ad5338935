/*
 * Forwards the page's shortcut offer to the free donation function, handing it the held channel.
 */
#include "siri_shortcut_donor.h"

#include "core/siri_shortcut_service.h"

SiriShortcutDonor::SiriShortcutDonor(std::shared_ptr<HostChannel> channel)
    : m_channel(std::move(channel))
{}

QCoro::Task<> SiriShortcutDonor::donateVoiceRecordShortcut()
{
    // Without the leading :: the name would find this method, which takes no channel.
    return ::donateVoiceRecordShortcut(m_channel);
}
