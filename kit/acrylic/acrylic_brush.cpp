/*
 * Blurs a picture and paints it behind a widget under a tint, a luminosity colour and noise.
 * Pictures enter through setImage, setPixmap or grabImage, are blurred once by gaussianBlur and
 * kept, so that paint only has to scale and overlay them. The unblurred original is kept too,
 * because a new radius must start from it. The other setters store their value and at most ask the
 * device for an update. One capture switch is shared by every brush in the process.
 */
#include "kit/acrylic/acrylic_brush.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace LumoraQt {

namespace {

bool acrylicCaptureEnabled = true;

const QImage &acrylicNoiseImage()
{
    // Loaded once, on the first paint.
    static const QImage noise(QStringLiteral(":/qlumorawidgets/images/acrylic/noise.png"));
    return noise;
}

// Position p of a line of n pixels, mirrored at both ends with the edge pixel repeated:
// -1 -> 0, -2 -> 1, n -> n - 1, n + 1 -> n - 2. Folding modulo 2n first keeps kernels longer
// than the line mirroring.
int acrylicMirrored(int position, int length)
{
    // With length 3 the period is 6: position 4 folds to 4 and gives 6 - 1 - 4 = 1, position -5
    // folds to 1 and stays 1. The length must not be 0; gaussianBlur returns early for empty
    // images.
    const int period = 2 * length;
    int folded = position % period;
    // The C++ remainder keeps the sign of the dividend, so negative positions need one period
    // added.
    if (folded < 0)
        folded += period;
    return folded < length ? folded : period - 1 - folded;
}

// One pass over lines of `length` pixels; line i starts at first(i), pixels `stride` bytes apart.
template <typename LineStart>
void acrylicBlurLines(int lineCount, int length, int stride, LineStart first, const std::vector<double> &kernel)
{
    // The kernel holds the centre weight and one side only; symmetry lets weights[offset] serve
    // both neighbours.
    const int radius = int(kernel.size()) - 1;
    // Each line is copied here with its mirrored margins before it is written, so blurred pixels
    // never feed later sums of the same line and the inner loop needs no edge tests. A length of
    // 100 with radius 4 takes 108 slots of three doubles.
    std::vector<double> buffer(size_t(length + 2 * radius) * 3);
    for (int line = 0; line < lineCount; ++line) {
        uchar *start = first(line);
        for (int position = -radius; position < length + radius; ++position) {
            const uchar *pixel = start + qsizetype(acrylicMirrored(position, length)) * stride;
            double *slot = &buffer[size_t(position + radius) * 3];
            slot[0] = pixel[0];
            slot[1] = pixel[1];
            slot[2] = pixel[2];
        }
        // The three channels side by side, each summed in the same order as alone: one weight
        // read serves all three.
        const double *weights = kernel.data();
        for (int index = 0; index < length; ++index) {
            uchar *pixel = start + qsizetype(index) * stride;
            const double *centre = buffer.data() + size_t(index + radius) * 3;
            double red = weights[0] * centre[0];
            double green = weights[0] * centre[1];
            double blue = weights[0] * centre[2];
            const double *before = centre;
            const double *after = centre;
            for (int offset = 1; offset <= radius; ++offset) {
                before -= 3;
                after += 3;
                const double weight = weights[offset];
                red += weight * (before[0] + after[0]);
                green += weight * (before[1] + after[1]);
                blue += weight * (before[2] + after[2]);
            }
            // Rounding in the weights can push a sum slightly past 255, which must be clamped
            // before the narrowing. The cast drops the fraction.
            pixel[0] = uchar(std::clamp(red, 0.0, 255.0));
            pixel[1] = uchar(std::clamp(green, 0.0, 255.0));
            pixel[2] = uchar(std::clamp(blue, 0.0, 255.0));
        }
    }
}

} // namespace

// Below sigma 0.125 the radius is 0 and the kernel becomes the single weight 1, which leaves the
// pixels as they are.
int gaussianBlurRadius(double sigma)
{
    return int(std::trunc(4.0 * sigma + 0.5));
}

QImage gaussianBlur(const QImage &source, double sigma, double brightFactor, const QSize &maxSize)
{
    if (source.isNull())
        return QImage();
    // Both formats store red, green and blue as the first three bytes of a pixel, which the blur
    // and the brightness loop rely on.
    QImage image = source.convertToFormat(source.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    if (maxSize.width() >= 0 && maxSize.height() >= 0) {
        // The smaller ratio makes both sides fit: 1000 x 500 limited to 400 x 400 gives 0.4, so
        // 400 x 200. Scaling comes before the blur, so sigma counts pixels of the reduced image.
        const double scale = std::min(double(maxSize.width()) / image.width(), double(maxSize.height()) / image.height());
        if (image.width() * scale < image.width()) {
            const QSize reduced(int(std::trunc(image.width() * scale)), int(std::trunc(image.height() * scale)));
            image = image.scaled(reduced, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        }
    }
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return image;
    const int bytesPerPixel = image.format() == QImage::Format_RGBA8888 ? 4 : 3;
    const int width = image.width();
    const int height = image.height();
    if (sigma > 1e-15) {
        const int radius = gaussianBlurRadius(sigma);
        std::vector<double> kernel(size_t(radius) + 1);
        // The sum runs over both sides although only one is stored, so that the mirrored use of
        // the weights adds up to 1. Sigma 1 gives nine terms, a sum of about 2.507 and a centre
        // weight of about 0.399.
        double sum = 0.0;
        for (int i = -radius; i <= radius; ++i)
            sum += std::exp(-0.5 * double(i) * i / (sigma * sigma));
        for (int i = 0; i <= radius; ++i)
            kernel[size_t(i)] = std::exp(-0.5 * double(i) * i / (sigma * sigma)) / sum;
        // Rows are padded to four bytes, so a 5 pixel wide RGB888 row takes 16 bytes, not 15.
        // Steps down a column must use this value.
        const qsizetype line = image.bytesPerLine();
        // bits() detaches the image from any shared data, which keeps the caller's picture
        // unchanged.
        uchar *bits = image.bits();
        // Columns first, then rows over that result: two one-dimensional passes replace a full
        // square kernel.
        acrylicBlurLines(width, height, int(line), [&](int column) { return bits + qsizetype(column) * bytesPerPixel; }, kernel);
        acrylicBlurLines(height, width, bytesPerPixel, [&](int row) { return bits + qsizetype(row) * line; }, kernel);
    }
    if (brightFactor != 1.0) {
        for (int row = 0; row < height; ++row) {
            uchar *pixel = image.scanLine(row);
            for (int column = 0; column < width; ++column, pixel += bytesPerPixel) {
                for (int channel = 0; channel < 3; ++channel)
                    pixel[channel] = uchar(std::clamp(pixel[channel] * brightFactor, 0.0, 255.0));
            }
        }
    }
    return image;
}

QImage gaussianBlur(const QString &path, double sigma, double brightFactor, const QSize &maxSize)
{
    return gaussianBlur(QImage(path), sigma, brightFactor, maxSize);
}

QImage acrylicTexture(const QColor &tintColor, const QColor &luminosityColor, double noiseOpacity, const QImage &noise)
{
    // The format has alpha, so translucent colours stay translucent and the blurred picture shows
    // through the tile.
    QImage tile(64, 64, QImage::Format_ARGB32_Premultiplied);
    tile.fill(luminosityColor);
    QPainter painter(&tile);
    painter.fillRect(tile.rect(), tintColor);
    // Set after the tint is filled, so it weakens the noise alone.
    painter.setOpacity(noiseOpacity);
    painter.drawImage(tile.rect(), noise);
    return tile;
}

// ---- AcrylicBrush ----

AcrylicBrush::AcrylicBrush(QWidget *device, int blurRadius, const QColor &tintColor, const QColor &luminosityColor,
                           double noiseOpacity)
    : m_device(device)
    , m_blurRadius(std::max(0, blurRadius))
    , m_tintColor(tintColor)
    , m_luminosityColor(luminosityColor)
    , m_noiseOpacity(std::isnan(noiseOpacity) ? 0.0 : std::clamp(noiseOpacity, 0.0, 1.0))
{
}

void AcrylicBrush::repaint()
{
    if (m_device)
        m_device->update();
}

void AcrylicBrush::setDevice(QWidget *device)
{
    if (device == m_device)
        return;
    m_device = device;
    repaint();
}

void AcrylicBrush::setTintColor(const QColor &color)
{
    if (color == m_tintColor)
        return;
    m_tintColor = color;
    repaint();
}

void AcrylicBrush::setLuminosityColor(const QColor &color)
{
    if (color == m_luminosityColor)
        return;
    m_luminosityColor = color;
    repaint();
}

void AcrylicBrush::setClipPath(const QPainterPath &path)
{
    if (path == m_clipPath)
        return;
    m_clipPath = path;
    repaint();
}

void AcrylicBrush::setNoiseOpacity(double opacity)
{
    // A relative comparison: a change of at most one part in 10^12 is ignored. If just one of the
    // values is 0, the right side is 0 and the change counts.
    if (std::abs(opacity - m_noiseOpacity) * 1000000000000.0 <= std::min(std::abs(opacity), std::abs(m_noiseOpacity)))
        return;
    m_noiseOpacity = opacity;
    repaint();
}

// Neither blurs nor repaints; the current picture stays until setImage or setBlurRadius blurs
// again.
void AcrylicBrush::setBlurPicSize(const QSize &size)
{
    m_blurPicSize = size;
}

void AcrylicBrush::setBlurRadius(int radius)
{
    if (radius == m_blurRadius)
        return;
    m_blurRadius = radius;
    // Starts from the original, since blurring m_image again would add to the blur it already has.
    setImage(m_originalImage);
}

void AcrylicBrush::setImage(const QImage &image)
{
    m_originalImage = image;
    // The radius is passed as sigma, so 30 reaches 120 pixels to each side.
    m_image = gaussianBlur(image, m_blurRadius, 1.0, m_blurPicSize);
    repaint();
}

// An unreadable file still replaces the previous picture, with a null one.
bool AcrylicBrush::setImage(const QString &path)
{
    const QImage image(path);
    setImage(image);
    return !image.isNull();
}

void AcrylicBrush::setPixmap(const QPixmap &pixmap)
{
    setImage(pixmap.toImage());
}

void AcrylicBrush::grabImage(const QRect &rect)
{
    // The rectangle's centre decides the screen; a centre outside every screen falls back to the
    // primary one.
    QScreen *screen = QGuiApplication::screenAt(rect.center());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // QRect's right edge is x + width - 1, so a width or height of 0 is refused here as well.
    if (rect.right() < rect.left() || rect.bottom() < rect.top())
        return;
    if (!isScreenCaptureAvailable()) {
        // Drops the old picture, so paint shows the opaque tint instead of a stale background.
        setImage(QImage());
        return;
    }
    const QRect screenGeometry = screen->geometry();
    // grabWindow counts from the screen's own corner: on a screen starting at x 1920, a global x
    // of 2000 becomes 80.
    setPixmap(screen->grabWindow(0, rect.x() - screenGeometry.x(), rect.y() - screenGeometry.y(), rect.width(), rect.height()));
}

QImage AcrylicBrush::textureImage() const
{
    return acrylicTexture(m_tintColor, m_luminosityColor, m_noiseOpacity, acrylicNoiseImage());
}

void AcrylicBrush::paint(QPainter *painter)
{
    if (!m_device)
        return;
    // Lives until the function returns, so the painter made here stays valid for all the drawing
    // below.
    std::optional<QPainter> own;
    if (!painter) {
        own.emplace(m_device);
        painter = &*own;
    }
    if (!painter->isActive())
        return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (!m_clipPath.isEmpty())
        painter->setClipPath(m_clipPath);
    const QRect area = m_device->rect();
    if (m_image.isNull()) {
        QColor opaque = m_tintColor;
        opaque.setAlpha(255);
        painter->fillRect(area, opaque);
    } else {
        // Covers the whole area and keeps the proportions, with the excess past the right or
        // bottom edge: 200 x 100 on a 300 x 300 widget is drawn as 600 x 300.
        painter->drawImage(QPoint(0, 0), m_image.scaled(area.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    }
    // An image brush repeats the 64 x 64 tile over the area.
    painter->fillRect(area, QBrush(textureImage()));
    painter->restore();
}

void AcrylicBrush::setScreenCaptureEnabled(bool enabled)
{
    acrylicCaptureEnabled = enabled;
}

bool AcrylicBrush::isScreenCaptureEnabled()
{
    return acrylicCaptureEnabled;
}

bool AcrylicBrush::platformAllowsCapture(const QString &platformName)
{
    // The prefix test also catches variants such as "wayland-egl".
    return !platformName.startsWith(QLatin1String("wayland"), Qt::CaseSensitive);
}

bool AcrylicBrush::isScreenCaptureAvailable()
{
    return acrylicCaptureEnabled && platformAllowsCapture(QGuiApplication::platformName());
}

} // namespace LumoraQt
