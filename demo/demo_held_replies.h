#pragma once

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

// Replies held back behind each user's security code: a message about the
// user's private notes ("日记", "私密", "密码") gets the prompt to create or
// prove the code, and the reply itself waits until the code is proved or set
// anew with a code "sent" by e-mail. Codes live in memory only.
class DemoHeldReplies
{
public:
    struct Answer
    {
        int status = 200;
        QJsonObject body;
    };

    // The prompt in place of `reply` when `message` is about private notes; the reply is kept.
    std::optional<QJsonObject> hold(qint64 userId, const QString &message, const QJsonObject &reply);

    Answer setCode(qint64 userId, const QJsonObject &body);
    Answer verifyAndResume(qint64 userId, const QJsonObject &body);
    // `issued` takes the e-mail code; the demo shows it on its console.
    Answer requestResetCode(qint64 userId, QString *issued);
    Answer resetCode(qint64 userId, const QJsonObject &body);

private:
    Answer release(qint64 userId);

    QHash<qint64, QString> m_codes;
    QHash<qint64, QJsonObject> m_held; // the newest held reply of each user
    QHash<qint64, QString> m_resetCodes;
};
