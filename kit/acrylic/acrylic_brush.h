// The kit's frosted-glass background: the screen behind a popup, blurred, under a tint colour,
// a luminosity colour and a faint noise.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QSize>
#include <QString>

class QPainter;
class QPixmap;
class QWidget;

namespace LumoraQt {

// A separable Gaussian blur of standard deviation sigma (kernel radius trunc(4 sigma + 0.5)),
// done in place on 8-bit channels with mirrored edges. Alpha is never touched. When both
// maxSize dimensions are 0 or more the image is first scaled down to fit (never up); a
// brightFactor other than 1 then scales red, green and blue. The result is RGBA8888 for images
// with alpha, else RGB888. A null image gives a null image; sigma up to 1e-15 means no blur.
// Touches only its own copy, so it may run on any thread.
QImage gaussianBlur(const QImage &image, double sigma, double brightFactor = 1.0, const QSize &maxSize = QSize(-1, -1));
// The same for a file; an unreadable file gives a null image.
QImage gaussianBlur(const QString &path, double sigma, double brightFactor = 1.0, const QSize &maxSize = QSize(-1, -1));

// The kernel radius gaussianBlur uses for sigma: trunc(4 sigma + 0.5), so 9 taps for sigma 1.
int gaussianBlurRadius(double sigma);

// The 64 x 64 texture tile: luminosity colour, tint colour over it, then the noise picture at
// the noise opacity.
QImage acrylicTexture(const QColor &tintColor, const QColor &luminosityColor, double noiseOpacity, const QImage &noise);

// Captures, blurs and paints the acrylic background of one widget. Owned by that widget; GUI
// thread only. Without a blurred image (nothing grabbed, capture refused, unreadable file) it
// paints the tint made opaque.
class AcrylicBrush {
public:
    // A negative radius becomes 0; the noise opacity is limited to 0..1 (not-a-number gives 0).
    AcrylicBrush(QWidget *device, int blurRadius, const QColor &tintColor, const QColor &luminosityColor,
                 double noiseOpacity);

    QWidget *device() const { return m_device; }
    int blurRadius() const { return m_blurRadius; }
    QColor tintColor() const { return m_tintColor; }
    QColor luminosityColor() const { return m_luminosityColor; }
    double noiseOpacity() const { return m_noiseOpacity; }
    QPainterPath clipPath() const { return m_clipPath; }
    QSize blurPicSize() const { return m_blurPicSize; }
    QImage image() const { return m_image; }
    QImage originalImage() const { return m_originalImage; }
    bool isNull() const { return m_image.isNull(); }

    void setDevice(QWidget *device);
    void setTintColor(const QColor &color);
    void setLuminosityColor(const QColor &color);
    void setClipPath(const QPainterPath &path);
    // Stored as given; painting limits it to 0..1.
    void setNoiseOpacity(double opacity);
    // Takes effect at the next image.
    void setBlurPicSize(const QSize &size);
    // Blurs the original image again.
    void setBlurRadius(int radius);
    void setImage(const QImage &image);
    // True when the file gave a picture.
    bool setImage(const QString &path);
    void setPixmap(const QPixmap &pixmap);
    // Captures the screen under a global rectangle; an inverted rectangle changes nothing, and
    // where capture is unavailable the image becomes null.
    void grabImage(const QRect &rect);
    QImage textureImage() const;
    // With a null painter the brush paints on its device with a painter of its own.
    void paint(QPainter *painter = nullptr);

    static void setScreenCaptureEnabled(bool enabled);
    static bool isScreenCaptureEnabled();
    // False when switched off or on a platform whose name begins with "wayland", where a
    // client may not read the screen.
    static bool isScreenCaptureAvailable();
    // Tells whether the platform name allows capture, as isScreenCaptureAvailable judges it.
    static bool platformAllowsCapture(const QString &platformName);
    bool isAvailable() const { return isScreenCaptureAvailable(); }

private:
    void repaint();

    QWidget *m_device;
    QImage m_originalImage;
    QImage m_image;
    QSize m_blurPicSize{-1, -1};
    int m_blurRadius;
    QColor m_tintColor;
    QColor m_luminosityColor;
    double m_noiseOpacity;
    QPainterPath m_clipPath;
};

} // namespace LumoraQt
