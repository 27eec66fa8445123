/*
 * Builds the JSON of a large project by plain index arithmetic, without random input or stored
 * state, so the same argument always gives the same document. makeWidgets puts the cards first,
 * then the numbered widgets, the last of them inside group boxes; makeLogic makes the points those
 * widgets name. The two halves meet only through strings: the card ids and the point names p0 to
 * p499. Changing a modulus or a range in one function therefore needs the matching change in the
 * others, or bindings name nothing.
 */
#pragma once
// A designed project of 2,000 widgets (20 connection cards, Modbus and key-value displays, HEX
// and point-writing buttons, point displays, 20 group boxes) and 500 data points (300 Modbus
// device points, 150 parameters, 50 calculated points), every route resolving.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace bench {

// Folds a non-negative index onto the ids makeCards gives its serial cards, ser0 to ser9: index
// 305 gives ser5.
inline QString serialCard(int index)
{
    return QStringLiteral("ser%1").arg(index % 10);
}

inline QString tcpCard(int index)
{
    return QStringLiteral("tcp%1").arg(index % 10);
}

// 37 shares no factor with 1200, nor 53 with 800, so the pair (x, y) first repeats after 2,400
// indexes and the numbered widgets all get different positions, though they may overlap. Index 40
// lands at x = 1480 % 1200 = 280 and y = 2120 % 800 = 520.
inline QJsonObject geometry(int index)
{
    return QJsonObject{{QStringLiteral("x"), (index * 37) % 1200},
                       {QStringLiteral("y"), (index * 53) % 800},
                       {QStringLiteral("w"), 120},
                       {QStringLiteral("h"), 40}};
}

inline QJsonArray makeCards()
{
    QJsonArray cards;
    for (int index = 0; index < 10; ++index) {
        cards.append(QJsonObject{{QStringLiteral("id"), serialCard(index)},
                                 {QStringLiteral("type"), QStringLiteral("SerialConfigCard")},
                                 {QStringLiteral("geometry"), geometry(index)},
                                 {QStringLiteral("properties"), QJsonObject{{QStringLiteral("defaultParser"), QStringLiteral("modbus")}}}});
        cards.append(QJsonObject{{QStringLiteral("id"), tcpCard(index)},
                                 {QStringLiteral("type"), QStringLiteral("TcpConfigCard")},
                                 {QStringLiteral("geometry"), geometry(index)},
                                 {QStringLiteral("properties"), QJsonObject{{QStringLiteral("defaultParser"), QStringLiteral("line")}}}});
    }
    return cards;
}

// Modbus and key-value displays, HEX and point-writing buttons, and point displays.
inline QJsonObject makeWidget(int index)
{
    QJsonObject properties{{QStringLiteral("fontSize"), 12}};
    QJsonObject widget{{QStringLiteral("id"), QStringLiteral("w%1").arg(index)}, {QStringLiteral("geometry"), geometry(index)}};
    // Each kind gets 392 of the 1,960 numbered widgets. Because 5 divides the cards' modulus 10, a
    // kind reaches just two cards: case 0 uses ser0 and ser5, case 1 tcp1 and tcp6, case 2 tcp2
    // and tcp7.
    switch (index % 5) {
    case 0:
        widget.insert(QStringLiteral("type"), QStringLiteral("NumericDisplay"));
        widget.insert(QStringLiteral("binding"),
                      QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("Modbus")},
                                  {QStringLiteral("sourceCardId"), serialCard(index)},
                                  {QStringLiteral("mbArea"), QStringLiteral("保持寄存器")},
                                  {QStringLiteral("mbRegIndex"), index},
                                  {QStringLiteral("mbDataType"), QStringLiteral("float32")},
                                  {QStringLiteral("mbPeriod"), 500}});
        break;
    case 1:
        widget.insert(QStringLiteral("type"), QStringLiteral("Label"));
        widget.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("键值匹配")},
                                                             {QStringLiteral("key"), QStringLiteral("k%1").arg(index)},
                                                             {QStringLiteral("sourceCardId"), tcpCard(index)}});
        break;
    case 2:
        widget.insert(QStringLiteral("type"), QStringLiteral("PushButton"));
        properties.insert(QStringLiteral("commandMode"), QStringLiteral("HEX"));
        // The modulus and the zero padding keep the last part at two hex digits: w7 sends "AA 55
        // 07", w262 "AA 55 06".
        properties.insert(QStringLiteral("command"), QStringLiteral("AA 55 %1").arg(index % 256, 2, 16, QLatin1Char('0')));
        properties.insert(QStringLiteral("commandTargetId"), tcpCard(index));
        break;
    case 3:
        widget.insert(QStringLiteral("type"), QStringLiteral("PushButton"));
        properties.insert(QStringLiteral("commandMode"), QStringLiteral("Modbus"));
        properties.insert(QStringLiteral("mbFunc"), QStringLiteral("16 写多个寄存器"));
        // Stays within p0 to p299, the points makeLogic binds to Modbus with RW access: w303
        // writes p3.
        properties.insert(QStringLiteral("mbWritePoint"), QStringLiteral("p%1").arg(index % 300));
        break;
    default:
        widget.insert(QStringLiteral("type"), QStringLiteral("NumericDisplay"));
        // Reaches all three sorts of point: w4 shows device point p4, w304 parameter p304, w454
        // calculated point p454.
        widget.insert(QStringLiteral("binding"), QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("工程数据点")},
                                                             {QStringLiteral("key"), QStringLiteral("p%1").arg(index % 500)}});
        break;
    }
    // Must follow the switch: the object is stored by value, so an earlier insert would miss what
    // the button cases add.
    widget.insert(QStringLiteral("properties"), properties);
    return widget;
}

// The widgets named w0 … w1959 (the rest are the 20 cards and the 20 group boxes).
inline constexpr int kNumberedWidgets = 1960;

// 20 cards, 1,580 top-level widgets and 20 group boxes of 19 children: 2,000 widgets.
inline QJsonArray makeWidgets()
{
    QJsonArray widgets = makeCards();
    int index = 0;
    for (; index < kNumberedWidgets - 20 * 19; ++index)
        widgets.append(makeWidget(index));
    // The index runs on from the top-level widgets, so no id occurs twice: g0 holds w1580 to
    // w1598, and g19 ends with w1959.
    for (int group = 0; group < 20; ++group) {
        QJsonArray children;
        for (int child = 0; child < 19; ++child)
            children.append(makeWidget(index++));
        widgets.append(QJsonObject{{QStringLiteral("id"), QStringLiteral("g%1").arg(group)},
                                   {QStringLiteral("type"), QStringLiteral("GroupBox")},
                                   {QStringLiteral("geometry"), geometry(group)},
                                   {QStringLiteral("children"), children}});
    }
    return widgets;
}

// 300 Modbus device points, 150 parameters and 50 calculated points.
inline QJsonObject makeLogic()
{
    QJsonArray points;
    for (int index = 0; index < 500; ++index) {
        QJsonObject point{{QStringLiteral("name"), QStringLiteral("p%1").arg(index)}};
        // Each serial card carries 30 device points. A calculated point reads a device point,
        // never another calculated one: p450 is twice p0, p499 twice p49.
        if (index < 300)
            point.insert(QStringLiteral("binding"),
                         QJsonObject{{QStringLiteral("parseMode"), QStringLiteral("Modbus")},
                                     {QStringLiteral("sourceCardId"), serialCard(index)},
                                     {QStringLiteral("mbArea"), QStringLiteral("保持寄存器")},
                                     {QStringLiteral("mbRegIndex"), index},
                                     {QStringLiteral("mbAccess"), QStringLiteral("RW")}});
        else if (index < 450)
            point.insert(QStringLiteral("initialValue"), index);
        else
            point.insert(QStringLiteral("expression"), QStringLiteral("T[\"p%1\"] * 2").arg(index - 450));
        points.append(point);
    }
    return QJsonObject{{QStringLiteral("points"), points}};
}

// A HEX frame template "帧 <index>" with header AA<index> and two uint16 fields, temp and rpm.
inline QJsonObject makeHexFrameTemplate(int index)
{
    // Width 2 is a minimum, so the header stays at four hex digits up to index 255: 10 gives
    // "AA0a", 256 would give "AA100".
    const QJsonObject config{{QStringLiteral("header"), QStringLiteral("AA%1").arg(index, 2, 16, QLatin1Char('0'))},
                             {QStringLiteral("fields"),
                              QJsonArray{QJsonArray{QStringLiteral("temp"), 0, 2, QStringLiteral("uint16")},
                                         QJsonArray{QStringLiteral("rpm"), 2, 2, QStringLiteral("uint16")}}}};
    return QJsonObject{{QStringLiteral("name"), QStringLiteral("帧 %1").arg(index)},
                       {QStringLiteral("parser"), QStringLiteral("hex")},
                       {QStringLiteral("parserConfig"), config}};
}

} // namespace bench
