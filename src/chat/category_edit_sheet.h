#pragma once

#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QAbstractListModel>
#include <QColor>
#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimeZone>
#include <QtQml/qqmlregistration.h>
#include <memory>

class ApiService;
class Clock;
class ConfirmOpener;
class ItemReminderDialogOpener;
class MessageBarQueue;
class TaskTextDialogOpener;

// How a category's edit sheet closed: `saved` after "确定" of its success
// dialog, `changedServer` when anything it did reached the server (a save,
// a status change, a deletion), however it closed.
struct CategoryEditSheetResult
{
    bool saved = false;
    bool changedServer = false;

    bool operator==(const CategoryEditSheetResult &) const = default;
};

// Where a category's edit sheet is opened; completes when it has closed.
class CategoryEditSheetOpener
{
public:
    virtual ~CategoryEditSheetOpener() = default;
    virtual bool canOpen() const = 0;
    // `theme` is the user's theme key: it colours the reminder icons.
    virtual QCoro::Task<CategoryEditSheetResult> openEditSheet(QString category, QString theme) = 0;
};

// What an edit sheet needs besides its category.
struct CategoryEditSheetSetup
{
    ApiService *api = nullptr;
    MessageBarQueue *messageBar = nullptr;
    const Clock *clock = nullptr;
    QTimeZone zone = QTimeZone::systemTimeZone(); // dates are shown in it
    std::shared_ptr<ConfirmOpener> confirm;
    std::shared_ptr<TaskTextDialogOpener> taskText;
    std::shared_ptr<ItemReminderDialogOpener> reminder;
};

class CategoryEditSheetState;

// The rows the sheet shows, keyed by item id, in the order shown.
class CategoryItemModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by its edit sheet")
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role {
        ItemIdRole = Qt::UserRole + 1,
        TextRole,   // the display text with its line breaks as blanks
        DoneRole,   // "status" is "completed"
        UrgentRole, // the row's flags, held by the sheet
        ImportantRole,
        CompletedTextRole, // "完成: 3/7 08:05" of a done item with a readable date, else empty
        CreatedTextRole,   // "创建: 3/7 08:05", or empty
        StatusTextRole,    // "完成" or "恢复"
    };

    explicit CategoryItemModel(const CategoryEditSheetState &sheet, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

signals:
    void countChanged();

private:
    friend class CategoryEditSheetState;
    void reset(QList<qint64> ids);
    void move(int from, int to); // to: the row's place after the move
    void rowChanged(qint64 id);

    const CategoryEditSheetState &m_sheet;
    QList<qint64> m_ids;
};

// One open edit sheet of a category ("工作": the user's work tasks, any
// other name: the records of that category): all its items, filtered by
// status, sorted urgent and important first until the first move, with
// changes of text, flags and order kept until "保存", and status changes,
// deletions and reminders sent at once. Unsaved changes go with the sheet.
class CategoryEditSheetState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the edit sheet opener")
    Q_PROPERTY(QString category READ category CONSTANT)
    Q_PROPERTY(QColor reminderColor READ reminderColor CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool saving READ saving NOTIFY savingChanged)
    Q_PROPERTY(QString filter READ filter WRITE setFilter NOTIFY filterChanged)
    Q_PROPERTY(QString allChipText READ allChipText NOTIFY countsChanged)
    Q_PROPERTY(QString pendingChipText READ pendingChipText NOTIFY countsChanged)
    Q_PROPERTY(QString completedChipText READ completedChipText NOTIFY countsChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY filterChanged)
    Q_PROPERTY(CategoryItemModel *items READ items CONSTANT)

public:
    static constexpr auto kWorkCategory = "工作";

    struct Row
    {
        QJsonObject item;
        bool urgent = false;
        bool important = false;
    };

    CategoryEditSheetState(QString category, QString theme, CategoryEditSheetSetup setup,
                           std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);

    // The first load; the opener starts it once the sheet is made.
    void start();

    QString category() const { return m_category; }
    QColor reminderColor() const { return m_reminderColor; }
    const QTimeZone &zone() const { return m_setup.zone; }
    bool loading() const { return m_loading; }
    // From "保存" until its answers and the reload are in; a second press meanwhile does nothing.
    bool saving() const { return m_saving; }
    QString filter() const { return m_filter; }
    // "all", "pending" or "completed"; anything else is ignored.
    void setFilter(const QString &filter);
    QString allChipText() const;
    QString pendingChipText() const;
    QString completedChipText() const;
    QString emptyText() const;
    CategoryItemModel *items() const { return m_model; }
    bool changedServer() const { return m_outcome->changedServer; }
    // Shared with the opener, so a sheet that goes unanswered still tells what it changed.
    std::shared_ptr<CategoryEditSheetResult> outcome() const { return m_outcome; }
    bool hasReordered() const { return m_hasReordered; }

    // What the sheet holds, for its model and its tests.
    QList<qint64> shownIds() const { return m_shown; }
    QList<qint64> loadedIds() const { return m_order; }
    const Row *row(qint64 id) const;
    // The pending changes in the order their ids first entered.
    QList<std::pair<qint64, QJsonObject>> pendingChanges() const;

    // The text a row shows: "title" when it is not blank, else "content".
    static QString displayText(const QJsonObject &item);
    // "3/7 08:05" in `zone`; empty for an empty or unreadable text.
    static QString formatDate(const QString &text, const QTimeZone &zone);

    // A row dragged from `from` and dropped at `to`, both counted in the shown
    // rows before the move (so one place down is from + 2).
    Q_INVOKABLE void moveItem(int from, int to);
    // One place up or down: the keyboard and the row's accessible actions.
    Q_INVOKABLE void moveUp(int row);
    Q_INVOKABLE void moveDown(int row);
    Q_INVOKABLE void toggleUrgent(qint64 id);
    Q_INVOKABLE void toggleImportant(qint64 id);
    // A tap on a row's text: "编辑任务".
    Q_INVOKABLE void editText(qint64 id);
    Q_INVOKABLE void toggleStatus(qint64 id);
    Q_INVOKABLE void deleteItem(qint64 id);
    Q_INVOKABLE void createReminder(qint64 id);
    Q_INVOKABLE void save();

    QCoro::Task<> loadPlans();
    QCoro::Task<> saveAllChanges();
    QCoro::Task<> togglePlanStatus(qint64 id);
    QCoro::Task<> deletePlan(qint64 id);
    QCoro::Task<> showEditDialog(qint64 id);
    QCoro::Task<> createReminderFromTask(qint64 id);

signals:
    void loadingChanged();
    void savingChanged();
    void filterChanged();
    void countsChanged();

private:
    bool isWork() const;
    void setLoading(bool loading);
    void setSaving(bool saving);
    void show(const QString &text, int tone, int durationMs);
    void takeLoaded(const QList<QJsonObject> &items);
    void updateFilteredPlans();
    void flagChanged(qint64 id, bool urgent);
    void recordEdit(qint64 id);
    void writeText(qint64 id, const QString &text);
    int countWhere(bool (*keep)(const QJsonObject &)) const;

    QString m_category;
    QColor m_reminderColor;
    CategoryEditSheetSetup m_setup;
    QPointer<MessageBarQueue> m_messageBar;
    CategoryItemModel *m_model;
    QList<qint64> m_order; // the items as last loaded
    QHash<qint64, Row> m_rows;
    QList<qint64> m_shown;
    QList<qint64> m_pendingOrder;
    QHash<qint64, QJsonObject> m_pending;
    QString m_filter = QStringLiteral("pending");
    bool m_loading = true;
    bool m_hasReordered = false;
    bool m_saving = false;
    std::shared_ptr<CategoryEditSheetResult> m_outcome;
};

class WindowCategoryEditSheetOpener final : public CategoryEditSheetOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    WindowCategoryEditSheetOpener(WindowDialogHost *host, CategoryEditSheetSetup setup)
        : m_host(host)
        , m_setup(std::move(setup))
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<CategoryEditSheetResult> openEditSheet(QString category, QString theme) override;

private:
    WindowDialogHost *m_host;
    CategoryEditSheetSetup m_setup;
};
