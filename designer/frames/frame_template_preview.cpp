// The send configuration's preview: where the command goes, what it encodes to with sample
// inputs and, for byte frames, the coloured bytes with their parts; and which rows show.

#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/logic/project_logic.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "designer/frames/frame_sequence_editor.h"
#include "designer/frames/frame_template_editor_p.h"
#include "designer/properties/command_inputs_editor.h"
#include "designer/properties/command_preview_text.h"
#include "designer/properties/frame_field_inputs_editor.h"
#include "designer/properties/write_point_choice.h"
#include "kit/button/button.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/view/item_views.h"
#include "widgets/frames/frame_bytes_view.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QHash>
#include <QStackedWidget>
#include <QTableWidget>

#include <algorithm>
#include <optional>

namespace tmsl {

namespace {

using PreviewMode = CommandEncoder::InputListMode;

const QString kPreviewWidgetType = QStringLiteral("PushButton");

QList<FrameByteSpan> mappedSpans(const BinaryFrameExample &example, const FrameFieldInputsEditor *editor)
{
    QList<FrameByteSpan> spans;
    const QStringList fields = editor ? editor->rowFields() : QStringList();
    for (const CommandEncoder::BinaryFrameLayout::FieldSpan &field : example.layout.fieldSpans) {
        spans.append(FrameByteSpan{QStringLiteral("mapped:") + field.fieldName, field.fieldName, field.offset,
                                   field.size, FrameByteKind::Field, int(fields.indexOf(field.fieldName))});
    }
    return spans;
}

// The field-value editor of the sequence frame shown, or null when the hint page shows.
FrameFieldInputsEditor *shownSequenceFrame(const FrameSequenceEditor *sequence)
{
    if (!sequence)
        return nullptr;
    return qobject_cast<FrameFieldInputsEditor *>(sequence->framePages()->currentWidget());
}

} // namespace

void FrameTemplateEditor::refreshSamples()
{
    samples = inputsEditor->values();
    const bool bytes = mode == PreviewMode::Hex || mode == PreviewMode::Can;
    const QList<CommandEncoder::CommandInput> &rows = inputsEditor->rows();
    for (qsizetype index = 0; index < rows.size(); ++index) {
        const CommandEncoder::CommandInput &row = rows.at(index);
        auto found = samples.find(row.inputId);
        if (found != samples.end() && !found->rules
            && CommandEncoder::InputValue{found->value, found->label}.text().trimmed().isEmpty())
            found->value = QString::number(bytes ? 0 : index + 1);
        knownVariables.insert(row.variable);
    }
}

void FrameTemplateEditor::addByteControl(const QString &key, QWidget *control)
{
    control->setProperty("framePart", key);
    if (!byteControls.contains(key))
        byteControls.insert(key, control);
}

QList<FrameByteSpan> FrameTemplateEditor::previewSpans(const BinaryFrameExample &example) const
{
    const HexFrameLayout &frame = example.layout.frameLayout;
    QList<FrameByteSpan> spans = frameEnvelopeSpans(frame, example.frameLength);
    if (example.frameLength < example.bytes.size()) {
        spans.append(FrameByteSpan{QString(), translated("补齐"), example.frameLength,
                                   example.bytes.size() - example.frameLength, FrameByteKind::Padding, 0});
    }
    if (sequenceMode) {
        spans += mappedSpans(example, shownSequenceFrame(sequenceEditor));
        return spans;
    }
    if (usesMappedFields()) {
        spans += mappedSpans(example, fieldInputsEditor);
        return spans;
    }
    const bool table = tableShown();
    const QList<FrameField> rows = table ? fields() : QList<FrameField>();
    const QList<CommandEncoder::TemplatePart> parts
        = CommandEncoder::templateParts(table ? composedTemplate(rows) : templateText());
    if (example.layout.segmentLengths.size() != parts.size())
        return spans;
    QStringList names;
    QList<qint64> lengths;
    if (!table) {
        for (const CommandEncoder::TemplatePart &part : parts)
            names.append(part.isVariable ? part.text : QString());
        lengths = example.layout.segmentLengths;
    } else {
        // The table's rows are the parts; fixed rows are measured by their own HEX.
        QHash<QString, qint64> inputLengths;
        for (qsizetype index = 0; index < parts.size(); ++index) {
            if (parts.at(index).isVariable)
                inputLengths.insert(parts.at(index).text, example.layout.segmentLengths.at(index));
        }
        for (const FrameField &field : rows) {
            names.append(field.input);
            lengths.append(field.input.isEmpty() ? parseHexOrEmpty(field.text).size()
                                                 : inputLengths.value(field.input, 0));
        }
    }
    qint64 total = 0;
    for (qint64 length : lengths)
        total += length;
    const qint64 payload = example.frameLength - frame.headerSize - frame.lengthSize - frame.checksumSize
                         - frame.footerSize;
    if (total != payload)
        return spans;
    qint64 offset = frame.headerSize;
    for (qsizetype index = 0; index < lengths.size(); ++index) {
        qint64 length = lengths.at(index);
        if (length <= 0)
            continue;
        const QString &name = names.at(index);
        const QString key = frameFieldKey(int(index));
        const QString label = name.isEmpty() ? translated("固定") : CommandEncoder::inputToken(name);
        // Fixed bytes share the number 3 with CAN identifiers.
        const FrameByteKind kind = name.isEmpty() ? FrameByteKind::Identifier : FrameByteKind::Field;
        if (frame.lengthOffset >= offset && frame.lengthOffset < offset + length) {
            const qint64 before = frame.lengthOffset - offset;
            if (before > 0)
                spans.append(FrameByteSpan{key, label, offset, before, kind, int(index)});
            offset = frame.lengthOffset + frame.lengthSize;
            length -= before;
        }
        spans.append(FrameByteSpan{key, label, offset, length, kind, int(index)});
        offset += length;
    }
    return spans;
}

void FrameTemplateEditor::refreshPreview()
{
    // Rows call back while the constructor is still building the preview.
    if (!targetLabel || !previewEdit)
        return;
    const QJsonObject current = draft();
    const QString pointKey = writePointKey(current.value(QStringLiteral("commandMode")).toString());
    const QString pointId = pointKey.isEmpty() ? QString() : current.value(pointKey).toString();
    if (!lastTarget || lastTarget->current != current) {
        TargetLookup lookup;
        lookup.current = current;
        lookup.resolved = resolvePointWrite(current, project.logic, project.widgets, project.parserType(),
                                            &lookup.resolveError, kPreviewWidgetType,
                                            ModbusParserChoice::ChooseAtConnect);
        if (lookup.resolved) {
            lookup.target = previewCommandTarget(*lookup.resolved, kPreviewWidgetType, project);
            if (lookup.target.problem.isEmpty() && !pointId.isEmpty())
                lookup.pointText = writePointTargetText(project, project.widgets, *lookup.resolved, pointId);
        } else {
            lookup.target.blocked = true;
            lookup.target.problem = lookup.resolveError;
        }
        lastTarget = std::move(lookup);
    }
    const std::optional<QJsonObject> &resolved = lastTarget->resolved;
    const QJsonObject effective = resolved ? *resolved : current;
    const bool bitWrite = CommandEncoder::functionCode(effective.value(QStringLiteral("mbFunc")).toString()) == 6
                       && CommandEncoder::modbusBit(effective) != -1;

    if (targetRows)
        targetRows->setVisible(pointId.isEmpty());
    if (bitActionRow) {
        bitActionRow->setVisible(bitWrite);
        inputsEditor->setVisible(!bitWrite);
        valueRow->setVisible(!bitWrite && !hasInputs && canSignals.isEmpty());
    }
    const bool templateApplies = FrameTemplates::sendSettings(project.frameTemplates, effective).has_value();
    if (templateHint)
        templateHint->setVisible(templateApplies && !sequenceMode && !usesMappedFields());
    if (envelopeRow && mode == PreviewMode::Hex)
        envelopeRow->setVisible(!templateApplies);
    // Without a built single frame there is no input list, and no row below reads it.
    const QList<CommandEncoder::CommandInput> noRows;
    const QList<CommandEncoder::CommandInput> &rows = inputsEditor ? inputsEditor->rows() : noRows;
    if (byteOrderRow) {
        const bool multiByte
            = rows.isEmpty() ? HexOptions::fieldSize(effective.value(QStringLiteral("dataType")).toString()) > 1
                             : std::any_of(rows.cbegin(), rows.cend(), [](const CommandEncoder::CommandInput &row) {
                                   return HexOptions::fieldSize(row.dataType) > 1;
                               });
        byteOrderRow->setVisible(multiByte);
    }
    if (templateTabs) {
        if (templateApplies)
            templateTabs->setCurrentItem(QStringLiteral("fields"));
        templateTabs->setVisible(!templateApplies);
    }
    if (registerOrderRow) {
        inputsEditor->setRegisterAddress(qint32(effective.value(QStringLiteral("mbAddress")).toInt()));
        const bool ordered
            = rows.isEmpty() ? CommandEncoder::usesRegisterOrder(effective.value(QStringLiteral("mbDataType")).toString())
                             : std::any_of(rows.cbegin(), rows.cend(), [](const CommandEncoder::CommandInput &row) {
                                   return CommandEncoder::usesRegisterOrder(row.dataType);
                               });
        registerOrderRow->setVisible(pointId.isEmpty() && ordered);
    }

    const CommandTargetPreview &target = lastTarget->target;
    QString targetText;
    if (!target.problem.isEmpty())
        targetText = target.problem;
    else if (pointId.isEmpty())
        targetText = target.text;
    else
        targetText = pointId + QStringLiteral(" · ") + lastTarget->pointText;
    targetLabel->setText(targetText);
    // Colours go through the style sheet; set them only when the kind of line changes.
    const QVariant errorShown = targetLabel->property("targetError");
    if (!errorShown.isValid() || errorShown.toBool() != !target.problem.isEmpty()) {
        targetLabel->setProperty("targetError", !target.problem.isEmpty());
        if (target.problem.isEmpty())
            targetLabel->setTextColor(QColor(0x404040), QColor(0xD0D0D0));
        else
            targetLabel->setTextColor(QColor(0xC42B1C), QColor(0xFF99A4));
    }

    QString text;
    BinaryFrameExample example;
    if (!target.blocked) {
        if (!sequenceMode) {
            const CommandInputSamples inputs = usesMappedFields() ? fieldInputsEditor->sampleValues() : samples;
            text = previewInputCommand(effective, canSources, inputs, false, byteView ? &example : nullptr,
                                       project.frameTemplates);
        } else {
            if (!sequenceEditor->entries().isEmpty())
                text = previewInputCommand(effective, canSources, sequenceEditor->sampleValues(), false, nullptr,
                                           project.frameTemplates);
            if (FrameFieldInputsEditor *frameEditor = shownSequenceFrame(sequenceEditor)) {
                QJsonObject frame;
                const int row = sequenceEditor->orderList()->currentRow();
                QString templateId;
                std::optional<CommandInputSamples> frameSamples;
                if (row >= 0 && row < sequenceEditor->entries().size()) {
                    const FrameSequenceEditor::Entry &entry = sequenceEditor->entries().at(row);
                    templateId = entry.templateId;
                    // The sequence keeps each frame as its editor last reported it.
                    if (entry.editor == frameEditor) {
                        frame = entry.frame;
                        frameSamples = entry.samples;
                    } else {
                        frame.insert(FrameTemplates::SendId, templateId);
                        frame.insert(FrameTemplates::SendBindings, frameEditor->bindings());
                    }
                }
                frame.insert(QStringLiteral("commandMode"), QStringLiteral("HEX"));
                frame.insert(FrameTemplates::SendFieldsEnabled, true);
                previewInputCommand(frame, {}, frameSamples ? *frameSamples : frameEditor->sampleValues(), false,
                                    &example, project.frameTemplates);
                if (const std::optional<FrameTemplates::Entry> entry
                    = FrameTemplates::find(project.frameTemplates, templateId))
                    example.frameText = entry->name;
            }
        }
    }

    const bool showDetail = !sequenceMode && !example.bytes.isEmpty() && !example.inputsText.isEmpty();
    const QString shown = showDetail ? example.inputsText : text;
    // Laying the text out again is most of a refresh; most keystrokes leave it as it was.
    if (previewEdit->toPlainText() != shown)
        previewEdit->setPlainText(shown);
    if (mode == PreviewMode::Hex) {
        if (!sequenceMode && !showDetail) {
            previewEdit->setFixedHeight(52);
        } else {
            const int lines = std::min(int(shown.count(QLatin1Char('\n'))) + 1, 4);
            previewEdit->setFixedHeight(QFontMetrics(previewEdit->font()).lineSpacing() * lines + 22);
        }
    }
    if (!byteView)
        return;
    const bool hasBytes = !example.bytes.isEmpty();
    previewEdit->setVisible(sequenceMode ? !text.isEmpty() : !hasBytes || showDetail);
    diagramRow->setVisible(hasBytes);
    diagram->setVisible(hasBytes);
    sizeLabel->setVisible(hasBytes);
    copyHexButton->setVisible(hasBytes);
    const qint64 frameLength = std::max<qint64>(example.frameLength, 0);
    coverage->setFrame(frameLength < example.bytes.size() ? example.bytes.left(frameLength) : example.bytes,
                       example.layout.frameLayout, QByteArray());
    if (hasBytes) {
        const QString size = translated("%1 字节").arg(example.bytes.size());
        sizeLabel->setText(example.frameText.isEmpty() ? size : example.frameText + QStringLiteral(" · ") + size);
        byteView->setFrame(example.bytes, previewSpans(example), example.layout.frameLayout, example.frameLength);
    }
}

void FrameTemplateEditor::connectBytePreview()
{
    connect(copyHexButton, &QAbstractButton::clicked, this,
            [this] { QApplication::clipboard()->setText(toHexString(byteView->bytes(), true)); });
    if (fieldInputsEditor) {
        connect(fieldInputsEditor, &FrameFieldInputsEditor::fieldSelected, this,
                [this](const QString &field) { byteView->selectPart(QStringLiteral("mapped:") + field); });
    }
    if (sequenceEditor) {
        sequenceEditor->onFieldSelected = [this](const QString &field) {
            byteView->selectPart(QStringLiteral("mapped:") + field);
        };
    }
    focusFollow = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (!now || !isAncestorOf(now))
            return;
        for (QWidget *widget = now; widget && widget != this; widget = widget->parentWidget()) {
            const QString key = widget->property("framePart").toString();
            if (!key.isEmpty()) {
                byteView->selectPart(key);
                return;
            }
        }
    });
    connect(byteView, &FrameBytesView::partClicked, this, [this](const QString &key) {
        if (sequenceMode || usesMappedFields()) {
            if (!key.startsWith(QStringLiteral("mapped:")))
                return;
            const QString field = key.mid(7);
            if (sequenceMode) {
                if (FrameFieldInputsEditor *frameEditor = shownSequenceFrame(sequenceEditor))
                    frameEditor->selectField(field);
            } else {
                fieldInputsEditor->selectField(field);
            }
            return;
        }
        if (QWidget *control = byteControls.value(key)) {
            if (templateTabs && !templateTabs->isHidden()) {
                templateTabs->setCurrentItem(key == u"length" || key == u"checksum" ? QStringLiteral("options")
                                                                                      : QStringLiteral("fields"));
                control->setFocus(Qt::OtherFocusReason);
            }
            return;
        }
        if (tableShown() && key.startsWith(QStringLiteral("field:"))) {
            const int row = key.mid(6).toInt();
            if (templateTabs)
                templateTabs->setCurrentItem(QStringLiteral("fields"));
            fieldTable->setCurrentCell(row, sourceColumn());
            if (QTableWidgetItem *item = fieldTable->item(row, sourceColumn()))
                fieldTable->scrollToItem(item);
            else
                fieldTable->scrollTo(fieldTable->model()->index(row, sourceColumn()));
        }
    });
    if (fieldTable)
        followTableInBytes();
}

void FrameTemplateEditor::followTableInBytes()
{
    connect(fieldTable, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (row >= 0)
            byteView->selectPart(frameFieldKey(row));
    });
}

} // namespace tmsl
