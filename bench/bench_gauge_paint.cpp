// Painting a 180 × 180 dial with three colour ranges and its value text into an image, beside a bare
// QPainter that draws the same track arc, value arc and text. Goal: at most twice the bare drawing
// (a panel of 200 dials at 20 Hz repaints 4,000 dials a second on the GUI thread).
#include "core/logic/binding.h"
#include "runtime/hmi_widget.h"
#include "widgets/controls/gauge_widgets.h"
#include "widgets/widget_factory.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tmsl;

constexpr int kSide = 180;

void BM_GaugePaint(benchmark::State &state)
{
    const QJsonArray ranges{QJsonObject{{"color", "#00AA00"}}, QJsonObject{{"min", 60}, {"color", "#F7B900"}},
                            QJsonObject{{"min", 80}, {"color", "#D13438"}}};
    std::unique_ptr<HmiWidget> gauge(buildHmiWidget(
        QStringLiteral("GaugeMeter"), QJsonObject{{"title", "温度"}, {"unit", "℃"}, {"colorRanges", ranges}}, nullptr, {}));
    gauge->resize(kSide, kSide);
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    double value = 0;
    for (auto _ : state) {
        value = value >= 100 ? 0 : value + 0.7;
        gauge->applyBoundValue(value, BindingEntry());
        image.fill(Qt::transparent);
        gauge->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GaugePaint)->Unit(benchmark::kMicrosecond);

void BM_BareGaugePaint(benchmark::State &state)
{
    QImage image(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    const double pen = kSide / 14.0;
    const double d = kSide - pen - 8;
    const QRectF dial((kSide - d) * 0.5, (kSide - d) * 0.5 + 4, d, d);
    QFont font;
    font.setBold(true);
    font.setPixelSize(int(d / 5.5));
    double value = 0;
    for (auto _ : state) {
        value = value >= 100 ? 0 : value + 0.7;
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0, 0, 0, 22), pen, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(dial, 225 * 16, -270 * 16);
        painter.setPen(QPen(QColor(0xD1, 0x34, 0x38), pen, Qt::SolidLine, Qt::RoundCap));
        painter.drawArc(dial, 225 * 16, int(value / 100 * -270 * 16));
        painter.setFont(font);
        painter.setPen(QColor(0x1A, 0x1A, 0x1A));
        painter.drawText(dial, Qt::AlignCenter, QString::number(value, 'f', 1));
        painter.end();
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareGaugePaint)->Unit(benchmark::kMicrosecond);

} // namespace
