// Labels that show pictures: ImageLabel (still or animated, sized to the picture, each corner
// rounded on its own, clickable) and PixmapLabel (one pixmap stretched over the label).
#pragma once

#include <QImage>
#include <QLabel>
#include <QPixmap>

class QMovie;

namespace LumoraQt {

class ImageLabel : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int borderRadius READ borderRadius WRITE setBorderRadius)
    Q_PROPERTY(int topLeftRadius READ topLeftRadius WRITE setTopLeftRadius)
    Q_PROPERTY(int topRightRadius READ topRightRadius WRITE setTopRightRadius)
    Q_PROPERTY(int bottomLeftRadius READ bottomLeftRadius WRITE setBottomLeftRadius)
    Q_PROPERTY(int bottomRightRadius READ bottomRightRadius WRITE setBottomRightRadius)
public:
    explicit ImageLabel(QWidget *parent = nullptr);
    explicit ImageLabel(const QImage &image, QWidget *parent = nullptr);
    explicit ImageLabel(const QPixmap &pixmap, QWidget *parent = nullptr);
    explicit ImageLabel(const QString &path, QWidget *parent = nullptr);

    QImage image() const { return m_image; }
    QPixmap imagePixmap() const { return QPixmap::fromImage(m_image); }
    bool isNull() const { return m_image.isNull(); }
    QMovie *imageMovie() const { return m_movie; }

    int borderRadius() const { return m_topLeftRadius; }
    int topLeftRadius() const { return m_topLeftRadius; }
    int topRightRadius() const { return m_topRightRadius; }
    int bottomLeftRadius() const { return m_bottomLeftRadius; }
    int bottomRightRadius() const { return m_bottomRightRadius; }

public Q_SLOTS:
    // Ends a running movie; a non-null picture fixes the label to its size.
    void setImage(const QImage &image);
    void setPixmap(const QPixmap &pixmap);
    // A still or animated file; false and nothing changed when it cannot be read.
    bool setImagePath(const QString &path);
    // Negative radii are 0.
    void setBorderRadius(int topLeft, int topRight, int bottomLeft, int bottomRight);
    void setBorderRadius(int radius);
    void setTopLeftRadius(int radius);
    void setTopRightRadius(int radius);
    void setBottomLeftRadius(int radius);
    void setBottomRightRadius(int radius);
    // Keep the aspect (the other side truncated); nothing without a picture.
    void scaledToWidth(int width);
    void scaledToHeight(int height);
    void setScaledSize(const QSize &size);
    // The label takes the movie and starts it; null ends the running one, keeping its last frame.
    void setMovie(QMovie *movie);

Q_SIGNALS:
    // A left button released inside the label.
    void clicked();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void showMovieFrame();

    QImage m_image;
    QImage m_scaled;
    qint64 m_scaledKey = 0;
    int m_topLeftRadius = 0;
    int m_topRightRadius = 0;
    int m_bottomLeftRadius = 0;
    int m_bottomRightRadius = 0;
    QMovie *m_movie = nullptr;
};

class PixmapLabel : public QLabel {
    Q_OBJECT
public:
    explicit PixmapLabel(QWidget *parent = nullptr);

    QPixmap pixmap() const { return m_pixmap; }

public Q_SLOTS:
    // Fixes the label to the pixmap's size.
    void setPixmap(const QPixmap &pixmap);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_pixmap;
};

} // namespace LumoraQt
