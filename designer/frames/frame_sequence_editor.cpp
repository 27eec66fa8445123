#include "designer/frames/frame_sequence_editor.h"

#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/text/translation.h"
#include "designer/frames/receive_template_choice.h"
#include "designer/properties/frame_field_inputs_editor.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

LumoraQt::TransparentToolButton *sequenceToolButton(LumoraQt::LumoraIcon icon, const QString &text, QWidget *parent)
{
    auto *button = new LumoraQt::TransparentToolButton(LumoraQt::icon(icon, LumoraQt::Theme::Auto), parent);
    button->setAccessibleName(text);
    lumoraToolTip(button, text);
    button->setEnabled(false);
    return button;
}

} // namespace

FrameSequenceEditor::FrameSequenceEditor(const QJsonObject &templates, const QJsonArray &frames,
                                         CommandInputSamples samples, bool canCreateInputs, QWidget *parent)
    : QWidget(parent), m_templates(templates), m_samples(std::move(samples)), m_canCreateInputs(canCreateInputs)
{
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout;
    layout->addLayout(column);

    m_addBox = new LumoraQt::ComboBox(this);
    m_addBox->setObjectName(QStringLiteral("addSequenceFrame"));
    fillFrameTemplates(m_addBox, m_templates, QString(), translated("添加 HEX 帧模板…"), u"hex");
    m_addBox->setEnabled(m_addBox->count() > 1);
    column->addWidget(m_addBox);

    m_orderList = new LumoraQt::ListWidget(this);
    m_orderList->setObjectName(QStringLiteral("sendFrameSequence"));
    m_orderList->setAccessibleName(translated("发送顺序"));
    m_orderList->setFixedWidth(230);
    m_orderList->setSelectionMode(QAbstractItemView::SingleSelection);
    column->addWidget(m_orderList, 1);

    auto *buttons = new QHBoxLayout;
    m_upButton = sequenceToolButton(LumoraQt::LumoraIcon::Up, translated("上移"), this);
    m_downButton = sequenceToolButton(LumoraQt::LumoraIcon::Down, translated("下移"), this);
    m_deleteButton = sequenceToolButton(LumoraQt::LumoraIcon::Delete, translated("删除所选"), this);
    buttons->addWidget(m_upButton);
    buttons->addWidget(m_downButton);
    buttons->addWidget(m_deleteButton);
    buttons->addStretch(1);
    column->addLayout(buttons);

    m_framePages = new QStackedWidget(this);
    auto *hint = new LumoraQt::BodyLabel(translated("按发送顺序添加模板，再为各帧设置字段值。"), m_framePages);
    hint->setWordWrap(true);
    m_framePages->addWidget(hint);
    layout->addWidget(m_framePages, 1);

    connect(m_orderList, &QListWidget::currentRowChanged, this, &FrameSequenceEditor::currentRowChanged);
    connect(m_addBox, &LumoraQt::ComboBox::currentIndexChanged, this, &FrameSequenceEditor::addChosenTemplate);
    connect(m_upButton, &QAbstractButton::clicked, this, [this] { moveCurrent(-1); });
    connect(m_downButton, &QAbstractButton::clicked, this, [this] { moveCurrent(1); });
    connect(m_deleteButton, &QAbstractButton::clicked, this, &FrameSequenceEditor::deleteCurrent);

    for (const QJsonValue &element : frames) {
        const QJsonObject frame = element.toObject();
        append(frame.value(QStringLiteral("sendFrameTemplateId")).toString(),
               frame.value(QStringLiteral("sendFrameFieldBindings")).toArray());
    }
    refreshOrder(m_entries.isEmpty() ? -1 : 0);
}

FrameSequenceEditor::~FrameSequenceEditor() = default;

void FrameSequenceEditor::append(const QString &templateId, const QJsonArray &bindings)
{
    const std::optional<FrameTemplates::Entry> found = FrameTemplates::find(m_templates, templateId);
    // Most frames of a long sequence are never opened: their pages get widgets when first shown.
    auto *editor = new FrameFieldInputsEditor(bindings, m_samples, m_canCreateInputs, true, m_framePages,
                                              FrameFieldInputsEditor::Build::WhenAsked);
    if (found)
        editor->setFormat(hexFrameConfig(found->parserConfig), found->parserConfig);
    else
        editor->setFormat(std::nullopt, QJsonObject());
    m_entries.append(Entry{templateId, found ? found->name : templateId, editor, {}, {}});
    m_frames.append(QJsonObject());
    readFrame(m_entries.size() - 1);
    m_framePages->addWidget(editor);
    connect(editor, &FrameFieldInputsEditor::changed, this, [this, editor] {
        const auto found = std::find_if(m_entries.cbegin(), m_entries.cend(),
                                        [editor](const Entry &entry) { return entry.editor == editor; });
        if (found != m_entries.cend())
            readFrame(found - m_entries.cbegin());
        if (onChanged)
            onChanged();
    });
    connect(editor, &FrameFieldInputsEditor::fieldSelected, this, [this, editor](const QString &field) {
        // A hidden frame's editor must not move the preview's highlight.
        if (m_framePages->currentWidget() == editor && onFieldSelected)
            onFieldSelected(field);
    });
}

void FrameSequenceEditor::refreshOrder(int row)
{
    m_orderList->clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_orderList->addItem(QStringLiteral("%1. %2").arg(QString::number(i + 1), m_entries.at(i).name));
    m_orderList->setCurrentRow(row);
}

void FrameSequenceEditor::readFrame(qsizetype row)
{
    Entry &entry = m_entries[row];
    entry.frame = QJsonObject{{QStringLiteral("sendFrameTemplateId"), entry.templateId},
                              {QStringLiteral("sendFrameFieldBindings"), entry.editor->bindings()}};
    entry.samples = entry.editor->sampleValues();
    m_frames.replace(row, entry.frame);
}

QJsonArray FrameSequenceEditor::frames() const
{
    return m_frames;
}

CommandInputSamples FrameSequenceEditor::sampleValues() const
{
    CommandInputSamples result = m_samples;
    for (const Entry &entry : m_entries) {
        const CommandInputSamples &frameSamples = entry.samples;
        for (auto it = frameSamples.cbegin(); it != frameSamples.cend(); ++it) {
            const auto held = result.constFind(it.key());
            if (held == result.cend()
                || CommandEncoder::InputValue{held->value, held->label}.text().isEmpty())
                result.insert(it.key(), it.value());
        }
    }
    return result;
}

void FrameSequenceEditor::currentRowChanged(int row)
{
    const bool valid = row >= 0 && row < m_entries.size();
    if (valid)
        m_entries.at(row).editor->buildInterface();
    m_framePages->setCurrentWidget(valid ? static_cast<QWidget *>(m_entries.at(row).editor) : m_framePages->widget(0));
    m_upButton->setEnabled(valid && row > 0);
    m_downButton->setEnabled(valid && row + 1 < m_entries.size());
    m_deleteButton->setEnabled(valid);
    if (onChanged)
        onChanged();
}

void FrameSequenceEditor::addChosenTemplate(int index)
{
    if (index <= 0)
        return;
    append(selectedValue(m_addBox), QJsonArray());
    refreshOrder(int(m_entries.size()) - 1);
    const QSignalBlocker blocker(m_addBox);
    m_addBox->setCurrentIndex(0);
}

void FrameSequenceEditor::moveCurrent(int step)
{
    const int row = m_orderList->currentRow();
    const int other = row + step;
    if (row < 0 || row >= m_entries.size() || other < 0 || other >= m_entries.size())
        return;
    m_entries.swapItemsAt(row, other);
    m_frames.replace(row, m_entries.at(row).frame);
    m_frames.replace(other, m_entries.at(other).frame);
    refreshOrder(other);
}

void FrameSequenceEditor::deleteCurrent()
{
    const int row = m_orderList->currentRow();
    if (row < 0 || row >= m_entries.size())
        return;
    FrameFieldInputsEditor *editor = m_entries.takeAt(row).editor;
    m_frames.removeAt(row);
    m_framePages->removeWidget(editor);
    // The click that got here may still be on the stack of one of its children.
    editor->deleteLater();
    refreshOrder(std::min(row, int(m_entries.size()) - 1));
}

} // namespace tmsl
