#pragma once

// The feature tests behind the QDSN version levels, shared by the version stamp of a saved
// document and by the checks of a document being read. All are pure.

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <functional>

namespace tmsl {

bool usesV15Features(const QJsonArray &widgets, const QJsonObject &logic);
bool usesV14Features(const QJsonArray &widgets, const QJsonObject &logic);

// The two halves of the tests above, so a caller that remembers what each widget uses can ask
// the logic alone. The logic's 1.4 test asks for the ids of the tree's CAN cards only when a point
// names an endpoint, so a tree is not walked for them when nothing needs them.
bool logicUsesV15Features(const QJsonObject &logic);
bool logicUsesV14Features(const QJsonObject &logic, const std::function<const QSet<QString> &()> &canCards);
bool widgetsUseV15Features(const QJsonArray &widgets);
bool widgetsUseV14Features(const QJsonArray &widgets, const QSet<QString> &canCards);
// The ids of the CAN cards of a tree, at every depth.
QSet<QString> canCardIds(const QJsonArray &widgets);
bool usesV13Features(const QJsonArray &widgets);
bool hasNewCanConfiguration(const QJsonArray &widgets);
bool usesStructuredRows(const QJsonArray &widgets);
bool usesRouting(const QJsonArray &widgets);

// What the version stamp asks about a widget tree: Project::formatVersion walks the tree for each
// question, ProjectJsonCache answers from what it remembers of each widget. A question is asked
// only when the levels above it have not decided.
class WidgetTreeFeatures {
public:
    enum class Feature { V15, V13, NewCanConfiguration, StructuredRows, Routing, S7 };
    // Whether any widget of the tree, at any depth, uses the feature (usesV13Features and the
    // other tree tests above; V15 and V13 without the logic's part).
    virtual bool uses(Feature feature) = 0;
    virtual const QSet<QString> &canCards() = 0;
    virtual bool usesV14(const QSet<QString> &canCards) = 0;

protected:
    ~WidgetTreeFeatures() = default;
};

// The tree test of one feature, by walking the tree.
bool widgetsUse(WidgetTreeFeatures::Feature feature, const QJsonArray &widgets);
// The same of the tree made of widget alone.
bool widgetUses(WidgetTreeFeatures::Feature feature, const QJsonValue &widget);

// The stored input rows of a Modbus register write ("commandInputs", else the older
// "mbWriteInputs"); empty for other input modes.
QJsonArray modbusRegisterInputs(const QJsonObject &properties);
// Whether the widget's Modbus command writes one bit of a holding register.
bool usesModbusBitWrite(QStringView type, const QJsonObject &properties);

} // namespace tmsl
