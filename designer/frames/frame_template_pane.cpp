// The send configuration's template pane: the send template as text, the variables it may use,
// the frame envelope rows and following renames in the input list.

#include "core/encoder/command_encoder.h"
#include "core/protocol/hex_frame.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "designer/frames/default_frame_template.h"
#include "designer/frames/frame_template_editor_p.h"
#include "designer/properties/command_inputs_editor.h"
#include "kit/button/button.h"
#include "kit/button/drop_down_button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/menu/round_menu.h"
#include "kit/pivot/segmented_widget.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/frames/frame_bytes_view.h"
#include "widgets/ui_helpers.h"

#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QRegularExpression>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include <utility>

namespace tmsl {

namespace {

using PaneMode = CommandEncoder::InputListMode;

// Works on parsed parts, not on the raw text, so a rename matches whole variable names. Renaming a
// to b leaves a variable ab alone, and a letter a inside fixed text too. Fixed parts are copied
// unchanged, spaces included.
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

// Builds from the inside out: first the stack with its text and table views, then the tabs around
// it for a byte template, then the button row. The layout must already belong to a widget, because
// that widget becomes the parent of what is made here.
void FrameTemplateEditor::buildTemplatePane(QVBoxLayout *layout)
{
    QWidget *owner = layout->parentWidget();
    templateStack = new QStackedWidget(owner);
    templateEdit = new LumoraQt::PlainTextEdit(templateStack);
    templateEdit->setObjectName(QStringLiteral("frameTemplateExpression"));
    templateEdit->setAccessibleName(translated("发送模板"));
    templateEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab moves on to the next control, so the key cannot put a tab character into the template.
    templateEdit->setTabChangesFocus(true);
    templateStack->addWidget(templateEdit);
    // Text and JSON sends get no table. fieldTable then stays null, which the rest of the pane
    // reads as "text view only".
    if (mode == PaneMode::Hex || mode == PaneMode::Can)
        buildFieldTable(owner);

    // Where the buttons and the stack go at the end: straight into the given layout, or into the
    // first tab's page once the tabs below exist.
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
        // The pages were added as content, then options, so the indexes here have to follow that
        // order.
        connect(templateTabs, &LumoraQt::Pivot::currentItemChanged, tabPages,
                [tabPages](const QString &key) { tabPages->setCurrentIndex(key == u"options" ? 1 : 0); });
        target = new QVBoxLayout(fieldsPage);
        target->setContentsMargins(0, 0, 0, 0);
        target->setSpacing(8);

        auto *envelopeLine = new QHBoxLayout;
        envelopeLine->setSpacing(8);
        target->addLayout(envelopeLine);
        if (mode == PaneMode::Hex) {
            // The header and tail row may already exist, parked in envelopeHolder, with its
            // settings in use. It is then moved here and not built a second time.
            if (!envelopeRow)
                buildEnvelopeRow(fieldsPage);
            envelopeLine->addWidget(envelopeRow, 1);
            // Has to come after addWidget, which takes the row over into this page. Deleting the
            // holder while it was still the row's parent would delete the row with it. With no
            // holder this deletes null, which does nothing.
            delete std::exchange(envelopeHolder, nullptr);
        }
        byteOrderRow = new QWidget(fieldsPage);
        byteOrderRow->setObjectName(QStringLiteral("frameTemplateByteOrderRow"));
        auto *byteOrder = new QHBoxLayout(byteOrderRow);
        byteOrder->setContentsMargins(0, 0, 0, 0);
        addSetting(byteOrder, QStringLiteral("byteOrder"), QString());
        envelopeLine->addWidget(byteOrderRow, 1);
    }

    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(6);
    variableButton = new LumoraQt::DropDownPushButton(translated("插入变量"), owner);
    variableButton->setObjectName(QStringLiteral("insertFrameVariable"));
    auto *generate = new LumoraQt::TransparentPushButton(translated("自动生成"), owner);
    generate->setObjectName(QStringLiteral("generateFrameTemplate"));
    // Reads defaultTemplate at the click, so it inserts the latest default that inputChanged has
    // worked out, in whichever view is showing.
    connect(generate, &QAbstractButton::clicked, this, [this] { setTemplate(defaultTemplate); });
    if (fieldTable) {
        buttons->addWidget(buildFieldActions(owner));
        buttons->addWidget(variableButton);
        // The menu inserts at the text cursor, which has no meaning while the table shows.
        // switchTemplateView swaps this button with the row actions.
        variableButton->hide();
        buttons->addStretch();
        buttons->addWidget(generate);
        auto *toggle = new LumoraQt::TransparentPushButton(translated("模板文本"), owner);
        toggle->setObjectName(QStringLiteral("toggleFrameTemplateText"));
        connect(toggle, &QAbstractButton::clicked, this, &FrameTemplateEditor::switchTemplateView);
        buttons->addWidget(toggle);
        viewToggle = toggle;
    } else {
        buttons->addWidget(variableButton);
        buttons->addWidget(generate);
        buttons->addStretch();
    }
    // Text and JSON sends have no header and tail, so the same member holds their newline setting,
    // at the end of the button row.
    if (mode == PaneMode::Text || mode == PaneMode::Json) {
        envelopeRow = new QWidget(owner);
        auto *newline = new QHBoxLayout(envelopeRow);
        newline->setContentsMargins(0, 0, 0, 0);
        addSetting(newline,
                   mode == PaneMode::Json ? QStringLiteral("commandJsonNewline") : QStringLiteral("commandNewline"),
                   QString());
        buttons->addWidget(envelopeRow);
    }
    target->addLayout(buttons);
    target->addWidget(templateStack, 1);
    // Covers typing and the variable menu. setTemplate blocks this signal and refreshes the
    // preview itself.
    connect(templateEdit, &QPlainTextEdit::textChanged, this, &FrameTemplateEditor::refreshPreview);
}

// The parent may be a temporary one: buildTemplatePane moves an existing row into its own page.
void FrameTemplateEditor::buildEnvelopeRow(QWidget *parent)
{
    envelopeRow = new QWidget(parent);
    auto *envelope = new QHBoxLayout(envelopeRow);
    envelope->setContentsMargins(0, 0, 0, 0);
    addSetting(envelope, QStringLiteral("frameHeader"), QString());
    addSetting(envelope, QStringLiteral("frameTail"), QString());
}

// Writes to the view that is showing and leaves the other one stale; switchTemplateView brings
// that one up to date when it is shown. The preview is refreshed in either case.
void FrameTemplateEditor::setTemplate(const QString &text)
{
    if (tableShown()) {
        rebuildRows(frameFields(text, signalMode()));
        // Rebuilding leaves no current cell, so the first row is chosen. With no rows there is no
        // such cell and nothing becomes current.
        fieldTable->setCurrentCell(0, sourceColumn());
    } else if (templateEdit) {
        // Without the blocker the text change would refresh the preview as well, before the call
        // at the end does it again.
        const QSignalBlocker blocker(templateEdit);
        // Taken before the text goes into the editor, which gives line breaks back as a bare LF.
        // For "A\r\nB" the flag is set, the editor returns "A\nB" and templateText turns that into
        // "A\r\nB" again.
        templateCrLf = text.contains(QStringLiteral("\r\n"));
        templateEdit->setPlainText(text);
    }
    refreshPreview();
}

// Reads the view that is showing. The text view returns what was typed, while the table is
// composed anew from its rows, so spacing and separators can differ from the text that was loaded.
// Empty until the pane is built.
QString FrameTemplateEditor::templateText() const
{
    if (!templateEdit)
        return QString();
    if (!tableShown()) {
        QString plain = templateEdit->toPlainText();
        if (templateCrLf)
            plain.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
        return plain;
    }
    return composedTemplate(fields());
}

// The reverse of frameFields, though not an exact one: neighbouring fixed byte rows AA and BB
// become "AA BB", which no longer shows where they were cut. Signal rows are joined with commas,
// so Speed with 10 and Gear with 3 give "Speed=10,Gear=3".
QString FrameTemplateEditor::composedTemplate(const QList<FrameField> &rows) const
{
    QStringList pieces;
    for (const FrameField &field : rows) {
        // A chosen input wins over the row's fixed text, which may still hold what was typed
        // before the input was picked.
        QString piece = field.input.isEmpty() ? field.text : CommandEncoder::inputToken(field.input);
        if (!signalMode() && field.input.isEmpty()) {
            // Fixed bytes that parse are written in one uniform hex form. Anything else stays as
            // typed, so a half-entered value is kept in the template.
            if (const std::optional<QByteArray> bytes = parseHex(field.text))
                piece = toHexString(*bytes, true);
        }
        if (!field.signal.isEmpty())
            piece = field.signal + QLatin1Char('=') + piece;
        pieces.append(piece);
    }
    return pieces.join(signalMode() ? QStringLiteral(",") : QStringLiteral(" "));
}

bool FrameTemplateEditor::tableShown() const
{
    // The order of the test matters: the stack is made before the table, so a non-null table also
    // means that templateStack can be used.
    return fieldTable && templateStack->currentWidget() == fieldTable;
}

// For bytes, "AA 55 {value} 0D" gives three rows: fixed "AA 55", the input value and fixed "0D".
// For signals, "Speed={value}; Gear=3" gives two rows, each with its signal name. Order and
// repeated entries are kept.
QList<FrameField> FrameTemplateEditor::frameFields(const QString &text, bool signalMode)
{
    QList<FrameField> result;
    if (!signalMode) {
        for (const CommandEncoder::TemplatePart &part : CommandEncoder::templateParts(text)) {
            if (part.isVariable)
                result.append(FrameField{QString(), part.text, QString()});
            else if (const QString literal = part.text.trimmed(); !literal.isEmpty())
                result.append(FrameField{QString(), QString(), literal});
        }
        return result;
    }
    // Comma, semicolon and line break all end a signal entry. A carriage return before the break
    // is removed by the trimming below.
    static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
    for (const QString &raw : text.split(separators, Qt::SkipEmptyParts)) {
        const QString piece = raw.trimmed();
        if (piece.isEmpty())
            continue;
        FrameField field;
        QString value = piece;
        // The first equals sign divides name and value, so later ones stay in the value. An entry
        // without any keeps an empty signal and becomes value only.
        if (const qsizetype equals = piece.indexOf(QLatin1Char('=')); equals >= 0) {
            field.signal = piece.left(equals).trimmed();
            value = piece.mid(equals + 1).trimmed();
        }
        const QList<CommandEncoder::TemplatePart> parts = CommandEncoder::templateParts(value);
        // The value must be one variable and nothing else to become an input row. A mix such as
        // "1{value}" stays fixed text, since a row can hold either an input or text.
        if (parts.size() == 1 && parts.first().isVariable)
            field.input = parts.first().text;
        else
            field.text = value;
        result.append(field);
    }
    return result;
}

QString FrameTemplateEditor::frameFieldKey(int row)
{
    // Row 2 gives "field:2". The key stays equal to the row's position because rows are added at
    // the end or all rebuilt together.
    return QStringLiteral("field:%1").arg(row);
}

// Builds a fresh menu from the present inputs, so a renamed or relabelled input shows up after the
// next call. Does nothing until the pane has its button.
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
            // Replaces the selection, if there is one, and otherwise inserts at the cursor. The
            // change signal then refreshes the preview.
            templateEdit->textCursor().insertText(token);
            templateEdit->setFocus();
        });
    }
    // The old menu is fetched before setMenu replaces it, and its deletion waits for the event
    // loop in case one of its own actions is still being handled.
    LumoraQt::RoundMenu *previous = variableButton->menu();
    variableButton->setMenu(menu);
    if (previous)
        previous->deleteLater();
}

// Gives at least one entry. Without input rows it makes up an input named value with an empty
// inputId, which inputLabel recognises. inputsEditor must exist by then.
QList<CommandEncoder::CommandInput> FrameTemplateEditor::availableInputs() const
{
    if (!inputsEditor->rows().isEmpty())
        return inputsEditor->rows();
    CommandEncoder::CommandInput implicit;
    implicit.variable = QStringLiteral("value");
    const QString key = QStringLiteral("dataType");
    // An edited type goes before the stored one, and the first known hex type is the last resort.
    // The test is for the key, so an edited value counts even when it is empty.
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
    // An id without a sample gives a default sample with an empty label; the entry then shows the
    // token first and the input's id after it.
    const QString label = samples.value(input.inputId).label;
    const QString token = CommandEncoder::inputToken(input.variable);
    return label.isEmpty() ? token + separator + input.inputId : label + separator + token;
}

// Keeps the template in step with the input list. A template still equal to the default, or blank,
// is replaced by the new default. One edited by hand keeps its wording and just has the changed
// variable renamed.
void FrameTemplateEditor::inputChanged(const QString &previous, const QString &current)
{
    const bool nowHasInputs = !inputsEditor->rows().isEmpty();
    const bool firstInput = !hasInputs && nowHasInputs;
    hasInputs = nowHasInputs;
    refreshSamples();
    valueRow->setVisible(!hasInputs && canSignals.isEmpty());
    // Without a built pane there is no template to adapt, but the preview still depends on the
    // inputs.
    if (!templateEdit) {
        refreshPreview();
        return;
    }
    const QString text = templateText();
    QString newDefault = defaultFrameTemplate(draft(), canSources, inputsEditor->values());
    if (newDefault.isEmpty())
        newDefault = QStringLiteral("{value}");
    QString chosen = text;
    // Compares with the old default, so defaultTemplate must not be replaced until after this
    // choice.
    if (text == defaultTemplate || text.trimmed().isEmpty()) {
        chosen = newDefault;
    } else {
        // Before the first input the template speaks of the made-up variable value. With a first
        // input named temp, "AA {value} 0D" therefore becomes "AA {temp} 0D". Later changes rename
        // previous to current.
        const QString from = firstInput ? QStringLiteral("value") : previous;
        const QString to = firstInput ? inputsEditor->rows().first().variable : current;
        // An empty previous name means there is nothing to rename. A new name that is not valid
        // leaves the template as it was.
        if (!from.isEmpty() && CommandEncoder::validInputVariable(to))
            chosen = renamedTemplate(text, from, to);
    }
    defaultTemplate = newDefault;
    rebuildVariableMenu();
    // Called even when the text is unchanged: in the table view this rebuilds the rows, and with
    // them the source lists and value cells that show the inputs.
    setTemplate(chosen);
}

// The column order has to match sourceColumn and valueColumn: signal, source, value for CAN
// signals, and source, value for bytes. The table becomes the first view shown.
void FrameTemplateEditor::buildFieldTable(QWidget *owner)
{
    fieldTable = new LumoraQt::TableWidget(owner);
    fieldTable->setObjectName(QStringLiteral("frameTemplateTable"));
    configureTablePanel(fieldTable, 38);
    const QStringList headers = signalMode()
                                  ? QStringList{translated("信号"), translated("值来源"), translated("固定值 / 示例")}
                                  : QStringList{translated("字段来源"), translated("字节 / 类型")};
    fieldTable->setColumnCount(int(headers.size()));
    fieldTable->setHorizontalHeaderLabels(headers);
    fieldTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    templateStack->addWidget(fieldTable);
    templateStack->setCurrentWidget(fieldTable);
    connect(fieldTable, &QTableWidget::currentCellChanged, this, &FrameTemplateEditor::updateRowActions);
    // A cell editor taking the focus makes its cell current, so the row actions act on it.
    tableFocus = connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        // The signal covers the whole application, so focus that goes nowhere or lands outside the
        // table's cells is ignored and the current row stays.
        if (!now || !fieldTable->viewport()->isAncestorOf(now))
            return;
        for (int row = 0; row < fieldTable->rowCount(); ++row) {
            for (int column = 0; column < fieldTable->columnCount(); ++column) {
                const QWidget *cell = fieldTable->cellWidget(row, column);
                if (cell && (cell == now || cell->isAncestorOf(now))) {
                    fieldTable->setCurrentCell(row, column);
                    return;
                }
            }
        }
    });
}

QWidget *FrameTemplateEditor::buildFieldActions(QWidget *owner)
{
    fieldActions = new QWidget(owner);
    auto *row = new QHBoxLayout(fieldActions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    auto *literal = new LumoraQt::PushButton(translated(signalMode() ? "添加固定值" : "添加固定段"), fieldActions);
    literal->setObjectName(QStringLiteral("addFrameLiteral"));
    auto *input = new LumoraQt::PushButton(translated("添加输入项"), fieldActions);
    input->setObjectName(QStringLiteral("addFrameInput"));
    row->addWidget(literal);
    row->addWidget(input);
    row->addSpacing(4);
    // The buttons start disabled because no row is current yet; updateRowActions enables them.
    const auto toolButton = [this](LumoraQt::LumoraIcon icon, const char *text, const char *name) {
        auto *button = new LumoraQt::TransparentToolButton(LumoraQt::icon(icon, LumoraQt::Theme::Auto), fieldActions);
        button->setObjectName(QLatin1String(name));
        button->setAccessibleName(translated(text));
        lumoraToolTip(button, translated(text));
        button->setEnabled(false);
        return button;
    };
    upButton = toolButton(LumoraQt::LumoraIcon::Up, "上移", "moveFrameFieldUp");
    downButton = toolButton(LumoraQt::LumoraIcon::Down, "下移", "moveFrameFieldDown");
    deleteButton = toolButton(LumoraQt::LumoraIcon::Delete, "删除所选", "deleteFrameField");
    row->addWidget(upButton);
    row->addWidget(downButton);
    row->addWidget(deleteButton);

    connect(literal, &QAbstractButton::clicked, this, [this] {
        // The new row goes to the end, whatever row is current. Its editor takes the focus so that
        // typing can start at once.
        const int added = appendField(FrameField{});
        fieldTable->setCurrentCell(added, valueColumn());
        if (QWidget *cell = fieldTable->cellWidget(added, valueColumn())) {
            if (auto *edit = cell->findChild<LumoraQt::LineEdit *>())
                edit->setFocus();
        }
        refreshPreview();
    });
    connect(input, &QAbstractButton::clicked, this, [this] {
        QSet<QString> used;
        for (const FrameField &field : fields())
            used.insert(field.input);
        const QList<CommandEncoder::CommandInput> inputs = availableInputs();
        // Offers the first input that no row uses yet. With inputs a, b and c and rows for a and c
        // this picks b. When all are in use it falls back to the first, so an input can appear
        // more than once.
        QString variable = inputs.value(0).variable;
        for (const CommandEncoder::CommandInput &candidate : inputs) {
            if (!used.contains(candidate.variable)) {
                variable = candidate.variable;
                break;
            }
        }
        const int added = appendField(FrameField{QString(), variable, QString()});
        fieldTable->setCurrentCell(added, sourceColumn());
        refreshPreview();
    });
    connect(upButton, &QAbstractButton::clicked, this, [this] {
        const int current = fieldTable->currentRow();
        if (current >= 1)
            moveRow(current, current - 1);
    });
    connect(downButton, &QAbstractButton::clicked, this, [this] {
        const int current = fieldTable->currentRow();
        if (current >= 0 && current + 1 < fieldTable->rowCount())
            moveRow(current, current + 1);
    });
    connect(deleteButton, &QAbstractButton::clicked, this, [this] {
        const int current = fieldTable->currentRow();
        if (current < 0)
            return;
        QList<FrameField> rows = fields();
        rows.removeAt(current);
        rebuildRows(rows);
        const int left = fieldTable->rowCount();
        if (left > 0) {
            fieldTable->setCurrentCell(0, sourceColumn());
            // Selects the row that moved into the gap, or the new last one. Deleting row 2 of
            // three leaves two rows, and min(2, 1) selects row 1.
            fieldTable->setCurrentCell(std::min(current, left - 1), sourceColumn());
        }
        // Needed for the last row deleted: the block above is then skipped and selects no cell,
        // yet the buttons must go off.
        updateRowActions();
        refreshPreview();
    });
    return fieldActions;
}

// Adds the row at the end and returns its index. The editors are filled before their signals are
// connected, so building a row neither refreshes the preview nor moves the current cell. Callers
// refresh the preview once they are done.
int FrameTemplateEditor::appendField(const FrameField &field)
{
    const int row = fieldTable->rowCount();
    fieldTable->insertRow(row);
    const QString key = frameFieldKey(row);
    const auto newCell = [this] {
        // Made in the viewport the table puts it in, so that it is styled once.
        auto *cell = new QWidget(fieldTable->viewport());
        auto *layout = new QHBoxLayout(cell);
        layout->setContentsMargins(6, 2, 6, 2);
        return cell;
    };

    LumoraQt::ComboBox *signalBox = nullptr;
    if (signalMode()) {
        QWidget *cell = newCell();
        signalBox = new LumoraQt::ComboBox(cell);
        signalBox->setAccessibleName(translated("信号"));
        signalBox->setPlaceholderText(translated("选择 CAN 信号"));
        for (const QString &name : canSignals)
            signalBox->addItem(name, QIcon(), name);
        // A name from the template that the message does not list gets an entry of its own.
        // Otherwise findData would find nothing and the name would be lost when the rows are read
        // back.
        if (!field.signal.isEmpty() && !canSignals.contains(field.signal))
            signalBox->addItem(field.signal, QIcon(), field.signal);
        // Index -1 shows the placeholder and has no data, so fields() reads the signal back as
        // empty.
        signalBox->setCurrentIndex(field.signal.isEmpty() ? -1 : signalBox->findData(field.signal));
        cell->layout()->addWidget(signalBox);
        fieldTable->setCellWidget(row, 0, cell);
    }

    QWidget *sourceCell = newCell();
    if (!signalMode()) {
        QLabel *marker = frameByteMarker(sourceCell, FrameByteKind::Field, row);
        marker->setObjectName(QStringLiteral("frameFieldMarker"));
        sourceCell->layout()->addWidget(marker);
    }
    auto *sourceBox = new LumoraQt::ComboBox(sourceCell);
    sourceBox->setAccessibleName(translated("字段来源"));
    // Has no data on purpose: an empty currentData is how fields() and updateValueCell recognise
    // fixed content.
    sourceBox->addItem(translated("固定内容"));
    for (const CommandEncoder::CommandInput &input : availableInputs())
        sourceBox->addItem(inputLabel(input), QIcon(), input.variable);
    // A variable that is no longer among the inputs stays selectable, so opening the table does
    // not silently turn it into fixed content.
    if (!field.input.isEmpty() && sourceBox->findData(field.input) < 0)
        sourceBox->addItem(CommandEncoder::inputToken(field.input), QIcon(), field.input);
    sourceBox->setCurrentIndex(field.input.isEmpty() ? 0 : sourceBox->findData(field.input));
    static_cast<QHBoxLayout *>(sourceCell->layout())->addWidget(sourceBox, 1);
    fieldTable->setCellWidget(row, sourceColumn(), sourceCell);

    QWidget *valueCell = newCell();
    // Page 0 is the editor for fixed content and page 1 the description of an input;
    // updateValueCell relies on this order. The editor keeps its text while hidden, so going back
    // to fixed content brings it back.
    auto *valuePages = new QStackedWidget(valueCell);
    auto *edit = new LumoraQt::LineEdit(valuePages);
    edit->setAccessibleName(translated("固定内容"));
    edit->setText(field.text);
    if (!signalMode())
        edit->setPlaceholderText(translated("例如 AA 55"));
    auto *label = new LumoraQt::BodyLabel(valuePages);
    // Labels and sample values can contain any characters; plain text keeps them from being read
    // as markup.
    label->setTextFormat(Qt::PlainText);
    label->setContentsMargins(4, 0, 4, 0);
    valuePages->addWidget(edit);
    valuePages->addWidget(label);
    valueCell->layout()->addWidget(valuePages);
    fieldTable->setCellWidget(row, valueColumn(), valueCell);

    sourceBox->setProperty("framePart", key);
    edit->setProperty("framePart", key);
    // One entry for each inserted row, in the same order, since fields() reads this list and not
    // the table. The signal box is null for byte templates.
    segmentEditors.append(SegmentEditors{signalBox, sourceBox, edit});
    updateValueCell(row);

    if (signalBox) {
        connect(signalBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this, signalBox] {
            makeCurrent(signalBox, 0);
            refreshPreview();
        });
    }
    connect(sourceBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this, sourceBox] {
        // Looks the row up when the signal arrives; -1 means that the box is not in a table cell.
        const int at = rowOf(sourceBox);
        if (at >= 0)
            updateValueCell(at);
        makeCurrent(sourceBox, sourceColumn());
        refreshPreview();
    });
    connect(edit, &QLineEdit::textChanged, this, [this, edit] {
        makeCurrent(edit, valueColumn());
        refreshPreview();
    });
    return row;
}

// Brings the marker and value page in line with the chosen source. Finds the widgets through the
// table's cells, so both cells must be set before the first call.
void FrameTemplateEditor::updateValueCell(int row)
{
    QWidget *sourceCell = fieldTable->cellWidget(row, sourceColumn());
    QWidget *valueCell = fieldTable->cellWidget(row, valueColumn());
    if (!sourceCell || !valueCell)
        return;
    auto *sourceBox = sourceCell->findChild<LumoraQt::ComboBox *>();
    auto *valuePages = valueCell->findChild<QStackedWidget *>();
    auto *label = valueCell->findChild<LumoraQt::BodyLabel *>();
    if (!sourceBox || !valuePages || !label)
        return;
    const QString variable = sourceBox->currentData().toString();
    if (auto *marker = sourceCell->findChild<QLabel *>(QStringLiteral("frameFieldMarker"))) {
        // The tint stays the one the row was built with.
        setFrameByteMarker(marker, variable.isEmpty() ? FrameByteKind::Identifier : FrameByteKind::Field,
                           marker->property("byteTint").toInt());
    }
    if (variable.isEmpty()) {
        valuePages->setCurrentIndex(0);
        return;
    }
    // Shown when the variable matches no present input; a match below replaces it.
    QString text = CommandEncoder::inputToken(variable);
    for (const CommandEncoder::CommandInput &input : availableInputs()) {
        if (input.variable != variable)
            continue;
        // A byte row shows the data type, which decides how the value is encoded. A signal row
        // shows the input's sample value as an example.
        if (!signalMode()) {
            text = translated(input.dataType);
        } else {
            const CommandInputSample sample = samples.value(input.inputId);
            text = CommandEncoder::InputValue{sample.value, sample.label}.text();
        }
        break;
    }
    label->setText(text);
    valuePages->setCurrentIndex(1);
}

QList<FrameField> FrameTemplateEditor::fields() const
{
    QList<FrameField> result;
    result.reserve(segmentEditors.size());
    for (const SegmentEditors &row : segmentEditors) {
        FrameField field;
        if (row.signal)
            field.signal = row.signal->currentData().toString();
        // Both the input and the fixed text are read, though composedTemplate uses one of them.
        // That way text hidden behind an input survives moving or deleting rows.
        field.input = row.source->currentData().toString();
        field.text = row.text->text();
        result.append(field);
    }
    return result;
}

// Expects a widget inside a cell, such as its combo box. The cell widget itself is not found,
// because isAncestorOf does not count a widget as its own ancestor.
int FrameTemplateEditor::rowOf(const QWidget *widget) const
{
    for (int row = 0; row < fieldTable->rowCount(); ++row) {
        for (int column = 0; column < fieldTable->columnCount(); ++column) {
            const QWidget *cell = fieldTable->cellWidget(row, column);
            if (cell && cell->isAncestorOf(widget))
                return row;
        }
    }
    return -1;
}

void FrameTemplateEditor::makeCurrent(const QWidget *widget, int column)
{
    const int row = rowOf(widget);
    if (row >= 0)
        fieldTable->setCurrentCell(row, column);
}

void FrameTemplateEditor::updateRowActions()
{
    // The table's signal is connected before the buttons are made, so this can be called without
    // them.
    if (!upButton)
        return;
    const int current = fieldTable->currentRow();
    // With three rows, row 0 can go down but not up and row 2 up but not down. With no current row
    // (-1) all three buttons are off.
    upButton->setEnabled(current > 0);
    downButton->setEnabled(current >= 0 && current + 1 < fieldTable->rowCount());
    deleteButton->setEnabled(current >= 0);
}

// The rows must be read with fields() beforehand, because the editors that hold them go away here.
// Leaves the current cell and the preview to the caller.
void FrameTemplateEditor::rebuildRows(const QList<FrameField> &rows)
{
    // Cleared before the table drops its cell widgets, so the list never holds pointers to editors
    // that are gone.
    segmentEditors.clear();
    fieldTable->setRowCount(0);
    for (const FrameField &field : rows)
        appendField(field);
}

void FrameTemplateEditor::moveRow(int from, int to)
{
    // Swaps the read rows and not the template text, so neighbouring fixed rows stay separate and
    // hidden fixed text is kept. Both indexes must be valid, which the buttons' handlers check.
    QList<FrameField> rows = fields();
    rows.swapItemsAt(from, to);
    rebuildRows(rows);
    fieldTable->setCurrentCell(0, sourceColumn());
    fieldTable->setCurrentCell(to, sourceColumn());
    refreshPreview();
}

void FrameTemplateEditor::switchTemplateView()
{
    // Must be read before the switch: templateText and setTemplate both go by the view that is
    // showing. After the switch setTemplate fills the other view with this text, cutting it into
    // rows or loading it into the editor.
    const QString text = templateText();
    const bool toTable = !tableShown();
    templateStack->setCurrentWidget(toTable ? static_cast<QWidget *>(fieldTable) : templateEdit);
    fieldActions->setVisible(toTable);
    variableButton->setVisible(!toTable);
    viewToggle->setText(translated(toTable ? "模板文本" : "字段编辑"));
    setTemplate(text);
    if (!toTable)
        templateEdit->setFocus();
}

} // namespace tmsl
