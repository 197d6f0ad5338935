#pragma once

#include "ui/dialog_state.h"
#include "ui/window_dialog_host.h"

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>
#include <optional>

// One colour of the Material palette with its shades: ten (50 to 900) for a
// primary colour, four (A100, A200, A400, A700) for an accent.
struct PaletteSwatch
{
    QString name;
    bool accent = false;
    QList<unsigned> shades; // in the order of their labels
};

const QList<PaletteSwatch> &materialPalette();
QStringList paletteShadeLabels(bool accent);

// The colour dialog's pick: the kind of swatches shown, the marked swatch,
// its shade row and the colour "确认" gives. No opacity: colours are opaque.
class ColorPickerDialogState : public DialogState
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the colour opener")
    Q_PROPERTY(int kind READ kind WRITE setKind NOTIFY kindChanged)
    Q_PROPERTY(QVariantList swatches READ swatches NOTIFY kindChanged)
    Q_PROPERTY(int markedSwatch READ markedSwatch NOTIFY pickChanged)
    Q_PROPERTY(QVariantList shades READ shades NOTIFY pickChanged)
    Q_PROPERTY(QColor picked READ picked NOTIFY pickChanged)
    Q_PROPERTY(QString code READ code NOTIFY pickChanged)

public:
    enum Kind { PrimaryAndAccent = 0, Primary = 1, Accent = 2 };
    Q_ENUM(Kind)

    explicit ColorPickerDialogState(QColor start, QObject *parent = nullptr);

    int kind() const { return m_kind; }
    void setKind(int kind);
    QVariantList swatches() const;
    // Index into swatches(), or -1.
    int markedSwatch() const;
    QVariantList shades() const;
    QColor picked() const { return m_picked; }
    // "#RRGGBB".
    QString code() const;

    // A swatch of the grid: its main shade (500, or A200 for an accent).
    Q_INVOKABLE void pickSwatch(int index);
    Q_INVOKABLE void pickShade(int index);
    Q_INVOKABLE void confirm();

signals:
    void kindChanged();
    void pickChanged();

private:
    QList<int> shownPalette() const; // indices into materialPalette()

    int m_kind = PrimaryAndAccent;
    int m_swatch = -1; // index into materialPalette()
    QColor m_picked;
};

// Where the colour dialog opens: the window, or a test's double.
class ColorPickerOpener
{
public:
    virtual ~ColorPickerOpener() = default;
    virtual bool canOpen() const = 0;
    // The colour on "确认"; none for "取消" or a dialog closed otherwise.
    virtual QCoro::Task<std::optional<QColor>> openColorPicker(QColor start) = 0;
};

class WindowColorPickerOpener final : public ColorPickerOpener
{
public:
    explicit WindowColorPickerOpener(WindowDialogHost *host)
        : m_host(host)
    {}
    bool canOpen() const override { return m_host->canOpen(); }
    QCoro::Task<std::optional<QColor>> openColorPicker(QColor start) override;

private:
    WindowDialogHost *m_host;
};
