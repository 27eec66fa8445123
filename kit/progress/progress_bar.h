// Thin progress bars: the determinate bar (an accent bar over a 1 px track, optionally animated)
// and the busy bar (two sweeping segments). Both are painted entirely by themselves.
#pragma once

#include <QColor>
#include <QParallelAnimationGroup>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace LumoraQt {

class ProgressBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(double val READ val WRITE setVal)
    Q_PROPERTY(bool useAni READ useAni WRITE setUseAni)
    Q_PROPERTY(QColor lightBarColor READ lightBarColor WRITE setLightBarColor)
    Q_PROPERTY(QColor darkBarColor READ darkBarColor WRITE setDarkBarColor)
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor)
    Q_PROPERTY(QPropertyAnimation *ani READ ani)
public:
    explicit ProgressBar(QWidget *parent = nullptr, bool useAni = true);

    // The drawn value: follows value() at once, or through a 150 ms animation.
    double val() const { return m_val; }
    bool useAni() const { return m_useAni; }
    // The stored colour, or the accent colour while it is invalid.
    QColor lightBarColor() const;
    QColor darkBarColor() const;
    QColor lightBackgroundColor() const { return m_lightBackgroundColor; }
    QColor darkBackgroundColor() const { return m_darkBackgroundColor; }
    // Paused wins over error, then the bar colour of the effective theme.
    QColor barColor() const;
    QColor backgroundColor() const;
    bool isPaused() const { return m_paused; }
    bool isError() const { return m_error; }
    // format() with %m, %v and %p filled from val, without group separators; empty for a busy range.
    QString valText() const;
    QPropertyAnimation *ani() const { return m_ani; }

public Q_SLOTS:
    void setVal(double value);
    void setUseAni(bool use) { m_useAni = use; }
    void setLightBarColor(const QColor &color);
    void setDarkBarColor(const QColor &color);
    void setLightBackgroundColor(const QColor &color);
    void setDarkBackgroundColor(const QColor &color);
    void setCustomBarColor(const QColor &light, const QColor &dark);
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);
    void pause();
    // Clears both paused and error.
    void resume();
    void error();
    void setPaused(bool paused);
    // False resumes, which clears paused too.
    void setError(bool isError);
    void onValueChanged(int value);

protected:
    // Leaves the style role to a subclass, which gives it once its own font is set: a font set
    // under a sheet made Qt parse the sheet at once, for rules the first polish computes again.
    struct RoleOfSubclass {};
    ProgressBar(QWidget *parent, bool useAni, RoleOfSubclass);

    // Waits with the first style change for the first polish (Private::deferStyleChange).
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_styleChangeDue = false;
    double m_val = 0;
    bool m_useAni = true;
    bool m_paused = false;
    bool m_error = false;
    QColor m_lightBackgroundColor{0, 0, 0, 155};
    QColor m_darkBackgroundColor{255, 255, 255, 155};
    QColor m_lightBarColor;
    QColor m_darkBarColor;
    QPropertyAnimation *m_ani = nullptr;
};

// Two segments sweep across in a 1952 ms loop, held paused while the bar is hidden.
class IndeterminateProgressBar : public QProgressBar {
    Q_OBJECT
    Q_PROPERTY(double shortPos READ shortPos WRITE setShortPos)
    Q_PROPERTY(double longPos READ longPos WRITE setLongPos)
    Q_PROPERTY(QColor lightBarColor READ lightBarColor WRITE setLightBarColor)
    Q_PROPERTY(QColor darkBarColor READ darkBarColor WRITE setDarkBarColor)
    Q_PROPERTY(QPropertyAnimation *shortBarAni READ shortBarAni)
    Q_PROPERTY(QPropertyAnimation *longBarAni READ longBarAni)
    Q_PROPERTY(QParallelAnimationGroup *aniGroup READ aniGroup)
    Q_PROPERTY(QSequentialAnimationGroup *longBarAniGroup READ longBarAniGroup)
public:
    explicit IndeterminateProgressBar(QWidget *parent = nullptr, bool start = true);

    double shortPos() const { return m_shortPos; }
    double longPos() const { return m_longPos; }
    QColor lightBarColor() const;
    QColor darkBarColor() const;
    // Error wins over paused, then the bar colour of the effective theme.
    QColor barColor() const;
    bool isStarted() const;
    bool isPaused() const;
    bool isError() const { return m_error; }
    bool resumeOnShow() const { return m_resumeOnShow; }
    QPropertyAnimation *shortBarAni() const { return m_shortBarAni; }
    QPropertyAnimation *longBarAni() const { return m_longBarAni; }
    QParallelAnimationGroup *aniGroup() const { return m_aniGroup; }
    QSequentialAnimationGroup *longBarAniGroup() const { return m_longBarAniGroup; }

public Q_SLOTS:
    void setShortPos(double position);
    void setLongPos(double position);
    void setLightBarColor(const QColor &color);
    void setDarkBarColor(const QColor &color);
    void setCustomBarColor(const QColor &light, const QColor &dark);
    // From the beginning; a hidden bar waits paused until it is shown.
    void start();
    void stop();
    void pause();
    // Only a paused loop resumes; a running or stopped one is left alone.
    void resume();
    // Freezes the segments in the error colour.
    void error();
    void setPaused(bool paused);
    // False restarts from the beginning.
    void setError(bool isError);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    double m_shortPos = 0;
    double m_longPos = 0;
    QColor m_lightBarColor;
    QColor m_darkBarColor;
    bool m_error = false;
    bool m_resumeOnShow = false;
    QPropertyAnimation *m_shortBarAni = nullptr;
    QPropertyAnimation *m_longBarAni = nullptr;
    QParallelAnimationGroup *m_aniGroup = nullptr;
    QSequentialAnimationGroup *m_longBarAniGroup = nullptr;
};

} // namespace LumoraQt
