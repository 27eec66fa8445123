/*
 * Builds the input widget for one row of the property form and reports each edit through a commit
 * callback. createEditor first looks at the property's key, because some keys need data from the
 * project, the scene or the shown item, and passes the rest to createKindEditor, which goes by the
 * kind in the definition. Every editor takes its start value before its change signal is
 * connected, so opening a form commits nothing. Many of the kind editors also hand a setter to
 * keepValueSetter, which lets a stored value be written into the existing widget. The helpers at
 * the top turn JSON values into text, integers and list entries, and several have a rule for
 * values that do not fit.
 */
#include "designer/properties/property_editor.h"

#include "comm/links/serial_link.h"
#include "core/catalog/industrial_catalog.h"
#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/protocol/data_route.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/binding_key_edit.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/editor_curves.h"
#include "designer/properties/property_editor_p.h"
#include "designer/properties/write_point_choice.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/icon.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/switch_button.h"
#include "widgets/ui_helpers.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDir>
#include <QDoubleValidator>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QStringListModel>

#include <cmath>
#include <limits>

namespace tmsl {

namespace {

// Prints no trailing zeros: 2.500 reads "2.5", 3.000 reads "3".
class CompactDoubleSpinBox : public LumoraQt::DoubleSpinBox {
public:
    using LumoraQt::DoubleSpinBox::DoubleSpinBox;

    // Works on the text the base class has already formatted, so the decimal point and the zero
    // digit must come from the same locale as the box.
    QString textFromValue(double value) const override
    {
        QString text = LumoraQt::DoubleSpinBox::textFromValue(value);
        const QString point = locale().decimalPoint();
        // Without a decimal point the zeros belong to the number itself: "100" has to stay "100"
        // and not shrink to "1".
        if (!text.contains(point))
            return text;
        const QString zero = locale().zeroDigit();
        // The zero digit is a string in Qt 6 and may take more than one UTF-16 unit, hence
        // chopping by its size and not by 1.
        while (text.endsWith(zero))
            text.chop(zero.size());
        // A whole number has lost all its decimals by now and still ends in the point: "3.000"
        // became "3." and turns into "3" here.
        if (text.endsWith(point))
            text.chop(point.size());
        return text;
    }
};

// Multi-line text whose owner decides to commit only when the focus leaves.
class CommitOnFocusOutEdit : public LumoraQt::PlainTextEdit {
public:
    using LumoraQt::PlainTextEdit::PlainTextEdit;
    // Left empty by owners that commit on every change instead; leaving the focus then does
    // nothing more.
    std::function<void()> commit;

protected:
    void focusOutEvent(QFocusEvent *event) override
    {
        // The base class handles the event first, so the edit is done with its own focus work
        // before the owner's callback runs.
        LumoraQt::PlainTextEdit::focusOutEvent(event);
        // Calling an empty std::function would throw, so the callback is tested first.
        if (commit)
            commit();
    }
};

// The shortest text that reads back exactly; whole numbers without exponent.
QString propertyNumberText(double number)
{
    // The limit is 2 to the power 53; below it a double holds every whole number exactly, so the
    // cast to qint64 loses nothing. This branch keeps 1000000 from being shown as "1e+06", which
    // the 'g' format below would give.
    if (std::isfinite(number) && std::floor(number) == number && std::fabs(number) < 9007199254740992.0)
        return QString::number(qint64(number));
    // Reached by fractions, by whole numbers too large for the branch above, and by infinities and
    // NaN.
    return QString::number(number, 'g', QLocale::FloatingPointShortest);
}

// Any JSON value as the text a line edit shows.
QString propertyValueText(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::String:
        return value.toString();
    case QJsonValue::Double:
        return propertyNumberText(value.toDouble());
    case QJsonValue::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    // Null, undefined, arrays and objects have no one-line form and show as an empty field.
    default:
        return QString();
    }
}

// An integer spin box's start value: strings parsed, non-integral numbers 0.
int propertySpinInteger(const QJsonValue &value)
{
    // Text is trimmed and must be a whole number: " 12 " gives 12, while "12.5" and an empty
    // string give 0.
    if (value.isString()) {
        bool ok = false;
        const int parsed = value.toString().trimmed().toInt(&ok);
        return ok ? parsed : 0;
    }
    // Booleans, null and a missing value also start at 0.
    if (!value.isDouble())
        return 0;
    const double number = value.toDouble();
    // The range is tested on the double, before the cast, because converting a double outside the
    // int range is undefined behaviour. 2.5 fails the floor test and gives 0; it is not rounded.
    if (!std::isfinite(number) || std::floor(number) != number || number < std::numeric_limits<int>::min()
        || number > std::numeric_limits<int>::max())
        return 0;
    return int(number);
}

// Searches the widget tree depth first and stops at the first match. A node without "children"
// yields an empty array, which ends the recursion.
bool treeHasWidgetType(const QJsonArray &widgets, QStringView type)
{
    for (const QJsonValue &node : widgets) {
        const QJsonObject widget = node.toObject();
        if (widget.value(QStringLiteral("type")).toString() == type)
            return true;
        if (treeHasWidgetType(widget.value(QStringLiteral("children")).toArray(), type))
            return true;
    }
    return false;
}

// The colour swatch of a colour row: transparent when the text is no colour.
QIcon propertyColorSwatch(const QString &text)
{
    QPixmap pixmap(24, 24);
    // A new QPixmap has undefined content, so it is cleared before anything is painted on it.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    const QColor color = QColor::fromString(text);
    // Text that is no colour leaves the brush empty, so only the grey outline is drawn and the
    // button still shows a frame.
    painter.setBrush(color.isValid() ? QBrush(color) : QBrush(Qt::NoBrush));
    painter.drawRoundedRect(QRectF(2, 2, 19, 19), 3, 3);
    // The painter has to let go of the pixmap before the icon takes it over.
    painter.end();
    return QIcon(pixmap);
}

// Keeps a stored value visible when the list no longer offers it, for example the name of a point
// that has since been removed: the value is added as a last entry and selected. Call it before the
// change signal is connected, or selecting the entry would count as an edit.
void selectOrAppendChoice(LumoraQt::ComboBox *box, const QString &value, const QString &shownText)
{
    if (!selectValue(box, value)) {
        box->addItem(shownText, QIcon(), value);
        box->setCurrentIndex(box->count() - 1);
    }
}

} // namespace

// ---- Shared helpers ----

const QRegularExpression &numberPattern()
{
    // Accepts "12", "12.", ".5" and "-1.5e3", but not a lone "." or a decimal comma. The pattern
    // has no anchors of its own; QRegularExpressionValidator matches it against the whole text.
    // Being static, it is compiled once and the returned reference stays valid.
    static const QRegularExpression pattern(QStringLiteral("[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?"));
    return pattern;
}

// Gives a line edit a word list or refreshes the one it has, so it can be called again whenever
// the words change. An existing list may become empty, but no completer is created for an empty
// one.
void complete(LumoraQt::LineEdit *lineEdit, const QStringList &words)
{
    if (!lineEdit)
        return;
    if (QCompleter *existing = lineEdit->completer()) {
        if (auto *model = qobject_cast<QStringListModel *>(existing->model())) {
            // The model is reset only if the words differ, so a repeated call with the same list
            // leaves an open popup undisturbed.
            if (model->stringList() != words)
                model->setStringList(words);
        }
        // A completer whose model is not a string list was set up elsewhere and is left as it is.
        return;
    }
    if (words.isEmpty())
        return;
    // The line edit is the parent of both model and completer, so they are deleted along with it.
    auto *model = new QStringListModel(words, lineEdit);
    auto *completer = new QCompleter(model, lineEdit);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    // Matches anywhere in a word, so "temp" also finds "room_temp"; the default would match only
    // the beginning.
    completer->setFilterMode(Qt::MatchContains);
    completer->setMaxVisibleItems(12);
    lineEdit->setCompleter(completer);
    // The completer is the context object, which ends the connection when the completer is deleted
    // and keeps the captured pointer valid.
    QObject::connect(lineEdit, &QLineEdit::editingFinished, completer, [completer] {
        if (QAbstractItemView *popup = completer->popup())
            popup->hide();
    });
}

// Refills a choice list without reporting an edit. Unlike selectOrAppendChoice it does not add a
// missing current value: the selection falls back to the first entry, or to none when the list is
// empty.
void replaceChoices(LumoraQt::ComboBox *comboBox, const QStringList &values, const QString &current)
{
    if (!comboBox)
        return;
    // Clearing, filling and selecting would each emit currentIndexChanged and reach the commit as
    // if the user had chosen something.
    const QSignalBlocker blocker(comboBox);
    // The lists count as equal only with the same values in the same order. An unchanged list is
    // not rebuilt; just the selection is updated below.
    bool same = comboBox->count() == values.size();
    for (int i = 0; same && i < values.size(); ++i)
        same = comboBox->itemData(i).toString() == values.at(i);
    if (!same) {
        comboBox->clear();
        addValueItems(comboBox, values);
    }
    if (!selectValue(comboBox, current))
        comboBox->setCurrentIndex(values.isEmpty() ? -1 : 0);
}

// Lists the points whose initial value has the wanted JSON type, so a numeric setting offers only
// numeric points and an on/off setting only boolean ones. A point whose initial value is the
// string "5" does not count as numeric. Each entry shows the point's label and carries its name as
// data; the first entry carries an empty string for "no point". Without a project only that entry
// and the current value appear.
PointChoiceBox *controlParameterPicker(QWidget *parent, const Project *project, const QString &current,
                                       QJsonValue::Type jsonType, const QString &emptyText)
{
    auto *box = new PointChoiceBox(parent);
    box->addItem(emptyText, QIcon(), QString());
    if (project) {
        const QJsonArray points = project->logic.value(QStringLiteral("points")).toArray();
        for (const QJsonValue &entry : points) {
            const QJsonObject point = entry.toObject();
            if (point.value(QStringLiteral("initialValue")).type() == jsonType)
                box->addItem(pointChoiceLabel(point), QIcon(), point.value(QStringLiteral("name")).toString());
        }
    }
    selectOrAppendChoice(box, current, current);
    return box;
}

// Maps point names to their labels. If two points share a name, the later one in the list wins,
// because insert replaces the earlier entry.
QHash<QString, QString> pointChoiceLabels(const Project *project)
{
    QHash<QString, QString> labels;
    if (!project)
        return labels;
    const QJsonArray points = project->logic.value(QStringLiteral("points")).toArray();
    for (const QJsonValue &entry : points) {
        const QJsonObject point = entry.toObject();
        labels.insert(point.value(QStringLiteral("name")).toString(), pointChoiceLabel(point));
    }
    return labels;
}

// Decides how a chosen file is written into the properties. With the base directory /work/plant,
// an asset /work/plant/img/a.png is stored as "img/a.png" once the project is saved, while
// /work/img/a.png stays absolute.
QString storedFilePath(const QString &baseDir, const QString &chosenFile, ChosenFileKind kind, bool hasProject,
                       bool projectSaved)
{
    const QString absolute = QFileInfo(chosenFile).absoluteFilePath();
    // A point map is relative as soon as there is a project, saved or not, even when it lies
    // outside the base directory: /work/maps/a.json becomes "../maps/a.json".
    if (kind == ChosenFileKind::PointMap)
        return hasProject ? QDir(baseDir).relativeFilePath(absolute) : absolute;
    // Assets of an unsaved project stay absolute until the project has a file of its own.
    if (!projectSaved)
        return absolute;
    const QString relative = QDir(baseDir).relativeFilePath(absolute);
    // A leading ".." means the file lies outside the base directory. On Windows a file on another
    // drive has no relative form; relativeFilePath then returns the absolute path, which passes
    // through unchanged.
    return relative.startsWith(QLatin1String("..")) ? absolute : relative;
}

// ---- The factory ----

namespace {

// What the rules read of the shown item.
struct PropertyEditorContext {
    // Borrowed, not owned, and null when no item is shown; type and properties are then empty and
    // meta is null.
    const CanvasItem *item = nullptr;
    QString type;
    QJsonObject properties;
    // May be null even with an item present, so it is tested before its category is read.
    const WidgetMeta *meta = nullptr;
};

// Commits the selected entry's value, not its index. Connect it last, after the list is filled and
// the start entry selected, so that neither step is taken for an edit.
void commitChoiceData(LumoraQt::ComboBox *box, const PropertyEditor::Commit &commit)
{
    QObject::connect(box, &LumoraQt::ComboBox::currentIndexChanged, box,
                     [box, commit](int) { commit(QJsonValue(selectedValue(box))); });
}

// A list whose committed value is the entry's position.
LumoraQt::ComboBox *propertyIndexChooser(QWidget *parent, const QStringList &labels, const QJsonValue &value,
                                 const PropertyEditor::Commit &commit)
{
    auto *box = new LumoraQt::ComboBox(parent);
    for (int i = 0; i < labels.size(); ++i)
        box->addItem(labels.at(i), QIcon(), i);
    // A stored index outside the list is shown as the nearest entry: with three labels 7 selects
    // the last one and -1 the first. The stored value itself stays until the user picks something.
    // The count is tested first because qBound must not get an upper bound of -1.
    if (box->count() > 0)
        box->setCurrentIndex(qBound(0, propertySpinInteger(value), box->count() - 1));
    QObject::connect(box, &LumoraQt::ComboBox::currentIndexChanged, box,
                     [commit](int index) { commit(QJsonValue(index)); });
    return box;
}

// The value written by a Modbus command: a quantity, a coil state or a register value.
QWidget *modbusWriteValueEditor(QWidget *parent, const PropertyEditorContext &context, const Project *project,
                           const DesignScene *scene, const QJsonValue &value, const PropertyEditor::Commit &commit)
{
    // Starts from the widget's own properties. If a write point is named and can be resolved, the
    // resolved set takes their place, so the editor follows the point's function, data type and
    // scaling; if it cannot be resolved, the widget's own settings stay in force.
    QJsonObject effective = context.properties;
    if (project && !context.properties.value(QStringLiteral("mbWritePoint")).toString().isEmpty()) {
        if (std::optional<QJsonObject> resolved =
                resolvePointWrite(context.properties, project->logic, currentWidgets(project, scene),
                                  project->parserType(), nullptr, context.type, ModbusParserChoice::Configured))
            effective = *resolved;
    }
    // A key that is not a string in the resolved set is read from the widget's own properties
    // instead.
    const auto effectiveText = [&](const QString &key) {
        const QJsonValue own = effective.value(key);
        return own.isString() ? own.toString() : context.properties.value(key).toString();
    };
    const CommandEncoder::ModbusFunctionSpec spec =
        CommandEncoder::modbusFunctionSpec(CommandEncoder::functionCode(effectiveText(QStringLiteral("mbFunc"))));
    const QString text = propertyValueText(value);
    // For a read function the value is a quantity: a whole number from 1 to the function's limit,
    // committed as text like the other variants of this editor.
    if (spec.kind == CommandEncoder::ModbusFunctionKind::Read) {
        auto *box = new LumoraQt::SpinBox(parent);
        // qMax keeps the range valid if the function reports a limit below 1.
        box->setRange(1, qMax(1, spec.maxCount));
        bool ok = false;
        const int quantity = text.trimmed().toInt(&ok);
        // Unreadable text becomes 0, which the range then lifts to 1.
        box->setValue(ok ? quantity : 0);
        // Without this, typing 125 would commit 1, 12 and 125; now the commit waits until Enter or
        // loss of focus.
        box->setKeyboardTracking(false);
        QObject::connect(box, &QSpinBox::valueChanged, box,
                         [commit](int number) { commit(QJsonValue(QString::number(number))); });
        return box;
    }
    if (spec.kind == CommandEncoder::ModbusFunctionKind::WriteCoil) {
        auto *box = new LumoraQt::ComboBox(parent);
        box->addItem(translated("关"), QIcon(), QStringLiteral("0"));
        box->addItem(translated("开"), QIcon(), QStringLiteral("1"));
        // Only the exact text "0" selects off; any other text, including an empty one, shows as
        // on.
        box->setCurrentIndex(text == QLatin1String("0") ? 0 : 1);
        commitChoiceData(box, commit);
        return box;
    }
    auto *edit = new LumoraQt::LineEdit(parent);
    edit->setText(text);
    const QString dataType = effectiveText(QStringLiteral("mbDataType"));
    const double scale = effective.value(QStringLiteral("mbScale")).toDouble(1.0);
    const double offset = effective.value(QStringLiteral("mbOffset")).toDouble(0.0);
    // The limits of the data type apply to the typed number only when it is not scaled. With a
    // scale or an offset the typed number differs from the register value, so the branch below
    // accepts any decimal number.
    if (scale == 1.0 && offset == 0.0) {
        // 64-bit integers get their own validator because QDoubleValidator compares doubles, which
        // cannot tell neighbouring whole numbers apart beyond 2 to the power 53. The unsigned
        // pattern allows no minus sign.
        if (dataType == QLatin1String("uint64")) {
            edit->setValidator(new ModbusIntegerValidator(QStringLiteral("[+]?[0-9]*"), dataType, edit));
        } else if (dataType == QLatin1String("int64")) {
            edit->setValidator(new ModbusIntegerValidator(QStringLiteral("[+-]?[0-9]*"), dataType, edit));
        } else if (const auto range = CommandEncoder::modbusValueRange(dataType)) {
            // Here -1 puts no limit on the decimals, and 0 admits whole numbers only, which covers
            // every data type other than the two float types. A type without a known range gets no
            // validator at all.
            const int decimals = dataType == QLatin1String("float32") ? 15
                : dataType == QLatin1String("float64")                ? -1
                                                                      : 0;
            auto *validator = new QDoubleValidator(range->first, range->second, decimals, edit);
            // With the C locale the decimal separator is a point, whatever the language of the
            // system.
            validator->setLocale(QLocale::c());
            // Scientific notation is the default; switching it off stops input such as "1e3" in an
            // integer field.
            if (decimals == 0)
                validator->setNotation(QDoubleValidator::StandardNotation);
            edit->setValidator(validator);
        }
    } else {
        auto *validator = new QDoubleValidator(edit);
        validator->setLocale(QLocale::c());
        edit->setValidator(validator);
    }
    // Marks a start value that does not fit right away, not only after the first edit.
    edit->setError(!edit->hasAcceptableInput());
    // Fires for unfinished input too, such as a lone "-". The error mark is only a display; the
    // text is committed either way.
    QObject::connect(edit, &QLineEdit::textChanged, edit, [edit, commit](const QString &changed) {
        edit->setError(!edit->hasAcceptableInput());
        commit(QJsonValue(changed));
    });
    return edit;
}

// The line edit inside a file chooser: a folder button beside it opens Qt's file dialog.
QWidget *propertyFileChooser(PropertyEditor *editor, QWidget *parent, LumoraQt::LineEdit *edit, const QString &key)
{
    auto *container = new QWidget(parent);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(4);
    // The edit was created with the form as its parent and moves into the container here, so the
    // container owns both widgets.
    edit->setParent(container);
    layout->addWidget(edit, 1);
    auto *button = new LumoraQt::ToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Folder, LumoraQt::Theme::Auto),
                                            container);
    layout->addWidget(button, 0);
    keepSquareBeside(button, edit);
    // The file dialog runs its own event loop, in which the edit can be deleted; the guarded
    // pointer then becomes null.
    QPointer<LumoraQt::LineEdit> guardedEdit(edit);
    QObject::connect(button, &QAbstractButton::clicked, editor, [editor, guardedEdit, key] {
        const Project *project = editor->project;
        // Stored relative paths start from the project's asset directory, or from the working
        // directory when there is no project.
        const QString base = project ? project->assetBaseDir() : QDir::currentPath();
        QString caption;
        QString filter;
        QString start;
        ChosenFileKind kind = ChosenFileKind::Asset;
        if (key == QLatin1String("modbusMapFile")) {
            caption = translated("选择点表文件…");
            filter = translated("JSON 点表 (*.mbmap.json *.json)");
            // Starts the dialog at the map already entered, resolved against the base directory.
            // The other two kinds leave the start empty, so Qt picks the folder.
            if (guardedEdit)
                start = QDir(base).absoluteFilePath(guardedEdit->text());
            kind = ChosenFileKind::PointMap;
        } else if (key == QLatin1String("dbcFile")) {
            caption = translated("选择 DBC 文件");
            filter = translated("DBC 文件 (*.dbc)");
        } else {
            caption = translated("选择图片");
            filter = translated("图片 (*.png *.jpg *.jpeg *.bmp *.gif *.svg)");
        }
        QString chosen;
        {
            // Held for the dialog's run only; the inner block ends it before the new path is
            // written.
            const PropertyEditor::InteractionScope scope(editor);
            chosen = QFileDialog::getOpenFileName(editor, caption, start, filter);
        }
        // An empty result means the dialog was cancelled, and the old path stays.
        if (chosen.isEmpty() || !guardedEdit)
            return;
        const bool saved = project && !project->filePath.isEmpty();
        // There is no separate commit: setText emits textChanged, to which createKindEditor has
        // connected the commit.
        guardedEdit->setText(storedFilePath(base, chosen, kind, project != nullptr, saved));
    });
    return container;
}

} // namespace

// Returns the editor for one property. The order of the tests matters, since a key may be claimed
// for certain widget types first and for the others further down; whatever matches no test goes to
// createKindEditor.
QWidget *PropertyEditor::createEditor(const PropDef &def, const QJsonValue &value, const Commit &commit)
{
    QWidget *parent = sectionCard ? sectionCard : content;
    PropertyEditorContext context;
    context.item = item.data();
    if (context.item) {
        context.meta = context.item->meta;
        context.type = context.meta ? context.meta->type : QString();
        context.properties = context.item->properties;
    }
    const QString &key = def.key;

    // Curve and selection choosers commit an index.
    if (key == QLatin1String("currentCurve")) {
        QStringList labels;
        // The list has one entry per curve, so its position is the curve's index; without curves
        // the chooser stays empty.
        const int count = chartCurveCount(context.type, context.properties);
        for (int i = 0; i < count; ++i)
            labels.append(editorCurveChoice(context.item, i));
        return propertyIndexChooser(parent, labels, value, commit);
    }
    if (key == QLatin1String("currentIndex")) {
        QStringList labels;
        // The labels can come from the item's own options or from an enum table of the project;
        // without a project an empty set of tables is passed.
        const QList<CommandEncoder::SelectionOption> options = CommandEncoder::selectionOptions(
            context.properties.value(QStringLiteral("options")).toArray(),
            context.properties.value(QStringLiteral("enumTable")).toString(),
            project ? project->enumTables : QJsonObject());
        for (const CommandEncoder::SelectionOption &option : options)
            labels.append(option.label);
        auto *box = propertyIndexChooser(parent, labels, value, commit);
        // propertyIndexChooser stored each position as item data. Removing it leaves the commit
        // intact, because that uses the index from the signal.
        for (int i = 0; i < box->count(); ++i)
            box->setItemData(i, QVariant());
        return box;
    }
    if (key == QLatin1String("mbValue"))
        return modbusWriteValueEditor(parent, context, project, scene, value, commit);
    // An industrial widget with named states edits its value as a position in those names. If it
    // has none, the key matches no later test and gets the ordinary editor for its kind.
    if (key == QLatin1String("value") && context.meta && isIndustrialCategory(context.meta->category)) {
        const IndustrialCapabilities capabilities = industrialCapabilities(
            context.type, context.properties.value(QStringLiteral("feedbackMode")).toString());
        if (!capabilities.stateLabels.isEmpty())
            return propertyIndexChooser(parent, capabilities.stateLabels, value, commit);
    }
    if (key == QLatin1String("curveKey") || key == QLatin1String("curveJsonPath")) {
        auto *edit = new BindingKeyEdit(parent);
        edit->setText(value.toString());
        connect(edit, &LumoraQt::EditableComboBox::currentTextChanged, edit,
                [commit](const QString &text) { commit(QJsonValue(text)); });
        return edit;
    }
    if (key == QLatin1String("commandTargetId") || key == QLatin1String("curveSourceCardId")
        || key == QLatin1String("sourceCardId")) {
        // Narrows the offered connections to those that suit the use: by the send settings for a
        // command target, by the widget type for a receive source, and by the curve's parse mode
        // for a curve binding.
        RouteFilter filter;
        ConnectionSourceEdit::Purpose purpose = ConnectionSourceEdit::Purpose::Binding;
        if (key == QLatin1String("commandTargetId")) {
            purpose = ConnectionSourceEdit::Purpose::CommandTarget;
            filter = CommandEncoder::sendRouteFilter(context.properties, context.type);
        } else if (key == QLatin1String("sourceCardId")) {
            purpose = ConnectionSourceEdit::Purpose::ReceiveSource;
            filter.transport = widgetReceiveTransport(context.type);
        } else {
            filter.transport = bindingRouteTransport(
                context.properties.value(storageKey(QStringLiteral("curveParseMode"))).toString());
        }
        auto *edit = new ConnectionSourceEdit(parent, purpose);
        // The current value is passed in along with the sources, before the commit is connected.
        edit->setSources(project, scene, filter, value.toString());
        commitChoiceData(edit, commit);
        return edit;
    }
    if (key == QLatin1String("defaultPortName")) {
        auto *box = new LumoraQt::ComboBox(parent);
        box->addItem(translated("运行时选择"), QIcon(), QString());
        const QStringList ports = SerialLink::selectablePorts();
        for (const QString &port : ports)
            box->addItem(SerialLink::portLabel(port), QIcon(), port);
        // A port missing on this computer is added to the list, so a project prepared for COM7
        // still shows COM7 where only COM1 exists.
        selectOrAppendChoice(box, value.toString(), SerialLink::portLabel(value.toString()));
        commitChoiceData(box, commit);
        return box;
    }
    const bool toggleSwitch = context.type == QLatin1String("ToggleSwitch");
    // Has to come before the general parameterName test below: on a ToggleSwitch the key offers
    // boolean points, on other widgets the project's parameters.
    if ((key == QLatin1String("parameterName") && toggleSwitch)
        || key == QLatin1String("curveMbPollPeriodParameter") || key == QLatin1String("curveMbPollEnableParameter")) {
        PointChoiceBox *picker = nullptr;
        if (key == QLatin1String("curveMbPollPeriodParameter")) {
            // The period needs a numeric point; the enable key and the switch's parameter need a
            // boolean one.
            picker = controlParameterPicker(parent, project, value.toString(), QJsonValue::Double,
                                            translated("沿用采集周期"));
            lumoraToolTip(picker, translated("填写 0–60000 毫秒的整数。0 沿用采集周期，无效值会暂停自动读取。"));
        } else {
            picker = controlParameterPicker(parent, project, value.toString(), QJsonValue::Bool,
                                            key == QLatin1String("parameterName") ? translated("设备反馈与命令")
                                                                                  : translated("始终自动读取"));
        }
        commitChoiceData(picker, commit);
        return picker;
    }
    if (key == QLatin1String("parameterName") || key == QLatin1String("recordTriggerPoint")) {
        const bool parameters = key == QLatin1String("parameterName");
        auto *box = new PointChoiceBox(parent);
        box->addItem(parameters ? translated("独立输入") : translated("任一记录点收到有效值"), QIcon(), QString());
        if (project) {
            const QJsonArray points = project->logic.value(QStringLiteral("points")).toArray();
            for (const QJsonValue &entry : points) {
                const QJsonObject point = entry.toObject();
                // A trigger may be any point, while parameterName is limited to points that count
                // as project parameters.
                if (!parameters || isProjectParameter(point))
                    box->addItem(pointChoiceLabel(point), QIcon(), point.value(QStringLiteral("name")).toString());
            }
        }
        selectOrAppendChoice(box, value.toString(), value.toString());
        commitChoiceData(box, commit);
        return box;
    }
    // A line edit and not a spin box, because the upper limit, 2 to the power 53 minus 1, does not
    // fit the int of QSpinBox.
    if (key == QLatin1String("pulsesPerTurn")) {
        auto *edit = new LumoraQt::LineEdit(parent);
        // Format 'f' without decimals avoids an exponent for large numbers. A missing or
        // non-numeric value shows 1024.
        edit->setText(QString::number(value.toDouble(1024), 'f', 0));
        auto *validator = new QDoubleValidator(1, 9007199254740991.0, 0, edit);
        validator->setLocale(QLocale::c());
        validator->setNotation(QDoubleValidator::StandardNotation);
        edit->setValidator(validator);
        connect(edit, &QLineEdit::textChanged, edit, [edit] { edit->setError(!edit->hasAcceptableInput()); });
        // QLineEdit emits editingFinished only for input its validator accepts, so an empty field
        // or 0 is marked as an error while typing but is not committed.
        connect(edit, &QLineEdit::editingFinished, edit,
                [edit, commit] { commit(QJsonValue(QLocale::c().toDouble(edit->text()))); });
        return edit;
    }
    return createKindEditor(def, value, commit);
}

// Builds the editor from the property's kind, with exceptions for single keys. Kinds that get no
// branch of their own reach the number editors at the end.
QWidget *PropertyEditor::createKindEditor(const PropDef &def, const QJsonValue &value, const Commit &commit)
{
    QWidget *parent = sectionCard ? sectionCard : content;
    const QString &key = def.key;
    const CanvasItem *shown = item.data();
    const QString type = shown && shown->meta ? shown->meta->type : QString();
    const QJsonObject properties = shown ? QJsonObject(shown->properties) : QJsonObject();
    const int kind = int(def.kind);

    // Tests the enumerator's numeric value: anything outside 1 to 6 is edited as a single line of
    // text. Reordering or extending PropKind therefore changes which editor a property gets.
    if (kind < 1 || kind > 6) {
        LumoraQt::LineEdit *edit = key == QLatin1String("defaultPassword") ? new LumoraQt::PasswordLineEdit(parent)
                                                                           : new LumoraQt::LineEdit(parent);
        edit->setText(propertyValueText(value));
        if (key == QLatin1String("inputMin") || key == QLatin1String("inputMax"))
            edit->setPlaceholderText(translated("留空时不限"));
        else if (key == QLatin1String("inputHint"))
            edit->setPlaceholderText(translated("可填写允许范围或输入说明"));
        if (key == QLatin1String("sendValueExpression")) {
            edit->setObjectName(QStringLiteral("sendValueExpression"));
            edit->setPlaceholderText(translated("如 round(value * 100)"));
            // Runs once for the stored text and again on each change. The problem text doubles as
            // the tooltip, so it disappears with the error; a faulty expression is marked but
            // still committed.
            const auto check = [edit](const QString &text) {
                const QString problem = CommandEncoder::valueExpressionProblem(QJsonValue(text));
                edit->setError(!problem.isEmpty());
                edit->setToolTip(problem);
            };
            check(edit->text());
            connect(edit, &QLineEdit::textChanged, edit, check);
        }
        if (type == QLatin1String("ToggleSwitch")
            && (key == QLatin1String("onValue") || key == QLatin1String("offFeedbackValue"))) {
            edit->setValidator(new QRegularExpressionValidator(numberPattern(), edit));
            edit->setPlaceholderText(translated("输入数字"));
        }
        // Comes after the ToggleSwitch block on purpose of its effect: it replaces the placeholder
        // set there for this key.
        if (key == QLatin1String("offFeedbackValue"))
            edit->setPlaceholderText(translated("留空时其余值为关"));
        connect(edit, &QLineEdit::textChanged, edit, [commit](const QString &text) { commit(QJsonValue(text)); });
        if (key == QLatin1String("modbusMapFile")) {
            edit->setObjectName(QStringLiteral("modbusMapFile"));
            edit->setClearButtonEnabled(true);
        }
        // Returns before a setter is kept, so no setter exists for these three keys.
        if (key == QLatin1String("imagePath") || key == QLatin1String("modbusMapFile")
            || key == QLatin1String("dbcFile"))
            return propertyFileChooser(this, parent, edit, key);
        keepValueSetter(key, [edit](const QJsonValue &stored) {
            edit->setText(propertyValueText(stored));
            // setText leaves the cursor at the end; moving it to the front shows the beginning of
            // a long text.
            edit->setCursorPosition(0);
        });
        return edit;
    }

    if (def.kind == PropKind::Boolean) {
        auto *toggle = new LumoraQt::SwitchButton(parent);
        toggle->setOnText(translated("开"));
        toggle->setOffText(translated("关"));
        // Numbers count as on unless they are 0. Strings, null and a missing value convert to 0
        // and show as off.
        toggle->setChecked(value.isBool() ? value.toBool() : value.toDouble() != 0.0);
        connect(toggle, &LumoraQt::SwitchButton::checkedChanged, toggle,
                [commit](bool checked) { commit(QJsonValue(checked)); });
        keepValueSetter(key, [toggle](const QJsonValue &stored) {
            toggle->setChecked(stored.isBool() ? stored.toBool() : stored.toDouble() != 0.0);
        });
        return toggle;
    }

    if (def.kind == PropKind::Color) {
        auto *container = new QWidget(parent);
        auto *layout = new QHBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(4);
        auto *edit = new LumoraQt::LineEdit(container);
        edit->setText(propertyValueText(value));
        auto *button = new LumoraQt::ToolButton(container);
        button->setAccessibleName(translated("选择颜色"));
        button->setToolTip(translated("选择颜色"));
        button->setIcon(propertyColorSwatch(edit->text()));
        layout->addWidget(edit, 1);
        layout->addWidget(button, 0);
        keepSquareBeside(button, edit);
        // The text is the one path to the commit: typing, the colour dialog and the kept setter
        // all change the edit, and this connection updates the swatch and commits.
        connect(edit, &QLineEdit::textChanged, button, [button, commit](const QString &text) {
            button->setIcon(propertyColorSwatch(text));
            commit(QJsonValue(text));
        });
        connect(button, &QAbstractButton::clicked, edit, [this, edit, container] {
            // The edit may be deleted while the dialog is open, so it is checked again afterwards.
            const QPointer<LumoraQt::LineEdit> guarded(edit);
            // The kit dialog is a child of the window, not a modal window Qt lists: keep the form
            // alive until it has closed.
            const InteractionScope scope(this);
            const QColor chosen = chooseColor(QColor::fromString(edit->text()), translated("选择颜色"), container);
            // An invalid colour leaves the text alone. HexRgb writes "#rrggbb", without an alpha
            // part.
            if (guarded && chosen.isValid())
                guarded->setText(chosen.name(QColor::HexRgb));
        });
        // The swatch follows the text.
        keepValueSetter(key, [edit](const QJsonValue &stored) {
            edit->setText(propertyValueText(stored));
            edit->setCursorPosition(0);
        });
        return container;
    }

    if (def.kind == PropKind::Choice) {
        auto *box = new LumoraQt::ComboBox(parent);
        if (key == QLatin1String("inputType")) {
            box->addItem(translated("文本"), QIcon(), QStringLiteral("text"));
            box->addItem(translated("整数"), QIcon(), QStringLiteral("integer"));
            box->addItem(translated("小数"), QIcon(), QStringLiteral("decimal"));
        } else if (key == QLatin1String("outOfRange")) {
            box->addItem(translated("拒绝输入"), QIcon(), QStringLiteral("reject"));
            box->addItem(translated("调整至边界值"), QIcon(), QStringLiteral("clamp"));
        } else if (key == QLatin1String("recordSource")) {
            box->addItem(translated("接收报文"), QIcon(), QStringLiteral("messages"));
            box->addItem(translated("工程数据点"), QIcon(), QStringLiteral("points"));
        } else if (key == QLatin1String("curveParseMode")) {
            // The CAN modes are offered only if the design holds a CAN configuration card. A mode
            // already stored stays in the list even without one, so opening the form does not show
            // a different choice.
            const bool canCards = treeHasWidgetType(currentWidgets(project, scene), WidgetType::CanConfigCard);
            const QString current = value.toString();
            for (const QString &option : def.options) {
                const bool canOption = option == ParseMode::CanSignal || option == ParseMode::CanField;
                if (canOption && !canCards && option != current)
                    continue;
                box->addItem(option == ParseMode::CanSignal ? translated("CAN 按位取值") : translated(option), QIcon(),
                             option);
            }
        } else if (key == QLatin1String("defaultParser")) {
            addParserItems(box, def.options);
        } else {
            addValueItems(box, def.options);
        }
        // Needs the filled list, so it follows the branches that add the entries.
        if (key == QLatin1String("defaultParser") && project)
            showInheritedParser(box, project->parserType());
        // A stored value that is not in the list shows as the first entry. During building this
        // commits nothing, because the commit is connected afterwards.
        const auto select = [box](const QJsonValue &stored) {
            if (!selectValue(box, propertyValueText(stored)) && box->count() > 0)
                box->setCurrentIndex(0);
        };
        select(value);
        commitChoiceData(box, commit);
        // A list made from the value itself would need building anew.
        if (key != QLatin1String("curveParseMode"))
            keepValueSetter(key, select);
        return box;
    }

    if (def.kind == PropKind::Text) {
        auto *edit = new CommitOnFocusOutEdit(parent);
        edit->setPlainText(propertyValueText(value));
        edit->setFixedHeight(84);
        // Tab names are committed when the focus leaves, so half-typed lines are not passed on,
        // and no setter is kept for them. Other texts commit on every change.
        if (key == QLatin1String("tabNames")) {
            edit->commit = [edit, commit] { commit(QJsonValue(edit->toPlainText())); };
        } else {
            connect(edit, &QPlainTextEdit::textChanged, edit,
                    [edit, commit] { commit(QJsonValue(edit->toPlainText())); });
            keepValueSetter(key, [edit](const QJsonValue &stored) { edit->setPlainText(propertyValueText(stored)); });
        }
        return edit;
    }

    // Numbers.
    if (key == QLatin1String("curveCanFactor") || key == QLatin1String("curveCanOffset")) {
        // A line edit can be empty, which a spin box cannot, and the placeholder then shows the
        // default.
        auto *edit = new LumoraQt::LineEdit(parent);
        edit->setText(value.isDouble() ? propertyNumberText(value.toDouble()) : propertyValueText(value));
        edit->setPlaceholderText(QString::number(def.defaultValue.toDouble(), 'g', 6));
        edit->setValidator(new QRegularExpressionValidator(numberPattern(), edit));
        connect(edit, &QLineEdit::textChanged, edit, [commit](const QString &text) {
            bool ok = false;
            const double number = QLocale::c().toDouble(text.trimmed(), &ok);
            // Empty or unfinished input such as "1e" commits Undefined, which keeps "no value"
            // apart from a real 0; "0.01" commits the number 0.01.
            commit(ok ? QJsonValue(number) : QJsonValue(QJsonValue::Undefined));
        });
        return edit;
    }
    bool decimal = def.kind == PropKind::Real;
    int decimals = shown && shown->meta && isIndustrialCategory(shown->meta->category) ? 6 : 3;
    // The limits, value and step of a SpinBox widget follow that widget's own number mode and
    // decimals, not just the property's definition.
    const bool spinBoxLimit = type == QLatin1String("SpinBox")
        && (key == QLatin1String("minimum") || key == QLatin1String("maximum") || key == QLatin1String("value")
            || key == QLatin1String("singleStep"));
    if (spinBoxLimit) {
        // In any other mode these properties are edited as whole numbers, even if their kind is
        // Real.
        decimal = properties.value(QStringLiteral("numberMode")).toString() == u"小数"
            && def.kind != PropKind::Integer;
        decimals = properties.value(QStringLiteral("decimals")).toInt(2);
    }
    const double minimum = def.minimum.value_or(-999999.0);
    const double maximum = def.maximum.value_or(999999.0);
    if (decimal) {
        auto *box = new CompactDoubleSpinBox(parent);
        // Decimals come before range and value, because QDoubleSpinBox rounds both to the decimals
        // set at that moment.
        box->setDecimals(decimals);
        box->setRange(minimum, maximum);
        if (spinBoxLimit) {
            // One step changes the last shown digit: 2 decimals give 0.01. The same number is the
            // lowest allowed singleStep, which rules out a step of 0.
            const double step = std::pow(10.0, -decimals);
            box->setSingleStep(step);
            if (key == QLatin1String("singleStep"))
                box->setMinimum(step);
        }
        box->setValue(value.toDouble(0.0));
        box->setKeyboardTracking(false);
        connect(box, &QDoubleSpinBox::valueChanged, box, [commit](double number) { commit(QJsonValue(number)); });
        keepValueSetter(key, [box](const QJsonValue &stored) { box->setValue(stored.toDouble(0.0)); });
        return box;
    }
    auto *box = new LumoraQt::SpinBox(parent);
    // The bounds are limited to what an int can hold before the cast and then made whole: a
    // minimum of 0.5 becomes 1, a maximum of 9.7 becomes 9.
    box->setRange(int(std::ceil(qBound(-2147483647.0, minimum, 2147483647.0))),
                  int(std::trunc(qBound(-2147483647.0, maximum, 2147483647.0))));
    if (key == QLatin1String("curveMbPeriod")) {
        // Qt shows the special text in place of the box's minimum, so this text and the ones below
        // belong to the lowest value in the property's definition. Changing that minimum moves the
        // text to another value.
        box->setSpecialValueText(translated("默认周期"));
    } else if ((key == QLatin1String("mbBit") && def.minimum && *def.minimum < 0) || key == QLatin1String("curveMbBit")) {
        // For mbBit this applies only if the minimum is negative; with a minimum of 0 the text
        // would hide bit 0.
        box->setSpecialValueText(translated("整个寄存器"));
    } else if (key == QLatin1String("sendIntervalMs")) {
        box->setSpecialValueText(translated("单次发送"));
        box->setSuffix(QStringLiteral(" ms"));
    } else if (key == QLatin1String("canCycle")) {
        box->setSpecialValueText(translated("沿用 DBC 周期"));
    }
    // Set after the range, so a stored value outside it is shown as the nearest bound.
    box->setValue(propertySpinInteger(value));
    box->setKeyboardTracking(false);
    connect(box, &QSpinBox::valueChanged, box, [commit](int number) { commit(QJsonValue(number)); });
    keepValueSetter(key, [box](const QJsonValue &stored) { box->setValue(propertySpinInteger(stored)); });
    return box;
}

} // namespace tmsl
