/*
 * Shows a JSON chart option in a widget that animates each new rendering and reacts to the mouse.
 * Requests to render merely raise a pending flag and schedule a repaint; the next paint event
 * consumes the flag and restarts the animation, whose values become the progress and schedule
 * further repaints. Mouse events store position and hover state and repaint the same way. Painting
 * itself is stateless: paintChart gets size, option, progress and hover data as arguments and
 * hands the plot area to the painter for the first series' type.
 */
#include "kit/chart/chart_widget.h"

#include "kit/chart/chart_p.h"
#include "kit/theme.h"

#include <QJsonDocument>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

namespace LumoraQt {

namespace {

// The stored form of "follow the kit's theme"; setChartTheme also maps blank input to it.
const QString chartAutoTheme = QStringLiteral("auto");

} // namespace

ChartWidget::ChartWidget(QWidget *parent)
    : QWidget(parent)
{
    init();
}

ChartWidget::ChartWidget(const QJsonObject &option, QWidget *parent)
    : QWidget(parent)
    , m_option(option)
{
    init();
}

ChartWidget::~ChartWidget() = default;

// Shared by both constructors. The animation is a child of the widget, and the connections use the
// widget as context, so both end with it.
void ChartWidget::init()
{
    setAttribute(Qt::WA_StyledBackground);
    // Without tracking, move events would arrive only while a button is held, and hovering would
    // not work.
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_animation = new QVariantAnimation(this);
    m_animation->setDuration(900);
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    // The stored progress already follows this curve, and the painters apply easedProgress to it
    // again: halfway through the 900 ms it is 0.875, which they turn into about 0.998.
    m_animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(m_animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_progress = value.toDouble();
        update();
    });
    // finished comes only from a run that reached its end; stop() stays silent.
    connect(m_animation, &QVariantAnimation::finished, this, [this] {
        m_progress = 1.0;
        update();
        Q_EMIT loadFinished(true);
    });
    ThemeManager *themes = ThemeManager::instance();
    connect(themes, &ThemeManager::effectiveThemeChanged, this, [this] {
        if (m_chartTheme == chartAutoTheme)
            update();
    });
    connect(themes, &ThemeManager::accentColorChanged, this, [this] { update(); });
    m_progress = 0.0;
}

QString ChartWidget::resolvedChartTheme() const
{
    if (m_chartTheme != chartAutoTheme)
        return m_chartTheme;
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light");
}

void ChartWidget::setOption(const QJsonObject &option)
{
    // Setting an equal option neither restarts the animation nor emits the signal.
    if (option == m_option)
        return;
    m_option = option;
    applyPendingOption();
    Q_EMIT optionChanged(m_option);
}

void ChartWidget::setOptionJson(const QString &json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8(), &error);
    // Text that does not parse, or whose top level is an array, leaves the current option in place
    // without a signal.
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return;
    setOption(document.object());
}

void ChartWidget::setChartTheme(const QString &theme)
{
    const QString trimmed = theme.trimmed();
    // Names are compared and stored trimmed and in lower case, so " Dark " and "dark" are the same
    // theme. Any other name is accepted as it is.
    const QString normalised = trimmed.isEmpty() ? chartAutoTheme : trimmed.toLower();
    if (normalised == m_chartTheme)
        return;
    m_chartTheme = normalised;
    reload();
    Q_EMIT chartThemeChanged(m_chartTheme);
}

void ChartWidget::reload()
{
    renderChart();
}

void ChartWidget::applyPendingOption()
{
    renderChart();
}

void ChartWidget::renderChart()
{
    // The animation is not started here but in the next paint event, so a hidden chart begins its
    // run when it is first painted.
    m_renderPending = true;
    update();
}

void ChartWidget::resizeChart()
{
    update();
}

void ChartWidget::startRenderAnimation()
{
    // Stopping first lets a request during a run begin again from 0, and the interrupted run does
    // not emit loadFinished.
    m_animation->stop();
    m_renderPending = false;
    m_progress = 0.0;
    m_animation->setStartValue(0.0);
    m_animation->setEndValue(1.0);
    m_animation->start();
    update();
}

QSize ChartWidget::sizeHint() const
{
    return QSize(520, 320);
}

void ChartWidget::mouseMoveEvent(QMouseEvent *event)
{
    m_hoverPos = event->position();
    m_hovering = true;
    update();
    QWidget::mouseMoveEvent(event);
}

void ChartWidget::leaveEvent(QEvent *event)
{
    // The last position is kept; the painters are told through the hovering flag that it no longer
    // applies.
    if (m_hovering) {
        m_hovering = false;
        update();
    }
    QWidget::leaveEvent(event);
}

void ChartWidget::paintEvent(QPaintEvent *)
{
    // Every render request shows its animation from 0, however many arrived since the last paint.
    if (m_renderPending) {
        m_renderPending = false;
        // Must come before the painter call below, so that this very paint shows the start of the
        // run and not the previous progress.
        startRenderAnimation();
    }
    QPainter painter(this);
    ChartPrivate::paintChart(&painter, size(), m_option, m_progress, m_hovering, m_hoverPos);
}

void ChartWidget::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    resizeChart();
}

namespace ChartPrivate {

void paintChart(QPainter *painter, const QSizeF &size, const QJsonObject &option, double progress, bool hovering,
                const QPointF &hoverPos)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->fillRect(QRectF(QPointF(0, 0), size), backgroundColor());
    // The plot rectangle is inset by 10 px on each side; the painters measure their own margins
    // from it, including the extra room at the top when there is a title.
    const QRectF plotRect(10, 10, size.width() - 20, size.height() - 20);

    const QString title = optionTitle(option);
    if (!title.isEmpty()) {
        // Kept for the rest of the paint: every later text of the chart uses the title font.
        QFont font = grownFont(painter->font(), 1);
        font.setWeight(QFont::Bold);
        painter->setFont(font);
        painter->setPen(titleColor());
        painter->drawText(plotRect.adjusted(16, 16, -16, 0), Qt::AlignHCenter | Qt::AlignTop, title);
    }

    // The first series alone decides: later series cannot change the painter, the comparison is
    // case-sensitive, and a missing or unknown type falls through to the axis charts.
    const QString type = firstSeries(option).value(QLatin1String("type")).toString();
    if (type == QLatin1String("pie"))
        drawPieChart(painter, plotRect, option, progress, hovering, hoverPos);
    else if (type == QLatin1String("gauge"))
        drawGauge(painter, plotRect, option, progress);
    else if (type == QLatin1String("radar"))
        drawRadar(painter, plotRect, option, progress, hovering, hoverPos);
    else if (type == QLatin1String("heatmap"))
        drawHeatmap(painter, plotRect, option, progress, hovering, hoverPos);
    else
        drawAxisCharts(painter, plotRect, option, progress, hovering, hoverPos);
}

} // namespace ChartPrivate

} // namespace LumoraQt
