/*
 * Paints a picture cropped to a circle, or a single letter on a disc while there is no picture.
 * Pictures come from memory, from a still or animated file, or from a download, and all end up in
 * ImageLabel::setImage. That call fixes the widget to the picture's own size, so the code here
 * fixes it back to the diameter afterwards. A new source first drops the running movie and cancels
 * the request in m_pendingReply, which marks the one reply whose result may still be shown.
 */
#include "kit/label/avatar_widget.h"

#include "kit/config.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QImageReader>
#include <QMovie>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

namespace LumoraQt {

bool Private::isRemoteImageUrl(const QUrl &url)
{
    // The host test keeps file paths out: "C:/a.png" parses as scheme "c" with no host, so
    // setImagePath treats it as a file.
    if (!url.isValid() || url.host(QUrl::FullyDecoded).isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

AvatarWidget::AvatarWidget(QWidget *parent)
    : ImageLabel(parent)
{
    setAttribute(Qt::WA_StyledBackground);
    setRadius(48);
    LumoraStyleSheet::setRole(this, QStringLiteral("AvatarWidget"));
}

AvatarWidget::AvatarWidget(const QString &pathOrUrl, QWidget *parent)
    : AvatarWidget(parent)
{
    setImage(pathOrUrl);
}

AvatarWidget::AvatarWidget(const QPixmap &pixmap, QWidget *parent)
    : AvatarWidget(parent)
{
    setPixmap(pixmap);
    setRadius(radius());
}

AvatarWidget::AvatarWidget(const QImage &image, QWidget *parent)
    : AvatarWidget(parent)
{
    setImage(image);
    setRadius(radius());
}

AvatarWidget::~AvatarWidget()
{
    // The reply must not call back into a half-destroyed avatar.
    cancelDownload();
}

QSize AvatarWidget::sizeHint() const
{
    return QSize(2 * m_radius, 2 * m_radius);
}

void AvatarWidget::setText(const QString &text)
{
    if (text == QLabel::text())
        return;
    QLabel::setText(text);
    update();
}

void AvatarWidget::setRadius(int radius)
{
    // The radius is also the font's pixel size, which must be above 0: a radius of 0 becomes 1 and
    // the widget 2 x 2.
    radius = qMax(1, radius);
    const bool changed = radius != m_radius;
    m_radius = radius;
    setFixedSize(sizeHint());
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(radius);
    font.setWeight(QFont::Normal);
    setFont(font);
    updateGeometry();
    update();
    if (changed)
        Q_EMIT radiusChanged(radius);
}

void AvatarWidget::setImage(const QImage &image)
{
    dropMovie();
    cancelDownload();
    // A null image leaves the size alone and brings back the letter, since the text is kept apart
    // from the picture.
    ImageLabel::setImage(image);
    setFixedSize(sizeHint());
}

bool AvatarWidget::setImage(const QString &pathOrUrl)
{
    return setImagePath(pathOrUrl);
}

void AvatarWidget::setPixmap(const QPixmap &pixmap)
{
    setImage(pixmap.toImage());
}

bool AvatarWidget::setImagePath(const QString &path)
{
    const QUrl url = QUrl(path, QUrl::TolerantMode);
    // For a web address, true only means that the download has started; the outcome arrives as
    // imageLoaded or imageLoadFailed.
    if (Private::isRemoteImageUrl(url))
        return setImageUrl(url);
    return setMoviePath(path);
}

void AvatarWidget::setBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightBackground = light;
    m_darkBackground = dark;
    update();
}

bool AvatarWidget::setImageUrl(const QUrl &url)
{
    if (!Private::isRemoteImageUrl(url))
        return false;
    dropMovie();
    cancelDownload();
    if (!m_network)
        m_network = new QNetworkAccessManager(this);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(m_downloadTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    m_pendingReply = reply;
    const qint64 limit = m_downloadSizeLimit;
    // An avatar is small: a body past the limit is aborted rather than buffered whole.
    const auto refuseOversized = [reply, limit](qint64 received, qint64 total) {
        // The total is -1 while the length is unknown, so then only the received count can trip
        // the limit. The abort ends in onReplyFinished as an error.
        if (received > limit || total > limit)
            reply->abort();
    };
    // The declared length is checked as soon as the headers arrive, before the body is
    // transferred.
    connect(reply, &QNetworkReply::metaDataChanged, this, [reply, limit] {
        const QVariant declared = reply->header(QNetworkRequest::ContentLengthHeader);
        if (declared.isValid() && declared.toLongLong() > limit)
            reply->abort();
    });
    connect(reply, &QNetworkReply::downloadProgress, this, refuseOversized);
    // The captured url is the requested one, so after a redirect a failure still names the address
    // the caller passed.
    connect(reply, &QNetworkReply::finished, this, [this, reply, url] { onReplyFinished(reply, url); });
    return true;
}

void AvatarWidget::onReplyFinished(QNetworkReply *reply, const QUrl &url)
{
    if (reply != m_pendingReply) {
        reply->deleteLater();
        return;
    }
    // Cleared before any signal goes out, so a connected slot sees isDownloading() as false and
    // can start another download.
    m_pendingReply = nullptr;
    if (reply->error() != QNetworkReply::NoError) {
        reply->deleteLater();
        Q_EMIT imageLoadFailed(url);
        return;
    }
    const QByteArray data = reply->readAll();
    reply->deleteLater();
    QImage image;
    // A body that is too large or is no image leaves the current picture in place.
    if (data.size() > m_downloadSizeLimit || !image.loadFromData(data)) {
        Q_EMIT imageLoadFailed(url);
        return;
    }
    dropMovie();
    ImageLabel::setImage(image);
    setFixedSize(sizeHint());
    Q_EMIT imageLoaded(image);
}

void AvatarWidget::cancelDownload()
{
    if (!m_pendingReply)
        return;
    QNetworkReply *reply = m_pendingReply;
    // Clearing the pointer and disconnecting come before abort(), which emits finished at once;
    // otherwise replacing a picture would report a failure for the old address.
    m_pendingReply = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
}

void AvatarWidget::dropMovie()
{
    if (!m_movie)
        return;
    m_movie->stop();
    disconnect(m_movie, nullptr, this, nullptr);
    // Deletion is deferred because the call may come from a slot of the movie's own signal. The
    // last frame stays visible as the current image.
    m_movie->deleteLater();
    m_movie = nullptr;
}

bool AvatarWidget::setMoviePath(const QString &path)
{
    cancelDownload();
    QImageReader reader(path);
    // This asks whether the format can animate, not how many frames there are, so a GIF with one
    // frame also goes through QMovie.
    const bool animated = reader.supportsAnimation();
    dropMovie();
    bool loaded = false;
    if (animated) {
        auto *movie = new QMovie(path, QByteArray(), this);
        if (!movie->isValid()) {
            movie->deleteLater();
            return false;
        }
        m_movie = movie;
        connect(movie, &QMovie::frameChanged, this, &AvatarWidget::onMovieFrame);
        // onMovieFrame passes frames to ImageLabel::setImage, which fixes the widget to the
        // frame's size, so the movie is scaled to the widget before it starts.
        movie->setScaledSize(size());
        movie->start();
        // A file with a valid header but no readable frame would blank the avatar.
        if (movie->currentImage().isNull()) {
            dropMovie();
            setFixedSize(sizeHint());
            return false;
        }
        onMovieFrame();
        loaded = true;
    } else {
        loaded = ImageLabel::setImagePath(path);
    }
    setFixedSize(sizeHint());
    return loaded;
}

void AvatarWidget::onMovieFrame()
{
    if (!m_movie)
        return;
    // ImageLabel::setImage ends the movie held by ImageLabel, not the avatar's own m_movie, so
    // playback goes on.
    ImageLabel::setImage(m_movie->currentImage());
    update();
}

void AvatarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    const QRect area = rect();
    const QImage picture = image();
    if (picture.isNull()) {
        const QString letters = text();
        if (letters.isEmpty())
            return;
        const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
        painter.setPen(Qt::NoPen);
        painter.setBrush(dark ? m_darkBackground : m_lightBackground);
        painter.drawEllipse(area);
        painter.setFont(font());
        painter.setPen(dark ? Qt::white : Qt::black);
        painter.drawText(area, Qt::AlignCenter, letters.left(1).toUpper());
        return;
    }
    const qreal ratio = devicePixelRatioF();
    // Scaled in device pixels until both sides cover the circle, then cut to the middle square.
    // With radius 48 and ratio 2, a 300 x 200 picture becomes 288 x 192, side is 192 and the copy
    // starts at (48, 0).
    const QImage scaled = picture.scaled(qRound(width() * ratio), qRound(height() * ratio),
                                         Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const int side = int(2 * m_radius * ratio);
    const QImage square = scaled.copy((scaled.width() - side) / 2, (scaled.height() - side) / 2, side, side);
    QPainterPath circle;
    circle.addEllipse(QRectF(area));
    painter.setClipPath(circle);
    painter.setPen(Qt::NoPen);
    painter.drawImage(QRectF(area), square, QRectF(square.rect()));
}

} // namespace LumoraQt
