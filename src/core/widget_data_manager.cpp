/*
 * Writes one log line and finishes, setting up no widget.
 */
#include "widget_data_manager.h"

#include "log_service.h"

QCoro::Task<> WidgetDataManager::initialize()
{
    print(QStringLiteral("⚠️ [Widget] 已禁用锁屏小组件初始化"));
    co_return;
}
