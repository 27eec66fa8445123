// One full paint of an industrial widget (drivers, template fill, parse, draw) into an image, beside
// the floor: Qt Svg parsing and drawing the already-filled document of the same widget. Goals: 2,000
// Pump paints a second at 180 × 110 (40 moving widgets at 25 frames a second in under half a core),
// and the widget's own share at most a quarter of the total (x:floor <= 4/3).
#include "core/logic/binding.h"
#include "runtime/runtime_context.h"
#include "widgets/industrial/industrial_widget.h"
#include "widgets/widget_factory.h"

#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QSvgRenderer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace tmsl;

// Arguments: the drawing (0 Pump, 1 StatusWordPanel of 16 bits, 2 and 3 BmsCellMatrix of 96 and
// 512 cells) and the size (0: 180 × 110, 1: 360 × 220).
struct Subject {
    RuntimeContext context;
    std::unique_ptr<IndustrialWidget> widget;
    QImage image;

    explicit Subject(const benchmark::State &state)
    {
        static const char *const types[] = {"Pump", "StatusWordPanel", "BmsCellMatrix", "BmsCellMatrix"};
        const int which = int(state.range(0));
        const QSize size = state.range(1) == 0 ? QSize(180, 110) : QSize(360, 220);
        widget.reset(dynamic_cast<IndustrialWidget *>(
            buildHmiWidget(QString::fromLatin1(types[which]), QJsonObject{{"showTitle", false}, {"showValue", false}}, nullptr, {})));
        widget->resize(size);
        widget->attach(&context);
        if (which == 0) {
            widget->applyBoundValue(1, BindingEntry());
        } else if (which == 1) {
            widget->setBitProfiles(QJsonObject{{"default", QJsonObject{{"width", 16}}}});
            widget->applyBoundValue(0xa5a5, BindingEntry());
        } else {
            QVariantList cells;
            for (int i = 0; i < (which == 2 ? 96 : 512); ++i)
                cells << 3.6 + (i % 17) * 0.003;
            widget->setReading(cells);
        }
        image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    }
};

void BM_IndustrialPaint(benchmark::State &state)
{
    Subject subject(state);
    for (auto _ : state) {
        subject.image.fill(Qt::transparent);
        subject.widget->render(&subject.image, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(subject.image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_FilledSvgFloor(benchmark::State &state)
{
    Subject subject(state);
    const QByteArray document = subject.widget->renderedSvg();
    const QRectF target(4, 4, subject.image.width() - 8, subject.image.height() - 8);
    for (auto _ : state) {
        subject.image.fill(Qt::transparent);
        QSvgRenderer renderer(document);
        QPainter painter(&subject.image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QSizeF size = renderer.viewBoxF().size().scaled(target.size(), Qt::KeepAspectRatio);
        QRectF rect(QPointF(), size);
        rect.moveCenter(target.center());
        renderer.render(&painter, rect);
        painter.end();
        benchmark::DoNotOptimize(subject.image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_IndustrialPaint)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FilledSvgFloor)->ArgsProduct({{0, 1, 2, 3}, {0, 1}})->Unit(benchmark::kMicrosecond);

} // namespace
