#pragma once

#include <QCoroTask>
#include <QString>

// Runs a started task to its end without anyone awaiting it. Whatever it
// throws is logged under the fixed error tag instead of being lost or
// reaching the event loop. `what` names the work in that line.
void runDetached(QCoro::Task<> task, QString what);
