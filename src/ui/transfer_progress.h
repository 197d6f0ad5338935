#pragma once

#include "dialog_state.h"

#include <QString>
#include <QtQml/qqmlregistration.h>
#include <memory>

class WindowDialogHost;

// The modal dialog of one transfer (an upload, a download, a copy being
// saved): a status text where it has one, a bar at the fraction done and the
// fraction as a whole percentage, and for a transfer that can stop a red
// "取消". The run that opened it moves it and closes it; a click outside
// does not.
class TransferProgressState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by a transfer")
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(bool showsStatus READ showsStatus CONSTANT)
    Q_PROPERTY(QString status READ status NOTIFY progressChanged)
    Q_PROPERTY(double fraction READ fraction NOTIFY progressChanged)
    Q_PROPERTY(QString percentText READ percentText NOTIFY progressChanged)
    Q_PROPERTY(bool cancellable READ cancellable CONSTANT)

public:
    TransferProgressState(QString title, QString status, bool showsStatus, bool cancellable = false,
                          QObject *parent = nullptr);

    // "37%": the fraction as a whole-number percentage.
    static QString percentTextOf(double fraction);

    QString title() const { return m_title; }
    bool showsStatus() const { return m_showsStatus; }
    QString status() const { return m_status; }
    double fraction() const { return m_fraction; }
    QString percentText() const { return percentTextOf(m_fraction); }
    void setStatus(const QString &status);
    // Clamped to 0..1.
    void setFraction(double fraction);
    // The run is done with it.
    void closeDialog() { finish(std::nullopt); }
    bool cancellable() const { return m_cancellable; }
    // "取消": the run is told, and the dialog closes.
    Q_INVOKABLE void cancel();

signals:
    void progressChanged();
    void cancelRequested();

private:
    QString m_title;
    QString m_status;
    bool m_showsStatus;
    bool m_cancellable;
    double m_fraction = 0;
};

class TransferProgressOpener
{
public:
    virtual ~TransferProgressOpener() = default;
    virtual bool canOpen() const = 0;
    // Shows the dialog until its state is closed; the opener owns it from here on.
    virtual void openProgress(std::unique_ptr<TransferProgressState> state) = 0;
};

// TransferProgressDialog.qml on the window's dialog host.
class WindowTransferProgressOpener final : public TransferProgressOpener
{
public:
    explicit WindowTransferProgressOpener(WindowDialogHost *host)
        : m_host(host)
    {}

    bool canOpen() const override;
    void openProgress(std::unique_ptr<TransferProgressState> state) override;

private:
    WindowDialogHost *m_host;
};
