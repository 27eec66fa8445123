// A round avatar: an image clipped to a circle, or the upper-cased first character of its text
// on a background disc.
#pragma once

#include <QColor>
#include <QImage>
#include <QLabel>
#include <QPixmap>

namespace LumoraQt {

class AvatarWidget : public QLabel {
    Q_OBJECT
    Q_PROPERTY(int radius READ radius WRITE setRadius NOTIFY radiusChanged)
public:
    explicit AvatarWidget(QWidget *parent = nullptr);

    int radius() const { return m_radius; }
    QString text() const { return m_text; }
    QImage image() const { return m_image; }
    QColor lightBackgroundColor() const { return m_lightBackground; }
    QColor darkBackgroundColor() const { return m_darkBackground; }

public Q_SLOTS:
    // Values of 0 or less become 1; the widget is fixed to 2r x 2r.
    void setRadius(int radius);
    // Only its first character is drawn, and only while there is no image.
    void setText(const QString &text);
    // Invalid colours fall back to the accent colour.
    void setBackgroundColor(const QColor &light, const QColor &dark);
    void setImage(const QImage &image);
    void setPixmap(const QPixmap &pixmap);
    // Loads a local image file (the first frame of an animated one); false when it cannot be
    // read. Web addresses are not fetched and give false.
    bool setImagePath(const QString &path);

Q_SIGNALS:
    void radiusChanged(int radius);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_radius = 48;
    QString m_text;
    QImage m_image;
    QColor m_lightBackground;
    QColor m_darkBackground;
};

} // namespace LumoraQt
