#pragma once

#include "chat_page_parts.h"
#include "platform/host_channel.h"

#include <memory>

// The chat page's offer of the voice-record shortcut, on the run's shortcut
// channel. It takes no calls from the host: those stay with the main page.
class SiriShortcutDonor final : public ChatShortcutDonor
{
public:
    explicit SiriShortcutDonor(std::shared_ptr<HostChannel> channel);
    QCoro::Task<> donateVoiceRecordShortcut() override;

private:
    std::shared_ptr<HostChannel> m_channel;
};
