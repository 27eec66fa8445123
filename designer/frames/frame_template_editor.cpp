/*
 * Builds the dialog that edits how a widget sends its command, and fills it from the widget's
 * saved properties. The send mode, worked out once in the constructor, decides the layout:
 * template modes get a stack of pages, the others a single column with address settings. Controls
 * are filled before their signals are connected, so editedProperties collects what changes after
 * opening while properties keeps the saved state. Most edits end in refreshPreview. When the
 * dialog opens on a frame sequence, the single-frame page is left empty until ensureSingleFrame
 * fills it. openFrameTemplateEditor hands the result back through a callback on acceptance.
 */
#include "designer/frames/frame_template_editor.h"

#include "core/catalog/widget_meta.h"
#include "core/encoder/frame_template_rules.h"
#include "core/logic/project_logic.h"
#include "core/s7/s7_address.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/frames/default_frame_template.h"
#include "designer/frames/frame_sequence_editor.h"
#include "designer/frames/frame_template_editor_p.h"
#include "designer/frames/receive_template_choice.h"
#include "designer/frames/transmit_frame_editor.h"
#include "designer/properties/command_inputs_editor.h"
#include "designer/properties/connection_source_edit.h"
#include "designer/properties/frame_field_inputs_editor.h"
#include "designer/properties/write_point_choice.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/scroll/scroll_area.h"
#include "kit/spin/spin_box.h"
#include "widgets/field_help.h"
#include "widgets/frames/frame_bytes_view.h"
#include "widgets/ui_helpers.h"

#include <QFontDatabase>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonValue>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace tmsl {

namespace {

using SendMode = CommandEncoder::InputListMode;

// Passed to the write-point choices and the connection filter in place of the edited item's own
// type, so the lists follow the rules for this type whichever widget opened the dialog.
const QString kSendWidgetType = QStringLiteral("PushButton");

// The switch has no default branch, so a compiler that warns about unhandled enum values will
// point here when a mode is added. None leaves the switch and gets the general title.
QString sendDialogTitle(SendMode mode)
{
    switch (mode) {
    case SendMode::Text:
        return translated("文本模板");
    case SendMode::Json:
        return translated("JSON 模板");
    case SendMode::Hex:
        return translated("HEX 帧格式");
    case SendMode::Can:
        return translated("CAN 帧格式");
    case SendMode::ModbusRegisters:
        return translated("Modbus 写入列表");
    case SendMode::ModbusSingle:
        return translated("Modbus 操作配置");
    case SendMode::S7Single:
        return translated("S7 写入配置");
    case SendMode::None:
        break;
    }
    return translated("发送配置");
}

// Gives the preferred size for the layout the constructor will build. CAN depends on byteTemplate
// as well as the mode: a raw CAN payload has the byte preview under the text and gets 710 pixels
// of height, while one written as signals gets 680.
QSize sendDialogSize(SendMode mode, bool byteTemplate)
{
    switch (mode) {
    case SendMode::Text:
    case SendMode::Json:
        return {1070, 680};
    case SendMode::Hex:
        return {1070, 765};
    case SendMode::Can:
        return byteTemplate ? QSize(1070, 710) : QSize(1070, 680);
    case SendMode::ModbusRegisters:
        return {760, 740};
    case SendMode::None:
    case SendMode::ModbusSingle:
    case SendMode::S7Single:
        break;
    }
    return {620, 510};
}

// The stored value of a property as the rows show it.
QString settingText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // Fifteen significant digits survive a trip through a double, so a stored 0.1 reads "0.1";
    // seventeen would show 0.10000000000000001. Null, arrays and objects match none of the three
    // tests and give an empty string.
    if (value.isDouble())
        return QString::number(value.toDouble(), 'g', 15);
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

// Reads a number that may be stored as a JSON number or as text. A fraction is cut toward zero, so
// 3.7 gives 3, and " 12 " gives 12 after trimming. Text that is not a decimal integer, such as
// "0x10", gives 0, as does any other JSON type.
int storedSpinValue(const QJsonValue &value)
{
    if (value.isDouble())
        return int(value.toDouble());
    if (value.isString()) {
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        return ok ? number : 0;
    }
    return 0;
}

// Function 06 in an "mbFunc" value.
bool writesSingleRegister(const QJsonValue &function)
{
    return CommandEncoder::functionCode(function.toString()) == 6;
}

} // namespace

// The samples are copied, not moved, because the body passes them on to the field and sequence
// editors, and buildInputColumn may need givenSamples long after the constructor has returned.
FrameTemplateEditor::FrameTemplateEditor(const CanvasItem &item, const Project &project,
                                         QList<CanPreviewSource> canSources, CommandInputSamples samples,
                                         bool canCreateInputs, QWidget *parent)
    : AppDialog(sendDialogTitle(CommandEncoder::inputListMode(item.properties)), parent)
    , properties(item.properties)
    , itemMeta(item.meta)
    , project(project)
    , canSources(std::move(canSources))
    , givenSamples(samples)
    , mayCreateInputs(canCreateInputs)
{
    mode = CommandEncoder::inputListMode(properties);
    // The parameter canSources was moved from in the initializer list, so the member has to be
    // named through this-> here. The signal names must be known before byteTemplate is worked out
    // on the next line.
    canSignals = signalNames(properties, this->canSources);
    // Hex payloads are bytes in every case; a CAN payload is bytes only when no signal names were
    // found for it. This flag brings in the field inputs page, the data type setting and the byte
    // preview.
    byteTemplate = mode == SendMode::Hex || (mode == SendMode::Can && canSignals.isEmpty());
    const bool templateMode = CommandEncoder::usesTemplate(mode);
    // A sequence is built from the project's frame templates, so with none defined the switch is
    // not offered, and a saved sequence then opens on the single-frame page.
    const bool offersSequence = mode == SendMode::Hex && !this->project.frameTemplates.isEmpty();
    const bool opensOnSequence = offersSequence && CommandEncoder::usesFrameSequence(properties);

    setObjectName(QStringLiteral("frameTemplateEditor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setPreferredSize(sendDialogSize(mode, byteTemplate));
    viewLayout()->setSpacing(9);

    if (!templateMode) {
        viewLayout()->addWidget(buildInputColumn(widget()), 1);
    } else {
        pages = new QStackedWidget(widget());
        // In template modes the column goes into a splitter; made there at once, it is styled once.
        singleFramePage = new QSplitter(Qt::Horizontal, pages);
        singleFramePage->setChildrenCollapsible(false);
        if (opensOnSequence) {
            // Edits to the header and tail count in a sequence send too, so that row is there at once.
            if (mode == SendMode::Hex) {
                envelopeHolder = new QWidget(pages);
                envelopeHolder->hide();
                buildEnvelopeRow(envelopeHolder);
            }
        } else {
            buildSingleFramePage();
        }
        // The order of the pages matters, since the payload switch selects them by number: the
        // single frame is 0 and the field inputs are 1. The sequence editor follows them, with an
        // empty widget holding place 1 if there are no field inputs.
        pages->addWidget(singleFramePage);

        if (byteTemplate) {
            // Its table is made when its page is first shown; a raw or sequence send never needs it.
            fieldInputsEditor = new FrameFieldInputsEditor(properties.value(FrameTemplates::SendBindings).toArray(),
                                                           samples, canCreateInputs, mode == SendMode::Hex, pages,
                                                           FrameFieldInputsEditor::Build::WhenAsked);
            pages->addWidget(fieldInputsEditor);
            connect(fieldInputsEditor, &FrameFieldInputsEditor::changed, this, &FrameTemplateEditor::refreshPreview);
            connect(pages, &QStackedWidget::currentChanged, fieldInputsEditor, [this] {
                if (pages->currentWidget() == fieldInputsEditor)
                    fieldInputsEditor->buildInterface();
            });
        }
        if (offersSequence) {
            sequenceEditor = new FrameSequenceEditor(this->project.frameTemplates,
                                                     properties.value(FrameTemplates::SendSequence).toArray(), samples,
                                                     canCreateInputs, pages);
            if (!fieldInputsEditor)
                pages->addWidget(new QWidget(pages));
            pages->addWidget(sequenceEditor);
            buildSequenceSwitch();
        }
        // A sequence hides the payload row; it comes with the single frame.
        if (!opensOnSequence)
            addPayloadChoices();
        // The sequence switch, the payload row and its hint are already in the layout at this
        // point, so the pages end up below them.
        viewLayout()->addWidget(pages, 1);
    }

    auto *block = new QVBoxLayout;
    block->setSpacing(4);
    auto *header = new QHBoxLayout;
    auto *headerLabel = new LumoraQt::BodyLabel(translated("发送示例"), widget());
    header->addWidget(headerLabel);
    header->addStretch();
    if (auto *help = createFieldHelpButton(FieldHelpTopic::CommandInputs, widget()))
        header->addWidget(help);
    block->addLayout(header);
    targetLabel = new LumoraQt::CaptionLabel(widget());
    targetLabel->setObjectName(QStringLiteral("sendConfigurationTarget"));
    targetLabel->setWordWrap(true);
    block->addWidget(targetLabel);
    previewEdit = new LumoraQt::PlainTextEdit(widget());
    previewEdit->setObjectName(QStringLiteral("frameTemplatePreview"));
    previewEdit->setAccessibleName(headerLabel->text());
    previewEdit->setReadOnly(true);
    previewEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    previewEdit->setFixedHeight(templateMode && mode != SendMode::Can ? 52 : 74);
    block->addWidget(previewEdit);
    if (byteTemplate)
        buildBytePreview(block, header);
    viewLayout()->addLayout(block);

    errorLabel = new LumoraQt::BodyLabel(widget());
    errorLabel->setObjectName(QStringLiteral("sendConfigurationError"));
    errorLabel->setWordWrap(true);
    errorLabel->setTextColor(QColor(0xC42B1C), QColor(0xFF99A4));
    errorLabel->hide();
    viewLayout()->addWidget(errorLabel);

    setValidator([this] { return checkOnAccept(); });
    // Loading waits until the preview, the error label and the validator exist, because it ends in
    // a refresh. With a sequence on screen there is no inputs editor yet, so just the field
    // choices and the preview are brought up to date.
    if (inputsEditor) {
        loadSingleFrame();
    } else {
        refreshFieldChoices();
        refreshPreview();
    }
}

// A stored key wins even if its value is empty or null; the default from the widget's metadata
// applies when the key is absent. Edits made in the dialog are not seen here, as the lookup goes
// to properties and not to editedProperties.
QJsonValue FrameTemplateEditor::itemValue(const QString &key) const
{
    const auto stored = properties.constFind(key);
    if (stored != properties.constEnd())
        return stored.value();
    if (const PropDef *definition = itemMeta ? itemMeta->prop(key) : nullptr)
        return definition->defaultValue;
    return QJsonValue(QJsonValue::Null);
}

// Builds the input list with the single-value row used when the list is empty. The row goes above
// the list in template modes and below it in the others, where the address settings come first.
// Visibility is not settled here: loadSingleFrame shows or hides the value row once the rows are
// known.
QWidget *FrameTemplateEditor::buildInputColumn(QWidget *parent)
{
    const bool templateMode = CommandEncoder::usesTemplate(mode);
    QStringList dataTypes;
    // Byte payloads offer the HEX data types and register lists those of Modbus function 16, which
    // writes multiple registers. In the other modes the list stays empty.
    if (byteTemplate)
        dataTypes = CommandEncoder::hexDataTypes();
    else if (mode == SendMode::ModbusRegisters)
        dataTypes = CommandEncoder::modbusFunctionSpec(16).dataTypes;

    auto *leftColumn = new QWidget(parent);
    auto *leftLayout = new QVBoxLayout(leftColumn);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    leftLayout->setSpacing(8);
    inputsEditor = new CommandInputsEditor(properties, givenSamples, dataTypes, project.widgets, mayCreateInputs,
                                           leftColumn);

    if (!templateMode)
        buildAddressSettings(leftLayout);
    leftLayout->addWidget(inputsEditor, templateMode || mode == SendMode::ModbusRegisters ? 1 : 0);

    valueRow = new QWidget(leftColumn);
    auto *valueLayout = new QVBoxLayout(valueRow);
    valueLayout->setContentsMargins(0, 0, 0, 0);
    auto *valueLine = new QHBoxLayout;
    valueLayout->addLayout(valueLine);
    if (mode == SendMode::S7Single) {
        auto *label = new LumoraQt::BodyLabel(translated("写入值"), valueRow);
        auto *edit = new LumoraQt::LineEdit(valueRow);
        edit->setObjectName(QStringLiteral("s7WriteValue"));
        edit->setText(settingText(itemValue(QStringLiteral("s7Command")).toObject().value(QStringLiteral("value"))));
        label->setBuddy(edit);
        valueLine->addWidget(label);
        valueLine->addWidget(edit, 1);
        connect(edit, &QLineEdit::textChanged, this,
                [this](const QString &text) { setS7Setting(QStringLiteral("value"), text); });
    } else if (templateMode) {
        // valueLine was added to valueLayout above, before this call. addSetting asks the row for
        // its parent widget, and a layout not yet attached to one would make it fall back to the
        // dialog's content widget.
        addSetting(valueLine, QStringLiteral("command"), QString());
    } else {
        // The same mbValue property means a count for a read and a value for a write, so its label
        // depends on the function. With function 3 the box asks for a quantity, with function 6
        // for the value to write.
        const int function = CommandEncoder::functionCode(itemValue(QStringLiteral("mbFunc")).toString());
        const bool read = CommandEncoder::modbusFunctionSpec(function).kind == CommandEncoder::ModbusFunctionKind::Read;
        addSetting(valueLine, QStringLiteral("mbValue"), read ? translated("读取数量") : translated("写入值"));
    }
    if (byteTemplate) {
        auto *typeLine = new QHBoxLayout;
        valueLayout->addLayout(typeLine);
        addSetting(typeLine, QStringLiteral("dataType"), QString());
        typeLine->addStretch();
    }
    if (templateMode)
        leftLayout->insertWidget(0, valueRow);
    else
        leftLayout->addWidget(valueRow);

    if (mode == SendMode::ModbusSingle && writesSingleRegister(itemValue(QStringLiteral("mbFunc")))) {
        bitActionRow = new QWidget(leftColumn);
        auto *bitLayout = new QHBoxLayout(bitActionRow);
        bitLayout->setContentsMargins(0, 0, 0, 0);
        addSetting(bitLayout, QStringLiteral("mbBitAction"), QString());
        bitLayout->addStretch();
        leftLayout->addWidget(bitActionRow);
    }
    if (mode == SendMode::ModbusRegisters) {
        registerOrderRow = new QWidget(leftColumn);
        auto *orderLayout = new QHBoxLayout(registerOrderRow);
        orderLayout->setContentsMargins(0, 0, 0, 0);
        addSetting(orderLayout, QStringLiteral("mbRegOrder"), QString());
        orderLayout->addStretch();
        leftLayout->addWidget(registerOrderRow);
    } else if (!templateMode) {
        // The input list gets no stretch in these modes, so this spacer takes the spare height and
        // keeps the rows together at the top. The register list stretches by itself and needs
        // none.
        leftLayout->addStretch();
    }

    if (mode == SendMode::Json && properties.value(QStringLiteral("jsonUseInputs")).toBool() != true) {
        QJsonObject stored = properties;
        // The flag is set on a copy, so that commandInputs reads the rows as if inputs were in use
        // while the saved properties stay as they are. A missing or non-boolean jsonUseInputs
        // counts as false in the test above.
        stored.insert(QStringLiteral("jsonUseInputs"), true);
        const QList<CommandEncoder::CommandInput> storedRows = CommandEncoder::commandInputs(stored);
        if (!storedRows.isEmpty()) {
            auto *button = new LumoraQt::TransparentPushButton(translated("沿用已有输入列表"), leftColumn);
            button->setObjectName(QStringLiteral("reuseCommandInputs"));
            leftLayout->insertWidget(1, button, 0, Qt::AlignLeft);
            reuseInputsButton = button;
            // The rows are captured by value, since the local list is gone by the time of the
            // click. Nothing is taken over until then, and the button hides itself so that the
            // rows are loaded once.
            connect(button, &QAbstractButton::clicked, this, [this, button, storedRows] {
                button->hide();
                inputsEditor->useRows(storedRows);
            });
        }
    }
    return leftColumn;
}

void FrameTemplateEditor::buildSingleFramePage()
{
    singleFramePage->addWidget(buildInputColumn(singleFramePage));
    auto *paneColumn = new QWidget(singleFramePage);
    auto *paneLayout = new QVBoxLayout(paneColumn);
    paneLayout->setContentsMargins(4, 0, 0, 0);
    paneLayout->setSpacing(8);
    singleFramePage->addWidget(paneColumn);
    buildTemplatePane(paneLayout);
    // Both pairs add up to 1000 and act as proportions for the first layout. With stretch factors
    // 0 and 1, extra width from a later resize goes to the template pane.
    singleFramePage->setSizes(mode == SendMode::Hex ? QList<int>{472, 528} : QList<int>{368, 632});
    singleFramePage->setStretchFactor(0, 0);
    singleFramePage->setStretchFactor(1, 1);
    // Built after the preview: the byte view is there to follow the table.
    if (byteView && fieldTable)
        followTableInBytes();
}

// Fills the single-frame page the first time it is needed after opening on a sequence. Later calls
// return at once because inputsEditor is set, and in modes without pages singleFramePage is null.
// The order is fixed: loading reads the widgets that the two steps before it create.
void FrameTemplateEditor::ensureSingleFrame()
{
    if (inputsEditor || !singleFramePage)
        return;
    buildSingleFramePage();
    addPayloadChoices();
    loadSingleFrame();
}

// Puts the saved inputs and template into widgets that already exist. It runs once, either at the
// end of the constructor or from ensureSingleFrame; a second run would connect inputChanged twice.
void FrameTemplateEditor::loadSingleFrame()
{
    connect(inputsEditor, &CommandInputsEditor::changed, this, &FrameTemplateEditor::inputChanged);

    hasInputs = !inputsEditor->rows().isEmpty();
    refreshSamples();
    valueRow->setVisible(!hasInputs && canSignals.isEmpty());
    refreshFieldChoices();

    // Modes without a template pane have no template to choose, so a refresh is all that remains.
    if (!templateEdit) {
        refreshPreview();
        return;
    }
    defaultTemplate = defaultFrameTemplate(draft(), canSources, inputsEditor->values());
    if (defaultTemplate.isEmpty())
        defaultTemplate = QStringLiteral("{value}");
    const QString stored = settingText(itemValue(QStringLiteral("commandTemplate")));
    // CAN signals sent without inputs have no template of their own, so the saved properties are
    // encoded and the resulting signal text is shown for editing. If encoding gives no CAN
    // command, the code goes on and shows the saved command text instead.
    if (!canSignals.isEmpty() && !hasInputs) {
        const CommandResult encoded = CommandEncoder::buttonFromProperties(properties, {}, nullptr, project.frameTemplates);
        if (encoded.command && encoded.command->kind == EncodedCommand::Can) {
            rebuildVariableMenu();
            setTemplate(encoded.command->can.signalText);
            return;
        }
    }
    bool storedSet = !stored.trimmed().isEmpty();
    // A bare "{value}" counts as a saved template only if an input row has the variable "value".
    // With a single row named "speed" the placeholder would match nothing, so the default template
    // is shown; with a row named "value" the saved text stays. An empty list also leads to the
    // default.
    if (stored == u"{value}") {
        const QList<CommandEncoder::CommandInput> &rows = inputsEditor->rows();
        storedSet = std::any_of(rows.cbegin(), rows.cend(),
                                [](const CommandEncoder::CommandInput &row) { return row.variable == u"value"; });
    }
    rebuildVariableMenu();
    if (!canSignals.isEmpty() && !hasInputs)
        setTemplate(settingText(itemValue(QStringLiteral("command"))));
    else
        setTemplate(storedSet ? stored : defaultTemplate);
}

// Child widgets are deleted by the QWidget base destructor, after this class's own members are
// gone. A focus change or a callback from the sequence editor in that phase would reach destroyed
// members, so the connections and both callbacks are cut first. Qt's automatic disconnect does not
// cover plain callbacks.
FrameTemplateEditor::~FrameTemplateEditor()
{
    QObject::disconnect(focusFollow);
    QObject::disconnect(tableFocus);
    if (sequenceEditor) {
        sequenceEditor->onChanged = {};
        sequenceEditor->onFieldSelected = {};
    }
}

// Builds the target part for the modes without a template: the write point, the connection, and
// then either the S7 address and type or the endpoint and Modbus numbers. Each control writes its
// own key to editedProperties and refreshes the preview.
void FrameTemplateEditor::buildAddressSettings(QVBoxLayout *layout)
{
    const QString pointKey = writePointKey(properties.value(QStringLiteral("commandMode")).toString());
    auto *pointBox = new PointChoiceBox(widget());
    pointBox->setObjectName(QStringLiteral("writeDevicePoint"));
    fillWritePointChoices(pointBox, project, project.widgets, properties, kSendWidgetType);
    // A list with one entry leaves nothing to choose, and without a key there is nowhere to store
    // the choice. The box is hidden explicitly because it is already a child of the dialog's
    // content widget but belongs to no layout.
    if (pointBox->count() < 2 || pointKey.isEmpty()) {
        pointBox->hide();
    } else {
        writePointRow = new QWidget(widget());
        auto *pointForm = new QFormLayout(writePointRow);
        pointForm->setContentsMargins(0, 0, 0, 0);
        pointForm->addRow(new LumoraQt::BodyLabel(translated("写入对象"), writePointRow), pointBox);
        layout->addWidget(writePointRow);
        connect(pointBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this, pointBox, pointKey] {
            editedProperties.insert(pointKey, selectedValue(pointBox));
            refreshPreview();
        });
    }

    targetRows = new QWidget(widget());
    auto *form = new QFormLayout(targetRows);
    form->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(targetRows);

    auto *connection = new ConnectionSourceEdit(targetRows, ConnectionSourceEdit::Purpose::CommandTarget);
    connection->setObjectName(QStringLiteral("sendConfigurationConnection"));
    connection->setSources(&project, nullptr, CommandEncoder::sendRouteFilter(properties, kSendWidgetType),
                           properties.value(QStringLiteral("commandTargetId")).toString());
    form->addRow(new LumoraQt::BodyLabel(translated("发送连接"), targetRows), connection);

    if (mode == SendMode::S7Single) {
        const QJsonObject s7 = properties.value(QStringLiteral("s7Command")).toObject();
        auto *address = new LumoraQt::LineEdit(targetRows);
        address->setObjectName(QStringLiteral("s7WriteAddress"));
        address->setText(settingText(s7.value(QStringLiteral("address"))));
        address->setPlaceholderText(QStringLiteral("DB1.DBD0"));
        form->addRow(new LumoraQt::BodyLabel(translated("S7 写入地址"), targetRows), address);
        connect(address, &QLineEdit::textChanged, this,
                [this](const QString &text) { setS7Setting(QStringLiteral("address"), text); });

        auto *type = new LumoraQt::ComboBox(targetRows);
        type->setObjectName(QStringLiteral("s7WriteDataType"));
        addValueItems(type, S7::dataTypes());
        const QString storedType = s7.value(QStringLiteral("dataType")).toString();
        // REAL is preselected when no type is stored. The signal is connected further down, so
        // this preselection is not recorded as an edit.
        selectValue(type, storedType.isEmpty() ? QStringLiteral("REAL") : storedType);
        form->addRow(new LumoraQt::BodyLabel(translated("S7 数据类型"), targetRows), type);
        connect(type, &LumoraQt::ComboBox::currentIndexChanged, this,
                [this, type] { setS7Setting(QStringLiteral("dataType"), selectedValue(type)); });
    } else {
        auto *endpointLabel = new LumoraQt::BodyLabel(translated("发送子通道"), targetRows);
        auto *endpoint = new LumoraQt::LineEdit(targetRows);
        endpoint->setObjectName(QStringLiteral("sendConfigurationEndpoint"));
        endpoint->setText(settingText(properties.value(QStringLiteral("commandEndpoint"))));
        endpointLabel->setBuddy(endpoint);
        connection->bindEndpointEditor(endpoint);
        form->addRow(endpointLabel, endpoint);
        endpointRow = endpoint;
        // The endpoint row shows when the connection offers endpoints, and also while the field
        // holds text, so a saved endpoint stays visible and can be deleted under a connection that
        // offers none. The row must already be in the form, as setRowVisible looks it up by its
        // widget.
        const auto refreshEndpoint = [form, connection, endpoint] {
            endpoint->setPlaceholderText(connection->endpointPlaceholder());
            form->setRowVisible(endpoint, connection->offersEndpoint() || !endpoint->text().isEmpty());
        };
        refreshEndpoint();
        connect(endpoint, &QLineEdit::textChanged, this, [this, refreshEndpoint](const QString &text) {
            editedProperties.insert(QStringLiteral("commandEndpoint"), text.trimmed());
            refreshEndpoint();
            refreshPreview();
        });
        // An endpoint belongs to the connection it was entered for, so choosing another clears it,
        // and the textChanged handler stores the empty text. If the field was empty already, that
        // signal does not fire, hence the direct call to refreshEndpoint.
        connect(connection, &LumoraQt::ComboBox::currentIndexChanged, this, [endpoint, refreshEndpoint] {
            endpoint->clear();
            refreshEndpoint();
        });

        // Adds one Modbus number. The limits passed below follow the protocol: unit addresses go
        // up to 247, and register addresses are 16 bits wide, so 0 to 65535. A stored number
        // outside the range is clamped by the spin box.
        const auto addSpin = [this, form, connection, refreshEndpoint](const QString &key, const QString &label,
                                                                      int maximum) {
            auto *spin = new LumoraQt::SpinBox(targetRows);
            spin->setObjectName(key == u"mbSlave" ? QStringLiteral("modbusSlaveEditor")
                                                  : QStringLiteral("modbusAddressEditor"));
            spin->setRange(0, maximum);
            spin->setValue(storedSpinValue(itemValue(key)));
            form->addRow(new LumoraQt::BodyLabel(label, targetRows), spin);
            connect(spin, &QSpinBox::valueChanged, this, [this, key, connection, refreshEndpoint](int value) {
                editedProperties.insert(key, value);
                if (key == u"mbSlave") {
                    // The connections on offer are filtered by the send properties, so after a
                    // change of unit address the list is filled again from the current draft. The
                    // new value must be in editedProperties before the draft is taken.
                    const QJsonObject current = draft();
                    connection->setSources(&project, nullptr,
                                           CommandEncoder::sendRouteFilter(current, kSendWidgetType),
                                           current.value(QStringLiteral("commandTargetId")).toString());
                    refreshEndpoint();
                }
                refreshPreview();
            });
        };
        addSpin(QStringLiteral("mbSlave"), translated("从站地址"), 247);
        addSpin(QStringLiteral("mbAddress"), translated("起始地址"), 65535);

        if (mode == SendMode::ModbusSingle && writesSingleRegister(itemValue(QStringLiteral("mbFunc")))) {
            auto *bit = new LumoraQt::SpinBox(targetRows);
            bit->setObjectName(QStringLiteral("modbusBitEditor"));
            // A register has 16 bits, numbered 0 to 15, and -1 stands for no single bit. QSpinBox
            // shows the special text at its minimum, so the minimum has to stay at -1 for that
            // text to mean the whole register.
            bit->setRange(-1, 15);
            bit->setSpecialValueText(translated("整个寄存器"));
            bit->setValue(CommandEncoder::modbusBit(properties));
            form->addRow(new LumoraQt::BodyLabel(translated("位号"), targetRows), bit);
            connect(bit, &QSpinBox::valueChanged, this, [this](int value) {
                editedProperties.insert(QStringLiteral("mbBit"), value);
                refreshPreview();
            });
        }
    }

    // Connected after the handler that clears the endpoint, and Qt runs slots in the order of
    // connection. The refresh made here therefore sees the new target together with the cleared
    // endpoint.
    connect(connection, &LumoraQt::ComboBox::currentIndexChanged, this, [this, connection] {
        editedProperties.insert(QStringLiteral("commandTargetId"), selectedValue(connection));
        refreshPreview();
    });
}

// Adds a label and an editor for one property to a row. The metadata picks the editor: a property
// with options gets a combo box, any other a line edit. An empty label falls back to the
// metadata's label, and then to the key itself. Object names are built from the key, so "mbValue"
// gives "frameTemplate_mbValue".
void FrameTemplateEditor::addSetting(QHBoxLayout *row, const QString &key, const QString &label)
{
    QWidget *owner = row->parentWidget() ? row->parentWidget() : widget();
    if (key == u"frameHeader")
        row->addWidget(frameByteMarker(owner, FrameByteKind::Header, 0));
    else if (key == u"frameTail")
        row->addWidget(frameByteMarker(owner, FrameByteKind::Footer, 0));
    const PropDef *def = itemMeta ? itemMeta->prop(key) : nullptr;
    QString text = label;
    if (text.isEmpty())
        text = def ? translated(def->label) : key;
    row->addWidget(new LumoraQt::BodyLabel(text, owner));
    const QString current = settingText(itemValue(key));

    // While the field table is showing instead of the raw text, a new data type has to go through
    // setTemplate, which loads the current template again; elsewhere a preview refresh is enough.
    // Both handlers store the value before calling this, so the refresh works with the new one.
    const auto changed = [this, key] {
        if (key == u"dataType" && fieldTable && templateStack && templateStack->currentWidget() != templateEdit)
            setTemplate(templateText());
        else
            refreshPreview();
    };
    if (def && !def->options.isEmpty()) {
        auto *box = new LumoraQt::ComboBox(owner);
        box->setObjectName(QStringLiteral("frameTemplate_%1").arg(key));
        addValueItems(box, def->options);
        selectValue(box, current);
        box->setMinimumWidth(108);
        row->addWidget(box);
        connect(box, &LumoraQt::ComboBox::currentIndexChanged, this, [this, key, box, changed] {
            editedProperties.insert(key, selectedValue(box));
            changed();
        });
        return;
    }
    auto *edit = new LumoraQt::LineEdit(owner);
    edit->setObjectName(QStringLiteral("frameTemplate_%1").arg(key));
    edit->setText(current);
    row->addWidget(edit, 1);
    if (key == u"frameHeader" || key == u"frameTail") {
        edit->setMaximumWidth(154);
        addByteControl(key == u"frameHeader" ? QStringLiteral("header") : QStringLiteral("footer"), edit);
    }
    connect(edit, &QLineEdit::textChanged, this, [this, key, changed](const QString &value) {
        editedProperties.insert(key, value);
        changed();
    });
}

// The S7 settings share one nested object, so an edit starts from the object already edited, if
// there is one. Suppose the address is changed and then the value: starting from the saved
// properties again would lose the new address. QJsonObject is a value type, so the changed copy
// has to be inserted back.
void FrameTemplateEditor::setS7Setting(const QString &key, const QString &value)
{
    QJsonObject s7 = editedProperties.contains(QStringLiteral("s7Command"))
                         ? editedProperties.value(QStringLiteral("s7Command")).toObject()
                         : properties.value(QStringLiteral("s7Command")).toObject();
    s7.insert(key, value);
    editedProperties.insert(QStringLiteral("s7Command"), s7);
    refreshPreview();
}

void FrameTemplateEditor::addPayloadChoices()
{
    payloadRow = new QWidget(widget());
    payloadRow->setObjectName(QStringLiteral("sendPayloadRow"));
    auto *row = new QHBoxLayout(payloadRow);
    row->setContentsMargins(0, 0, 0, 0);
    // A CAN payload written as signals gets no frame template box; the other payloads do. A box
    // with fewer than two entries offers just the independent configuration, so it is hidden and
    // left out of the row, which lets the row's count show whether there is anything to display.
    if (byteTemplate || mode != SendMode::Can) {
        auto *box = new LumoraQt::ComboBox(payloadRow);
        box->setObjectName(QStringLiteral("sendConfigurationFrameTemplate"));
        fillFrameTemplates(box, project.frameTemplates, properties.value(FrameTemplates::SendId).toString(),
                           translated("独立配置"),
                           FrameTemplates::sendParser(properties.value(QStringLiteral("commandMode")).toString()));
        if (box->count() < 2) {
            box->hide();
        } else {
            auto *label = new LumoraQt::BodyLabel(translated("发送帧模板"), payloadRow);
            label->setBuddy(box);
            row->addWidget(label);
            row->addWidget(box, 1);
            connect(box, &LumoraQt::ComboBox::currentIndexChanged, this, [this, box] {
                editedProperties.insert(FrameTemplates::SendId, selectedValue(box));
                refreshFieldChoices();
                refreshPreview();
            });
        }
    }
    if (fieldInputsEditor) {
        payloadLabel = new LumoraQt::BodyLabel(translated("载荷来源"), payloadRow);
        payloadSwitch = new LumoraQt::SegmentedWidget(payloadRow);
        payloadSwitch->setObjectName(QStringLiteral("sendFramePayloadMode"));
        payloadSwitch->addItem(FieldPayload, translated("按字段填写"));
        payloadSwitch->addItem(RawPayload, translated("整段 HEX"));
        payloadSwitch->setCurrentItem(CommandEncoder::usesFrameFields(properties) ? FieldPayload : RawPayload);
        payloadSwitch->setAccessibleName(payloadLabel->text());
        row->addWidget(payloadLabel);
        row->addWidget(payloadSwitch);
        // Connected after the initial item is set, so payloadSwitched records a real change by the
        // user and not the state the dialog opened with.
        connect(payloadSwitch, &LumoraQt::Pivot::currentItemChanged, this, [this](const QString &key) {
            payloadSwitched = true;
            pages->setCurrentIndex(key == FieldPayload ? 1 : 0);
            refreshPreview();
        });
    }
    // Above the pages, which are in the layout already when the row comes after opening.
    const int pagesAt = viewLayout()->indexOf(pages);
    // During construction the pages are not in the layout, so the index is -1 and insertWidget
    // appends. Later the index is real: with the pages at 1, the row takes 1 and moves them to 2,
    // then the hint goes in at 2 and they end at 3. The result is the same either way: row, hint,
    // pages.
    viewLayout()->insertWidget(pagesAt, payloadRow);
    payloadRow->setVisible(row->count() > 0 && !sequenceMode);
    if (payloadSwitch) {
        templateHint = new LumoraQt::CaptionLabel(translated("发送模板负责帧头、长度、校验和帧尾。"), widget());
        templateHint->setObjectName(QStringLiteral("sendTemplateHint"));
        templateHint->setWordWrap(true);
        templateHint->hide();
        viewLayout()->insertWidget(pagesAt < 0 ? -1 : pagesAt + 1, templateHint);
    }
}

void FrameTemplateEditor::buildSequenceSwitch()
{
    auto *sequenceSwitchWidget = new LumoraQt::SegmentedWidget(widget());
    sequenceSwitchWidget->setObjectName(QStringLiteral("sendTemplateSequenceMode"));
    sequenceSwitchWidget->addItem(QStringLiteral("single"), translated("单帧"));
    sequenceSwitchWidget->addItem(QStringLiteral("sequence"), translated("多模板混发"));
    // Set before addPayloadChoices can run, because that method reads sequenceMode to decide
    // whether its row may show.
    sequenceMode = CommandEncoder::usesFrameSequence(properties);
    sequenceSwitchWidget->setCurrentItem(sequenceMode ? QStringLiteral("sequence") : QStringLiteral("single"));
    viewLayout()->addWidget(sequenceSwitchWidget, 0, Qt::AlignLeft);
    sequenceSwitch = sequenceSwitchWidget;
    sequenceEditor->onChanged = [this] { refreshPreview(); };
    connect(sequenceSwitchWidget, &LumoraQt::Pivot::currentItemChanged, this, [this](const QString &key) {
        // Built while the sequence still holds, just as when the dialog opens on the single frame.
        if (key != u"sequence")
            ensureSingleFrame();
        sequenceMode = key == u"sequence";
        refreshFieldChoices();
        refreshPreview();
    });
}

// Adds the byte diagram, the coverage view, the size label and the copy button to the preview
// block. The signals are connected last, when the widgets they join exist.
void FrameTemplateEditor::buildBytePreview(QVBoxLayout *block, QHBoxLayout *header)
{
    sizeLabel = new LumoraQt::CaptionLabel(widget());
    sizeLabel->setObjectName(QStringLiteral("sendFrameSize"));
    copyHexButton = new LumoraQt::TransparentToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Copy), widget());
    copyHexButton->setObjectName(QStringLiteral("copyFrameHex"));
    copyHexButton->setAccessibleName(translated("复制 HEX"));
    lumoraToolTip(copyHexButton, translated("复制 HEX"));
    header->addWidget(sizeLabel);
    header->addWidget(copyHexButton);
    diagramRow = new QWidget(widget());
    auto *diagramLayout = new QHBoxLayout(diagramRow);
    diagramLayout->setContentsMargins(0, 0, 0, 0);
    // Index 1 places the diagram row straight after the heading, ahead of the stretch that pushes
    // the help button, size and copy button to the right.
    header->insertWidget(1, diagramRow);
    diagram = new FrameDiagram(widget(), diagramLayout);
    diagram->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
    byteView = diagram->bytesView();
    coverage = new FrameCoveragePreview(widget());
    block->addWidget(diagram);
    block->addWidget(coverage);
    connectBytePreview();
}

QWidget *FrameTemplateEditor::buildFrameOptions(QWidget *parent)
{
    // The header length comes from the saved frameHeader and is passed on once, when the rules are
    // built. "AA55" counts as 2 bytes; text that does not parse as hex counts as 0, as does every
    // mode but Hex.
    int headerBytes = 0;
    if (mode == SendMode::Hex) {
        if (const std::optional<QByteArray> header = parseHex(properties.value(QStringLiteral("frameHeader")).toString()))
            headerBytes = int(header->size());
    }
    return createTransmitFrameRules(
        parent, properties.value(QStringLiteral("txFrame")).toObject(), headerBytes,
        [this](const QJsonObject &txFrame) {
            editedProperties.insert(QStringLiteral("txFrame"), txFrame);
            refreshPreview();
        },
        [this](const QString &key, QWidget *control) { addByteControl(key, control); });
}

// Returns as soon as the dialog is open, without waiting for an answer. The dialog deletes itself
// on closing, and the connection owns the callback, so the caller keeps neither. The changes and
// pending inputs are read while the dialog still exists; cancelling calls nothing.
void openFrameTemplateEditor(const CanvasItem &item, const Project &project, QList<CanPreviewSource> canSources,
                             CommandInputSamples samples, bool canCreateInputs, QWidget *parent,
                             std::function<void(const QJsonObject &, const PendingCommandInputs &)> onAccepted)
{
    auto *dialog = new FrameTemplateEditor(item, project, std::move(canSources), std::move(samples), canCreateInputs,
                                           parent);
    QObject::connect(dialog, &QDialog::accepted, dialog, [dialog, onAccepted = std::move(onAccepted)] {
        if (onAccepted)
            onAccepted(dialog->changes(), dialog->pendingInputs());
    });
    dialog->open();
}

} // namespace tmsl
