/*
 * Shows a still image or the current movie frame stretched over the whole widget, with optionally
 * rounded corners, and reports left clicks. Both sources feed m_image: setImage stores a picture
 * after ending the movie, while setMovie takes ownership of a movie and showMovieFrame copies each
 * new frame. The widget takes the size of a new picture or first frame, and the scaling methods
 * change only that size, leaving the stretching to paintEvent. PixmapLabel is a plainer label that
 * draws a pixmap of its own.
 */
#include "kit/label/image_label.h"

#include "kit/style_sheet.h"

#include <QImageReader>
#include <QMouseEvent>
#include <QMovie>
#include <QPainter>
#include <QPainterPath>

namespace LumoraQt {

ImageLabel::ImageLabel(QWidget *parent)
    : QLabel(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("ImageLabel"));
}

ImageLabel::ImageLabel(const QImage &image, QWidget *parent)
    : ImageLabel(parent)
{
    setImage(image);
}

ImageLabel::ImageLabel(const QPixmap &pixmap, QWidget *parent)
    : ImageLabel(parent)
{
    setPixmap(pixmap);
}

ImageLabel::ImageLabel(const QString &path, QWidget *parent)
    : ImageLabel(parent)
{
    setImagePath(path);
}

void ImageLabel::setImage(const QImage &image)
{
    // The old movie has to end first, or its next frame would overwrite the new picture.
    setMovie(nullptr);
    m_image = image;
    if (!m_image.isNull())
        setFixedSize(m_image.size());
    update();
}

void ImageLabel::setPixmap(const QPixmap &pixmap)
{
    setImage(pixmap.toImage());
}

bool ImageLabel::setImagePath(const QString &path)
{
    // The reader's allocation limit refuses absurd pictures instead of exhausting memory.
    QImageReader reader(path);
    if (reader.supportsAnimation()) {
        auto *movie = new QMovie(path, QByteArray(), this);
        // A file that cannot be opened as a movie or read as an image returns false and leaves the
        // current content as it was.
        if (!movie->isValid()) {
            delete movie;
            return false;
        }
        setMovie(movie);
        return true;
    }
    const QImage image = reader.read();
    if (image.isNull())
        return false;
    setImage(image);
    return true;
}

// The order is by rows, top left, top right, bottom left, bottom right, not clockwise. Negative
// radii count as 0, a square corner.
void ImageLabel::setBorderRadius(int topLeft, int topRight, int bottomLeft, int bottomRight)
{
    m_topLeftRadius = qMax(0, topLeft);
    m_topRightRadius = qMax(0, topRight);
    m_bottomLeftRadius = qMax(0, bottomLeft);
    m_bottomRightRadius = qMax(0, bottomRight);
    update();
}

void ImageLabel::setBorderRadius(int radius)
{
    setBorderRadius(radius, radius, radius, radius);
}

void ImageLabel::setTopLeftRadius(int radius)
{
    setBorderRadius(radius, m_topRightRadius, m_bottomLeftRadius, m_bottomRightRadius);
}

void ImageLabel::setTopRightRadius(int radius)
{
    setBorderRadius(m_topLeftRadius, radius, m_bottomLeftRadius, m_bottomRightRadius);
}

void ImageLabel::setBottomLeftRadius(int radius)
{
    setBorderRadius(m_topLeftRadius, m_topRightRadius, radius, m_bottomRightRadius);
}

void ImageLabel::setBottomRightRadius(int radius)
{
    setBorderRadius(m_topLeftRadius, m_topRightRadius, m_bottomLeftRadius, radius);
}

void ImageLabel::scaledToWidth(int width)
{
    if (isNull())
        return;
    // A 300 x 200 picture scaled to width 150 gets height 100; fractions are cut off. The null
    // check above also prevents a division by zero.
    const int height = int(m_image.height() * (double(width) / m_image.width()));
    setScaledSize(QSize(width, height));
}

void ImageLabel::scaledToHeight(int height)
{
    if (isNull())
        return;
    const int width = int(m_image.width() * (double(height) / m_image.height()));
    setScaledSize(QSize(width, height));
}

void ImageLabel::setScaledSize(const QSize &size)
{
    if (isNull())
        return;
    // A still picture keeps its full pixels in m_image, so repeated scaling does not wear it down;
    // a movie delivers its later frames at the new size.
    setFixedSize(size);
    if (m_movie)
        m_movie->setScaledSize(size);
}

void ImageLabel::setMovie(QMovie *movie)
{
    if (m_movie) {
        m_movie->stop();
        disconnect(m_movie, nullptr, this, nullptr);
        // Deferred, because the replacement may be made from a slot of the old movie's signal.
        m_movie->deleteLater();
    }
    m_movie = movie;
    if (!m_movie)
        return;
    m_movie->setParent(this);
    connect(m_movie, &QMovie::frameChanged, this, &ImageLabel::showMovieFrame);
    // start() reads the first frame, so currentImage() below has something to return and can give
    // the widget its size.
    m_movie->start();
    m_image = m_movie->currentImage();
    if (!m_image.isNull())
        setFixedSize(m_image.size());
    update();
}

void ImageLabel::showMovieFrame()
{
    if (!m_movie)
        return;
    // The size is left alone here, so one set by setScaledSize survives the following frames.
    m_image = m_movie->currentImage();
    update();
}

void ImageLabel::paintEvent(QPaintEvent *)
{
    if (m_image.isNull())
        return;
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const qreal ratio = devicePixelRatioF();
    // Scaling to device pixels keeps the picture sharp: a width of 101 at ratio 1.5 gives 152
    // pixels, drawn back onto 101 logical units.
    const QSize target(qRound(width() * ratio), qRound(height() * ratio));
    const QImage *shown = &m_image;
    if (m_image.size() != target) {
        // One scaled copy per size and picture, so steady repaints never rescale.
        if (m_scaled.size() != target || m_scaledKey != m_image.cacheKey()) {
            m_scaled = m_image.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            m_scaledKey = m_image.cacheKey();
        }
        shown = &m_scaled;
    }
    const int w = width();
    const int h = height();
    const int tl = m_topLeftRadius;
    const int tr = m_topRightRadius;
    const int bl = m_bottomLeftRadius;
    const int br = m_bottomRightRadius;
    // The outline runs clockwise from the top edge, and each -90 sweep turns one corner. With w
    // 200 and tr 10, the arc's box starts at x 180 and is 20 wide, leading from (190, 0) to (200,
    // 10). A radius of 0 gets a plain line to the corner instead.
    if (tl > 0 || tr > 0 || bl > 0 || br > 0) {
        QPainterPath path;
        path.moveTo(tl, 0);
        path.lineTo(w - tr, 0);
        if (tr < 1)
            path.lineTo(w, 0);
        else
            path.arcTo(w - 2 * tr, 0, 2 * tr, 2 * tr, 90, -90);
        path.lineTo(w, h - br);
        if (br < 1)
            path.lineTo(w, h);
        else
            path.arcTo(w - 2 * br, h - 2 * br, 2 * br, 2 * br, 0, -90);
        path.lineTo(bl, h);
        if (bl < 1)
            path.lineTo(0, h);
        else
            path.arcTo(0, h - 2 * bl, 2 * bl, 2 * bl, -90, -90);
        path.lineTo(0, tl);
        if (tl < 1)
            path.lineTo(0, 0);
        else
            path.arcTo(0, 0, 2 * tl, 2 * tl, -180, -90);
        path.closeSubpath();
        painter.setClipPath(path);
    }
    painter.setPen(Qt::NoPen);
    painter.drawImage(QRectF(0, 0, w, h), *shown, QRectF(shown->rect()));
}

void ImageLabel::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the widget after a press inside is no click. The signal comes last, after
    // QLabel has handled the event.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT clicked();
}

PixmapLabel::PixmapLabel(QWidget *parent)
    : QLabel(parent)
{
}

void PixmapLabel::setPixmap(const QPixmap &pixmap)
{
    m_pixmap = pixmap;
    setFixedSize(pixmap.size());
    update();
}

void PixmapLabel::paintEvent(QPaintEvent *event)
{
    // Until a pixmap is set, QLabel paints as usual, so its text still shows.
    if (m_pixmap.isNull()) {
        QLabel::paintEvent(event);
        return;
    }
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::NoPen);
    painter.drawPixmap(rect(), m_pixmap);
}

} // namespace LumoraQt
