// Painting one layer of a widget's picture through a cached image of its pixels, so that many
// widgets that look alike (a canvas of lamps after a theme switch) rasterise each shape once.
#pragma once

#include <QByteArray>
#include <QRectF>

#include <functional>
#include <initializer_list>

class QPainter;

namespace tmsl {

// A cache key made of a tag and the numbers a layer is drawn from.
QByteArray layerKey(const char *tag, std::initializer_list<double> values);

// Paints one layer: what paint draws with a single fill or a single stroke (one drawEllipse with
// a brush and no pen, or with a pen and no brush). Such a layer composes onto what is under it in
// one step, so its cached pixels, drawn at whole pixels, give what painting it there would give;
// only a pen of one pixel, which Qt strokes apart, may round a few pixels one level otherwise.
// key names everything paint depends on besides bounds and the painter's render hints; bounds, in
// the painter's coordinates, holds every pixel paint touches. paint gets a painter with the same
// hints and coordinates and sets the pen and brush it draws with; the caller's painter state is
// kept.
// Where a cached layer could differ (a painter that scales, rotates or sits between pixels, has an
// opacity, a composition mode, a clip or a brush origin of its own, or is no raster painter), and
// for empty bounds, paint draws directly.
void paintCachedLayer(QPainter &painter, const QRectF &bounds, const QByteArray &key,
                      const std::function<void(QPainter &)> &paint);

// Drops every cached layer; each is rasterised again when it is next painted.
void clearCachedLayers();

} // namespace tmsl
