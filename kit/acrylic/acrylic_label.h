// A label showing a picture blurred off the GUI thread under an acrylic texture layer.
#pragma once

#include <QImage>
#include <QLabel>
#include <QMutex>
#include <QPixmap>
#include <QSize>
#include <QThread>

namespace LumoraQt {

// Loads and blurs one picture file at a time on its own thread. Requests that arrive while a
// blur runs overwrite each other; only the newest is served next, and every finished blur is
// emitted (a null image for an unreadable file), so a receiver may see an older result first.
class BlurCoverThread : public QThread {
    Q_OBJECT
public:
    explicit BlurCoverThread(QObject *parent = nullptr);
    // Waits for a running blur to finish.
    ~BlurCoverThread() override;

    // A maxSize with a negative dimension keeps the previous one.
    void blur(const QString &path, int radius, const QSize &maxSize);
    QString imagePath() const;
    int blurRadius() const;
    QSize maxSize() const;

Q_SIGNALS:
    void blurFinished(const QImage &image);

protected:
    void run() override;

private:
    mutable QMutex m_mutex;
    QString m_imagePath;
    int m_blurRadius = 7;
    QSize m_maxSize{-1, -1};
    bool m_pending = false;
};

// The texture layer alone: tint over luminosity with noise, drawn over whatever lies below.
class AcrylicTextureLabel : public QLabel {
    Q_OBJECT
public:
    AcrylicTextureLabel(const QColor &tintColor, const QColor &luminosityColor, double noiseOpacity,
                        QWidget *parent = nullptr);

    QColor tintColor() const { return m_tintColor; }
    QColor luminosityColor() const { return m_luminosityColor; }
    double noiseOpacity() const { return m_noiseOpacity; }
    QImage noiseImage() const { return m_noiseImage; }
    void setTintColor(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tintColor;
    QColor m_luminosityColor;
    double m_noiseOpacity;
    QImage m_noiseImage;
};

class AcrylicLabel : public QLabel {
    Q_OBJECT
public:
    AcrylicLabel(int blurRadius, const QColor &tintColor, const QColor &luminosityColor, const QSize &maxBlurSize,
                 QWidget *parent = nullptr);
    AcrylicLabel(int blurRadius, const QColor &tintColor, QWidget *parent = nullptr);

    // Starts blurring the file on the worker; the picture appears when it is done.
    void setImage(const QString &path);
    void setTintColor(const QColor &color);
    int blurRadius() const { return m_blurRadius; }
    void setBlurRadius(int radius) { m_blurRadius = radius; }
    QSize maxBlurSize() const { return m_maxBlurSize; }
    void setMaxBlurSize(const QSize &size) { m_maxBlurSize = size; }
    QString imagePath() const { return m_imagePath; }
    QPixmap blurPixmap() const { return m_blurPixmap; }
    AcrylicTextureLabel *acrylicTextureLabel() const { return m_textureLabel; }
    BlurCoverThread *blurThread() const { return m_blurThread; }

public Q_SLOTS:
    void onBlurFinished(const QImage &image);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QString m_imagePath;
    QPixmap m_blurPixmap;
    int m_blurRadius;
    QSize m_maxBlurSize;
    AcrylicTextureLabel *m_textureLabel;
    BlurCoverThread *m_blurThread;
};

} // namespace LumoraQt
