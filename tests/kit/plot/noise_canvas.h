#pragma once

#include <QImage>

#include <random>

namespace LumoraQt::test {

// An 840 × 460 picture of every channel value, the same each time: a blend drawn on it meets each
// step of its rounding.
inline QImage noiseCanvas()
{
    QImage image(840, 460, QImage::Format_ARGB32_Premultiplied);
    std::mt19937 engine(23u);
    std::uniform_int_distribution<int> channel(0, 255);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(channel(engine), channel(engine), channel(engine)));
    }
    return image;
}

} // namespace LumoraQt::test
