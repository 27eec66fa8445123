#include "widgets/cached_layer.h"

#include <QCache>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstring>

namespace tmsl {

namespace {

// Cost in KiB. 8 MiB hold some hundred layers of display-sized widgets; a layer over 1 MiB (a
// large group box) is painted directly, as a few of them cost little to rasterise.
constexpr qsizetype kCacheKiB = 8 * 1024;
constexpr qsizetype kLargestLayerKiB = 1024;

QCache<QByteArray, QImage> &layerImages()
{
    static QCache<QByteArray, QImage> images(kCacheKiB);
    return images;
}

bool isWholePixel(double value)
{
    return std::floor(value) == value;
}

// Whether the layer's cached pixels, drawn at whole pixels, are what paint would draw here.
bool paintsLikeCache(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    const QTransform device = painter.deviceTransform();
    return engine && engine->type() == QPaintEngine::Raster && device.type() <= QTransform::TxTranslate
           && isWholePixel(device.dx()) && isWholePixel(device.dy()) && painter.opacity() == 1.0
           && painter.compositionMode() == QPainter::CompositionMode_SourceOver && !painter.hasClipping()
           && painter.brushOrigin() == QPointF();
}

void paintDirectly(QPainter &painter, const std::function<void(QPainter &)> &paint)
{
    painter.save();
    paint(painter);
    painter.restore();
}

} // namespace

QByteArray layerKey(const char *tag, std::initializer_list<double> values)
{
    const qsizetype tagSize = qsizetype(std::strlen(tag));
    QByteArray key(tagSize + qsizetype(values.size() * sizeof(double)), Qt::Uninitialized);
    std::memcpy(key.data(), tag, size_t(tagSize));
    char *at = key.data() + tagSize;
    for (const double value : values) {
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
    }
    return key;
}

void paintCachedLayer(QPainter &painter, const QRectF &bounds, const QByteArray &key,
                      const std::function<void(QPainter &)> &paint)
{
    if (!bounds.isValid() || !paintsLikeCache(painter)) {
        paintDirectly(painter, paint);
        return;
    }
    // The image starts at the whole pixel at or before the bounds, so the shape keeps its place
    // between pixels, and what it holds does not depend on where the widget is.
    const QPoint origin(int(std::floor(bounds.x())), int(std::floor(bounds.y())));
    const QSize size(int(std::ceil(bounds.right())) - origin.x(), int(std::ceil(bounds.bottom())) - origin.y());
    const qsizetype kib = (qsizetype(size.width()) * size.height() * 4 + 1023) / 1024;
    if (size.isEmpty() || kib > kLargestLayerKiB) {
        paintDirectly(painter, paint);
        return;
    }
    const QPainter::RenderHints hints = painter.renderHints();
    const QByteArray fullKey =
        key + layerKey("@", {bounds.x(), bounds.y(), bounds.width(), bounds.height(), double(int(hints))});
    QCache<QByteArray, QImage> &images = layerImages();
    const QImage *image = images.object(fullKey);
    if (!image) {
        auto *made = new QImage(size, QImage::Format_ARGB32_Premultiplied);
        made->fill(Qt::transparent);
        {
            QPainter layer(made);
            layer.setRenderHints(hints);
            layer.translate(-origin);
            paint(layer);
        }
        image = made;
        // The budget holds every layer up to the largest, so the insertion keeps the image.
        images.insert(fullKey, made, kib);
    }
    painter.drawImage(origin, *image);
}

void clearCachedLayers()
{
    layerImages().clear();
}

} // namespace tmsl
