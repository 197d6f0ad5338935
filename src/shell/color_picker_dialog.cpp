/*
 * Keeps the colour table and the state of the picker dialog, and opens that dialog for a caller.
 * The state tracks three things: the kind filter, the chosen swatch as a position in the full
 * palette, and the picked colour. The view works with positions in the filtered list, so picks are
 * translated on the way in and the mark on the way out. Confirming finishes the dialog with the
 * picked colour, which the waiting opener unpacks and returns.
 */
#include "color_picker_dialog.h"

#include <QVariantMap>

// Colours are 0xRRGGBB without alpha. A plain swatch needs ten shades and an accent four, in the
// order of paletteShadeLabels(), because shades() pairs the two lists by position. The order of
// the swatches matters as well: the filtered list keeps it, and m_swatch is an index into it.
const QList<PaletteSwatch> &materialPalette()
{
    static const QList<PaletteSwatch> palette = {
        {QStringLiteral("red"),
         false,
         {0xFFEBEE, 0xFFCDD2, 0xEF9A9A, 0xE57373, 0xEF5350, 0xF44336, 0xE53935, 0xD32F2F, 0xC62828, 0xB71C1C}},
        {QStringLiteral("pink"),
         false,
         {0xFCE4EC, 0xF8BBD0, 0xF48FB1, 0xF06292, 0xEC407A, 0xE91E63, 0xD81B60, 0xC2185B, 0xAD1457, 0x880E4F}},
        {QStringLiteral("purple"),
         false,
         {0xF3E5F5, 0xE1BEE7, 0xCE93D8, 0xBA68C8, 0xAB47BC, 0x9C27B0, 0x8E24AA, 0x7B1FA2, 0x6A1B9A, 0x4A148C}},
        {QStringLiteral("deep purple"),
         false,
         {0xEDE7F6, 0xD1C4E9, 0xB39DDB, 0x9575CD, 0x7E57C2, 0x673AB7, 0x5E35B1, 0x512DA8, 0x4527A0, 0x311B92}},
        {QStringLiteral("indigo"),
         false,
         {0xE8EAF6, 0xC5CAE9, 0x9FA8DA, 0x7986CB, 0x5C6BC0, 0x3F51B5, 0x3949AB, 0x303F9F, 0x283593, 0x1A237E}},
        {QStringLiteral("blue"),
         false,
         {0xE3F2FD, 0xBBDEFB, 0x90CAF9, 0x64B5F6, 0x42A5F5, 0x2196F3, 0x1E88E5, 0x1976D2, 0x1565C0, 0x0D47A1}},
        {QStringLiteral("light blue"),
         false,
         {0xE1F5FE, 0xB3E5FC, 0x81D4FA, 0x4FC3F7, 0x29B6F6, 0x03A9F4, 0x039BE5, 0x0288D1, 0x0277BD, 0x01579B}},
        {QStringLiteral("cyan"),
         false,
         {0xE0F7FA, 0xB2EBF2, 0x80DEEA, 0x4DD0E1, 0x26C6DA, 0x00BCD4, 0x00ACC1, 0x0097A7, 0x00838F, 0x006064}},
        {QStringLiteral("teal"),
         false,
         {0xE0F2F1, 0xB2DFDB, 0x80CBC4, 0x4DB6AC, 0x26A69A, 0x009688, 0x00897B, 0x00796B, 0x00695C, 0x004D40}},
        {QStringLiteral("green"),
         false,
         {0xE8F5E9, 0xC8E6C9, 0xA5D6A7, 0x81C784, 0x66BB6A, 0x4CAF50, 0x43A047, 0x388E3C, 0x2E7D32, 0x1B5E20}},
        {QStringLiteral("light green"),
         false,
         {0xF1F8E9, 0xDCEDC8, 0xC5E1A5, 0xAED581, 0x9CCC65, 0x8BC34A, 0x7CB342, 0x689F38, 0x558B2F, 0x33691E}},
        {QStringLiteral("lime"),
         false,
         {0xF9FBE7, 0xF0F4C3, 0xE6EE9C, 0xDCE775, 0xD4E157, 0xCDDC39, 0xC0CA33, 0xAFB42B, 0x9E9D24, 0x827717}},
        {QStringLiteral("yellow"),
         false,
         {0xFFFDE7, 0xFFF9C4, 0xFFF59D, 0xFFF176, 0xFFEE58, 0xFFEB3B, 0xFDD835, 0xFBC02D, 0xF9A825, 0xF57F17}},
        {QStringLiteral("amber"),
         false,
         {0xFFF8E1, 0xFFECB3, 0xFFE082, 0xFFD54F, 0xFFCA28, 0xFFC107, 0xFFB300, 0xFFA000, 0xFF8F00, 0xFF6F00}},
        {QStringLiteral("orange"),
         false,
         {0xFFF3E0, 0xFFE0B2, 0xFFCC80, 0xFFB74D, 0xFFA726, 0xFF9800, 0xFB8C00, 0xF57C00, 0xEF6C00, 0xE65100}},
        {QStringLiteral("deep orange"),
         false,
         {0xFBE9E7, 0xFFCCBC, 0xFFAB91, 0xFF8A65, 0xFF7043, 0xFF5722, 0xF4511E, 0xE64A19, 0xD84315, 0xBF360C}},
        {QStringLiteral("brown"),
         false,
         {0xEFEBE9, 0xD7CCC8, 0xBCAAA4, 0xA1887F, 0x8D6E63, 0x795548, 0x6D4C41, 0x5D4037, 0x4E342E, 0x3E2723}},
        {QStringLiteral("grey"),
         false,
         {0xFAFAFA, 0xF5F5F5, 0xEEEEEE, 0xE0E0E0, 0xBDBDBD, 0x9E9E9E, 0x757575, 0x616161, 0x424242, 0x212121}},
        {QStringLiteral("blue grey"),
         false,
         {0xECEFF1, 0xCFD8DC, 0xB0BEC5, 0x90A4AE, 0x78909C, 0x607D8B, 0x546E7A, 0x455A64, 0x37474F, 0x263238}},
        {QStringLiteral("red accent"), true, {0xFF8A80, 0xFF5252, 0xFF1744, 0xD50000}},
        {QStringLiteral("pink accent"), true, {0xFF80AB, 0xFF4081, 0xF50057, 0xC51162}},
        {QStringLiteral("purple accent"), true, {0xEA80FC, 0xE040FB, 0xD500F9, 0xAA00FF}},
        {QStringLiteral("deep purple accent"), true, {0xB388FF, 0x7C4DFF, 0x651FFF, 0x6200EA}},
        {QStringLiteral("indigo accent"), true, {0x8C9EFF, 0x536DFE, 0x3D5AFE, 0x304FFE}},
        {QStringLiteral("blue accent"), true, {0x82B1FF, 0x448AFF, 0x2979FF, 0x2962FF}},
        {QStringLiteral("light blue accent"), true, {0x80D8FF, 0x40C4FF, 0x00B0FF, 0x0091EA}},
        {QStringLiteral("cyan accent"), true, {0x84FFFF, 0x18FFFF, 0x00E5FF, 0x00B8D4}},
        {QStringLiteral("teal accent"), true, {0xA7FFEB, 0x64FFDA, 0x1DE9B6, 0x00BFA5}},
        {QStringLiteral("green accent"), true, {0xB9F6CA, 0x69F0AE, 0x00E676, 0x00C853}},
        {QStringLiteral("light green accent"), true, {0xCCFF90, 0xB2FF59, 0x76FF03, 0x64DD17}},
        {QStringLiteral("lime accent"), true, {0xF4FF81, 0xEEFF41, 0xC6FF00, 0xAEEA00}},
        {QStringLiteral("yellow accent"), true, {0xFFFF8D, 0xFFFF00, 0xFFEA00, 0xFFD600}},
        {QStringLiteral("amber accent"), true, {0xFFE57F, 0xFFD740, 0xFFC400, 0xFFAB00}},
        {QStringLiteral("orange accent"), true, {0xFFD180, 0xFFAB40, 0xFF9100, 0xFF6D00}},
        {QStringLiteral("deep orange accent"), true, {0xFF9E80, 0xFF6E40, 0xFF3D00, 0xDD2C00}},
    };
    return palette;
}

QStringList paletteShadeLabels(bool accent)
{
    if (accent)
        return {QStringLiteral("A100"), QStringLiteral("A200"), QStringLiteral("A400"), QStringLiteral("A700")};
    return {QStringLiteral("50"),  QStringLiteral("100"), QStringLiteral("200"), QStringLiteral("300"),
            QStringLiteral("400"), QStringLiteral("500"), QStringLiteral("600"), QStringLiteral("700"),
            QStringLiteral("800"), QStringLiteral("900")};
}

namespace {

// The shade a swatch stands for in the grid: 500, or A200 for an accent.
int mainShade(const PaletteSwatch &swatch)
{
    // Positions count from 0: in red, 5 gives 0xF44336; in red accent, 1 gives 0xFF5252.
    return swatch.accent ? 1 : 5;
}

// Both the picked colour and the shades are built here, so they share one colour format and
// shades() can compare them with ==.
QColor opaque(unsigned rgb)
{
    return QColor::fromRgb(QRgb(0xFF000000u | rgb));
}

} // namespace

// Alpha is dropped from the start colour: 0x80F44336 becomes 0xF44336. A colour found in no swatch
// is still kept as the pick, with no swatch chosen.
ColorPickerDialogState::ColorPickerDialogState(QColor start, QObject *parent)
    : DialogState(nullptr, parent)
    , m_picked(opaque(start.rgb() & 0xFFFFFFu))
{
    const QList<PaletteSwatch> &palette = materialPalette();
    // The search ends at the first swatch that holds the colour in any shade: 0x2196F3 is found in
    // blue, so m_swatch becomes 5.
    for (int i = 0; i < palette.size() && m_swatch < 0; ++i) {
        if (palette.at(i).shades.contains(start.rgb() & 0xFFFFFFu))
            m_swatch = i;
    }
}

// Gives positions in the full palette, in its order. The plain swatches take 0 to 18 and the
// accents 19 to 34, so with Accent the first entry shown is 19.
QList<int> ColorPickerDialogState::shownPalette() const
{
    QList<int> shown;
    const QList<PaletteSwatch> &palette = materialPalette();
    for (int i = 0; i < palette.size(); ++i) {
        const bool accent = palette.at(i).accent;
        if (m_kind == PrimaryAndAccent || (m_kind == Primary && !accent) || (m_kind == Accent && accent))
            shown << i;
    }
    return shown;
}

void ColorPickerDialogState::setKind(int kind)
{
    // The range test relies on PrimaryAndAccent being the lowest kind and Accent the highest.
    if (kind < PrimaryAndAccent || kind > Accent || kind == m_kind)
        return;
    m_kind = kind;
    emit kindChanged();
    // The pick itself stays, but the marked position depends on the filter and has to be read
    // again.
    emit pickChanged();
}

QVariantList ColorPickerDialogState::swatches() const
{
    QVariantList list;
    for (int index : shownPalette()) {
        const PaletteSwatch &swatch = materialPalette().at(index);
        list.append(QVariantMap{{QStringLiteral("name"), swatch.name},
                                {QStringLiteral("color"), opaque(swatch.shades.at(mainShade(swatch)))}});
    }
    return list;
}

// Gives -1 when no swatch is chosen or the filter hides it. Blue accent, 24 in the palette, is 24
// with both kinds shown, 5 with Accent and -1 with Primary.
int ColorPickerDialogState::markedSwatch() const
{
    return int(shownPalette().indexOf(m_swatch));
}

// Follows the chosen swatch even while the filter hides it, so its shades stay on offer after a
// change of kind.
QVariantList ColorPickerDialogState::shades() const
{
    if (m_swatch < 0)
        return {};
    const PaletteSwatch &swatch = materialPalette().at(m_swatch);
    const QStringList labels = paletteShadeLabels(swatch.accent);
    QVariantList list;
    for (int i = 0; i < swatch.shades.size(); ++i) {
        const QColor colour = opaque(swatch.shades.at(i));
        list.append(QVariantMap{{QStringLiteral("label"), labels.at(i)},
                                {QStringLiteral("color"), colour},
                                {QStringLiteral("marked"), colour == m_picked}});
    }
    return list;
}

QString ColorPickerDialogState::code() const
{
    // The zero fill to six digits matters for colours with little red: 0x00BCD4 gives "#00BCD4",
    // where plain hex would give only four digits.
    return QStringLiteral("#")
           + QStringLiteral("%1").arg(m_picked.rgb() & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// The index counts within the filtered list. With Accent shown, 0 maps to palette position 19, red
// accent, and picks its main shade 0xFF5252. An index outside the list changes nothing.
void ColorPickerDialogState::pickSwatch(int index)
{
    const QList<int> shown = shownPalette();
    if (index < 0 || index >= shown.size())
        return;
    m_swatch = shown.at(index);
    const PaletteSwatch &swatch = materialPalette().at(m_swatch);
    m_picked = opaque(swatch.shades.at(mainShade(swatch)));
    emit pickChanged();
}

void ColorPickerDialogState::pickShade(int index)
{
    // Without a chosen swatch there are no shades to index, and a negative position must not reach
    // at().
    if (m_swatch < 0)
        return;
    const PaletteSwatch &swatch = materialPalette().at(m_swatch);
    if (index < 0 || index >= swatch.shades.size())
        return;
    // Only the colour changes; the swatch stays chosen, so shades() gives the same row with the
    // mark moved.
    m_picked = opaque(swatch.shades.at(index));
    emit pickChanged();
}

void ColorPickerDialogState::confirm()
{
    // The answer must hold a QColor, as openColorPicker() reads it back as that type.
    finish(QVariant(m_picked));
}

// The start colour is taken by value, so it does not depend on the caller's variable while the
// dialog is open.
QCoro::Task<std::optional<QColor>> WindowColorPickerOpener::openColorPicker(QColor start)
{
    auto state = std::make_unique<ColorPickerDialogState>(start);
    QCoro::Task<std::optional<QVariant>> shown =
        m_host->open(QUrl(QStringLiteral("qrc:/qt/qml/Marlow/shell/ColorPickerDialog.qml")), QStringLiteral("dialog"),
                     std::move(state));
    // Waits here until the dialog ends. Nothing of the opener is read after this point, only the
    // answer.
    const std::optional<QVariant> answer = co_await std::move(shown);
    // No answer is passed on as an empty optional, which a caller can tell apart from a picked
    // black.
    if (!answer)
        co_return std::nullopt;
    co_return answer->value<QColor>();
}
