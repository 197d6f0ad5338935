#pragma once

#include "host_channel.h"

// The "reminders" channel of this desktop, which has no Reminders store:
// access is never granted (and asking shows no prompt); every other call
// fails, so nothing is ever reported as saved.
class DesktopRemindersChannel final : public HostChannel
{
public:
    static constexpr auto kUnavailable = "unavailable";

    QCoro::Task<QVariant> invoke(QString method, QVariantMap arguments) override;
};
