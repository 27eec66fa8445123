#include "kit/progress/progress_bar.h"
#include "kit/progress/progress_p.h"

#include "kit/color.h"
#include "kit/style_change_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QPainter>
#include <QPauseAnimation>

#include <cmath>

namespace LumoraQt {

namespace Private {

bool progressDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

QColor progressBarColor(const QColor &set)
{
    return set.isValid() ? set : themeColor();
}

void restartProgressLoop(QAbstractAnimation *loop, const QWidget *widget, bool &resumeOnShow)
{
    resumeOnShow = false;
    loop->stop();
    loop->start();
    if (!widget->isVisible()) {
        loop->pause();
        resumeOnShow = true;
    }
}

void resumeProgressLoopOnShow(QAbstractAnimation *loop, bool &resumeOnShow)
{
    if (resumeOnShow) {
        resumeOnShow = false;
        loop->resume();
    }
}

void pauseProgressLoopOnHide(QAbstractAnimation *loop, bool &resumeOnShow)
{
    if (loop->state() == QAbstractAnimation::Running) {
        loop->pause();
        resumeOnShow = true;
    }
}

bool progressLoopStarted(const QAbstractAnimation *loop, bool resumeOnShow)
{
    return resumeOnShow || loop->state() == QAbstractAnimation::Running;
}

} // namespace Private

namespace {

QColor progressPausedColor()
{
    return QColor(Private::progressDark() ? QStringLiteral("#fce100") : QStringLiteral("#9d5d00"));
}

QColor progressErrorColor()
{
    return QColor(Private::progressDark() ? QStringLiteral("#ff99a4") : QStringLiteral("#c42b1c"));
}

} // namespace

// --- ProgressBar ---

ProgressBar::ProgressBar(QWidget *parent, bool useAni)
    : ProgressBar(parent, useAni, RoleOfSubclass{})
{
    // Bars and rings paint themselves; their rules only give the kit's font and text colour.
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("ProgressBar"));
}

ProgressBar::ProgressBar(QWidget *parent, bool useAni, RoleOfSubclass)
    : QProgressBar(parent)
    , m_useAni(useAni)
{
    m_ani = new QPropertyAnimation(this, "val", this);
    setTextVisible(false);
    setFixedHeight(4);
    setValue(0);
    connect(this, &QProgressBar::valueChanged, this, &ProgressBar::onValueChanged);
}

QColor ProgressBar::lightBarColor() const
{
    return Private::progressBarColor(m_lightBarColor);
}

QColor ProgressBar::darkBarColor() const
{
    return Private::progressBarColor(m_darkBarColor);
}

QColor ProgressBar::barColor() const
{
    if (m_paused)
        return progressPausedColor();
    if (m_error)
        return progressErrorColor();
    return Private::progressDark() ? darkBarColor() : lightBarColor();
}

QColor ProgressBar::backgroundColor() const
{
    return Private::progressDark() ? m_darkBackgroundColor : m_lightBackgroundColor;
}

QString ProgressBar::valText() const
{
    if (minimum() >= maximum())
        return {};
    QLocale locale = this->locale();
    locale.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    const qint64 range = qint64(maximum()) - minimum();
    QString text = format();
    text.replace(QLatin1String("%m"), locale.toString(range));
    text.replace(QLatin1String("%v"), locale.toString(qint64(m_val)));
    text.replace(QLatin1String("%p"), locale.toString(qint64((m_val - minimum()) * 100 / double(range))));
    return text;
}

void ProgressBar::setVal(double value)
{
    m_val = value;
    update();
}

void ProgressBar::setLightBarColor(const QColor &color)
{
    m_lightBarColor = color;
    update();
}

void ProgressBar::setDarkBarColor(const QColor &color)
{
    m_darkBarColor = color;
    update();
}

void ProgressBar::setLightBackgroundColor(const QColor &color)
{
    m_lightBackgroundColor = color;
    update();
}

void ProgressBar::setDarkBackgroundColor(const QColor &color)
{
    m_darkBackgroundColor = color;
    update();
}

void ProgressBar::setCustomBarColor(const QColor &light, const QColor &dark)
{
    m_lightBarColor = light;
    m_darkBarColor = dark;
    update();
}

void ProgressBar::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightBackgroundColor = light;
    m_darkBackgroundColor = dark;
    update();
}

void ProgressBar::pause()
{
    m_paused = true;
    update();
}

void ProgressBar::resume()
{
    m_paused = false;
    m_error = false;
    update();
}

void ProgressBar::error()
{
    m_error = true;
    update();
}

void ProgressBar::setPaused(bool paused)
{
    m_paused = paused;
    update();
}

void ProgressBar::setError(bool isError)
{
    if (isError)
        error();
    else
        resume();
}

void ProgressBar::onValueChanged(int value)
{
    if (!m_useAni) {
        m_val = value;
        return;
    }
    m_ani->stop();
    m_ani->setEndValue(double(value));
    m_ani->setDuration(150);
    m_ani->start();
}

bool ProgressBar::event(QEvent *event)
{
    return Private::handleDeferringStyleChange(
        this, m_styleChangeDue, event, [this](QEvent *each) { return QProgressBar::event(each); },
        [](QEvent *) { return true; });
}

void ProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(backgroundColor(), 1));
    const int y = height() / 2;
    painter.drawLine(0, y, width(), y);
    if (minimum() >= maximum())
        return;
    painter.setPen(Qt::NoPen);
    painter.setBrush(barColor());
    double fraction = (m_val - minimum()) / (double(maximum()) - minimum());
    if (fraction > 1)
        fraction = 1;
    else if (!(fraction > 0))
        fraction = 0;
    const int barWidth = int(width() * fraction);
    painter.drawRoundedRect(QRectF(0, 0, barWidth, height()), height() / 2.0, height() / 2.0);
}

// --- IndeterminateProgressBar ---

IndeterminateProgressBar::IndeterminateProgressBar(QWidget *parent, bool start)
    : QProgressBar(parent)
{
    m_shortBarAni = new QPropertyAnimation(this, "shortPos", this);
    m_longBarAni = new QPropertyAnimation(this, "longPos", this);
    m_aniGroup = new QParallelAnimationGroup(this);
    m_longBarAniGroup = new QSequentialAnimationGroup(this);

    m_shortBarAni->setDuration(833);
    m_shortBarAni->setStartValue(0.0);
    m_shortBarAni->setEndValue(1.45);
    m_longBarAni->setDuration(1167);
    m_longBarAni->setStartValue(0.0);
    m_longBarAni->setEndValue(1.75);
    m_longBarAni->setEasingCurve(QEasingCurve::OutQuad);

    m_aniGroup->addAnimation(m_shortBarAni);
    m_longBarAniGroup->addPause(785);
    m_longBarAniGroup->addAnimation(m_longBarAni);
    m_aniGroup->addAnimation(m_longBarAniGroup);
    m_aniGroup->setLoopCount(-1);

    setFixedHeight(4);
    setRange(0, 0);
    LumoraStyleSheet::setSharedRole(this, QStringLiteral("IndeterminateProgressBar"));
    if (start)
        this->start();
}

QColor IndeterminateProgressBar::lightBarColor() const
{
    return Private::progressBarColor(m_lightBarColor);
}

QColor IndeterminateProgressBar::darkBarColor() const
{
    return Private::progressBarColor(m_darkBarColor);
}

QColor IndeterminateProgressBar::barColor() const
{
    if (m_error)
        return progressErrorColor();
    if (isPaused())
        return progressPausedColor();
    return Private::progressDark() ? darkBarColor() : lightBarColor();
}

bool IndeterminateProgressBar::isStarted() const
{
    return Private::progressLoopStarted(m_aniGroup, m_resumeOnShow);
}

bool IndeterminateProgressBar::isPaused() const
{
    return !m_resumeOnShow && m_aniGroup->state() == QAbstractAnimation::Paused;
}

void IndeterminateProgressBar::setShortPos(double position)
{
    m_shortPos = position;
    update();
}

void IndeterminateProgressBar::setLongPos(double position)
{
    m_longPos = position;
    update();
}

void IndeterminateProgressBar::setLightBarColor(const QColor &color)
{
    m_lightBarColor = color;
    update();
}

void IndeterminateProgressBar::setDarkBarColor(const QColor &color)
{
    m_darkBarColor = color;
    update();
}

void IndeterminateProgressBar::setCustomBarColor(const QColor &light, const QColor &dark)
{
    m_lightBarColor = light;
    m_darkBarColor = dark;
    update();
}

void IndeterminateProgressBar::start()
{
    m_error = false;
    m_shortPos = 0;
    m_longPos = 0;
    Private::restartProgressLoop(m_aniGroup, this, m_resumeOnShow);
    update();
}

void IndeterminateProgressBar::stop()
{
    m_resumeOnShow = false;
    m_aniGroup->stop();
    m_shortPos = 0;
    m_longPos = 0;
    update();
}

void IndeterminateProgressBar::pause()
{
    m_resumeOnShow = false;
    m_aniGroup->pause();
    update();
}

void IndeterminateProgressBar::resume()
{
    if (m_aniGroup->state() != QAbstractAnimation::Paused)
        return;
    if (isVisible()) {
        m_resumeOnShow = false;
        m_aniGroup->resume();
    } else {
        m_resumeOnShow = true;
    }
    update();
}

void IndeterminateProgressBar::error()
{
    m_error = true;
    m_resumeOnShow = false;
    m_aniGroup->stop();
    update();
}

void IndeterminateProgressBar::setPaused(bool paused)
{
    if (paused)
        pause();
    else
        resume();
}

void IndeterminateProgressBar::setError(bool isError)
{
    if (isError)
        error();
    else
        start();
}

void IndeterminateProgressBar::showEvent(QShowEvent *event)
{
    QProgressBar::showEvent(event);
    Private::resumeProgressLoopOnShow(m_aniGroup, m_resumeOnShow);
}

void IndeterminateProgressBar::hideEvent(QHideEvent *event)
{
    Private::pauseProgressLoopOnHide(m_aniGroup, m_resumeOnShow);
    QProgressBar::hideEvent(event);
}

void IndeterminateProgressBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(barColor());
    const qreal radius = height() / 2.0;
    painter.drawRoundedRect(QRectF(int((m_shortPos - 0.4) * width()), 0, int(0.4 * width()), height()), radius, radius);
    painter.drawRoundedRect(QRectF(int((m_longPos - 0.6) * width()), 0, int(0.6 * width()), height()), radius, radius);
}

} // namespace LumoraQt
