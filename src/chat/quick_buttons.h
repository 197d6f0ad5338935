#pragma once

#include "chat_page_parts.h"

#include <QCoroTask>
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <memory>

class AddCategoryDialogOpener;
class ApiService;
class CategoryManageDialogOpener;
class ConfirmOpener;
class DeleteCategoryDialogOpener;
class HideButtonsDialogOpener;
class MessageBarQueue;

// The quick-button row of the chat page and the user's own categories: the
// custom and enabled system categories, the hidden names and the usage
// counts, loaded when the page is made; the row puts the most used first,
// "提醒" before them and "自定义" last. A tap folds the row, counts the use,
// then sends the name ("提醒" opens the reminder dialog, "自定义" the
// management of custom categories).
class QuickButtonsState final : public ChatQuickButtons
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the chat page's parts")
    Q_PROPERTY(QStringList hiddenButtons READ hiddenButtons NOTIFY hiddenButtonsChanged)

public:
    struct Dialogs
    {
        std::shared_ptr<ConfirmOpener> confirm;
        std::shared_ptr<CategoryManageDialogOpener> manage;
        std::shared_ptr<AddCategoryDialogOpener> addCategory;
        std::shared_ptr<DeleteCategoryDialogOpener> deleteCategory;
        std::shared_ptr<HideButtonsDialogOpener> hide;
    };

    static constexpr auto kReminder = "提醒";
    static constexpr auto kCustom = "自定义";
    static constexpr auto kWork = "工作";

    QuickButtonsState(ApiService *api, MessageBarQueue *messageBar, Dialogs dialogs, QObject *parent = nullptr);

    // The row: "提醒" unless hidden, the names by use, "自定义".
    static QStringList sortedButtons(const QList<QJsonObject> &systemCategories,
                                     const QList<QJsonObject> &customCategories, const QStringList &hidden,
                                     const QHash<QString, qint64> &counts);
    // Names of earlier products' assistants, never offered as categories.
    static bool isLegacyName(const QString &name);
    // The categories with a name that is neither blank nor a legacy name, in order.
    static QList<QJsonObject> filterReviewSafe(const QList<QJsonObject> &categories);

    void loadAll(MainChatPageState &page) override;
    QStringList buttons() const override;
    void tap(const QString &name) override;

    QList<QJsonObject> customCategories() const { return m_customCategories; }
    QList<QJsonObject> enabledSystemCategories() const { return m_systemCategories; }
    QHash<QString, qint64> usageCounts() const { return m_counts; }
    QStringList hiddenButtons() const { return m_hidden; }
    // What the hide dialog offers: "工作", "提醒", the system and the custom names.
    QStringList hideCandidates() const;

    QCoro::Task<> tapButton(QString name);
    QCoro::Task<> loadCustomCategories();
    QCoro::Task<> loadEnabledSystemCategories();
    QCoro::Task<> loadButtonUsageStats();
    QCoro::Task<> loadHiddenButtons();
    QCoro::Task<> showManageDialog();
    QCoro::Task<> showAddCategoryDialog();
    QCoro::Task<> showDeleteCategoryDialog();
    QCoro::Task<> confirmDeleteCategory(QJsonObject category, int warningCount);
    QCoro::Task<> showHideButtonDialog();
    // A box of the hide dialog: asks the server, then changes the hidden names.
    QCoro::Task<> setHidden(QString name, bool hidden);

signals:
    void hiddenButtonsChanged();

private:
    void show(const QString &text);
    void changed();

    ApiService *m_api;
    QPointer<MessageBarQueue> m_messageBar;
    Dialogs m_dialogs;
    QPointer<MainChatPageState> m_page;
    QList<QJsonObject> m_customCategories;
    QList<QJsonObject> m_systemCategories;
    QHash<QString, qint64> m_counts;
    bool m_countingTap = false; // a tap waits for its use to be counted
    QStringList m_hidden;
};
