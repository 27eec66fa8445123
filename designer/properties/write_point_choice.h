#pragma once

// Choosing the project data point a Modbus or S7 command writes, and the searchable combo box the
// designer uses for long point lists.

#include "kit/combo/combo_box.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tmsl {

class Project;

// A combo box whose drop-down starts with a search field filtering the rows by their text.
class PointChoiceBox : public LumoraQt::ComboBox {
    Q_OBJECT
public:
    using LumoraQt::ComboBox::ComboBox;

    LumoraQt::ComboBoxMenu *createComboMenu() override;
};

// The point's name, then "  ·  " and its group, then " (unit)"; blank group and unit are left out.
QString pointChoiceLabel(const QJsonObject &point);

// "手动填写地址" followed by the points this widget can write in its command mode; a stored point
// that is no longer listed stays selectable. Never emits a change signal.
void fillWritePointChoices(LumoraQt::ComboBox *comboBox, const Project &project, const QJsonArray &widgets,
                           const QJsonObject &properties, const QString &widgetType);

// Where a write of the point goes, in the words of the point source texts. properties are the
// widget's properties as completed for that point.
QString writePointTargetText(const Project &project, const QJsonArray &widgets, const QJsonObject &properties,
                             const QString &pointName);

} // namespace tmsl
