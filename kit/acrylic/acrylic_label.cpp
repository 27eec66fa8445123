/*
 * Shows a picture file blurred under a tint and noise, with the blur done off the GUI thread.
 * AcrylicLabel hands the path to its BlurCoverThread, which emits the finished QImage; a queued
 * connection carries it back to the label, where it becomes a pixmap. The texture is a child label
 * kept at the parent's size. The request fields are shared by both threads and guarded by the
 * mutex.
 */
#include "kit/acrylic/acrylic_label.h"

#include "kit/acrylic/acrylic_brush.h"

#include <QMutexLocker>
#include <QPainter>
#include <QResizeEvent>

namespace LumoraQt {

// ---- BlurCoverThread ----

BlurCoverThread::BlurCoverThread(QObject *parent)
    : QThread(parent)
{
}

// Destroying a QThread that still runs is fatal, so this blocks until the current blur is done.
BlurCoverThread::~BlurCoverThread()
{
    wait();
}

// There is one request slot, not a queue: a newer request overwrites one that has not been taken
// yet. A maxSize with a negative side leaves the earlier limit in force.
void BlurCoverThread::blur(const QString &path, int radius, const QSize &maxSize)
{
    {
        QMutexLocker locker(&m_mutex);
        m_imagePath = path;
        m_blurRadius = radius;
        if (maxSize.width() >= 0 && maxSize.height() >= 0)
            m_maxSize = maxSize;
        m_pending = true;
    }
    start();
}

QString BlurCoverThread::imagePath() const
{
    QMutexLocker locker(&m_mutex);
    return m_imagePath;
}

int BlurCoverThread::blurRadius() const
{
    QMutexLocker locker(&m_mutex);
    return m_blurRadius;
}

QSize BlurCoverThread::maxSize() const
{
    QMutexLocker locker(&m_mutex);
    return m_maxSize;
}

void BlurCoverThread::run()
{
    // A request that arrives during a blur sets m_pending again, so the loop makes another round.
    for (;;) {
        QString path;
        int radius;
        QSize maxSize;
        {
            QMutexLocker locker(&m_mutex);
            if (!m_pending)
                return;
            // The flag is cleared and the fields are copied under one lock, so they belong to the
            // same request. The blur itself runs unlocked and does not hold up callers of blur()
            // or the getters.
            m_pending = false;
            path = m_imagePath;
            radius = m_blurRadius;
            maxSize = m_maxSize;
        }
        // The label's picture is darkened to 85 % as well.
        if (!path.isEmpty())
            Q_EMIT blurFinished(gaussianBlur(path, radius, 0.85, maxSize));
    }
}

// ---- AcrylicTextureLabel ----

AcrylicTextureLabel::AcrylicTextureLabel(const QColor &tintColor, const QColor &luminosityColor, double noiseOpacity,
                                         QWidget *parent)
    : QLabel(parent)
    , m_tintColor(tintColor)
    , m_luminosityColor(luminosityColor)
    , m_noiseOpacity(noiseOpacity)
    , m_noiseImage(QStringLiteral(":/qlumorawidgets/images/acrylic/noise.png"))
{
    // Keeps the background unfilled, so the blurred picture of the parent shows through the
    // texture.
    setAttribute(Qt::WA_TranslucentBackground);
}

void AcrylicTextureLabel::setTintColor(const QColor &color)
{
    m_tintColor = color;
    update();
}

void AcrylicTextureLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), QBrush(acrylicTexture(m_tintColor, m_luminosityColor, m_noiseOpacity, m_noiseImage)));
}

// ---- AcrylicLabel ----

AcrylicLabel::AcrylicLabel(int blurRadius, const QColor &tintColor, const QColor &luminosityColor,
                           const QSize &maxBlurSize, QWidget *parent)
    : QLabel(parent)
    , m_blurRadius(blurRadius)
    , m_maxBlurSize(maxBlurSize)
    , m_textureLabel(new AcrylicTextureLabel(tintColor, luminosityColor, 0.03, this))
    , m_blurThread(new BlurCoverThread(this))
{
    // The signal comes from the worker thread; queuing runs the slot in the label's thread, where
    // pixmaps and widgets may be touched.
    connect(m_blurThread, &BlurCoverThread::blurFinished, this, &AcrylicLabel::onBlurFinished, Qt::QueuedConnection);
}

AcrylicLabel::AcrylicLabel(int blurRadius, const QColor &tintColor, QWidget *parent)
    : AcrylicLabel(blurRadius, tintColor, QColor(255, 255, 255, 0), QSize(-1, -1), parent)
{
}

void AcrylicLabel::setImage(const QString &path)
{
    m_imagePath = path;
    m_blurThread->blur(path, m_blurRadius, m_maxBlurSize);
}

void AcrylicLabel::setTintColor(const QColor &color)
{
    m_textureLabel->setTintColor(color);
}

void AcrylicLabel::onBlurFinished(const QImage &image)
{
    // Kept at full size as the source for later scaling. adjustSize then fits the label to it.
    m_blurPixmap = QPixmap::fromImage(image);
    setPixmap(m_blurPixmap);
    adjustSize();
}

void AcrylicLabel::resizeEvent(QResizeEvent *event)
{
    QLabel::resizeEvent(event);
    m_textureLabel->resize(size());
    // Scales from the kept pixmap, not the one on show, so repeated resizing does not add up
    // losses. An equal size needs no scaling.
    if (!m_blurPixmap.isNull() && m_blurPixmap.size() != size())
        setPixmap(m_blurPixmap.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
}

} // namespace LumoraQt
