/*
 * Keeps one JSON binding per frame field in a map keyed by field name and shows those bindings as
 * table rows. The map is the master copy: populate builds the row editors from it, and the
 * editors' handlers write back to it and then emit changed. setFormat decides which rows exist and
 * may run before or after the widgets are built; whichever comes second fills the table. The
 * answers for the owner are worked out from the map, the samples and the pending inputs, never
 * from the widgets.
 */
#include "designer/properties/frame_field_inputs_editor.h"

#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "widgets/field_help.h"
#include "widgets/frames/frame_bytes_view.h"
#include "widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSignalBlocker>
#include <QUuid>
#include <QVBoxLayout>

namespace tmsl {

namespace {

const QString kFrameFieldKey = QStringLiteral("field");
const QString kFrameInputKey = QStringLiteral("inputId");
const QString kFrameValueKey = QStringLiteral("value");
const QString kFrameExpressionKey = QStringLiteral("valueExpression");

// The conversion column comes last because the table leaves it out when conversions are not shown,
// and the other column numbers must hold either way.
enum FrameFieldColumns : int { FrameFieldNameColumn = 0, FrameFieldBytesColumn, FrameFieldTypeColumn, FrameFieldSourceColumn, FrameFieldValueColumn, FrameFieldConversionColumn };
// The first two entries of each source box. Entries from index 2 on stand for inputs and carry the
// input id as item data.
enum FrameFieldSourceItems : int { FrameFieldDefaultItem = 0, FrameFieldFixedItem = 1 };

// The example text of a field: nothing for ASCII, zero bytes for HEX, "0" for numbers.
QString frameFieldSample(const HexField &field)
{
    if (field.type == u"ASCII")
        return {};
    // Two digits per byte: a size of 3 gives "000000". A negative size counts as 0 and gives an
    // empty text.
    if (field.type == u"HEX")
        return QString(qsizetype(2) * qMax(field.size, 0), QLatin1Char('0'));
    return QStringLiteral("0");
}

// Gives the sample as the command encoder would write it out, or an empty text for an id without a
// sample.
QString frameFieldSampleText(const CommandInputSamples &samples, const QString &inputId)
{
    const auto found = samples.constFind(inputId);
    if (found == samples.constEnd())
        return {};
    return CommandEncoder::InputValue{found->value, found->label}.text();
}

} // namespace

FrameFieldInputsEditor::FrameFieldInputsEditor(const QJsonArray &bindings, CommandInputSamples samples,
                                               bool allowNewInputs, bool showConversion, QWidget *parent, Build build)
    : QWidget(parent)
    , m_samples(std::move(samples))
    , m_showConversion(showConversion)
    , m_allowNewInputs(allowNewInputs)
{
    for (const QJsonValue &element : bindings) {
        const QJsonObject binding = element.toObject();
        const QString field = binding.value(kFrameFieldKey).toString();
        // One binding is kept per field, so a later element with the same name replaces an earlier
        // one. Elements without a field name, and those that are no object, share the empty name.
        m_fieldBindings.insert(field, binding);
        // Something that is no object at all goes back exactly as it came.
        if (field.isEmpty())
            m_unreadableBinding = element.isObject() ? std::nullopt : std::optional<QJsonValue>(element);
    }
    if (build == Build::Now)
        buildInterface();
}

void FrameFieldInputsEditor::buildInterface()
{
    // The table doubles as the "already built" mark, so table() and selectField can call this
    // freely.
    if (m_table)
        return;
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *line = new QHBoxLayout;
    m_newInputButton = new LumoraQt::PushButton(translated("为所选字段新建输入框"), this);
    m_newInputButton->setObjectName(QStringLiteral("newFrameFieldInput"));
    m_newInputButton->setVisible(m_allowNewInputs);
    line->addWidget(m_newInputButton);
    if (m_showConversion) {
        if (auto *help = createFieldHelpButton(FieldHelpTopic::CommandHexConversion, this)) {
            help->setObjectName(QStringLiteral("frameFieldConversionHelp"));
            line->addWidget(help);
        }
    }
    auto *caption = new LumoraQt::CaptionLabel(translated("字段沿用模板默认值，未填的命令字自动补齐，其他字节填 00"), this);
    caption->setWordWrap(true);
    caption->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    line->addWidget(caption, 1);
    layout->addLayout(line);

    m_table = new LumoraQt::TableWidget(this);
    m_table->setObjectName(QStringLiteral("frameFieldInputs"));
    configureTablePanel(m_table, 40);
    QStringList headers{translated("模板字段"), translated("整帧字节"), translated("数据类型"), translated("值来源"),
                        translated("固定值 / 示例")};
    if (m_showConversion)
        headers.append(translated("发送数值换算"));
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QHeaderView *header = m_table->horizontalHeader();
    for (int column = 0; column < headers.size(); ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    // Overrides the resize mode the loop has just set: the source boxes take the spare width,
    // while the columns with line edits get fixed widths.
    header->setSectionResizeMode(FrameFieldSourceColumn, QHeaderView::Stretch);
    header->setSectionResizeMode(FrameFieldValueColumn, QHeaderView::Fixed);
    m_table->setColumnWidth(FrameFieldValueColumn, m_showConversion ? 144 : 180);
    if (m_showConversion) {
        header->setSectionResizeMode(FrameFieldConversionColumn, QHeaderView::Fixed);
        m_table->setColumnWidth(FrameFieldConversionColumn, 168);
    }
    layout->addWidget(m_table, 1);

    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { currentRowChanged(); });
    connect(m_newInputButton, &QPushButton::clicked, this, [this] { createInputForCurrentField(); });
    // If setFormat ran first, it could only store the rows, so they are filled in here. Otherwise
    // the table stays empty until setFormat calls populate.
    if (m_formatKnown)
        populate();
}

LumoraQt::TableWidget *FrameFieldInputsEditor::table() const
{
    // Building widgets changes no answer of the editor, only what it shows.
    const_cast<FrameFieldInputsEditor *>(this)->buildInterface();
    return m_table;
}

void FrameFieldInputsEditor::setFormat(const std::optional<HexFrameConfig> &format, const QJsonObject &frameTemplate)
{
    // Set even when the format is missing: the stored bindings are then listed as unavailable
    // fields.
    m_formatKnown = true;
    m_rowFields.clear();
    m_fields.clear();
    m_templateDefaults = frameTemplate.value(QLatin1String("sendDefaults")).toObject();
    m_required = FrameTemplates::requiredFields(frameTemplate);
    m_headerLength = 0;
    if (format) {
        m_headerLength = format->header.size();
        for (const HexField &field : FrameTemplates::writableFields(*format)) {
            m_rowFields.append(field.name);
            m_fields.insert(field.name, field);
        }
    }
    // Bindings of fields the template no longer writes stay visible until reset.
    for (auto it = m_fieldBindings.cbegin(); it != m_fieldBindings.cend(); ++it) {
        // These rows follow the template's own, in name order because the map is sorted.
        // bindings() walks m_rowFields, so a name left out here would also be lost from what the
        // owner reads back.
        if (!m_fields.contains(it.key()))
            m_rowFields.append(it.key());
    }
    if (m_table)
        populate();
}

HexField FrameFieldInputsEditor::fieldOf(const QString &name) const
{
    // An unknown name gives a default-constructed field, not an error.
    return m_fields.value(name);
}

// Discards the rows and makes them again from m_rowFields and the bindings. m_editors grows in
// step with the rows, so a row number is also the index of its editors; the handlers rely on that.
void FrameFieldInputsEditor::populate()
{
    // Keeps currentCellChanged from reaching currentRowChanged while rows are missing or half
    // built. The button state is therefore set by hand at the end.
    const QSignalBlocker blocker(m_table);
    // Editors being destroyed (one losing focus, say) must not reach the bindings.
    for (const RowEditors &editors : std::as_const(m_editors)) {
        for (QObject *editor : {static_cast<QObject *>(editors.source), static_cast<QObject *>(editors.value),
                                static_cast<QObject *>(editors.conversion)}) {
            // The conversion editor is null in rows that have none.
            if (editor)
                disconnect(editor, nullptr, this, nullptr);
        }
    }
    // Cleared before the rows go, because removing a row also disposes of the cell widgets these
    // pointers name.
    m_editors.clear();
    m_table->setRowCount(0);
    const CommandInputSamples samples = sampleValues();

    for (int row = 0; row < m_rowFields.size(); ++row) {
        const QString field = m_rowFields.at(row);
        m_table->insertRow(row);
        auto *name = new QTableWidgetItem(m_required.contains(field) ? translated("%1（必填）").arg(field) : field);
        name->setBackground(frameByteColor(FrameByteKind::Field, row));
        m_table->setItem(row, FrameFieldNameColumn, name);

        const auto known = m_fields.constFind(field);
        if (known != m_fields.constEnd()) {
            const HexField &hexField = known.value();
            // The field offset is added to the header length to get the position in the whole
            // frame, counted from 0. With a header of 2 bytes, offset 3 and size 2 the cell reads
            // "5–6"; a one-byte field there reads "5".
            const qint64 first = m_headerLength + hexField.offset;
            const QString bytes = hexField.size <= 1 ? QString::number(first)
                                                     : QStringLiteral("%1–%2").arg(first).arg(first + hexField.size - 1);
            QString type = translated(hexField.type);
            // The byte order matters only for types wider than one byte; entry 1 of the list is
            // taken for little endian, entry 0 otherwise.
            if (HexOptions::fieldSize(hexField.type) > 1)
                type += QStringLiteral(" · ") + translated(HexOptions::byteOrders().value(hexField.littleEndian ? 1 : 0));
            m_table->setItem(row, FrameFieldBytesColumn, new QTableWidgetItem(bytes));
            m_table->setItem(row, FrameFieldTypeColumn, new QTableWidgetItem(type));
        } else {
            m_table->setItem(row, FrameFieldBytesColumn, new QTableWidgetItem);
            m_table->setItem(row, FrameFieldTypeColumn, new QTableWidgetItem(translated("字段不可用")));
        }

        const QJsonObject binding = m_fieldBindings.value(field);
        RowEditors editors;
        // Made in the viewport the table puts them in, so that each is styled once.
        editors.source = new LumoraQt::ComboBox(m_table->viewport());
        editors.source->setAccessibleName(translated("%1 的值来源").arg(field));
        editors.source->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
        // Both wordings stand for the same state, a field without a binding.
        editors.source->addItem(m_templateDefaults.contains(field) ? translated("模板默认值") : translated("未设置"));
        editors.source->addItem(translated("固定值"));
        for (auto it = m_samples.cbegin(); it != m_samples.cend(); ++it)
            editors.source->addItem(label(it.key(), it.value()), QIcon(), it.key());
        for (auto it = m_pending.cbegin(); it != m_pending.cend(); ++it)
            editors.source->addItem(translated("新建 · %1").arg(it.value().title), QIcon(), it.key());
        const QString inputId = binding.value(kFrameInputKey).toString();
        // An input that no longer exists is still listed under its bare id, so the row shows what
        // is stored instead of falling back to the default. validate reports it.
        if (!inputId.isEmpty() && !m_samples.contains(inputId) && !m_pending.contains(inputId))
            editors.source->addItem(inputId, QIcon(), inputId);
        int current = FrameFieldDefaultItem;
        // A fixed value wins when a stored object holds both a value and an input id.
        if (binding.contains(kFrameValueKey)) {
            current = FrameFieldFixedItem;
        } else if (!inputId.isEmpty()) {
            // Starts after the two entries without an id. The search finds a match, since an
            // unknown id was added above.
            for (int item = FrameFieldFixedItem + 1; item < editors.source->count(); ++item) {
                if (editors.source->itemData(item).toString() == inputId) {
                    current = item;
                    break;
                }
            }
        }
        editors.source->setCurrentIndex(current);
        m_table->setCellWidget(row, FrameFieldSourceColumn, editors.source);

        editors.value = new LumoraQt::LineEdit(m_table->viewport());
        editors.value->setAccessibleName(translated("%1 的固定值或示例值").arg(field));
        m_table->setCellWidget(row, FrameFieldValueColumn, editors.value);

        // A conversion is offered only for a field the template still writes and whose type has a
        // fixed size of at least one byte.
        if (m_showConversion && known != m_fields.constEnd() && HexOptions::fieldSize(known->type) >= 1) {
            editors.conversion = new LumoraQt::LineEdit(m_table->viewport());
            editors.conversion->setObjectName(QStringLiteral("frameFieldValueExpression"));
            editors.conversion->setAccessibleName(translated("%1 的发送数值换算").arg(field));
            editors.conversion->setPlaceholderText(translated("如 round(value * 100)"));
            editors.conversion->setText(binding.value(kFrameExpressionKey).toString());
            // With the default source there is no binding that could hold an expression.
            editors.conversion->setEnabled(current != FrameFieldDefaultItem);
            m_table->setCellWidget(row, FrameFieldConversionColumn, editors.conversion);
        }
        // Must come before fillValue, which looks the editors up by row.
        m_editors.append(editors);
        fillValue(row, samples);

        // Connected after the first texts and the current entry are set, so filling the table is
        // not taken for an edit. The captured row number stays right because rows change only
        // through populate, which makes new editors.
        connect(editors.source, &LumoraQt::ComboBox::currentIndexChanged, this, [this, row] { chooseSource(row); });
        connect(editors.value, &QLineEdit::textChanged, this, [this, row](const QString &text) { editValue(row, text); });
        if (editors.conversion) {
            connect(editors.conversion, &QLineEdit::textChanged, this,
                    [this, row](const QString &text) { editConversion(row, text); });
        }
    }
    if (!m_rowFields.isEmpty())
        m_table->setCurrentCell(0, FrameFieldNameColumn);
    // The table's signals are still blocked, so selecting the first row above did not update the
    // button, nor did it emit fieldSelected.
    const int currentRow = m_table->currentRow();
    m_newInputButton->setEnabled(currentRow >= 0 && m_fields.contains(m_rowFields.value(currentRow)));
}

void FrameFieldInputsEditor::fillValue(int row, const CommandInputSamples &samples)
{
    const RowEditors &editors = m_editors.at(row);
    const QString field = m_rowFields.at(row);
    const int source = editors.source->currentIndex();
    // Without this, setText would reach editValue, which would store a default or sample text as a
    // fixed value.
    const QSignalBlocker blocker(editors.value);
    // Defaults and samples are shown for information; typing is allowed only for a fixed value.
    editors.value->setReadOnly(source != FrameFieldFixedItem);
    if (source == FrameFieldDefaultItem) {
        // A default that is not a string is shown as an empty text.
        const QJsonValue fallback = m_templateDefaults.value(field);
        editors.value->setText(fallback.isString() ? fallback.toString() : QString());
    } else if (source == FrameFieldFixedItem) {
        editors.value->setText(m_fieldBindings.value(field).value(kFrameValueKey).toString());
    } else {
        editors.value->setText(frameFieldSampleText(samples, editors.source->itemData(source).toString()));
    }
}

void FrameFieldInputsEditor::chooseSource(int row)
{
    const RowEditors &editors = m_editors.at(row);
    const QString field = m_rowFields.at(row);
    const int source = editors.source->currentIndex();
    const QJsonObject previous = m_fieldBindings.value(field);
    // Choosing a source replaces the element that was no object, so it must no longer be handed
    // back.
    if (field.isEmpty())
        m_unreadableBinding.reset();
    if (source > FrameFieldDefaultItem) {
        // Starts from a fresh object so that the former value or input id cannot linger beside the
        // new source.
        QJsonObject binding{{kFrameFieldKey, field}};
        if (source == FrameFieldFixedItem) {
            const QJsonValue fallback = m_templateDefaults.value(field);
            // Begins with the template default if it is a string. Without one, a HEX field of 2
            // bytes starts as "0000", a number as "0" and an ASCII field empty.
            binding.insert(kFrameValueKey, fallback.isString() ? fallback.toString() : frameFieldSample(fieldOf(field)));
        } else {
            binding.insert(kFrameInputKey, editors.source->itemData(source).toString());
        }
        // The conversion survives a switch between a fixed value and an input.
        if (previous.contains(kFrameExpressionKey))
            binding.insert(kFrameExpressionKey, previous.value(kFrameExpressionKey));
        m_fieldBindings.insert(field, binding);
    } else {
        // Returning to the default drops the whole binding, conversion included. The box is
        // cleared with its signals blocked, because editConversion would otherwise put an object
        // for this field back into the map.
        m_fieldBindings.remove(field);
        if (editors.conversion) {
            const QSignalBlocker blocker(editors.conversion);
            editors.conversion->clear();
        }
    }
    if (editors.conversion)
        editors.conversion->setEnabled(source > FrameFieldDefaultItem);
    // The samples are worked out after the map has changed, since they depend on which field uses
    // which input.
    fillValue(row, sampleValues());
    m_table->setCurrentCell(row, FrameFieldNameColumn);
    Q_EMIT changed();
}

void FrameFieldInputsEditor::editValue(int row, const QString &text)
{
    const QString field = m_rowFields.at(row);
    // Edits the existing object, so a conversion stored beside the value is kept.
    QJsonObject binding = m_fieldBindings.value(field);
    binding.insert(kFrameFieldKey, field);
    binding.insert(kFrameValueKey, text);
    m_fieldBindings.insert(field, binding);
    if (field.isEmpty())
        m_unreadableBinding.reset();
    Q_EMIT changed();
}

void FrameFieldInputsEditor::editConversion(int row, const QString &text)
{
    const QString field = m_rowFields.at(row);
    QJsonObject binding = m_fieldBindings.value(field);
    // Blank text removes the key instead of storing an empty expression; other text is stored as
    // typed, outer spaces included.
    if (text.trimmed().isEmpty())
        binding.remove(kFrameExpressionKey);
    else
        binding.insert(kFrameExpressionKey, text);
    m_fieldBindings.insert(field, binding);
    if (field.isEmpty())
        m_unreadableBinding.reset();
    Q_EMIT changed();
}

void FrameFieldInputsEditor::currentRowChanged()
{
    // The row is -1 when nothing is current; fieldSelected then carries an empty name.
    const int row = m_table->currentRow();
    const QString field = row >= 0 ? m_rowFields.value(row) : QString();
    m_newInputButton->setEnabled(m_fields.contains(field));
    Q_EMIT fieldSelected(field);
}

void FrameFieldInputsEditor::createInputForCurrentField()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_rowFields.size())
        return;
    const QString field = m_rowFields.at(row);
    // A fresh UUID for each new input keeps two of them from sharing an id. The binding refers to
    // the pending input by this id.
    const QString inputId = QStringLiteral("@frameInput-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_pending.insert(inputId, textInput(field));
    QJsonObject binding = m_fieldBindings.value(field);
    binding.insert(kFrameFieldKey, field);
    binding.insert(kFrameInputKey, inputId);
    // A value left in place would win over the new input id when the rows are rebuilt.
    binding.remove(kFrameValueKey);
    m_fieldBindings.insert(field, binding);
    // All rows are rebuilt because each source box must list the new input. That leaves the first
    // row current, so the field is selected again afterwards.
    populate();
    selectField(field);
    Q_EMIT changed();
}

CommandInputSamples FrameFieldInputsEditor::sampleValues() const
{
    // Works on a copy, so the examples filled in below never reach m_samples.
    CommandInputSamples result = m_samples;
    for (auto it = m_fieldBindings.cbegin(); it != m_fieldBindings.cend(); ++it) {
        const QString inputId = it.value().value(kFrameInputKey).toString();
        const auto pending = m_pending.constFind(inputId);
        if (pending != m_pending.constEnd())
            result.insert(inputId, CommandInputSample{QVariant(), pending->title, std::nullopt});
        const auto found = result.find(inputId);
        // An unknown id has nothing to complete, and a sample that has rules is left as it is.
        if (found == result.end() || found->rules)
            continue;
        // Only an empty sample is filled, to suit the bound field: "0" for a number, zero bytes
        // for HEX. For ASCII it stays empty.
        if (CommandEncoder::InputValue{found->value, found->label}.text().isEmpty())
            found->value = frameFieldSample(fieldOf(it.key()));
    }
    return result;
}

QString FrameFieldInputsEditor::validate() const
{
    // Goes through the bindings in field name order and reports the first unknown input. Bindings
    // without an input id pass.
    for (auto it = m_fieldBindings.cbegin(); it != m_fieldBindings.cend(); ++it) {
        const QString inputId = it.value().value(kFrameInputKey).toString();
        if (!inputId.isEmpty() && !m_samples.contains(inputId) && !m_pending.contains(inputId))
            return translated("字段 %1 的输入来源 %2 没有有效值").arg(it.key(), inputId);
    }
    return {};
}

PendingCommandInputs FrameFieldInputsEditor::pendingInputs() const
{
    PendingCommandInputs result;
    // Starting from the bindings leaves out new inputs that were later replaced or reset, which
    // stay in m_pending. One shared by two fields appears once.
    for (const QJsonObject &binding : m_fieldBindings) {
        const QString inputId = binding.value(kFrameInputKey).toString();
        const auto found = m_pending.constFind(inputId);
        if (found != m_pending.constEnd())
            result.insert(found.key(), found.value());
    }
    return result;
}

QJsonArray FrameFieldInputsEditor::bindings() const
{
    QJsonArray result;
    // Before the first setFormat there are no rows, so the result is empty even if bindings were
    // passed to the constructor.
    for (const QString &field : m_rowFields) {
        const auto found = m_fieldBindings.constFind(field);
        if (found == m_fieldBindings.constEnd())
            continue;
        if (field.isEmpty() && m_unreadableBinding)
            result.append(*m_unreadableBinding);
        else
            result.append(found.value());
    }
    return result;
}

void FrameFieldInputsEditor::selectField(const QString &field)
{
    // Looked up before building, so a name without a row does not cause the widgets to be made.
    const int row = int(m_rowFields.indexOf(field));
    if (row < 0)
        return;
    buildInterface();
    m_table->setCurrentCell(row, FrameFieldNameColumn);
    m_table->scrollTo(m_table->model()->index(row, FrameFieldNameColumn));
}

} // namespace tmsl
