/*
 * Edits one field of a hex receive format, either in a plain connection format or in a template
 * that also has sending rules. proposedReceiveField() suggests an entry for a new field, and
 * editField() shows that or an existing entry in the dialog. The dialog never changes the
 * configuration it was given: result() builds a new one from the widgets, and check() runs the
 * same result() in template mode to test it before it is accepted. Field offsets count from the
 * end of the frame header, not from the start of the frame.
 */
#include "designer/frames/receive_field_editor.h"

#include "core/encoder/frame_template_rules.h"
#include "core/protocol/hex_frame.h"
#include "core/protocol/parser.h"
#include "core/text/translation.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QJsonValue>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tmsl {

namespace {

// An integral JSON number kept within int; fallback for anything else.
int fieldEntryInteger(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // Fractions are rejected rather than rounded: 2.5 gives the fallback.
    if (!std::isfinite(number) || number != std::floor(number))
        return fallback;
    // Clamped before the cast, because converting a double outside int's range is undefined.
    // 3000000000 becomes 2147483647.
    return int(std::clamp(number, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

// Suggests a one-byte uint8 field after everything already placed. With a 2-byte header, a 1-byte
// length at frame offset 2 and a field at offset 1 of length 2, the length part ends at 2 + 1 - 2
// = 1 and the field at 3, so the new offset is 3.
QJsonArray proposedReceiveField(const QJsonObject &hexConfig, int pickedByte)
{
    const QJsonArray fields = hexConfig.value(QLatin1StringView("fields")).toArray();
    QSet<QString> names;
    for (const QJsonValue &entry : fields)
        names.insert(entry.toArray().at(0).toString());

    qint64 offset = 0;
    const std::optional<HexFrameConfig> config = hexFrameConfig(hexConfig);
    if (config && config->lengthOffset >= 0)
        offset = std::max<qint64>(0, qint64(config->lengthOffset) + config->lengthSize - config->header.size());
    for (const QJsonValue &value : fields) {
        const QJsonArray entry = value.toArray();
        // Added in 64 bits, since two values near the int limit would overflow.
        offset = std::max(offset, qint64(fieldEntryInteger(entry.at(1), 0)) + fieldEntryInteger(entry.at(2), 0));
    }
    // A byte the user picked wins over the computed end, even when it lies inside an existing
    // field. Frame byte 6 behind a 2-byte header becomes offset 4; a byte within the header is
    // ignored.
    if (config && pickedByte >= 0 && pickedByte >= config->header.size())
        offset = pickedByte - config->header.size();

    int number = 1;
    // Takes the first free number: with field1 and field3 present the name is field2.
    while (names.contains(QStringLiteral("field%1").arg(number)))
        ++number;
    return QJsonArray{QStringLiteral("field%1").arg(number), offset, 1, QStringLiteral("uint8")};
}

// The entry is an array of name, offset, length, type and an optional byte order. A negative index
// means a new field; otherwise it is the position of the edited one in "fields".
ReceiveFieldDialog::ReceiveFieldDialog(const QJsonObject &hexConfig, const QJsonArray &entry, int index,
                                       bool templateMode, QWidget *parent)
    : AppDialog(translated(templateMode ? (index < 0 ? "添加模板字段" : "编辑模板字段")
                                        : (index < 0 ? "添加接收字段" : "编辑接收字段")),
                parent)
    , m_config(hexConfig)
    , m_oldName(entry.at(0).toString())
    , m_index(index)
    , m_templateMode(templateMode)
{
    setObjectName(QStringLiteral("receiveFieldEditor"));
    setPreferredSize(templateMode ? QSize(510, 505) : QSize(510, 414));

    auto *form = m_form = new QFormLayout;
    viewLayout()->addLayout(form);
    m_name = new LumoraQt::LineEdit(this);
    m_name->setObjectName(QStringLiteral("receiveFieldName"));
    m_name->setText(m_oldName);
    form->addRow(translated("字段名称"), m_name);

    m_type = new LumoraQt::ComboBox(this);
    m_type->setObjectName(QStringLiteral("receiveFieldType"));
    addValueItems(m_type, HexOptions::fieldTypes());
    selectValue(m_type, entry.at(3).toString());
    form->addRow(translated("数据类型"), m_type);

    m_offset = new LumoraQt::SpinBox(this);
    m_offset->setObjectName(QStringLiteral("receiveFieldOffset"));
    m_offset->setRange(0, 65535);
    // Stored values outside the box's range are pulled to its limits, so accepting the dialog
    // saves the corrected number.
    m_offset->setValue(std::clamp(fieldEntryInteger(entry.at(1), 0), 0, 65535));
    form->addRow(translated("帧头后的字节偏移"), m_offset);

    m_length = new LumoraQt::SpinBox(this);
    m_length->setRange(1, 65536);
    m_length->setValue(std::clamp(fieldEntryInteger(entry.at(2), 1), 1, 65536));
    form->addRow(translated("字段长度"), m_length);

    m_byteOrder = new LumoraQt::ComboBox(this);
    addValueItems(m_byteOrder, HexOptions::byteOrders());
    selectValue(m_byteOrder, entry.at(4).toString());
    form->addRow(translated("字节序"), m_byteOrder);

    if (templateMode) {
        // These two widgets exist in template mode only; result() must not touch them before it
        // has checked the mode.
        m_required = new LumoraQt::CheckBox(translated("发送时必填"), this);
        m_required->setObjectName(QStringLiteral("sendFieldRequired"));
        m_required->setChecked(FrameTemplates::requiredFields(hexConfig).contains(m_oldName));
        form->addRow(m_required);
        m_default = new LumoraQt::LineEdit(this);
        m_default->setObjectName(QStringLiteral("sendFieldDefaultValue"));
        m_default->setPlaceholderText(translated("选填"));
        const QJsonValue stored =
            hexConfig.value(QLatin1StringView("sendDefaults")).toObject().value(m_oldName);
        // Defaults may be stored as numbers as well as text; a stored 5 is shown as "5".
        m_default->setText(stored.isString() ? stored.toString() : stored.toVariant().toString());
        form->addRow(translated("发送默认值"), m_default);
    }

    m_error = new LumoraQt::CaptionLabel(this);
    m_error->setWordWrap(true);
    m_error->setTextColor(QColor(0xC42B1C), QColor(0xFF99A4));
    viewLayout()->addWidget(m_error);
    viewLayout()->addStretch(1);

    // Run once by hand, as selecting the stored type happened before the signal was connected.
    followType();
    connect(m_type, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { followType(); });
    setValidator([this] { return check(); });
}

// A type with a known size dictates the length and locks its box; for others the user sets the
// length. Byte order is shown only from two bytes up, the same limit result() uses for saving it.
void ReceiveFieldDialog::followType()
{
    const int size = HexOptions::fieldSize(selectedValue(m_type));
    if (size > 0)
        m_length->setValue(size);
    m_length->setReadOnly(size > 0);
    m_form->setRowVisible(m_byteOrder, size > 1);
}

QJsonObject ReceiveFieldDialog::result() const
{
    const QString type = selectedValue(m_type);
    const QString name = m_name->text().trimmed();
    QJsonArray entry{name, m_offset->value(), m_length->value(), type};
    if (HexOptions::fieldSize(type) > 1)
        entry.append(selectedValue(m_byteOrder));
    QJsonArray fields = m_config.value(QLatin1StringView("fields")).toArray();
    // An index beyond the list appends the field instead of failing.
    if (m_index < 0 || m_index >= fields.size())
        fields.append(entry);
    else
        fields.replace(m_index, entry);
    QJsonObject config = m_config;
    config.insert(QLatin1StringView("fields"), fields);
    if (!m_templateMode)
        return config;

    // The old name is removed before the new one is inserted, so a rename carries the default
    // along: {"a": "5"} becomes {"b": "5"}. Clearing the text deletes it. The value is written
    // back as text, even if it was a number before.
    QJsonObject defaults = config.value(QLatin1StringView("sendDefaults")).toObject();
    if (m_index >= 0)
        defaults.remove(m_oldName);
    if (!m_default->text().isEmpty())
        defaults.insert(name, m_default->text());
    // Empty lists and objects are removed rather than stored, here and for the required fields.
    if (defaults.isEmpty())
        config.remove(QLatin1StringView("sendDefaults"));
    else
        config.insert(QLatin1StringView("sendDefaults"), defaults);

    // A renamed field that stays required is replaced in place, which keeps the order of the list.
    QStringList required = FrameTemplates::requiredFields(m_config);
    const qsizetype at = required.indexOf(m_oldName);
    if (at < 0 && m_required->isChecked())
        required.append(name);
    else if (at >= 0 && m_required->isChecked())
        required.replace(at, name);
    else if (at >= 0)
        required.removeAt(at);
    if (required.isEmpty())
        config.remove(QLatin1StringView("sendRequiredFields"));
    else
        config.insert(QLatin1StringView("sendRequiredFields"), QJsonArray::fromStringList(required));
    return config;
}

// Reports the first problem found and clears the message when there is none. The edited field's
// own position is skipped, so keeping its name is no duplicate.
bool ReceiveFieldDialog::check()
{
    const QString name = m_name->text().trimmed();
    const QJsonArray fields = m_config.value(QLatin1StringView("fields")).toArray();
    QString problem;
    for (qsizetype position = 0; position < fields.size() && problem.isEmpty(); ++position) {
        if (position != m_index && fields.at(position).toArray().at(0).toString() == name)
            problem = translated("字段名称已存在");
    }
    if (problem.isEmpty() && name.isEmpty())
        problem = translated("请填写字段名称");
    // Runs last, on the complete configuration as it would be saved, since the sending rules can
    // depend on more than this field.
    if (problem.isEmpty() && m_templateMode)
        problem = FrameTemplates::sendFieldRulesProblem(LinkParser::Format{QStringLiteral("hex"), result()});
    m_error->setText(problem);
    return problem.isEmpty();
}

std::optional<QJsonObject> editField(const QJsonObject &hexConfig, const QJsonArray &entry, int index,
                                     bool templateMode, QWidget *parent)
{
    // Returns no value when the dialog is cancelled, so callers can tell that from an accepted
    // configuration.
    return askDialog(new ReceiveFieldDialog(hexConfig, entry, index, templateMode, parent), &ReceiveFieldDialog::result);
}

} // namespace tmsl
