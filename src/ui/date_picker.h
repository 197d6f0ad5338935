#pragma once

#include "dialog_state.h"
#include "window_dialog_host.h"

#include <QAbstractListModel>
#include <QCoroTask>
#include <QDate>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// What a date picker is opened with: the days from `first` to `last` can be
// picked; it opens on the month of `initial` (which may lie outside them)
// and marks `today`.
struct DatePickerRequest
{
    QDate initial;
    QDate first;
    QDate last;
    QDate today;

    bool operator==(const DatePickerRequest &) const = default;
};

// Where a calendar date picker is opened. Gives the picked day, or none when
// the picker was closed without one.
class DatePickerOpener
{
public:
    virtual ~DatePickerOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<QDate>> openDatePicker(DatePickerRequest request) = 0;
};

class DatePickerState;

// The 42 days (six weeks from a Monday) shown for the picker's month.
class DatePickerDayModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its date picker")

public:
    enum Role {
        DayRole = Qt::UserRole + 1, // day of the month
        InMonthRole,                // a day of the shown month (the others show nothing)
        SelectableRole,             // between the first and last day
        SelectedRole,
        FocusedRole, // where the keyboard is
        TodayRole,
        AccessibleNameRole, // "2025年3月7日 星期五"
    };

    explicit DatePickerDayModel(const DatePickerState &picker, QObject *parent = nullptr);

    QDate dateAt(int row) const;
    int rowOf(QDate date) const; // -1 when it is not shown
    // The shown month or the marks changed: every cell again, no reset.
    void refresh();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    const DatePickerState &m_picker;
};

// One open date picker: the shown month, the day the keyboard is on and the
// day picked so far. Days outside the first and last day can be neither
// focused nor picked; an initial day outside them is shown but not picked,
// so "确定" only gives a day the user chose.
class DatePickerState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the date picker opener")
    Q_PROPERTY(QString monthTitle READ monthTitle NOTIFY monthChanged)
    Q_PROPERTY(bool canShowPreviousMonth READ canShowPreviousMonth NOTIFY monthChanged)
    Q_PROPERTY(bool canShowNextMonth READ canShowNextMonth NOTIFY monthChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(bool hasSelection READ hasSelection NOTIFY selectionChanged)
    Q_PROPERTY(int focusedIndex READ focusedIndex NOTIFY focusChanged)
    Q_PROPERTY(QString focusedName READ focusedName NOTIFY focusChanged)
    Q_PROPERTY(QStringList weekdayNames READ weekdayNames CONSTANT)
    Q_PROPERTY(DatePickerDayModel *days READ days CONSTANT)

public:
    explicit DatePickerState(DatePickerRequest request, std::shared_ptr<DialogAnswer> answer = nullptr,
                             QObject *parent = nullptr);

    QDate first() const { return m_first; }
    QDate last() const { return m_last; }
    QDate today() const { return m_today; }
    QDate shownMonth() const { return m_month; } // its first day
    QDate focusedDate() const { return m_focused; }
    std::optional<QDate> selectedDate() const { return m_selected; }
    bool isSelectable(QDate date) const;

    QString monthTitle() const; // "2025年3月"
    bool canShowPreviousMonth() const;
    bool canShowNextMonth() const;
    QString selectedText() const; // the picked day, or "未选择"
    bool hasSelection() const { return m_selected.has_value(); }
    int focusedIndex() const { return m_dayModel->rowOf(m_focused); }
    QString focusedName() const { return accessibleName(m_focused); }
    QStringList weekdayNames() const;
    DatePickerDayModel *days() const { return m_dayModel; }

    // "2025年3月7日 星期五"
    static QString accessibleName(QDate date);

    Q_INVOKABLE void showPreviousMonth();
    Q_INVOKABLE void showNextMonth();
    // The keyboard: by days (arrows: ±1, ±7) and months (Page Up/Down); it
    // stops at the first and last day.
    Q_INVOKABLE void moveFocus(int days);
    Q_INVOKABLE void moveFocusByMonths(int months);
    // A tap on a cell (a day outside the range is refused).
    Q_INVOKABLE void pick(int index);
    // Enter or Space on the focused day.
    Q_INVOKABLE void pickFocused();
    // "确定": the picked day; nothing while none is picked.
    Q_INVOKABLE void confirm();

signals:
    void monthChanged();
    void selectionChanged();
    void focusChanged();

private:
    void setFocused(QDate date);
    void showMonthOf(QDate date);
    QDate clamped(QDate date) const;

    QDate m_first;
    QDate m_last;
    QDate m_today;
    QDate m_month;
    QDate m_focused;
    std::optional<QDate> m_selected;
    DatePickerDayModel *m_dayModel;
};

// Shows the date picker in the window through its dialog host.
class WindowDatePickerOpener final : public DatePickerOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    explicit WindowDatePickerOpener(WindowDialogHost *host)
        : m_host(host)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<std::optional<QDate>> openDatePicker(DatePickerRequest request) override;

private:
    WindowDialogHost *m_host;
};
