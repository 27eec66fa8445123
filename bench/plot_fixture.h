#pragma once

#include <QList>

#include <random>

namespace bench {

// A noisy random walk, as a measured signal looks: white noise over the whole height would make
// a plain wide polyline take minutes a frame, not the plot.
inline QList<qreal> walkValues(int count, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> step(-1.0, 1.0);
    QList<qreal> values;
    values.reserve(count);
    double level = 0.0;
    for (int index = 0; index < count; ++index) {
        level += step(engine);
        values.append(level + 4.0 * step(engine));
    }
    return values;
}

} // namespace bench
