/*
 * Lays out the container widgets at fixed coordinates: four navigation styles of the tab container
 * on top, then boxes, cards and separators below. A local helper builds each one through the
 * factory and sets its geometry, with no layout involved. The tab containers also get a text on
 * their first page, so that their content area is not empty.
 */
#include "gallery_pages.h"

#include "kit/label/label.h"
#include "runtime/hmi_widget.h"
#include "widgets/widget_factory.h"

#include <QJsonObject>
#include <QWidget>

namespace tmsl::gallery {

namespace {

// A widget of the factory at a fixed place, as the runtime surface places it.
HmiWidget *placed(QWidget *page, const QString &type, const QJsonObject &properties, const QRect &geometry)
{
    // The factory result may be null. It is then returned as it is, and labelFirstPage accepts it.
    HmiWidget *widget = buildHmiWidget(type, properties, page, {});
    if (widget)
        widget->setGeometry(geometry);
    return widget;
}

// A line of text on the first page of a page container, below its navigation.
void labelFirstPage(HmiWidget *container, const QString &text)
{
    // Both a missing container and a container without a first page end here without a label.
    QWidget *host = container ? container->childHost(0) : nullptr;
    if (!host)
        return;
    auto *label = new LumoraQt::BodyLabel(text, host);
    label->move(16, 16);
}

} // namespace

QWidget *containersPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(920, 660);
    const char *styles[] = {"经典选项卡", "下划线导航", "分段导航", "文档页签"};
    // Two containers to a row. For i = 3 the position is x = 470, y = 200, and the open tab is 3 %
    // 3 = 0. For i = 1 and i = 2 another tab is open, so the label lies on a page that is not the
    // current one.
    for (int i = 0; i < 4; ++i) {
        const QString style = QString::fromUtf8(styles[i]);
        const QJsonObject properties{
            {"navigationStyle", style}, {"tabNames", "总览\n参数设置\n报警记录"}, {"currentTab", i % 3}};
        HmiWidget *container = placed(page, QStringLiteral("TabWidget"), properties,
                                      QRect(20 + (i % 2) * 450, 20 + (i / 2) * 180, 430, 160));
        labelFirstPage(container, style);
    }
    placed(page, QStringLiteral("HBoxLayout"), {}, QRect(20, 390, 200, 120));
    // The title is set to empty on purpose here, while the box to its left leaves the property out
    // and gets its default.
    placed(page, QStringLiteral("VBoxLayout"), {{"title", ""}}, QRect(240, 390, 120, 120));
    placed(page, QStringLiteral("GroupBox"), {{"title", "电机参数"}}, QRect(380, 390, 240, 120));
    placed(page, QStringLiteral("CardContainer"), {{"title", "运行状态"}}, QRect(640, 390, 260, 120));
    placed(page, QStringLiteral("CardContainer"), {{"title", "描边卡片"}, {"cardStyle", "描边"}},
           QRect(640, 530, 260, 110));
    placed(page, QStringLiteral("Separator"), {}, QRect(20, 540, 580, 2));
    placed(page, QStringLiteral("Separator"), {{"orientation", "vertical"}}, QRect(610, 390, 2, 250));
    return page;
}

} // namespace tmsl::gallery
