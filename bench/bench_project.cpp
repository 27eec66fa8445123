// Saving serialises the whole project (version stamp and send-configuration save form included),
// and so do copies and the designer's whole-project undo steps. Target: toJson of a 2,000-widget
// project with 500 data points under 20 ms on one core, to keep an edit interactive.
#include "core/project.h"
#include "core/send_configuration.h"

#include <benchmark/benchmark.h>

namespace {

using tmsl::Project;

QJsonObject commonProperties(int index)
{
    return QJsonObject{
        {QStringLiteral("x"), (index * 37) % 1200},
        {QStringLiteral("y"), (index * 53) % 800},
        {QStringLiteral("width"), 120},
        {QStringLiteral("height"), 40},
        {QStringLiteral("fontSize"), 12},
        {QStringLiteral("textColor"), QStringLiteral("#202020")},
        {QStringLiteral("text"), QStringLiteral("控件 %1").arg(index)},
    };
}

// A mix of displays, buttons and switches; one in five sends through the save form.
QJsonObject makeWidget(int index)
{
    QJsonObject properties = commonProperties(index);
    QJsonObject widget{{QStringLiteral("id"), QStringLiteral("w%1").arg(index)}};
    switch (index % 5) {
    case 0:
        widget.insert(QStringLiteral("type"), QStringLiteral("NumericDisplay"));
        widget.insert(QStringLiteral("binding"),
                      QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("Modbus")},
                                  {QStringLiteral("mbArea"), QStringLiteral("保持寄存器")},
                                  {QStringLiteral("mbRegIndex"), index},
                                  {QStringLiteral("mbDataType"), QStringLiteral("float32")},
                                  {QStringLiteral("mbPeriod"), 500}});
        break;
    case 1:
        widget.insert(QStringLiteral("type"), QStringLiteral("Label"));
        widget.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("键值匹配")},
                                                             {QStringLiteral("key"), QStringLiteral("k%1").arg(index)}});
        break;
    case 2:
        widget.insert(QStringLiteral("type"), QStringLiteral("PushButton"));
        properties.insert(QStringLiteral("commandMode"), QStringLiteral("HEX"));
        properties.insert(QStringLiteral("command"), QStringLiteral("AA 55 %1").arg(index % 256, 2, 16, QLatin1Char('0')));
        properties.insert(QStringLiteral("commandTargetId"), QStringLiteral("tcp1"));
        break;
    case 3:
        widget.insert(QStringLiteral("type"), QStringLiteral("PushButton"));
        properties.insert(QStringLiteral("commandMode"), QStringLiteral("Modbus"));
        properties.insert(QStringLiteral("mbWritePoint"), QStringLiteral("p%1").arg(index % 300));
        properties.insert(QStringLiteral("commandTargetId"), QStringLiteral("ser1"));
        break;
    default:
        widget.insert(QStringLiteral("type"), QStringLiteral("ToggleSwitch"));
        properties.insert(QStringLiteral("commandMode"), QStringLiteral("Modbus"));
        properties.insert(QStringLiteral("mbArea"), QStringLiteral("保持寄存器位"));
        properties.insert(QStringLiteral("mbBit"), index % 16);
        properties.insert(QStringLiteral("onCommand"), QStringLiteral("1"));
        properties.insert(QStringLiteral("offCommand"), QStringLiteral("0"));
        break;
    }
    widget.insert(QStringLiteral("properties"), properties);
    return widget;
}

// 1,600 top-level widgets and 20 group boxes of 19 children each: 2,000 widgets.
QJsonArray makeWidgets()
{
    QJsonArray widgets;
    int index = 0;
    for (; index < 1600; ++index)
        widgets.append(makeWidget(index));
    for (int group = 0; group < 20; ++group) {
        QJsonArray children;
        for (int child = 0; child < 19; ++child)
            children.append(makeWidget(++index));
        widgets.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("g%1").arg(group)},
                                   {QStringLiteral("type"), QStringLiteral("GroupBox")},
                                   {QStringLiteral("properties"), commonProperties(++index)},
                                   {QStringLiteral("children"), children}});
    }
    return widgets;
}

// 300 device points, 150 parameters and 50 calculated points.
QJsonObject makeLogic()
{
    QJsonArray points;
    for (int index = 0; index < 500; ++index) {
        QJsonObject point{{QStringLiteral("name"), QStringLiteral("p%1").arg(index)},
                          {QStringLiteral("group"), QStringLiteral("组%1").arg(index % 10)},
                          {QStringLiteral("unit"), QStringLiteral("℃")}};
        if (index < 300)
            point.insert(QStringLiteral("binding"),
                         QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("Modbus")},
                                     {QStringLiteral("sourceCardId"), QStringLiteral("ser1")},
                                     {QStringLiteral("mbArea"), QStringLiteral("保持寄存器")},
                                     {QStringLiteral("mbRegIndex"), index},
                                     {QStringLiteral("mbAccess"), QStringLiteral("RW")},
                                     {QStringLiteral("mbScale"), 0.1}});
        else if (index < 450)
            point.insert(QStringLiteral("initialValue"), index);
        else
            point.insert(QStringLiteral("expression"), QStringLiteral("T[\"p%1\"] * 2").arg(index - 450));
        points.append(point);
    }
    return QJsonObject{{QStringLiteral("points"), points}};
}

Project makeProject()
{
    Project project;
    project.widgets = makeWidgets();
    project.logic = makeLogic();
    return project;
}

void BM_ProjectToJson(benchmark::State &state)
{
    const Project project = makeProject();
    for (auto _ : state)
        benchmark::DoNotOptimize(project.toJson());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ProjectToJson)->Unit(benchmark::kMillisecond);

void BM_SendConfigurationSaveForm(benchmark::State &state)
{
    const QJsonArray widgets = makeWidgets();
    for (auto _ : state)
        benchmark::DoNotOptimize(tmsl::projectSendConfiguration(widgets, true));
}
BENCHMARK(BM_SendConfigurationSaveForm)->Unit(benchmark::kMillisecond);

} // namespace
