// Which rows of where a widget's data comes from are shown: the receive source of display widgets,
// the curves of real-time and per-channel timing charts, and the binding form with its problem
// text. Key editors and source choosers are refilled with their signals blocked, so nothing here
// commits.
#include "designer/properties/property_editor.h"

#include "core/catalog/chart_curves.h"
#include "core/catalog/industrial_catalog.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/binding.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/protocol/modbus_area.h"
#include "core/s7/s7_address.h"
#include "core/text/kept_translation.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/can/can_sources.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/binding_key_edit.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/property_rows.h"
#include "kit/combo/combo_box.h"
#include "widgets/ui_helpers.h"

#include <QAbstractButton>
#include <QJsonObject>
#include <QLabel>

#include <algorithm>

namespace tmsl {

namespace {

// A visual value caption longer than this many code units is cut.
constexpr qsizetype kCaptionExpressionLength = 14;

// Narrows a connection chooser to the transport the parse mode reads from. The curve form and the
// binding form both use it, so a mode lists connections by the same rule in each.
RouteFilter modeRouteFilter(const QString &mode)
{
    RouteFilter filter;
    filter.transport = bindingRouteTransport(mode);
    return filter;
}

// The names a key editor offers in a parse mode: data points with their labels, or what the route
// publishes.
void fillKeyNames(BindingKeyEdit *edit, const QString &mode, const Project *project, const QJsonArray &widgets,
                  const DataRoute &route)
{
    // Callers pass the result of a qobject_cast, which is null when the form has no such row.
    if (!edit)
        return;
    // The placeholders are kept across calls, since this runs on every pass over the rows.
    static KeptTranslation pointPlaceholder([] { return translated("选择或搜索工程数据点"); });
    static KeptTranslation fieldPlaceholder([] { return translated("字段名 (如 temperature)"); });
    // Data points belong to the project's logic, so the route plays no part in this branch;
    // without a project the list is empty.
    if (mode == ParseMode::DataPoint) {
        edit->setNames(project ? dataPointNames(project->logic, false) : QStringList(), pointPlaceholder.text(),
                       pointChoiceLabels(project));
    } else {
        // The last argument separates plain field names (false) from the JSON paths that
        // fillJsonPaths asks for (true).
        edit->setNames(receivedFieldNames(project, widgets, route, false), fieldPlaceholder.text());
    }
}

void fillJsonPaths(BindingKeyEdit *edit, const Project *project, const QJsonArray &widgets, const DataRoute &route)
{
    static KeptTranslation pathPlaceholder([] { return translated("路径 (如 data.sensors.0.temp)"); });
    if (edit)
        edit->setNames(receivedFieldNames(project, widgets, route, true), pathPlaceholder.text());
}

// Summarises the visual value button. HexBytes at byteOffset 4 with the expression "x * 0.1" gives
// "可视化取值 · B4 · x * 0.1"; another mode without an expression gives the plain "可视化取值…".
QString visualValueCaption(const QString &mode, const QJsonObject &binding)
{
    QStringList parts;
    // A missing offset reads as 0, so in HEX mode the caption has at least the part "B0".
    if (mode == ParseMode::HexBytes)
        parts << QStringLiteral("B%1").arg(binding.value(QStringLiteral("byteOffset")).toInt(0));
    const QString expression = binding.value(QStringLiteral("expression")).toString().trimmed();
    if (!expression.isEmpty()) {
        // The ellipsis counts towards the limit: a 20 unit expression keeps its first 13 units and
        // ends at 14 in all.
        parts << (expression.size() <= kCaptionExpressionLength
                      ? expression
                      : expression.left(kCaptionExpressionLength - 1) + QChar(0x2026));
    }
    if (parts.isEmpty())
        return translated("可视化取值…");
    return translated("可视化取值 · %1").arg(parts.join(QStringLiteral(" · ")));
}

// Says which registers a value spans, or returns an empty text when there is no span to tell: an
// area other than hr or ir, a type of one register, or a single bit from 0 to 15.
// updateBindingRows hides the row on an empty text.
QString modbusSpanText(const QJsonObject &binding)
{
    const QString area = binding.value(QStringLiteral("mbArea")).toString(ModbusArea::HoldingRegisters.toString());
    const QString prefix = ModbusArea::prefix(area);
    const bool registers = prefix == QLatin1String("hr") || prefix == QLatin1String("ir");
    // A missing bit reads as -1, which stands for the whole register.
    const int bit = binding.value(QStringLiteral("mbBit")).toInt(-1);
    const int count = CommandEncoder::registerCount(binding.value(QStringLiteral("mbDataType")).toString(QStringLiteral("uint16")));
    if (!registers || count <= 1 || (bit >= 0 && bit <= 15))
        return QString();
    // The range includes both ends: a type of two registers at mbRegIndex 10 reads as 10–11.
    const int first = binding.value(QStringLiteral("mbRegIndex")).toInt(0);
    return translated("占用 %1 个寄存器：%2–%3").arg(count).arg(first).arg(first + count - 1);
}

// Every key of the chart parse mode table, once.
const QSet<QString> &chartParseKeys()
{
    // A pass has to visit the rows of all modes, not just those of the current one, or rows of the
    // mode left behind would stay visible. The union is built once, on first use.
    static const QSet<QString> keys = [] {
        QSet<QString> all;
        for (const QSet<QString> &modeKeys : chartParseVisibility())
            all.unite(modeKeys);
        return all;
    }();
    return keys;
}

} // namespace

// Shown without a condition of its own. Data tables do not come through here: updateTypeRows makes
// the same call for them with a condition on the record source.
void PropertyEditor::updateSourceEndpoint()
{
    updateRouteEndpoint(QStringLiteral("sourceCardId"), QStringLiteral("sourceEndpoint"), true);
}

// Works from general to particular: the parse mode table decides the rows first, then the
// template, HEX and CAN rules correct single rows. The last decision on a row wins, so these steps
// cannot trade places freely.
void PropertyEditor::updateCurveRows()
{
    // Most parse modes read a few members of the curve's binding; the whole of it is built only
    // for the rules that hand it on.
    const int curve = shownCurve();
    // Filled by the first call of binding() and then kept for the rest of the pass; the reference
    // that binding() returns points into it.
    std::optional<QJsonObject> wholeBinding;
    const auto binding = [&]() -> const QJsonObject & {
        if (!wholeBinding)
            wholeBinding = chartCurveBinding(item->properties, curve);
        return *wholeBinding;
    };
    // Reads from the whole binding once some rule has had it built, and otherwise fetches the one
    // member alone.
    const auto member = [&](QLatin1StringView key) {
        return wholeBinding ? wholeBinding->value(key) : chartCurveMember(item->properties, curve, key);
    };
    // When the widget type defines curveParseMode, the mode comes from that property with its
    // default; otherwise from the curve's binding.
    const PropDef *modeDef = item->meta->prop(u"curveParseMode");
    const QString mode = modeDef ? itemValue(*modeDef).toString() : member(QLatin1String("parseMode")).toString();
    // Where the curve receives from, read once for this pass and the receive source.
    const CurveRoute curveRoute = shownCurveRoute();
    const DataRoute route{curveRoute.sourceCardId, curveRoute.sourceEndpoint};
    const QJsonArray widgets = currentWidgets(project, scene);

    // The batch row depends on whether the canvas holds a CAN connection, not on the mode of the
    // shown curve.
    RouteFilter canFilter;
    canFilter.transport = RouteTransport::Can;
    setRowVisible(QStringLiteral("curve.canBatch"),
                  !routeConnections(widgets, canFilter, false, QStringLiteral("line")).isEmpty());
    // rows.value() gives an empty pair for an unknown key, so a form without this row yields null
    // here rather than an error.
    if (auto *chooser = qobject_cast<ConnectionSourceEdit *>(rows.value(QStringLiteral("curveSourceCardId")).second))
        chooser->setSources(project, scene, modeRouteFilter(mode), route.linkId);
    auto *keyEdit = qobject_cast<BindingKeyEdit *>(rows.value(QStringLiteral("curveKey")).second);
    // Only the editor the mode uses is refilled. The other one keeps its names until its mode is
    // chosen.
    if (mode == ParseMode::DataPoint || mode == ParseMode::KeyValue)
        fillKeyNames(keyEdit, mode, project, widgets, route);
    else if (mode == ParseMode::JsonPath)
        fillJsonPaths(qobject_cast<BindingKeyEdit *>(rows.value(QStringLiteral("curveJsonPath")).second), project,
                      widgets, route);

    // A data point is found by name in the project and None reads nothing, so neither has a
    // connection to choose.
    const bool routeShown = mode != ParseMode::DataPoint && mode != ParseMode::None;
    // With an editable receive format the HEX fields come from the format, not from these rows.
    const bool templateShown = updateReceiveTemplateRow(QStringLiteral("curve.receiveFormat.template"),
                                                        ReceiveTarget::Curve, usesFreeFrame(mode));
    setRowVisible(QStringLiteral("curve.receiveFormat"), templateShown);
    updateRouteEndpoint(QStringLiteral("curveSourceCardId"), QStringLiteral("curveSourceEndpoint"), routeShown);
    setRowVisible(QStringLiteral("curveSourceCardId"), routeShown);
    // An empty set hides every row of the table. Only HEX is affected; a text mode keeps its rows
    // while a template is shown.
    const bool noneApplies = templateShown && mode == ParseMode::HexBytes;
    const QSet<QString> shown = noneApplies ? QSet<QString>() : chartParseVisibility().value(mode);
    // Runs over the keys of all modes, so that rows of the previous mode are hidden too.
    for (const KeyedRow &row : rowsOfKeys(chartParseKeys()))
        setKeyedRowVisible(row, shown.contains(*row.key));
    // Without a CAN parse mode the row only hides, as it does for an empty binding.
    const QString bindingMode = curveRoute.parseMode.toString();
    const bool canMode = bindingMode == ParseMode::CanField || bindingMode == ParseMode::CanSignal;
    updateCanBindingRow(canMode ? binding() : QJsonObject(), true);
    if (mode == ParseMode::Modbus)
        setModbusReadFields(binding(), QStringLiteral("curveMbBit"), QStringLiteral("curveMbDataType"),
                            QStringLiteral("curveMbRegOrder"));
    // The key is picked from the template's fields while one is in force.
    auto *modeBox = qobject_cast<LumoraQt::ComboBox *>(rows.value(QStringLiteral("curveParseMode")).second);
    // Comes after the table loop on purpose, since the loop may just have shown curveKey. The
    // picker takes its place when the template supplies the fields.
    if (updateTemplateFieldPicker(QStringLiteral("curve.receiveFormat.field"), ReceiveTarget::Curve, modeBox, mode,
                                  member(QLatin1String("key")).toString()))
        setRowVisible(QStringLiteral("curveKey"), false);
    // Overrides the table's decision on the byte order row. A data type that is missing or not a
    // text counts as float32. For a type without a byte order, or under a template, the row is
    // hidden.
    if (mode == ParseMode::HexBytes) {
        const QJsonValue dataType = item->properties.value(storageKey(QStringLiteral("curveDataType")));
        setRowVisible(QStringLiteral("curveByteOrder"),
                      !templateShown && usesByteOrder(dataType.isString() ? dataType.toString() : QStringLiteral("float32")));
    }
    setRowVisible(QStringLiteral("curveExpression"), !templateShown && mode != ParseMode::None);
    // These rows are built by addS7Rows under the same dotted names; a member renamed there has to
    // be renamed here.
    for (const char16_t *key : {u"curveS7.address", u"curveS7.dataType", u"curveS7.period"})
        setRowVisible(literalKey(key), mode == ParseMode::S7);

    QString problem;
    // An empty CAN id means no signal has been chosen yet, which is not reported as a problem.
    // Going through QVariant lets the id be a number or a text: the number 0 becomes "0" and
    // counts as chosen.
    if (mode == ParseMode::CanSignal && !member(QLatin1String("canId")).toVariant().toString().isEmpty())
        problem = canSignalProblem(project, widgets, binding());
    const auto row = rows.constFind(QStringLiteral("curveCanProblem"));
    if (row != rows.cend()) {
        if (auto *label = qobject_cast<ProblemLabel *>(row->second)) {
            label->setText(problem);
            label->fitHeight();
            setRowVisible(QStringLiteral("curveCanProblem"), !problem.isEmpty());
        }
    }
}

// Decides the whole binding form in one pass. The parse mode and the connection are taken from
// their choice boxes and everything else from the stored binding. Rows are decided first, then the
// one problem to show, and last the inputs are noted, so that an edit of the expression alone can
// go through updateExpressionRows instead.
void PropertyEditor::updateBindingRows()
{
    const auto show = [this](const QString &key, bool visible) { setRowVisible(key, visible); };
    const QJsonObject &binding = item->binding;
    const auto bindingText = [&binding](const char *key) { return binding.value(QLatin1StringView(key)).toString(); };

    auto *modeBox = qobject_cast<LumoraQt::ComboBox *>(bindingFields.value(QStringLiteral("parseMode")));
    // A form without a mode box is treated as reading by key.
    const QString mode = modeBox ? selectedValue(modeBox) : ParseMode::KeyValue.toString();
    auto *sourceBox = qobject_cast<ConnectionSourceEdit *>(bindingFields.value(QStringLiteral("sourceCardId")));
    // The box wins over the stored card, because it holds what the user sees selected.
    const QString card = sourceBox ? selectedValue(sourceBox) : bindingText("sourceCardId");
    const DataRoute route{card, bindingText("sourceEndpoint")};
    // Filled by the same call that returns the widgets, so the revision handed to the Modbus map
    // picker belongs to exactly this tree.
    quint64 widgetsRevision = 0;
    const QJsonArray widgets = currentWidgets(project, scene, &widgetsRevision);

    // Sources and key names.
    if (sourceBox)
        sourceBox->setSources(project, scene, modeRouteFilter(mode), card);
    updateModbusMapPicker(widgets, route, mode == ParseMode::Modbus, widgetsRevision);
    if (mode == ParseMode::JsonPath)
        fillJsonPaths(qobject_cast<BindingKeyEdit *>(bindingFields.value(QStringLiteral("jsonPath"))), project, widgets,
                      route);
    // Unlike the curve form, this refills the key editor in every mode; all but DataPoint get the
    // field names of the route.
    fillKeyNames(qobject_cast<BindingKeyEdit *>(bindingFields.value(QStringLiteral("key"))), mode, project, widgets,
                 route);
    const bool routeShown = mode != ParseMode::None && mode != ParseMode::DataPoint;
    updateRouteEndpoint(QStringLiteral("binding.sourceCardId"), QStringLiteral("binding.sourceEndpoint"), routeShown);
    for (const char16_t *key : {u"binding.s7Address", u"binding.s7DataType", u"binding.s7Period"})
        show(literalKey(key), mode == ParseMode::S7);
    // Has to come before the key row and the problem text, as both depend on whether the key is
    // picked from a template.
    const bool picked = updateTemplateFieldPicker(QStringLiteral("binding.receiveFormat.field"), ReceiveTarget::Binding,
                                                  modeBox, mode, bindingText("key"));
    // The picker and the free key editor write the same key, so only one of them is on view.
    show(QStringLiteral("binding.key"), !picked && (mode == ParseMode::KeyValue || mode == ParseMode::DataPoint));
    updateCanBindingRow(binding, false);
    show(QStringLiteral("binding.sourceCardId"), routeShown);
    show(QStringLiteral("binding.jsonPath"), mode == ParseMode::JsonPath);

    // The receive format of the source, or the HEX rows of the binding's own.
    const bool templateShown = updateReceiveTemplateRow(QStringLiteral("binding.receiveFormat.template"),
                                                        ReceiveTarget::Binding, usesFreeFrame(mode));
    show(QStringLiteral("binding.receiveFormat"), templateShown);
    if (templateShown) {
        // The caption holds the byte offset and the expression. updateExpressionRows repeats this
        // step when just the expression changes.
        if (auto *visual = qobject_cast<QAbstractButton *>(rows.value(QStringLiteral("binding.receiveFormat")).second))
            visual->setText(visualValueCaption(mode, binding));
    }
    // With a template in force the byte layout comes from its format, so the binding's own HEX
    // rows are hidden.
    const bool hexRows = mode == ParseMode::HexBytes && !templateShown;
    for (const char16_t *key : {u"binding.byteOffset", u"binding.dataType", u"binding.byteOrder", u"binding.frameHeader",
                            u"binding.frameTail"})
        show(literalKey(key), hexRows);
    if (hexRows) {
        auto *typeBox = qobject_cast<LumoraQt::ComboBox *>(bindingFields.value(QStringLiteral("dataType")));
        // Corrects the loop above, which has just shown this row: a type that needs no byte order
        // hides it again, as does a missing type box.
        show(QStringLiteral("binding.byteOrder"), typeBox && usesByteOrder(selectedValue(typeBox)));
    }

    // Modbus registers.
    const bool modbus = mode == ParseMode::Modbus;
    for (const char16_t *key : {u"binding.mbArea", u"binding.mbRegIndex", u"binding.mbBit", u"binding.mbDataType",
                            u"binding.mbRegOrder", u"binding.mbFcFilter", u"binding.mbSlaveFilter", u"binding.mbPeriod",
                            u"binding.mbPollEnableParameter", u"binding.mbPollPeriodParameter"})
        show(literalKey(key), modbus);
    if (modbus)
        setModbusReadFields(binding, QStringLiteral("binding.mbBit"), QStringLiteral("binding.mbDataType"),
                            QStringLiteral("binding.mbRegOrder"));
    bool scaleRows = false;
    QString span;
    if (modbus) {
        const QString prefix = ModbusArea::prefix(
            binding.value(QStringLiteral("mbArea")).toString(ModbusArea::HoldingRegisters.toString()));
        // Scale and offset apply to whole registers only. An hr area without mbBit shows both
        // rows; the same area with mbBit 3 hides them, and so does any area besides hr and ir.
        scaleRows = (prefix == QLatin1String("hr") || prefix == QLatin1String("ir"))
            && binding.value(QStringLiteral("mbBit")).toInt(-1) < 0;
        span = modbusSpanText(binding);
        // An empty span leaves the old text in the label, which is not seen because the row is
        // hidden right after.
        if (auto *spanLabel = qobject_cast<QLabel *>(rows.value(QStringLiteral("binding.mbSpan")).second);
            spanLabel && !span.isEmpty())
            spanLabel->setText(span);
    }
    show(QStringLiteral("binding.mbSpan"), !span.isEmpty());
    show(QStringLiteral("binding.mbScale"), scaleRows);
    show(QStringLiteral("binding.mbOffset"), scaleRows);

    show(QStringLiteral("binding.savePoint"),
         routeShown && BindingEntry::accepts(item->meta->type, item->properties, item->binding));
    show(QStringLiteral("binding.example"), mode != ParseMode::None);
    // Looking up the slave connections is skipped when the form has no local write row.
    if (rows.contains(QStringLiteral("binding.localWrite"))) {
        RouteFilter slaveTables;
        slaveTables.transport = RouteTransport::ModbusSlave;
        const auto candidates = routeConnections(widgets, slaveTables, false,
                                                 project ? project->parserType() : QStringLiteral("line"));
        bool local = false;
        // A chosen connection has to be one of the Modbus slave tables. Without a choice the
        // target is clear only when there is exactly one: one slave table shows the row, while
        // none or two hide it.
        if (modbus && !card.isEmpty()) {
            local = std::any_of(candidates.cbegin(), candidates.cend(),
                                [&card](const QPair<QString, QString> &candidate) { return candidate.first == card; });
        } else if (modbus) {
            local = candidates.size() == 1;
        }
        show(QStringLiteral("binding.localWrite"), local);
    }

    // The first problem that applies.
    QString problem;
    // One problem is shown at a time. CAN signals and S7 points have their own complete check and
    // skip the key, source and polling checks of the last branch.
    if (mode == ParseMode::CanSignal) {
        problem = canSignalProblem(project, widgets, binding);
    } else if (mode == ParseMode::S7) {
        // Called for its problem text alone; the point it returns is not used.
        S7::point(binding.value(QStringLiteral("s7")).toObject(), &problem);
    } else {
        bool stop = false;
        // HEX, JSON path and Modbus bindings find their value without a key, so an empty key is no
        // problem for them.
        const bool keyed = mode == ParseMode::KeyValue || mode == ParseMode::DataPoint || mode == ParseMode::CanField;
        // Stopping here keeps the request for a key from being replaced by a complaint about the
        // source. The wording follows the way the key is entered: the template picker first, then
        // the mode.
        if (keyed && bindingText("key").isEmpty()) {
            stop = true;
            if (picked)
                problem = translated("选择模板字段");
            else if (mode == ParseMode::CanField)
                problem = translated("选择 CAN 信号");
            else if (mode == ParseMode::DataPoint)
                problem = translated("请选择工程数据点");
            else
                problem = translated("请填写绑定字段");
        } else if (mode == ParseMode::JsonPath && bindingText("jsonPath").isEmpty()) {
            stop = true;
            problem = translated("请填写 JSON 路径");
        }
        // Only the binding-only form checks the source, and it does so against the project's own
        // widget tree, not the tree read from the canvas above.
        if (!stop && bindingOnly && routeShown && project)
            problem = dataPointSourceProblem(binding, project->widgets, project->parserType(),
                                             ModbusParserChoice::Configured);
        if (modbus && problem.isEmpty() && project) {
            // The switch first, then the period, which must be a number.
            const Word parameters[] = {ModbusPoll::EnableParameter, ModbusPoll::PeriodParameter};
            // Index 0 is the enable parameter and index 1 the period, for which the last argument
            // asks for a number. The loop ends at the first problem, so a bad switch hides a bad
            // period.
            for (int index = 0; index < 2 && problem.isEmpty(); ++index) {
                const QString name = binding.value(parameters[index].toString()).toString();
                problem = localControlParameterProblem(findDataPoint(project->logic, name), name, index == 1);
            }
        }
    }

    // Widgets with structured values take no conversion expression, so they get neither the row
    // nor its check.
    const IndustrialCapabilities capabilities = industrialCapabilities(item->meta->type, QStringView());
    const bool expressionShown = !templateShown && mode != ParseMode::None && !capabilities.structured;
    show(QStringLiteral("binding.expression"), expressionShown);
    // Kept apart before the expression is looked at. updateExpressionRows starts from this text
    // and checks only the expression again.
    const QString routeProblem = problem;
    // The expression comes last: its problem is told only when nothing else is wrong.
    if (problem.isEmpty() && expressionShown)
        problem = CommandEncoder::valueExpressionProblem(binding.value(QStringLiteral("expression")));
    showBindingProblem(problem);
    noteBindingPass(mode, card, templateShown);
    // Set after noteBindingPass, which clears both members. For the binding-only form nothing is
    // noted and this is skipped.
    if (bindingPassInputs) {
        bindingPassInputs->routeProblem = routeProblem;
        bindingPassInputs->expressionShown = expressionShown;
    }
}

// Shared by the full pass and updateExpressionRows. An empty text hides the row, so a solved
// problem disappears without a separate step.
void PropertyEditor::showBindingProblem(const QString &problem)
{
    if (auto *problemLabel = qobject_cast<ProblemLabel *>(bindingFields.value(QStringLiteral("problem")))) {
        problemLabel->setText(problem);
        problemLabel->fitHeight();
    }
    setRowVisible(QStringLiteral("binding.problem"), !problem.isEmpty());
}

namespace {

// Whether two projects hold the same apart from their widget trees; fields still shared compare
// by their shared data.
bool sameProjectSettings(const Project &a, const Project &b)
{
    // The widget trees are left out because bindingPassCurrent compares them on its own, by
    // revision or by value. A project setting that the binding pass begins to read has to be added
    // here, or an outdated pass would be taken for current.
    return a.appName == b.appName && a.icon == b.icon && a.canvasWidth == b.canvasWidth
        && a.canvasHeight == b.canvasHeight && a.gridSize == b.gridSize && a.serial == b.serial && a.bitProfiles == b.bitProfiles && a.logic == b.logic
        && a.frameTemplates == b.frameTemplates && a.enumTables == b.enumTables && a.filePath == b.filePath
        && a.seenEndpoints == b.seenEndpoints && a.textSamples == b.textSamples;
}

// A field that is absent or is not a combo box reads as an empty text.
QString selectedBindingValue(const QHash<QString, QWidget *> &fields, const QString &key)
{
    const auto *box = qobject_cast<const LumoraQt::ComboBox *>(fields.value(key));
    return box ? selectedValue(box) : QString();
}

} // namespace

// Records everything the full pass read, for bindingPassCurrent to compare later. An input newly
// read by updateBindingRows has to be noted here and compared there.
void PropertyEditor::noteBindingPass(const QString &mode, const QString &card, bool captionShown)
{
    // The binding-only form's problem text reads the whole binding, expression included.
    if (bindingOnly || !item) {
        // Without noted inputs bindingPassCurrent answers false, so this form does not qualify for
        // the short path.
        bindingPassInputs.reset();
        return;
    }
    // Filled in place: a fresh Project builds its default settings, on every pass.
    if (!bindingPassInputs)
        bindingPassInputs.emplace();
    BindingPassInputs &inputs = *bindingPassInputs;
    inputs.item = item.data();
    inputs.meta = item->meta;
    inputs.scene = scene;
    inputs.projectPointer = project;
    // The revision leaves out this item's own binding, so writing the binding does not by itself
    // make the noted pass outdated.
    inputs.widgetsRevision = scene ? scene->widgetsRevisionApartFromBinding(item.data()) : 0;
    // A copy is needed because the project can change behind an unchanged pointer. Its Qt values
    // share their data until one side is written.
    if (project)
        inputs.project = *project;
    else
        inputs.project = Project();
    inputs.properties = item->properties;
    inputs.binding = item->binding;
    inputs.mode = mode;
    inputs.card = card;
    inputs.captionShown = captionShown;
    // The object is reused between passes, so results of the previous one have to be cleared.
    // updateBindingRows fills both in right after this call.
    inputs.routeProblem.clear();
    inputs.expressionShown = false;
}

// Tells whether the last full pass still holds for the given binding. It compares that argument,
// not item->binding, so it can be asked with the binding as it stood before an edit. A form
// without a connection chooser skips the card comparison, since its card came from the binding
// that was already compared.
bool PropertyEditor::bindingPassCurrent(const QJsonObject &binding) const
{
    if (!bindingPassInputs || !item || bindingOnly)
        return false;
    const BindingPassInputs &inputs = *bindingPassInputs;
    if (inputs.item != item.data() || inputs.meta != item->meta || inputs.scene != scene
        || inputs.projectPointer != project)
        return false;
    // The pointers are compared first, so a change of item, scene or project is noticed before the
    // costlier comparison of whole JSON objects.
    if (!(inputs.binding == binding) || !(inputs.properties == item->properties))
        return false;
    if (project && !sameProjectSettings(inputs.project, *project))
        return false;
    // The pass reads the project's widget tree only while there is no scene. The shown binding
    // was compared above, so the rest of the tree is enough.
    if (scene ? scene->widgetsRevisionApartFromBinding(item.data()) != inputs.widgetsRevision
              : project && !(inputs.project.widgets == project->widgets))
        return false;
    // The pass reads the mode and the connection from their choice boxes, which the binding
    // follows only where it held texts.
    return selectedBindingValue(bindingFields, QStringLiteral("parseMode")) == inputs.mode
        && (!qobject_cast<ConnectionSourceEdit *>(bindingFields.value(QStringLiteral("sourceCardId")))
            || selectedBindingValue(bindingFields, QStringLiteral("sourceCardId")) == inputs.card);
}

// The short path for an edit of the expression: it renews the caption and the problem text and
// leaves the other rows as the full pass decided them. Call it only after bindingPassCurrent has
// returned true, because the noted inputs are dereferenced without a check.
void PropertyEditor::updateExpressionRows()
{
    BindingPassInputs &inputs = *bindingPassInputs;
    // Only a pass that showed the template row put a caption on this button.
    if (inputs.captionShown) {
        if (auto *visual = qobject_cast<QAbstractButton *>(rows.value(QStringLiteral("binding.receiveFormat")).second))
            visual->setText(visualValueCaption(inputs.mode, item->binding));
    }
    // The rest of the tree is as bindingPassCurrent found it: only this binding was written since.
    inputs.binding = item->binding;
    // A conversion that does not parse is told at once, on the row above it; the text stays.
    QString problem = inputs.routeProblem;
    // Keeps the order of the full pass: a problem of the key, source or polling stays in front of
    // one in the expression.
    if (problem.isEmpty() && inputs.expressionShown)
        problem = CommandEncoder::valueExpressionProblem(item->binding.value(QStringLiteral("expression")));
    showBindingProblem(problem);
}

} // namespace tmsl
