#pragma once

#include "api_fixture.h"
#include "ui/page_environment.h"

#include <QStringList>

// The page environment the file suites hand their states: the fixture's
// service, clock and timers, a navigator of its own and a message bar whose
// messages a test reads back.
class FilesTestEnvironment final : public PageEnvironment
{
public:
    explicit FilesTestEnvironment(ApiFixture &fx)
        : m_fx(fx)
    {}
    ApiService *api() const override { return m_fx.api.get(); }
    const Clock &clock() const override { return m_fx.clock; }
    std::shared_ptr<TimerFactory> timers() const override { return m_fx.timers; }
    Navigator *navigator() const override { return const_cast<Navigator *>(&m_navigator); }
    MessageBarQueue *messageBar() const override { return const_cast<MessageBarQueue *>(&m_bar); }

    // Every message shown, in order.
    QStringList messages() const
    {
        QStringList texts;
        if (m_bar.current())
            texts << m_bar.current()->text;
        for (const MessageBarQueue::Message &message : m_bar.pending())
            texts << message.text;
        return texts;
    }

    Navigator &navigatorRef() { return m_navigator; }

private:
    ApiFixture &m_fx;
    Navigator m_navigator;
    MessageBarQueue m_bar{m_fx.timers};
};
