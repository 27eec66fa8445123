// The send configuration's template pane: the send template as text, the variables it may use,
// the frame envelope rows and following renames in the input list.

#include "core/encoder/command_encoder.h"
#include "core/protocol/hex_frame.h"
#include "core/text/translation.h"
#include "designer/frames/default_frame_template.h"
#include "designer/frames/frame_template_editor_p.h"
#include "designer/properties/command_inputs_editor.h"
#include "kit/button/button.h"
#include "kit/button/drop_down_button.h"
#include "kit/edit/text_edit.h"
#include "kit/menu/round_menu.h"
#include "kit/pivot/segmented_widget.h"

#include <QAction>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

namespace tmsl {

namespace {

using PaneMode = CommandEncoder::InputListMode;

QString renamedTemplate(const QString &text, const QString &from, const QString &to)
{
    QString result;
    for (const CommandEncoder::TemplatePart &part : CommandEncoder::templateParts(text)) {
        if (!part.isVariable)
            result += part.text;
        else
            result += CommandEncoder::inputToken(part.text == from ? to : part.text);
    }
    return result;
}

} // namespace

void FrameTemplateEditor::buildTemplatePane(QVBoxLayout *layout, const CanvasItem &item)
{
    QWidget *owner = layout->parentWidget();
    templateStack = new QStackedWidget(owner);
    templateEdit = new LumoraQt::PlainTextEdit(templateStack);
    templateEdit->setObjectName(QStringLiteral("frameTemplateExpression"));
    templateEdit->setAccessibleName(translated("发送模板"));
    templateEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    templateEdit->setTabChangesFocus(true);
    templateStack->addWidget(templateEdit);

    QVBoxLayout *target = layout;
    if (byteTemplate) {
        templateTabs = new LumoraQt::SegmentedWidget(owner);
        templateTabs->setObjectName(QStringLiteral("frameTemplateTabs"));
        templateTabs->addItem(QStringLiteral("fields"), translated("帧内容"));
        if (QWidget *options = templateTabs->addItem(QStringLiteral("options"), translated("长度与校验")))
            options->setObjectName(QStringLiteral("editFrameOptions"));
        templateTabs->setCurrentItem(QStringLiteral("fields"));
        layout->addWidget(templateTabs, 0, Qt::AlignLeft);
        auto *tabPages = new QStackedWidget(owner);
        layout->addWidget(tabPages, 1);
        auto *fieldsPage = new QWidget(tabPages);
        tabPages->addWidget(fieldsPage);
        tabPages->addWidget(buildFrameOptions(tabPages));
        connect(templateTabs, &LumoraQt::Pivot::currentItemChanged, tabPages,
                [tabPages](const QString &key) { tabPages->setCurrentIndex(key == u"options" ? 1 : 0); });
        target = new QVBoxLayout(fieldsPage);
        target->setContentsMargins(0, 0, 0, 0);
        target->setSpacing(8);

        auto *envelopeLine = new QHBoxLayout;
        envelopeLine->setSpacing(8);
        target->addLayout(envelopeLine);
        if (mode == PaneMode::Hex) {
            envelopeRow = new QWidget(fieldsPage);
            auto *envelope = new QHBoxLayout(envelopeRow);
            envelope->setContentsMargins(0, 0, 0, 0);
            addSetting(envelope, item, QStringLiteral("frameHeader"), QString());
            addSetting(envelope, item, QStringLiteral("frameTail"), QString());
            envelopeLine->addWidget(envelopeRow, 1);
        }
        byteOrderRow = new QWidget(fieldsPage);
        byteOrderRow->setObjectName(QStringLiteral("frameTemplateByteOrderRow"));
        auto *byteOrder = new QHBoxLayout(byteOrderRow);
        byteOrder->setContentsMargins(0, 0, 0, 0);
        addSetting(byteOrder, item, QStringLiteral("byteOrder"), QString());
        envelopeLine->addWidget(byteOrderRow, 1);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    variableButton = new LumoraQt::DropDownPushButton(translated("插入变量"), owner);
    variableButton->setObjectName(QStringLiteral("insertFrameVariable"));
    auto *generate = new LumoraQt::TransparentPushButton(translated("自动生成"), owner);
    generate->setObjectName(QStringLiteral("generateFrameTemplate"));
    connect(generate, &QAbstractButton::clicked, this, [this] { setTemplate(defaultTemplate); });
    buttons->addWidget(variableButton);
    buttons->addWidget(generate);
    buttons->addStretch();
    if (mode == PaneMode::Text || mode == PaneMode::Json) {
        envelopeRow = new QWidget(owner);
        auto *newline = new QHBoxLayout(envelopeRow);
        newline->setContentsMargins(0, 0, 0, 0);
        addSetting(newline, item,
                   mode == PaneMode::Json ? QStringLiteral("commandJsonNewline") : QStringLiteral("commandNewline"),
                   QString());
        buttons->addWidget(envelopeRow);
    }
    target->addLayout(buttons);
    target->addWidget(templateStack, 1);
    connect(templateEdit, &QPlainTextEdit::textChanged, this, &FrameTemplateEditor::refreshPreview);
}

void FrameTemplateEditor::setTemplate(const QString &text)
{
    if (templateEdit) {
        const QSignalBlocker blocker(templateEdit);
        templateEdit->setPlainText(text);
    }
    refreshPreview();
}

QString FrameTemplateEditor::templateText() const
{
    return templateEdit ? templateEdit->toPlainText() : QString();
}

void FrameTemplateEditor::rebuildVariableMenu()
{
    if (!variableButton)
        return;
    auto *menu = new LumoraQt::RoundMenu(variableButton);
    menu->setObjectName(QStringLiteral("frameTemplateVariables"));
    for (const CommandEncoder::CommandInput &input : availableInputs()) {
        QAction *action = menu->addAction(inputLabel(input));
        const QString token = CommandEncoder::inputToken(input.variable);
        action->setData(token);
        connect(action, &QAction::triggered, this, [this, token] {
            templateEdit->textCursor().insertText(token);
            templateEdit->setFocus();
        });
    }
    LumoraQt::RoundMenu *previous = variableButton->menu();
    variableButton->setMenu(menu);
    if (previous)
        previous->deleteLater();
}

QList<CommandEncoder::CommandInput> FrameTemplateEditor::availableInputs() const
{
    if (!inputsEditor->rows().isEmpty())
        return inputsEditor->rows();
    CommandEncoder::CommandInput implicit;
    implicit.variable = QStringLiteral("value");
    const QString key = QStringLiteral("dataType");
    if (editedProperties.contains(key))
        implicit.dataType = editedProperties.value(key).toString();
    else if (properties.contains(key))
        implicit.dataType = properties.value(key).toString();
    else
        implicit.dataType = CommandEncoder::hexDataTypes().value(0);
    return {implicit};
}

QString FrameTemplateEditor::inputLabel(const CommandEncoder::CommandInput &input) const
{
    const QString separator = QStringLiteral(" \u00b7 ");
    if (input.inputId.isEmpty())
        return translated("发送内容") + separator + QStringLiteral("{value}");
    const QString label = samples.value(input.inputId).label;
    const QString token = CommandEncoder::inputToken(input.variable);
    return label.isEmpty() ? token + separator + input.inputId : label + separator + token;
}

void FrameTemplateEditor::inputChanged(const QString &previous, const QString &current)
{
    const bool nowHasInputs = !inputsEditor->rows().isEmpty();
    const bool firstInput = !hasInputs && nowHasInputs;
    hasInputs = nowHasInputs;
    refreshSamples();
    valueRow->setVisible(!hasInputs && canSignals.isEmpty());
    if (!templateEdit) {
        refreshPreview();
        return;
    }
    const QString text = templateText();
    QString newDefault = defaultFrameTemplate(draft(), canSources, inputsEditor->values());
    if (newDefault.isEmpty())
        newDefault = QStringLiteral("{value}");
    QString chosen = text;
    if (text == defaultTemplate || text.trimmed().isEmpty()) {
        chosen = newDefault;
    } else {
        const QString from = firstInput ? QStringLiteral("value") : previous;
        const QString to = firstInput ? inputsEditor->rows().first().variable : current;
        if (!from.isEmpty() && CommandEncoder::validInputVariable(to))
            chosen = renamedTemplate(text, from, to);
    }
    defaultTemplate = newDefault;
    rebuildVariableMenu();
    setTemplate(chosen);
}

} // namespace tmsl
