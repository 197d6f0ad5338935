#pragma once

#include <QCoroTask>

// Home-screen and lock-screen widgets do not exist on this desktop; start-up
// still passes through here so the line about it is written in its place.
class WidgetDataManager
{
public:
    static QCoro::Task<> initialize();
};
