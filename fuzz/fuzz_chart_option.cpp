// The chart's option document as it may come from outside: whatever the text, the widget keeps
// either its document or exactly what the JSON reader makes of the text, and every kind of
// chart paints it half-way through and at the end of its animation without fault.
#include "kit/chart/chart_p.h"
#include "kit/chart/chart_widget.h"

#include <QApplication>
#include <QImage>
#include <QJsonDocument>
#include <QPainter>

#include "fuzz_check.h"

#include <cstdint>

namespace {

// Widgets need a QApplication (a QGuiApplication is not enough), on the offscreen platform.
void ensureChartApplication()
{
    if (QCoreApplication::instance())
        return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    static QApplication application(argc, argv);
}

// 64 KiB is far beyond any real option document and keeps one run short.
constexpr size_t chartInputLimit = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureChartApplication();
    if (size > chartInputLimit)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    static const QJsonObject previous{{"title", QJsonObject{{"text", "previous"}}}};
    LumoraQt::ChartWidget chart(previous);
    chart.setOptionJson(text);
    QJsonParseError error;
    const QJsonDocument parsed = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error == QJsonParseError::NoError && parsed.isObject())
        check(chart.option() == parsed.object());
    else
        check(chart.option() == previous);

    QImage image(520, 320, QImage::Format_ARGB32_Premultiplied);
    for (const double progress : {0.5, 1.0}) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        LumoraQt::ChartPrivate::paintChart(&painter, image.size(), chart.option(), progress, true, QPointF(260, 150));
    }
    return 0;
}
