#pragma once

#include "account_page_state.h"
#include "color_picker_dialog.h"
#include "platform/image_picker.h"

#include <QColor>
#include <QCoroTask>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// The chat's background: a preset colour, a colour from the dialog, or an
// uploaded picture, stored on this machine under "chat_background" (the chat
// page reads it when it is made); or the default, which also clears the
// profile's background.
class ChatBackgroundPageState : public AccountPageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ valueText NOTIFY valueChanged)
    Q_PROPERTY(PreviewKind previewKind READ previewKind NOTIFY valueChanged)
    Q_PROPERTY(QColor previewColor READ previewColor NOTIFY valueChanged)
    Q_PROPERTY(QString previewImageUrl READ previewImageUrl NOTIFY valueChanged)
    Q_PROPERTY(QVariantList presets READ presets CONSTANT)

public:
    enum class PreviewKind { Default, Color, Image };
    Q_ENUM(PreviewKind)

    static constexpr auto kKey = "chat_background";
    static constexpr ImageLimits kPictureLimits{1080, 1920, 85};
    static constexpr std::chrono::milliseconds kMessageDuration{2000};
    static constexpr unsigned kDialogStart = 0xFFE0F2F7;

    explicit ChatBackgroundPageState(QObject *parent = nullptr);
    ChatBackgroundPageState(PageEnvironment *environment, AccountPageServices services, ColorPickerOpener *colors,
                            QObject *parent = nullptr);

    std::optional<QString> value() const { return m_value; }
    QString valueText() const { return m_value.value_or(QString()); }
    PreviewKind previewKind() const;
    QColor previewColor() const;
    QString previewImageUrl() const;
    QVariantList presets() const;

    void loadCurrentBackground();
    Q_INVOKABLE void choosePreset(int index);
    Q_INVOKABLE void openColorPicker();
    Q_INVOKABLE void pickImage();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void reportPreviewFailure(const QString &error);
    void selectColor(const QString &hex, const QString &name);
    QCoro::Task<> chooseColorInDialog();
    QCoro::Task<> pickBackgroundImage();
    QCoro::Task<> resetBackground();

signals:
    void valueChanged();

protected:
    void environmentReady() override;

private:
    void setValue(std::optional<QString> value);

    std::optional<QString> m_value;
    ColorPickerOpener *m_colors = nullptr;
    // Counts the choices made here: a picture's upload or a reset that
    // answers after a later choice leaves the background to that one.
    int m_choices = 0;
};

// The assistant's look: a preset, an own picture or the default, kept on the
// server and mirrored under "ai_assistant_avatar_" + the user's id.
class AssistantLookPageState : public AccountPageState
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString value READ valueText NOTIFY valueChanged)
    Q_PROPERTY(QVariantList presets READ presets NOTIFY valueChanged)

public:
    static constexpr ImageLimits kPictureLimits{512, 512, 85};

    using AccountPageState::AccountPageState;

    std::optional<QString> value() const { return m_value; }
    QString valueText() const { return m_value.value_or(QString()); }
    // Each preset with its value, label and whether it is the shown look.
    QVariantList presets() const;

    QCoro::Task<> loadCurrentAvatar();
    Q_INVOKABLE void choosePreset(int index);
    Q_INVOKABLE void pickImage();
    Q_INVOKABLE void reset();
    QCoro::Task<> selectPresetAvatar(QString value, QString label);
    QCoro::Task<> uploadCustomAvatar();
    QCoro::Task<> resetAvatar();

signals:
    void valueChanged();

protected:
    void environmentReady() override;

private:
    // "ai_assistant_avatar_" + the id, from a fresh profile; none without an
    // id. Not a member: it runs on after waits the page may not outlive.
    static QCoro::Task<std::optional<QString>> storageKey(ApiService *api);
    void setValue(std::optional<QString> value);

    std::optional<QString> m_value;
};
