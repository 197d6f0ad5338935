/*
 * Tracks open sheets in order of opening and announces a change only when the latest one differs.
 */
#include "open_sheets.h"

QObject *OpenSheets::top() const
{
    return m_sheets.isEmpty() ? nullptr : m_sheets.constLast().data();
}

void OpenSheets::opened(QObject *sheet)
{
    if (!sheet)
        return;
    QObject *before = top();
    // A sheet opened again moves to the end instead of being listed twice.
    m_sheets.removeAll(sheet);
    m_sheets.append(sheet);
    // One destroyed while open leaves the list as it goes.
    connect(sheet, &QObject::destroyed, this, &OpenSheets::closed, Qt::UniqueConnection);
    if (top() != before)
        emit topChanged();
}

void OpenSheets::closed(QObject *sheet)
{
    QObject *before = top();
    // A destroyed sheet's QPointer is already null when destroyed() arrives, so comparing
    // addresses alone would miss it.
    m_sheets.removeIf([sheet](const QPointer<QObject> &open) { return open.isNull() || open.data() == sheet; });
    if (top() != before)
        emit topChanged();
}
