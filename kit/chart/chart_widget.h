// The kit's declarative chart: one chart drawn from an option document (a JSON object with a
// title, series and axis settings). Line, bar, scatter, pie, gauge, heatmap and radar charts;
// the colours follow the kit theme and accent at every paint, and every new document or theme
// replays a 900 ms render animation. Nothing is cached between paints.
#pragma once

#include <QJsonObject>
#include <QPointF>
#include <QString>
#include <QWidget>

class QEvent;
class QMouseEvent;
class QPaintEvent;
class QResizeEvent;
class QVariantAnimation;

namespace LumoraQt {

// No operation reports an error: text that is not JSON, or JSON whose top level is not an
// object, leaves the document as it was; keys of the wrong type take their defaults.
class ChartWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QJsonObject option READ option WRITE setOption NOTIFY optionChanged)
    Q_PROPERTY(QString chartTheme READ chartTheme WRITE setChartTheme NOTIFY chartThemeChanged)

public:
    explicit ChartWidget(QWidget *parent = nullptr);
    // Stores the document without emitting optionChanged.
    explicit ChartWidget(const QJsonObject &option, QWidget *parent = nullptr);
    ~ChartWidget() override;

    QJsonObject option() const { return m_option; }
    QString chartTheme() const { return m_chartTheme; }
    // "dark" or "light" by the kit's effective theme for "auto", else the stored text. The
    // colours always follow the kit theme; another chart theme only stops kit theme changes
    // from repainting by themselves.
    QString resolvedChartTheme() const;

    // Marks a render: the next paint restarts the animation from 0, so requests made before
    // a paint merge into one run.
    void renderChart();
    // Repaints with the current progress.
    void resizeChart();
    void applyPendingOption();
    void startRenderAnimation();

    QSize sizeHint() const override;

public Q_SLOTS:
    // An equal document does nothing; another is stored, rendered and announced.
    void setOption(const QJsonObject &option);
    // UTF-8 JSON text; a parse error or a top level that is not an object is ignored silently.
    void setOptionJson(const QString &json);
    // Trimmed, "auto" when blank, else lower case; any text is accepted.
    void setChartTheme(const QString &theme);
    void reload();

Q_SIGNALS:
    void optionChanged(const QJsonObject &option);
    void chartThemeChanged(const QString &theme);
    // Once per completed render animation; a run stopped by a new request reports nothing.
    void loadFinished(bool ok);

protected:
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    QJsonObject m_option;
    QString m_chartTheme = QStringLiteral("auto");
    QVariantAnimation *m_animation = nullptr;
    double m_progress = 0.0;
    bool m_renderPending = true;
    bool m_hovering = false;
    QPointF m_hoverPos;

private:
    void init();
};

} // namespace LumoraQt
