#pragma once

#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <optional>

class ApiService;
class MessageBarQueue;
class QuickButtonsState;

// The dialogs behind the quick button "自定义": the management dialog, adding
// a category, choosing one to delete, and hiding buttons. Each has its opener.

// "自定义类别管理": gives "add", "hide" or "delete", or none for "取消".
class CategoryManageDialogOpener
{
public:
    virtual ~CategoryManageDialogOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<QString>> openCategoryManage() = 0;
};

// What adding a category needs: the server, the message bar, and how many
// custom categories there are at the moment "确定" is pressed.
struct AddCategorySetup
{
    ApiService *api = nullptr;
    MessageBarQueue *messageBar = nullptr;
    std::function<int()> categoryCount;
};

// "新增类别": true once the server added the category.
class AddCategoryDialogOpener
{
public:
    virtual ~AddCategoryDialogOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<bool> openAddCategory(AddCategorySetup setup) = 0;
};

// "删除类别": gives the row of the category whose delete button was pressed.
class DeleteCategoryDialogOpener
{
public:
    virtual ~DeleteCategoryDialogOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<std::optional<int>> openDeleteCategory(QStringList names) = 0;
};

// "隐藏按键": its boxes hide and show buttons while it is open; completes when it closes.
class HideButtonsDialogOpener
{
public:
    virtual ~HideButtonsDialogOpener() = default;
    virtual bool canOpen() const = 0;
    virtual QCoro::Task<> openHideButtons(QuickButtonsState *buttons) = 0;
};

class CategoryManageDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the quick-button dialogs")

public:
    using DialogState::DialogState;
    // "add", "hide" or "delete".
    Q_INVOKABLE void choose(const QString &action);
};

// One open "新增类别": the name (at most 10 characters); "确定" checks it,
// adds it and closes, or says why not and stays open.
class AddCategoryDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the quick-button dialogs")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString counterText READ counterText NOTIFY nameChanged)

public:
    static constexpr int kNameLimit = 10;
    static constexpr int kCategoryLimit = 20;

    explicit AddCategoryDialogState(AddCategorySetup setup, std::shared_ptr<DialogAnswer> answer = nullptr,
                                    QObject *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    QString counterText() const;

    Q_INVOKABLE void confirm();
    QCoro::Task<> addCategory();

signals:
    void nameChanged();
    void nameReplaced();

private:
    void show(const QString &text);

    AddCategorySetup m_setup;
    QPointer<MessageBarQueue> m_messageBar;
    QString m_name;
};

class DeleteCategoryDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the quick-button dialogs")
    Q_PROPERTY(QStringList names READ names CONSTANT)

public:
    explicit DeleteCategoryDialogState(QStringList names, std::shared_ptr<DialogAnswer> answer = nullptr,
                                       QObject *parent = nullptr);
    QStringList names() const { return m_names; }
    Q_INVOKABLE void choose(int row);

private:
    QStringList m_names;
};

// One open "隐藏按键": a box per name offered, ticked while the name is
// hidden; a tick asks the server and changes the row once it answered.
class HideButtonsDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the quick-button dialogs")
    Q_PROPERTY(QStringList names READ names CONSTANT)
    Q_PROPERTY(QStringList hiddenNames READ hiddenNames NOTIFY hiddenNamesChanged)
    Q_PROPERTY(QList<bool> hiddenFlags READ hiddenFlags NOTIFY hiddenNamesChanged)

public:
    explicit HideButtonsDialogState(QuickButtonsState *buttons, std::shared_ptr<DialogAnswer> answer = nullptr,
                                    QObject *parent = nullptr);
    QStringList names() const { return m_names; }
    QStringList hiddenNames() const;
    // Whether each name offered is hidden now, in the order offered.
    QList<bool> hiddenFlags() const;

    Q_INVOKABLE void setHidden(const QString &name, bool hidden);
    // "完成"
    Q_INVOKABLE void done();

signals:
    void hiddenNamesChanged();

private:
    QPointer<QuickButtonsState> m_buttons;
    QStringList m_names;
};

// The four dialogs in the window, through its dialog host.
class WindowQuickButtonDialogs final : public CategoryManageDialogOpener,
                                       public AddCategoryDialogOpener,
                                       public DeleteCategoryDialogOpener,
                                       public HideButtonsDialogOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    explicit WindowQuickButtonDialogs(WindowDialogHost *host)
        : m_host(host)
    {}

    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<std::optional<QString>> openCategoryManage() override;
    QCoro::Task<bool> openAddCategory(AddCategorySetup setup) override;
    QCoro::Task<std::optional<int>> openDeleteCategory(QStringList names) override;
    QCoro::Task<> openHideButtons(QuickButtonsState *buttons) override;

private:
    QCoro::Task<std::optional<QVariant>> open(const char *view, std::unique_ptr<DialogState> state);

    WindowDialogHost *m_host;
};
