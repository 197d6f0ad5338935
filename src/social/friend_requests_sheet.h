#pragma once

#include "social_page_environment.h"
#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QCoroTask>
#include <QJsonObject>
#include <QList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <functional>

class ApiService;

// "好友请求": the requests as they were when the sheet opened, each with its
// accept and reject buttons. An answer that went through closes the sheet; a
// failed one leaves it open.
class FriendRequestsSheetState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the sheet opener")
    Q_PROPERTY(QVariantList requests READ requests CONSTANT)
    Q_PROPERTY(QColor avatarColor READ avatarColor CONSTANT)

public:
    // Answers one request (true: accept); gives whether it went through.
    using Answer = std::function<QCoro::Task<bool>(qint64 friendshipId, bool accept)>;

    FriendRequestsSheetState(QList<QJsonObject> requests, const ApiService *api, Answer answer,
                             QObject *parent = nullptr);
    // Per request: "id", "name", "initial", "avatarUrl", "requestedAt".
    QVariantList requests() const;
    QColor avatarColor() const;

    Q_INVOKABLE void accept(qint64 friendshipId);
    Q_INVOKABLE void reject(qint64 friendshipId);

private:
    QCoro::Task<> respond(qint64 friendshipId, bool accept);

    QList<QJsonObject> m_requests;
    const ApiService *m_api;
    Answer m_answer;
};

// The sheet as a view of the application window, opened by the friends tab's "查看".
class WindowFriendRequestsSheet final : public FriendRequestsSheet
{
public:
    // The host is the window's, shared with its other dialogs.
    explicit WindowFriendRequestsSheet(std::shared_ptr<WindowDialogHost> host)
        : m_host(std::move(host))
    {}
    void openFriendRequests(FriendsPageState &page) override;

private:
    QCoro::Task<> show(std::unique_ptr<FriendRequestsSheetState> state);

    std::shared_ptr<WindowDialogHost> m_host;
};
