#pragma once

#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QCoroTask>
#include <QDateTime>
#include <QJsonObject>
#include <QJsonValue>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>
#include <optional>

// How the banners of unconfirmed reminders read their maps: due time, order,
// sameness and the texts of a card.
namespace reminderbanner {

// The trimmed text read as ISO-8601 (a text without a zone is wall-clock
// time); none when absent, blank or unreadable.
std::optional<QDateTime> dueTime(const QJsonValue &value);
// Earlier first; one without a time after one with a time.
bool comesBefore(const QJsonObject &a, const QJsonObject &b);
// By id when both have one, else by trimmed content and friend flag.
bool isSame(const QJsonObject &a, const QJsonObject &b);
// "03月05日 08:07", or the empty text without a time.
QString timeText(const QJsonValue &value);
// The card's text: the trimmed content, or "您有一个未确认提醒".
QString cardText(const QJsonObject &banner);
// "来自 " + the friend's name and the time text, joined by two blanks.
QString cardMeta(const QJsonObject &banner);
// Changes whenever the card shows another reminder (the view cross-fades on it).
QString cardIdentity(const QJsonObject &banner, bool primary);

} // namespace reminderbanner

// The banner on screen: the active reminder's card and, behind it, a dimmed
// preview of the next one. A tap on the card answers "open"; its close
// button (and nothing else) dismisses it.
class ReminderBannerState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the reminder presenter")
    Q_PROPERTY(QString text READ text CONSTANT)
    Q_PROPERTY(QString meta READ meta CONSTANT)
    Q_PROPERTY(QString identity READ identity CONSTANT)
    Q_PROPERTY(bool hasPreview READ hasPreview NOTIFY previewChanged)
    Q_PROPERTY(QString previewText READ previewText NOTIFY previewChanged)
    Q_PROPERTY(QString previewMeta READ previewMeta NOTIFY previewChanged)
    Q_PROPERTY(QString previewIdentity READ previewIdentity NOTIFY previewChanged)

public:
    static constexpr auto kOpen = "open";

    explicit ReminderBannerState(QJsonObject active, std::optional<QJsonObject> preview = std::nullopt,
                                 std::shared_ptr<DialogAnswer> answer = nullptr, QObject *parent = nullptr);

    const QJsonObject &active() const { return m_active; }
    QString text() const { return reminderbanner::cardText(m_active); }
    QString meta() const { return reminderbanner::cardMeta(m_active); }
    QString identity() const { return reminderbanner::cardIdentity(m_active, true); }
    bool hasPreview() const { return m_preview.has_value(); }
    QString previewText() const;
    QString previewMeta() const;
    QString previewIdentity() const;
    void setPreview(std::optional<QJsonObject> preview);

    Q_INVOKABLE void open();

signals:
    void previewChanged();

private:
    QJsonObject m_active;
    std::optional<QJsonObject> m_preview;
};

// Where the banner shows: the window's overlay layer, or a test's double.
class ReminderBannerOpener
{
public:
    virtual ~ReminderBannerOpener() = default;
    virtual bool canOpen() const = 0;
    // "open", or none once it was closed.
    virtual QCoro::Task<std::optional<QVariant>> openBanner(std::unique_ptr<ReminderBannerState> state) = 0;
};

class WindowReminderBannerOpener final : public ReminderBannerOpener
{
public:
    // The host belongs to the window's root, which outlives every page.
    explicit WindowReminderBannerOpener(WindowDialogHost *host)
        : m_host(host)
    {}
    bool canOpen() const override { return m_host && m_host->canOpen(); }
    QCoro::Task<std::optional<QVariant>> openBanner(std::unique_ptr<ReminderBannerState> state) override;

private:
    WindowDialogHost *m_host;
};
