#pragma once

#include "chat_dialogs.h"
#include "core/user.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <functional>
#include <memory>

class ApiService;
class BubbleCaches;
class ChatSpeechInput;
class MessageBarQueue;

// What the buttons of a reply's category list do: complete an item, add
// one, edit the whole category in its sheet. After a change the category is
// loaded again, so every list of it follows; a reload that fails after the
// server took the change is reported as such, never as the change failing.
class CategoryListFlows : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the chat page")

public:
    struct Setup
    {
        ApiService *api = nullptr;
        std::shared_ptr<BubbleCaches> caches;
        MessageBarQueue *messageBar = nullptr;
        std::shared_ptr<ChatSpeechInput> speech;
        ChatDialogs dialogs;
        // The page's user now: its id keys the caches, its theme colours the sheet.
        std::function<User()> user;
    };

    static constexpr auto kWorkCategory = "工作";

    explicit CategoryListFlows(QObject *parent = nullptr);
    void setup(Setup setup);

    // The mark of a row with an id; the three "添加"; "编辑".
    Q_INVOKABLE void complete(const QString &category, qint64 id, const QString &rowText);
    Q_INVOKABLE void add(const QString &category);
    Q_INVOKABLE void edit(const QString &category);

    QCoro::Task<> completeItem(QString category, qint64 id, QString rowText);
    QCoro::Task<> addItem(QString category);
    QCoro::Task<> editCategory(QString category);

private:
    bool isWork(const QString &category) const;
    User user() const;
    void show(const QString &text, bool failure);
    // Loads the category again; true when it loaded. A failure is shown after the change's own message.
    QCoro::Task<bool> refresh(QString category);

    Setup m_setup;
    bool m_ready = false;
};
