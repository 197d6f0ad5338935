/*
 * Starts a page once its view is complete and its environment is set, in whichever order the two
 * arrive, and lets it leave once.
 */
#include "page_start.h"

#include "navigator.h"
#include "page_environment.h"

PageStart::PageStart(SetupSource source, PageEnvironment *environment)
    : m_environment(environment)
    , m_hasSetup(source == SetupSource::Given)
{}

PageEnvironment *PageStart::environment() const
{
    return m_environment;
}

void PageStart::takeSetup(PageEnvironment &)
{}

void PageStart::changeEnvironment(PageEnvironment *environment, const std::function<void()> &changed)
{
    if (m_environment == environment || m_started)
        return;
    m_environment = environment;
    changed();
    startWhenReady();
}

void PageStart::markComplete()
{
    m_completed = true;
    startWhenReady();
}

void PageStart::startWhenReady()
{
    if (!m_completed || !m_environment || m_started)
        return;
    if (!m_hasSetup) {
        // Setup comes before start(), as beginStart() refuses a page without it.
        takeSetup(*m_environment);
        m_hasSetup = true;
    }
    start();
}

bool PageStart::beginStart()
{
    if (m_started || !m_hasSetup)
        return false;
    m_started = true;
    return true;
}

void PageExit::leave(Navigator *navigator, const QVariant &result)
{
    if (m_left || !navigator)
        return;
    // Set before the pop, so a call made from within the pop's signals does nothing.
    m_left = true;
    navigator->pop(result);
}
