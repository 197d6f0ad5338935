#include "text_looks.h"

#include <QFontMetricsF>
#include <QGuiApplication>

void prepareTextLooks(const QList<TextLook> &looks)
{
    for (const TextLook &look : looks) {
        QFont font = QGuiApplication::font();
        if (!look.family.isEmpty())
            font.setFamily(look.family);
        font.setPixelSize(look.pixelSize);
        font.setWeight(look.weight);
        (void)QFontMetricsF(font).horizontalAdvance(look.sample.isEmpty() ? QStringLiteral("marlow 登录")
                                                                          : look.sample);
    }
}
