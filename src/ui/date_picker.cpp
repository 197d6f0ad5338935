/*
 * Runs a month calendar from which one day is picked and handed back to an awaiting caller. The
 * state holds the range, the shown month, the focused day and the picked day; the model stores no
 * days and works out each cell from that state, so a change of month or marks needs a refresh().
 * Keys, month buttons and taps on selectable days go through setFocused(), which keeps the day in
 * range and the shown month on it. Picking only marks a day; confirm() sends it as the answer.
 */
#include "date_picker.h"

namespace {

const QUrl kDatePickerView(QStringLiteral("qrc:/qt/qml/Marlow/ui/DatePickerDialog.qml"));
// Six weeks fit any month: at most 6 days before the 1st plus 31 make 37 cells, more than five
// weeks hold.
constexpr int kShownDays = 42;

QDate firstOfMonth(QDate date)
{
    return QDate(date.year(), date.month(), 1);
}

const QStringList &weekdayWords()
{
    static const QStringList words{QStringLiteral("一"), QStringLiteral("二"), QStringLiteral("三"),
                                   QStringLiteral("四"), QStringLiteral("五"), QStringLiteral("六"),
                                   QStringLiteral("日")};
    return words;
}

} // namespace

DatePickerDayModel::DatePickerDayModel(const DatePickerState &picker, QObject *parent)
    : QAbstractListModel(parent)
    , m_picker(picker)
{}

QDate DatePickerDayModel::dateAt(int row) const
{
    // March 2025 starts on a Saturday (6), so row 0 lies 1 - 6 = -5 days from the 1st, on 24
    // February, and row 5 is 1 March.
    const QDate month = m_picker.shownMonth();
    // Weeks start on Monday.
    return month.addDays(1 - month.dayOfWeek() + row);
}

int DatePickerDayModel::rowOf(QDate date) const
{
    const QDate start = dateAt(0);
    const qint64 row = start.daysTo(date);
    // The range is checked on the 64-bit count, before it is narrowed to int.
    return row >= 0 && row < kShownDays ? int(row) : -1;
}

void DatePickerDayModel::refresh()
{
    // The number of rows is constant, so new data for the same cells is enough; naming no roles
    // means all of them changed.
    emit dataChanged(index(0), index(kShownDays - 1));
}

int DatePickerDayModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kShownDays;
}

QVariant DatePickerDayModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QDate date = dateAt(index.row());
    // The month number alone will do, as 42 days never reach the same month of another year.
    const bool inMonth = date.month() == m_picker.shownMonth().month();
    switch (role) {
    case Qt::DisplayRole:
    case DayRole: return date.day();
    case InMonthRole: return inMonth;
    case SelectableRole: return inMonth && m_picker.isSelectable(date);
    case SelectedRole: return inMonth && m_picker.selectedDate() == date;
    case FocusedRole: return inMonth && m_picker.focusedDate() == date;
    case TodayRole: return inMonth && m_picker.today() == date;
    case AccessibleNameRole: return DatePickerState::accessibleName(date);
    default: return {};
    }
}

QHash<int, QByteArray> DatePickerDayModel::roleNames() const
{
    return {
        {DayRole, "day"},
        {InMonthRole, "inMonth"},
        {SelectableRole, "selectable"},
        {SelectedRole, "selected"},
        {FocusedRole, "focused"},
        {TodayRole, "today"},
        {AccessibleNameRole, "accessibleName"},
    };
}

// A last day that is invalid or before the first shrinks the range to the first day alone. The
// model is made before the focus and month are set, so its constructor may only keep the
// reference.
DatePickerState::DatePickerState(DatePickerRequest request, std::shared_ptr<DialogAnswer> answer, QObject *parent)
    : DialogState(std::move(answer), parent)
    , m_first(request.first)
    , m_last(request.last.isValid() && request.last >= request.first ? request.last : request.first)
    , m_today(request.today)
    , m_dayModel(new DatePickerDayModel(*this, this))
{
    const QDate initial = request.initial.isValid() ? request.initial : request.today;
    if (isSelectable(initial))
        m_selected = initial;
    // An initial day outside the range opens on the nearest day that can be picked.
    m_focused = clamped(initial);
    m_month = firstOfMonth(m_focused);
}

bool DatePickerState::isSelectable(QDate date) const
{
    return date.isValid() && date >= m_first && date <= m_last;
}

QDate DatePickerState::clamped(QDate date) const
{
    if (!date.isValid() || date < m_first)
        return m_first;
    return date > m_last ? m_last : date;
}

QString DatePickerState::monthTitle() const
{
    return QStringLiteral("%1年%2月").arg(m_month.year()).arg(m_month.month());
}

bool DatePickerState::canShowPreviousMonth() const
{
    return m_month > firstOfMonth(m_first);
}

bool DatePickerState::canShowNextMonth() const
{
    return m_month < firstOfMonth(m_last);
}

QString DatePickerState::selectedText() const
{
    if (!m_selected)
        return QStringLiteral("未选择");
    return QStringLiteral("%1月%2日 周%3")
        .arg(m_selected->month())
        .arg(m_selected->day())
        .arg(weekdayWords().at(m_selected->dayOfWeek() - 1));
}

QStringList DatePickerState::weekdayNames() const
{
    return weekdayWords();
}

QString DatePickerState::accessibleName(QDate date)
{
    if (!date.isValid())
        return {};
    return QStringLiteral("%1年%2月%3日 星期%4")
        .arg(date.year())
        .arg(date.month())
        .arg(date.day())
        .arg(weekdayWords().at(date.dayOfWeek() - 1));
}

void DatePickerState::showMonthOf(QDate date)
{
    const QDate month = firstOfMonth(date);
    if (month == m_month)
        return;
    m_month = month;
    emit monthChanged();
    m_dayModel->refresh();
}

void DatePickerState::setFocused(QDate date)
{
    // The month turns before the focus is announced, so a view reading focusedIndex on
    // focusChanged gets a row counted from the new month's first cell.
    const QDate target = clamped(date);
    showMonthOf(target);
    if (target == m_focused)
        return;
    m_focused = target;
    m_dayModel->refresh();
    emit focusChanged();
}

void DatePickerState::showPreviousMonth()
{
    // The focus moves along and is clamped: with a range from 10 March, going back from 5 April
    // gives 5 March and then 10 March, still in the month asked for.
    if (canShowPreviousMonth())
        setFocused(m_focused.addMonths(-1));
}

void DatePickerState::showNextMonth()
{
    if (canShowNextMonth())
        setFocused(m_focused.addMonths(1));
}

void DatePickerState::moveFocus(int days)
{
    setFocused(m_focused.addDays(days));
}

void DatePickerState::moveFocusByMonths(int months)
{
    setFocused(m_focused.addMonths(months));
}

void DatePickerState::pick(int index)
{
    if (index < 0 || index >= m_dayModel->rowCount())
        return;
    const QDate date = m_dayModel->dateAt(index);
    // Cells of the neighbouring months are refused even when their day is in range.
    if (date.month() != m_month.month() || !isSelectable(date))
        return;
    setFocused(date);
    if (m_selected == date)
        return;
    m_selected = date;
    m_dayModel->refresh();
    emit selectionChanged();
}

void DatePickerState::pickFocused()
{
    pick(m_dayModel->rowOf(m_focused));
}

void DatePickerState::confirm()
{
    // Without a picked day the dialog stays unanswered.
    if (m_selected)
        finish(QVariant(*m_selected));
}

QCoro::Task<std::optional<QDate>> WindowDatePickerOpener::openDatePicker(DatePickerRequest request)
{
    if (!m_host)
        throw DialogError("no dialog host for the date picker");
    auto state = std::make_unique<DatePickerState>(request);
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(kDatePickerView, QStringLiteral("picker"), std::move(state));
    const std::optional<QVariant> result = co_await std::move(shown);
    if (!result)
        co_return std::nullopt;
    co_return result->toDate();
}
