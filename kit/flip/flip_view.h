// An image pager: one image of a list at a time in a fixed-size, optionally rounded frame, with
// two arrow buttons that fade in while the mouse is over the view, and the mouse wheel.
#pragma once

#include <QImage>
#include <QList>
#include <QPixmap>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QWidget>

class QPropertyAnimation;

namespace LumoraQt {

class FlipView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QSize itemSize READ itemSize WRITE setItemSize)
    Q_PROPERTY(int borderRadius READ borderRadius WRITE setBorderRadius)
    Q_PROPERTY(int spacing READ spacing WRITE setSpacing)
    Q_PROPERTY(Qt::AspectRatioMode aspectRatioMode READ aspectRatioMode WRITE setAspectRatioMode)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(double previousButtonOpacity READ previousButtonOpacity WRITE setPreviousButtonOpacity)
    Q_PROPERTY(double nextButtonOpacity READ nextButtonOpacity WRITE setNextButtonOpacity)
public:
    explicit FlipView(Qt::Orientation orientation, QWidget *parent = nullptr);
    explicit FlipView(QWidget *parent = nullptr);

    Qt::Orientation orientation() const { return m_orientation; }
    bool isHorizontal() const { return m_orientation == Qt::Horizontal; }
    QSize itemSize() const { return m_itemSize; }
    int borderRadius() const { return m_borderRadius; }
    // Stored and reported only; the drawing does not use it.
    int spacing() const { return m_spacing; }
    Qt::AspectRatioMode aspectRatioMode() const { return m_aspectRatioMode; }
    int currentIndex() const { return m_currentIndex; }
    double previousButtonOpacity() const { return m_previousButtonOpacity; }
    double nextButtonOpacity() const { return m_nextButtonOpacity; }
    int count() const { return int(m_images.size()); }
    // A null image for an index out of range.
    QImage image(int index) const;
    QSize sizeHint() const override;

    // Where the image and the two arrows go in the current widget size.
    QRectF imageRect() const;
    QRect previousButtonRect() const;
    QRect nextButtonRect() const;
    void setPreviousButtonOpacity(double opacity);
    void setNextButtonOpacity(double opacity);

public Q_SLOTS:
    void setItemSize(const QSize &size);
    void setBorderRadius(int radius);
    void setSpacing(int spacing);
    void setAspectRatioMode(Qt::AspectRatioMode mode);
    // Out-of-range indexes and the current one are ignored.
    void setCurrentIndex(int index);
    void scrollPrevious();
    void scrollNext();
    // Null images are ignored; the first image makes the index 0 without a signal.
    void addImage(const QImage &image);
    void addImage(const QPixmap &pixmap);
    // False for a file that cannot be read as an image; nothing changes then.
    bool addImage(const QString &path);
    void addImages(const QList<QImage> &images);
    void addImages(const QList<QPixmap> &pixmaps);
    void addImages(const QList<QString> &paths);
    // Back to no images and index -1, without a signal.
    void clear();

Q_SIGNALS:
    void currentIndexChanged(int index);

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void updateButtonOpacityForCurrentIndex(bool animated);
    void fadeButton(QPropertyAnimation *animation, double current, double target);
    void updateCursorForPosition(const QPoint &pos);
    void paintButton(QPainter &painter, const QRect &rect, bool previous, double opacity);

    Qt::Orientation m_orientation;
    QSize m_itemSize{480, 270};
    int m_borderRadius = 0;
    int m_spacing = 0;
    Qt::AspectRatioMode m_aspectRatioMode = Qt::IgnoreAspectRatio;
    QList<QImage> m_images;
    int m_currentIndex = -1;
    bool m_hovered = false;
    QPoint m_lastMousePosition;
    bool m_previousPressed = false;
    bool m_nextPressed = false;
    bool m_wheelLock = false;
    double m_previousButtonOpacity = 0;
    double m_nextButtonOpacity = 0;
    QPropertyAnimation *m_previousAnimation = nullptr;
    QPropertyAnimation *m_nextAnimation = nullptr;
};

class HorizontalFlipView : public FlipView {
    Q_OBJECT
public:
    explicit HorizontalFlipView(QWidget *parent = nullptr);
};

class VerticalFlipView : public FlipView {
    Q_OBJECT
public:
    explicit VerticalFlipView(QWidget *parent = nullptr);
};

} // namespace LumoraQt
