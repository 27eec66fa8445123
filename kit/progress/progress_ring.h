// Circular progress: the determinate ring (a ProgressBar drawn as an arc growing clockwise from
// 12 o'clock, with an optional value text) and the busy ring (an arc turning in a 2 s loop).
#pragma once

#include "kit/progress/progress_bar.h"

namespace LumoraQt {

class ProgressRing : public ProgressBar {
    Q_OBJECT
    Q_PROPERTY(int strokeWidth READ strokeWidth WRITE setStrokeWidth)
public:
    explicit ProgressRing(QWidget *parent = nullptr, bool useAni = true);

    int strokeWidth() const { return m_strokeWidth; }
    // The text centred in the widget font, black (light) or white (dark).
    void drawText(QPainter *painter, const QString &text) const;

public Q_SLOTS:
    // Never below 1; an equal width does nothing.
    void setStrokeWidth(int width);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_strokeWidth = 6;
};

class IndeterminateProgressRing : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(int startAngle READ startAngle WRITE setStartAngle)
    Q_PROPERTY(int spanAngle READ spanAngle WRITE setSpanAngle)
    Q_PROPERTY(int strokeWidth READ strokeWidth WRITE setStrokeWidth)
    Q_PROPERTY(QColor lightBarColor READ lightBarColor WRITE setLightBarColor)
    Q_PROPERTY(QColor darkBarColor READ darkBarColor WRITE setDarkBarColor)
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor)
    Q_PROPERTY(QPropertyAnimation *startAngleAni1 READ startAngleAni1)
    Q_PROPERTY(QPropertyAnimation *startAngleAni2 READ startAngleAni2)
    Q_PROPERTY(QPropertyAnimation *spanAngleAni1 READ spanAngleAni1)
    Q_PROPERTY(QPropertyAnimation *spanAngleAni2 READ spanAngleAni2)
    Q_PROPERTY(QSequentialAnimationGroup *startAngleAniGroup READ startAngleAniGroup)
    Q_PROPERTY(QSequentialAnimationGroup *spanAngleAniGroup READ spanAngleAniGroup)
    Q_PROPERTY(QParallelAnimationGroup *aniGroup READ aniGroup)
public:
    explicit IndeterminateProgressRing(QWidget *parent = nullptr, bool start = true);

    int startAngle() const { return m_startAngle; }
    int spanAngle() const { return m_spanAngle; }
    int strokeWidth() const { return m_strokeWidth; }
    QColor lightBarColor() const;
    QColor darkBarColor() const;
    QColor lightBackgroundColor() const { return m_lightBackgroundColor; }
    QColor darkBackgroundColor() const { return m_darkBackgroundColor; }
    QColor barColor() const;
    QColor backgroundColor() const;
    bool isStarted() const;
    bool resumeOnShow() const { return m_resumeOnShow; }
    QPropertyAnimation *startAngleAni1() const { return m_startAngleAni1; }
    QPropertyAnimation *startAngleAni2() const { return m_startAngleAni2; }
    QPropertyAnimation *spanAngleAni1() const { return m_spanAngleAni1; }
    QPropertyAnimation *spanAngleAni2() const { return m_spanAngleAni2; }
    QSequentialAnimationGroup *startAngleAniGroup() const { return m_startAngleAniGroup; }
    QSequentialAnimationGroup *spanAngleAniGroup() const { return m_spanAngleAniGroup; }
    QParallelAnimationGroup *aniGroup() const { return m_aniGroup; }

public Q_SLOTS:
    void setStartAngle(int angle);
    void setSpanAngle(int angle);
    void setStrokeWidth(int width);
    void setLightBarColor(const QColor &color);
    void setDarkBarColor(const QColor &color);
    void setLightBackgroundColor(const QColor &color);
    void setDarkBackgroundColor(const QColor &color);
    void setCustomBarColor(const QColor &light, const QColor &dark);
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);
    // From the beginning; a hidden ring waits paused until it is shown.
    void start();
    void stop();

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    bool m_resumeOnShow = false;
    QColor m_lightBackgroundColor{0, 0, 0, 0};
    QColor m_darkBackgroundColor{255, 255, 255, 0};
    QColor m_lightBarColor;
    QColor m_darkBarColor;
    int m_strokeWidth = 6;
    int m_startAngle = -180;
    int m_spanAngle = 0;
    QPropertyAnimation *m_startAngleAni1 = nullptr;
    QPropertyAnimation *m_startAngleAni2 = nullptr;
    QPropertyAnimation *m_spanAngleAni1 = nullptr;
    QPropertyAnimation *m_spanAngleAni2 = nullptr;
    QSequentialAnimationGroup *m_startAngleAniGroup = nullptr;
    QSequentialAnimationGroup *m_spanAngleAniGroup = nullptr;
    QParallelAnimationGroup *m_aniGroup = nullptr;
};

namespace Private {
// The arc rectangle of a ring: side min(w, h) - stroke, left at stroke / 2, centred vertically.
QRectF progressRingRect(const QSize &size, int strokeWidth);
// The clockwise span in whole degrees (negative) of a value in a range; 0 for an empty fraction.
int progressRingSpan(double value, int minimum, int maximum);
// The Qt start angle of the busy ring's arc: (180 - startAngle) with a truncating remainder.
int indeterminateRingStart(int startAngle);
} // namespace Private

} // namespace LumoraQt
