/*
 * Builds two pages, one for the numeric display and one for the LED indicator, each covering the
 * widget's styles, formats and states in a grid. Nearly everything is set through the properties
 * given to the factory. What does not come from properties, such as the shared enum tables and an
 * expired binding, is applied to the returned widget afterwards.
 */
#include "gallery_pages.h"
#include "gallery_support.h"

#include "core/logic/binding.h"
#include "runtime/hmi_widget.h"
#include "widgets/widget_factory.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace tmsl::gallery {

namespace {

// Each entry starts at its minimum and the first has none, so it covers everything below 60. The
// sample value 72.46 falls into the second range, while 85 and 93.5 fall into the third.
QJsonArray threeRanges()
{
    return QJsonArray{QJsonObject{{"color", "#00AA00"}}, QJsonObject{{"min", 60}, {"color", "#F7B900"}},
                      QJsonObject{{"min", 80}, {"color", "#D13438"}}};
}

} // namespace

QWidget *numericDisplayPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    const QSize size(170, 120);
    placed(grid, 0, 0, "NumericDisplay", {{"value", 72.46}, {"decimals", "1"}, {"colorRanges", threeRanges()}}, size);
    placed(grid, 0, 1, "NumericDisplay",
           {{"title", "压力"}, {"unit", "bar"}, {"value", 93.5}, {"colorRanges", threeRanges()}}, size);
    // A reading too long for the width, shrunk down to the smallest size.
    placed(grid, 0, 2, "NumericDisplay",
           {{"title", "计数"}, {"unit", "次"}, {"value", 1234567890.125}, {"colorRanges", threeRanges()}}, size);
    // 255 is FF in hexadecimal, so the register reading shows letters as well as the outlined card
    // style.
    placed(grid, 0, 3, "NumericDisplay",
           {{"title", "寄存器"}, {"unit", ""}, {"value", 255}, {"displayFormat", "十六进制(HEX)"}, {"cardStyle", "描边"}},
           size);
    placed(grid, 1, 0, "NumericDisplay",
           {{"displayStyle", "状态徽标"}, {"title", "温度"}, {"value", 85}, {"colorRanges", threeRanges()}},
           QSize(170, 40));
    // The list has one state per line, as value, text and colour. The value 2 selects the second
    // line and its colour #F7B900.
    placed(grid, 1, 1, "NumericDisplay",
           {{"displayStyle", "状态徽标"}, {"title", "模式"}, {"unit", ""}, {"displayFormat", "枚举"}, {"value", 2},
            {"textList", "1=自动|#00AA00\n2=手动|#F7B900"}},
           QSize(170, 40));
    HmiWidget *expired = placed(grid, 1, 2, "NumericDisplay",
                                {{"title", "状态"}, {"displayFormat", "枚举"}, {"enumTable", "运行状态"}, {"value", 1}},
                                size);
    // The property holds only the name of the table. The table itself is handed over here, and its
    // key must match that name for value 1 to find its text.
    expired->setEnumTables(QJsonObject{{"运行状态", "1=运行|#00AA00\n2=停止|#D13438"}});
    expired->setBindingStatus(HmiWidget::BindingStatus::Expired);
    // Without colour ranges the text keeps its size: a long state needs a smaller font.
    HmiWidget *unknown = placed(grid, 1, 3, "NumericDisplay",
                                {{"title", "状态"}, {"displayFormat", "枚举"}, {"enumTable", "运行状态"}, {"value", 7},
                                 {"fontSize", 20}},
                                size);
    // The table defines 1 and 2 only, so the value 7 has no entry and shows how an unknown state
    // looks.
    unknown->setEnumTables(QJsonObject{{"运行状态", "1=运行|#00AA00\n2=停止|#D13438"}});
    // Column 4 and row 2 are empty and take the spare space, so the displays keep their place at
    // the top left.
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(2, 1);
    page->resize(780, 300);
    return page;
}

QWidget *ledPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(10);
    const QStringList shapes{"圆形", "圆角方形", "方形", "胶囊灯牌"};
    // Colours are paired with shapes by index, so this list must be at least as long as the list
    // of shapes.
    const QStringList colours{"green", "red", "blue", "yellow"};
    // Every shape lit and unlit.
    for (int i = 0; i < shapes.size(); ++i) {
        placed(grid, 0, i, "LEDIndicator",
               {{"label", shapes.at(i)}, {"ledShape", shapes.at(i)}, {"color", colours.at(i)}}, QSize(150, 40));
        // The unlit row sets "on" to false and gives no colour, so it shows the default colour in
        // its off state.
        placed(grid, 1, i, "LEDIndicator", {{"label", shapes.at(i)}, {"ledShape", shapes.at(i)}, {"on", false}},
               QSize(150, 40));
    }
    // Sizes and label positions.
    placed(grid, 2, 0, "LEDIndicator", {{"label", "小"}, {"ledSize", "小"}, {"color", "orange"}}, QSize(150, 40));
    // Labels below, hidden or inside get a cell 80 high, twice the usual 40, to leave room for the
    // lamp and the text.
    placed(grid, 2, 1, "LEDIndicator", {{"label", "底部"}, {"labelPosition", "底部"}, {"color", "cyan"}},
           QSize(150, 80));
    placed(grid, 2, 2, "LEDIndicator", {{"label", "隐藏"}, {"labelPosition", "隐藏"}, {"color", "purple"}},
           QSize(150, 80));
    placed(grid, 2, 3, "LEDIndicator",
           {{"label", "内部"}, {"labelPosition", "内部居中"}, {"ledSize", "超大"}, {"color", "gray"}}, QSize(150, 80));
    // Multi-state: a known state, an unknown one, an expired one and a long elided state.
    const QJsonObject states{{"stateMode", "多状态"}, {"label", "泵"},
                             {"textList", "1=运行|#00AA00\n2=故障|#D13438\n3=一个很长很长的设备状态说明"}};
    // Each state starts from its own copy of the shared properties, so a value set for one lamp
    // cannot reach the next.
    QJsonObject running = states;
    running.insert("stateValue", "1");
    placed(grid, 3, 0, "LEDIndicator", running, QSize(150, 40));
    QJsonObject unknown = states;
    // "RUN" matches none of the values 1, 2 and 3 in the list, which makes this the unknown state.
    unknown.insert("stateValue", "RUN");
    placed(grid, 3, 1, "LEDIndicator", unknown, QSize(150, 40));
    QJsonObject fault = states;
    fault.insert("stateValue", "2");
    HmiWidget *expired = placed(grid, 3, 2, "LEDIndicator", fault, QSize(150, 40));
    // The lamp keeps its known state 2 and is marked expired on top of it, so the picture shows
    // both together.
    expired->setBindingStatus(HmiWidget::BindingStatus::Expired);
    QJsonObject longState = states;
    // State 3 has no colour after its text, so besides the long text it shows a state without a
    // colour of its own.
    longState.insert("stateValue", "3");
    placed(grid, 3, 3, "LEDIndicator", longState, QSize(150, 40));
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(4, 1);
    page->resize(700, 340);
    return page;
}

} // namespace tmsl::gallery
