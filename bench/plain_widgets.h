// The floor widgets of the open and check benchmarks: each stored widget of a project document made
// as the plain Qt class nearest to it, with its geometry and font size.
#pragma once

#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QGroupBox>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QString>

namespace bench {

// A display or label is a QLabel, a button a QPushButton, a group box a QGroupBox holding its
// children, and a connection card a frame of a few rows.
inline QWidget *plainWidget(const QJsonObject &widget, QWidget *parent = nullptr)
{
    const QString type = widget.value(QLatin1String("type")).toString();
    const QString id = widget.value(QLatin1String("id")).toString();
    const QJsonObject geometry = widget.value(QLatin1String("geometry")).toObject();
    QWidget *made = nullptr;
    if (type == QLatin1String("PushButton")) {
        made = new QPushButton(id, parent);
    } else if (type == QLatin1String("GroupBox")) {
        auto *box = new QGroupBox(id, parent);
        const QJsonArray children = widget.value(QLatin1String("children")).toArray();
        for (const QJsonValue &child : children)
            plainWidget(child.toObject(), box);
        made = box;
    } else if (type.endsWith(QLatin1String("ConfigCard"))) {
        auto *card = new QFrame(parent);
        card->setFrameShape(QFrame::StyledPanel);
        auto *form = new QFormLayout(card);
        form->addRow(new QLabel(id));
        auto *parser = new QComboBox;
        parser->addItems({QStringLiteral("line"), QStringLiteral("modbus")});
        form->addRow(QStringLiteral("parser"), parser);
        form->addRow(QStringLiteral("address"), new QLineEdit);
        form->addRow(new QPushButton(QStringLiteral("connect")));
        made = card;
    } else {
        made = new QLabel(type == QLatin1String("NumericDisplay") ? QStringLiteral("0.00") : id, parent);
    }
    QFont font = made->font();
    font.setPixelSize(widget.value(QLatin1String("properties")).toObject().value(QLatin1String("fontSize")).toInt(12));
    made->setFont(font);
    made->setGeometry(geometry.value(QLatin1String("x")).toInt(), geometry.value(QLatin1String("y")).toInt(),
                      geometry.value(QLatin1String("w")).toInt(), geometry.value(QLatin1String("h")).toInt());
    return made;
}

} // namespace bench
