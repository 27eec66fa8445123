// A round avatar: a picture cropped to a circle, or the upper-cased first character of its text
// on a translucent disc. The picture may come from a file, an animated file or a web address,
// downloaded in the background under a time and size limit.
#pragma once

#include "kit/label/image_label.h"

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QUrl>

class QMovie;
class QNetworkAccessManager;
class QNetworkReply;

namespace LumoraQt {

namespace Private {
// A valid address with a host whose scheme is http or https in any letter case.
bool isRemoteImageUrl(const QUrl &url);
} // namespace Private

class AvatarWidget : public ImageLabel {
    Q_OBJECT
    Q_PROPERTY(QString text READ text WRITE setText)
    Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    // A download that takes longer ends as a failure.
    static constexpr int defaultDownloadTimeoutMs = 30000;
    // A body above this ends as a failure, checked on the declared length and while it arrives.
    static constexpr qint64 defaultDownloadSizeLimit = 20 * 1024 * 1024;

    explicit AvatarWidget(QWidget *parent = nullptr);
    explicit AvatarWidget(const QString &pathOrUrl, QWidget *parent = nullptr);
    explicit AvatarWidget(const QPixmap &pixmap, QWidget *parent = nullptr);
    explicit AvatarWidget(const QImage &image, QWidget *parent = nullptr);
    ~AvatarWidget() override;

    int radius() const { return m_radius; }
    QColor lightBackgroundColor() const { return m_lightBackground; }
    QColor darkBackgroundColor() const { return m_darkBackground; }
    QSize sizeHint() const override;
    bool isDownloading() const { return m_pendingReply != nullptr; }

    // Limits of later downloads; tests shorten them.
    void setDownloadTimeout(int milliseconds) { m_downloadTimeoutMs = milliseconds; }
    void setDownloadSizeLimit(qint64 bytes) { m_downloadSizeLimit = bytes; }

public Q_SLOTS:
    void setText(const QString &text);
    // Values of 0 or less become 1; the widget is fixed to 2r x 2r.
    void setRadius(int radius);
    // Any new picture cancels the pending download and the avatar's movie.
    void setImage(const QImage &image);
    // A web address downloads; anything else is a file path.
    bool setImage(const QString &pathOrUrl);
    // False and nothing changed for an address that is not http(s) with a host. The current
    // picture stays until the download ends; only the newest request is shown or reported.
    bool setImageUrl(const QUrl &url);
    void setPixmap(const QPixmap &pixmap);
    bool setImagePath(const QString &path);
    void setBackgroundColor(const QColor &light, const QColor &dark);
    // A still or animated file; false when it cannot be read.
    bool setMoviePath(const QString &path);
    bool setGif(const QString &path) { return setMoviePath(path); }
    QMovie *movie() const { return m_movie; }

Q_SIGNALS:
    void radiusChanged(int radius);
    void imageLoaded(const QImage &image);
    // A failed, refused, oversized, stalled or undecodable download of this address.
    void imageLoadFailed(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void cancelDownload();
    void dropMovie();
    void onMovieFrame();
    void onReplyFinished(QNetworkReply *reply, const QUrl &url);

    int m_radius = 0;
    QColor m_lightBackground{0, 0, 0, 50};
    QColor m_darkBackground{255, 255, 255, 50};
    QMovie *m_movie = nullptr;
    QNetworkAccessManager *m_network = nullptr;
    QNetworkReply *m_pendingReply = nullptr;
    int m_downloadTimeoutMs = defaultDownloadTimeoutMs;
    qint64 m_downloadSizeLimit = defaultDownloadSizeLimit;
};

} // namespace LumoraQt
