/*
 * Edits a mapping from values to texts and colours as table rows, with a light effect per row for
 * LEDs and a live preview. loadRows fills the table from the stored text, and readRows turns the
 * rows back into text or reports what is wrong; previewing, changing the target table, saving as a
 * new table and accepting all go through readRows. commit then writes valid rows to the current
 * target, either the widget's own list or the named project table. Everything works on the
 * dialog's own copies, which the caller receives as the result.
 */
#include "designer/properties/enum_mapping_editor.h"

#include "core/logic/binding.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"
#include "kit/button/button.h"
#include "kit/color.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "runtime/hmi_widget.h"
#include "runtime/hmi_widget_factory.h"
#include "widgets/ui_helpers.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QSignalBlocker>

namespace tmsl {

namespace {

constexpr QLatin1StringView ledType("LEDIndicator");
constexpr QLatin1StringView comboType("ComboBox");
constexpr QLatin1StringView steadyEffect("steady");
// The table name a "ComboBox" preview uses while the rows belong to no project table yet.
constexpr QLatin1StringView previewTableName("_preview");

// These are table column indexes and must match the order of the header labels in buildLayout.
// EffectColumn exists only for an LED; other types have three columns.
enum Column { ValueColumn = 0, TextColumn = 1, ColorColumn = 2, EffectColumn = 3 };

// The word is what ledEffects stores; the label is the text that gets translated for display.
struct EffectChoice {
    const char *word;
    const char *label;
};
// "steady" has to stay first, because addRow selects index 0 for a value with a missing or unknown
// effect.
constexpr EffectChoice effectChoices[] = {
    {"steady", "常亮"},
    {"off", "熄灭"},
    {"slow", "慢闪（1 秒）"},
    {"fast", "快闪（0.5 秒）"},
};

// The error look of a value editor in a duplicate group, for one theme.
QString duplicateValueStyle(LumoraQt::Theme theme)
{
    // The rule applies only while the editor's isError property is true, so addRow sets the sheet
    // once and readRows merely switches the property.
    return QStringLiteral("QLineEdit[lqw=\"LineEdit\"][isError=\"true\"] { border-color: %1; background-color: %2; }")
        .arg(LumoraQt::color(LumoraQt::LumoraSystemColor::CriticalForeground, theme).name(),
             LumoraQt::color(LumoraQt::LumoraSystemColor::CriticalBackground, theme).name());
}

// Built once: every value editor of every dialog shares the two texts.
const QString &duplicateValueStyleLight()
{
    static const QString style = duplicateValueStyle(LumoraQt::Theme::Light);
    return style;
}

const QString &duplicateValueStyleDark()
{
    static const QString style = duplicateValueStyle(LumoraQt::Theme::Dark);
    return style;
}

// The colour cell's button: a rounded square filled with the colour the text names (any form the
// platform reads), empty when it names none.
QIcon swatchIcon(const QString &colorText)
{
    QPixmap pixmap(18, 18);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QColor(Qt::gray));
    const QString trimmed = colorText.trimmed();
    painter.setBrush(QColor::isValidColorName(trimmed) ? QColor(trimmed) : QColor(Qt::transparent));
    painter.drawRoundedRect(QRectF(1, 1, 15, 15), 3, 3);
    // Painting must be finished before the icon takes the pixmap.
    painter.end();
    return QIcon(pixmap);
}

// A JSON property as the preview value field shows it: strings as they are, numbers and booleans
// as they print, anything else empty.
QString propertyText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble() || value.isBool())
        return value.toVariant().toString();
    return QString();
}

// m_properties stays as it came in and is the base for each preview. The text list, table name,
// tables and effects are the results, changed only by commit, switchTarget and saveAsProjectTable;
// the m_last members hold what the rows looked like when last loaded or committed, to tell real
// edits from none.
class MappingDialog : public AppDialog {
public:
    MappingDialog(const QString &type, const QJsonObject &properties, const QJsonObject &enumTables,
                  bool showProjectTables, QWidget *parent);
    // Focus moves while the children die; nothing of this class may run then.
    ~MappingDialog() override;

    EnumMappingEdit result() const { return {m_textList, m_enumTable, m_enumTables, m_ledEffects}; }

private:
    void buildLayout(bool showProjectTables);
    void addRow(const QString &value, const QString &text, const QString &colorText, const QString &effect);
    LumoraQt::LineEdit *lineEditAt(int row, int column) const;
    QString currentSourceText() const;
    void loadRows();
    QString readRows(QString *textList, QJsonObject *effects);
    void showOutcome(const QString &message);
    void preview();
    void commit(const QString &textList, const QJsonObject &effects);
    bool acceptRows();
    void switchTarget(int index);
    void saveAsProjectTable();
    void addEmptyRow();
    void deleteCurrentRow();
    void followFocus(QWidget *now);
    void pickColor(LumoraQt::LineEdit *editor);

    QJsonObject m_properties;
    bool m_isLed = false;
    bool m_isCombo = false;
    // The widget's own mapping, one "value=text" or "value=text|colour" line per row.
    QString m_textList;
    // The project table being edited; empty means that m_textList is the target.
    QString m_enumTable;
    QJsonObject m_enumTables;
    // Effect words by value key. They belong to the widget and not to a table, so the same set is
    // matched against the rows of whichever target is loaded.
    QJsonObject m_ledEffects;
    QString m_lastText;
    QJsonObject m_lastLed;
    // Whether m_lastText and m_lastLed describe the rows last loaded or committed. A load of bad
    // rows leaves them stale, and rows that happen to equal a stale baseline must still be stored.
    bool m_baselineValid = false;

    LumoraQt::ComboBox *m_chooser = nullptr;
    LumoraQt::LineEdit *m_nameEdit = nullptr;
    LumoraQt::TableWidget *m_table = nullptr;
    LumoraQt::LineEdit *m_previewValue = nullptr;
    LumoraQt::BodyLabel *m_errorLabel = nullptr;
    QHBoxLayout *m_previewRow = nullptr;
    QPointer<HmiWidget> m_preview;
    // Connections to the application and the theme manager, which outlive the dialog; the
    // destructor cuts them by hand.
    QList<QMetaObject::Connection> m_outsideConnections;
};


MappingDialog::MappingDialog(const QString &type, const QJsonObject &properties, const QJsonObject &enumTables,
                             bool showProjectTables, QWidget *parent)
    : AppDialog(translated("可视化枚举"), parent)
    , m_properties(properties)
    , m_isLed(type == ledType)
    , m_isCombo(type == comboType)
    , m_textList(properties.value(QLatin1StringView("textList")).toString())
    , m_enumTable(properties.value(QLatin1StringView("enumTable")).toString())
    , m_enumTables(enumTables)
    , m_ledEffects(properties.value(QLatin1StringView("ledEffects")).toObject())
{
    setObjectName(QStringLiteral("enumMappingEditor"));
    setPreferredSize(QSize(720, 540));
    // Has to come first: it creates the preview row, the value field and the table that the steps
    // below use.
    buildLayout(showProjectTables);

    // A type the registry does not list (a newer project) is still edited, without a preview.
    m_preview = createHmiWidget(type, properties, this, QString());
    if (m_preview) {
        m_preview->setMinimumSize(m_isLed ? QSize(180, 45) : QSize(180, 70));
        QSizePolicy policy = m_preview->sizePolicy();
        // showOutcome hides the preview while there is an error; keeping its space stops the row
        // from collapsing.
        policy.setRetainSizeWhenHidden(true);
        m_preview->setSizePolicy(policy);
        m_previewRow->addWidget(m_preview, 1);
    }
    const QString previewText = propertyText(properties.value(m_isLed ? QLatin1StringView("stateValue")
                                                                      : QLatin1StringView("value")));
    // Set before the signal is connected, so this text does not start a preview of rows that are
    // not loaded yet.
    m_previewValue->setText(previewText.isEmpty() ? QStringLiteral("0") : previewText);
    connect(m_previewValue, &QLineEdit::textChanged, this, [this] { preview(); });

    loadRows();
    setValidator([this] { return acceptRows(); });
}

MappingDialog::~MappingDialog()
{
    // The focus connection has the table as its context, and the table is deleted by the base
    // class after this destructor. Left connected, its lambda could run on a dialog whose own
    // members are already gone.
    for (const QMetaObject::Connection &connection : std::as_const(m_outsideConnections))
        disconnect(connection);
    m_table->blockSignals(true);
}

// Creates the controls from top to bottom and connects them at the end, so filling the chooser and
// selecting the current table does not call switchTarget before there are rows.
void MappingDialog::buildLayout(bool showProjectTables)
{
    QWidget *panel = widget();

    auto *tableRow = new QHBoxLayout;
    m_chooser = new LumoraQt::ComboBox(panel);
    m_chooser->setObjectName(QStringLiteral("enumTableChooser"));
    // Entry 0 has an empty string as its data and means no project table. For a combo box it
    // stands for a table still to be named, since acceptRows refuses to finish without one.
    m_chooser->addItem(m_isCombo ? translated("新枚举表") : translated("仅此控件"), QIcon(), QString());
    for (auto it = m_enumTables.constBegin(); it != m_enumTables.constEnd(); ++it)
        m_chooser->addItem(it.key(), QIcon(), it.key());
    for (int index = 1; index < m_chooser->count(); ++index) {
        if (m_chooser->itemData(index).toString() == m_enumTable) {
            m_chooser->setCurrentIndex(index);
            break;
        }
    }
    m_nameEdit = new LumoraQt::LineEdit(panel);
    m_nameEdit->setObjectName(QStringLiteral("enumTableName"));
    m_nameEdit->setPlaceholderText(translated("新枚举表名称"));
    auto *saveButton = new LumoraQt::PushButton(translated("另存为工程枚举"), panel);
    saveButton->setObjectName(QStringLiteral("enumSaveAsProject"));
    tableRow->addWidget(m_chooser, 1);
    tableRow->addWidget(m_nameEdit, 1);
    tableRow->addWidget(saveButton);
    // The controls are hidden, not left out, so their pointers stay valid for the methods that use
    // them.
    for (QWidget *control : {static_cast<QWidget *>(m_chooser), static_cast<QWidget *>(m_nameEdit),
                             static_cast<QWidget *>(saveButton)})
        control->setVisible(showProjectTables);
    viewLayout()->addLayout(tableRow);

    m_table = new LumoraQt::TableWidget(panel);
    m_table->setObjectName(QStringLiteral("enumMappingRows"));
    configureTablePanel(m_table, 42);
    // The cells hold editor widgets, so the table's own editing is off. With its Tab handling off
    // too, Tab moves from one editor to the next.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setTabKeyNavigation(false);
    QStringList headers{translated("数值"), translated("文字"), translated("颜色")};
    if (m_isLed)
        headers.append(translated("灯效"));
    m_table->setColumnCount(int(headers.size()));
    m_table->setHorizontalHeaderLabels(headers);
    QHeaderView *header = m_table->horizontalHeader();
    header->setSectionResizeMode(QHeaderView::Stretch);
    // The call above sets the mode of all columns, so the exception for the value column must
    // follow it.
    header->setSectionResizeMode(ValueColumn, QHeaderView::Interactive);
    m_table->setColumnWidth(ValueColumn, 132);
    viewLayout()->addWidget(m_table, 1);

    auto *buttonRow = new QHBoxLayout;
    auto *addButton = new LumoraQt::PushButton(translated("添加"), panel);
    addButton->setObjectName(QStringLiteral("enumAddRow"));
    auto *deleteButton = new LumoraQt::PushButton(translated("删除所选"), panel);
    deleteButton->setObjectName(QStringLiteral("enumDeleteRow"));
    buttonRow->addWidget(addButton);
    buttonRow->addWidget(deleteButton);
    buttonRow->addStretch(1);
    viewLayout()->addLayout(buttonRow);

    m_previewRow = new QHBoxLayout;
    m_previewRow->addWidget(new LumoraQt::BodyLabel(translated("预览值"), panel));
    m_previewValue = new LumoraQt::LineEdit(panel);
    m_previewValue->setObjectName(QStringLiteral("enumPreviewValue"));
    m_previewValue->setMaximumWidth(110);
    m_previewRow->addWidget(m_previewValue);
    viewLayout()->addLayout(m_previewRow);

    m_errorLabel = new LumoraQt::BodyLabel(panel);
    m_errorLabel->setObjectName(QStringLiteral("enumMappingError"));
    m_errorLabel->setTextFormat(Qt::PlainText);
    m_errorLabel->setWordWrap(true);
    m_errorLabel->setTextColor(LumoraQt::color(LumoraQt::LumoraSystemColor::CriticalForeground, LumoraQt::Theme::Light),
                               LumoraQt::color(LumoraQt::LumoraSystemColor::CriticalForeground, LumoraQt::Theme::Dark));
    m_errorLabel->hide();
    viewLayout()->addWidget(m_errorLabel);

    connect(addButton, &QPushButton::clicked, this, [this] { addEmptyRow(); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteCurrentRow(); });
    connect(saveButton, &QPushButton::clicked, this, [this] { saveAsProjectTable(); });
    connect(m_chooser, &LumoraQt::ComboBox::currentIndexChanged, this, [this](int index) { switchTarget(index); });
    m_outsideConnections.append(connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged,
                                        this, [this] { preview(); }));
    m_outsideConnections.append(connect(qApp, &QApplication::focusChanged, m_table,
                                        [this](QWidget *, QWidget *now) { followFocus(now); }));
}

void MappingDialog::addRow(const QString &value, const QString &text, const QString &colorText, const QString &effect)
{
    // This silences only the table. The new editors stay quiet because each gets its content
    // before its signals are connected.
    const QSignalBlocker blocker(m_table);
    const int row = m_table->rowCount();
    m_table->setRowCount(row + 1);
    // The accessible name comes from the header, so the header labels must be set before the first
    // row is added. The ignored width lets the column, not the editor's size hint, decide how wide
    // the cell is.
    const auto prepare = [this](QWidget *editor, int column) {
        editor->setAccessibleName(m_table->horizontalHeaderItem(column)->text());
        editor->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    };

    auto *valueEditor = new LumoraQt::LineEdit(value);
    prepare(valueEditor, ValueColumn);
    LumoraQt::LumoraStyleSheet::setCustomStyleSheet(valueEditor, duplicateValueStyleLight(), duplicateValueStyleDark());
    lumoraToolTip(valueEditor, QString());
    connect(valueEditor, &QLineEdit::textChanged, this, [this] { preview(); });
    setEditorTableCell(m_table, row, ValueColumn, valueEditor);

    auto *textEditor = new LumoraQt::LineEdit(text);
    prepare(textEditor, TextColumn);
    connect(textEditor, &QLineEdit::textChanged, this, [this] { preview(); });
    setEditorTableCell(m_table, row, TextColumn, textEditor);

    auto *colorEditor = new LumoraQt::LineEdit(colorText);
    prepare(colorEditor, ColorColumn);
    colorEditor->setPlaceholderText(translated("自动"));
    // The action is a child of the colour editor, so it goes away with the row and the lambdas
    // below do not outlive what they captured.
    auto *swatch = new QAction(swatchIcon(colorText), QString(), colorEditor);
    swatch->setToolTip(translated("选择颜色"));
    colorEditor->addAction(swatch, QLineEdit::TrailingPosition);
    connect(colorEditor, &QLineEdit::textChanged, this, [this, swatch](const QString &changed) {
        swatch->setIcon(swatchIcon(changed));
        preview();
    });
    connect(swatch, &QAction::triggered, this, [this, colorEditor] { pickColor(colorEditor); });
    setEditorTableCell(m_table, row, ColorColumn, colorEditor);

    if (m_isLed) {
        auto *effectBox = new LumoraQt::ComboBox;
        prepare(effectBox, EffectColumn);
        for (const EffectChoice &choice : effectChoices)
            effectBox->addItem(translated(choice.label), QIcon(), QString::fromLatin1(choice.word));
        // findData gives -1 for an effect not in the list, such as the empty string of a value
        // without an entry; qMax turns that into 0, steady.
        effectBox->setCurrentIndex(qMax(0, effectBox->findData(effect)));
        connect(effectBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { preview(); });
        setEditorTableCell(m_table, row, EffectColumn, effectBox);
    }
}

// Gives null when the cell holds no line edit, so callers test the result before using it.
LumoraQt::LineEdit *MappingDialog::lineEditAt(int row, int column) const
{
    return qobject_cast<LumoraQt::LineEdit *>(editorTableCell(m_table, row, column));
}

QString MappingDialog::currentSourceText() const
{
    // A table name that is not in m_enumTables gives an empty text and therefore no rows.
    return m_enumTable.isEmpty() ? m_textList : m_enumTables.value(m_enumTable).toString();
}

void MappingDialog::loadRows()
{
    const QSignalBlocker blocker(m_table);
    m_table->setRowCount(0);
    const QString source = currentSourceText();
    // Either parser gives nothing for a text with any error: the rows then keep only their values.
    const QHash<QString, ValueText> texts = parseValueText(source);
    const QHash<QString, QString> effects = parseLedEffects(m_ledEffects);
    // Walks the lines of the text itself because the parsed hash has no order; this keeps the rows
    // in stored order and still shows them when parsing failed.
    for (const QString &line : source.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (line.trimmed().isEmpty())
            continue;
        // The part before the first "=" is the value, and a line without one is a value as a
        // whole. For "2=开|#00ff00" the value is "2", while its text and colour come from the
        // parsed hash.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        const QString value = (equals < 0 ? line : line.left(equals)).trimmed();
        const QString key = valueTextKey(value);
        const ValueText found = texts.value(key);
        addRow(value, found.text, found.color, effects.value(key));
    }
    m_lastLed = QJsonObject();
    // Reading the rows straight back gives a baseline in the form later reads produce, so
    // comparing the two shows only what the user changed.
    m_baselineValid = readRows(&m_lastText, &m_lastLed).isEmpty();
    preview();
}

// The first part marks duplicate values on all rows; the second builds the text and the effects
// and stops at the first bad row. An empty return means success. Callers use the two outputs only
// then, since they may be left unfilled, or filled with text that the final parse rejects.
QString MappingDialog::readRows(QString *textList, QJsonObject *effects)
{
    const int rows = m_table->rowCount();
    QStringList keys;
    QHash<QString, int> counts;
    for (int row = 0; row < rows; ++row) {
        const LumoraQt::LineEdit *valueEditor = lineEditAt(row, ValueColumn);
        // Keys are compared, not the typed text, so two spellings with the same key count as
        // duplicates.
        keys.append(valueTextKey(valueEditor ? valueEditor->text().trimmed() : QString()));
        ++counts[keys.constLast()];
    }

    QStringList marked;
    for (int row = 0; row < rows; ++row) {
        LumoraQt::LineEdit *valueEditor = lineEditAt(row, ValueColumn);
        // Empty values are not duplicates of each other; the check of single rows below reports
        // them. With the keys 1, 2, 1 the first and third rows are marked and the message lists
        // "1, 3".
        const bool duplicate = !keys.at(row).isEmpty() && counts.value(keys.at(row)) > 1;
        if (duplicate)
            marked.append(QString::number(row + 1));
        if (!valueEditor)
            continue;
        // This runs on each keystroke through preview, so the style is refreshed only when the
        // state flips. The polish call is needed because Qt does not re-evaluate a style sheet by
        // itself when a property changes.
        if (valueEditor->isError() != duplicate) {
            valueEditor->setError(duplicate);
            LumoraQt::LumoraStyleSheet::polish(valueEditor);
        }
        const QString tip = duplicate ? translated("第 %1 行的数值重复").arg(row + 1) : QString();
        if (valueEditor->toolTip() != tip) {
            valueEditor->setToolTip(tip);
            valueEditor->setAccessibleDescription(tip);
        }
    }
    if (!marked.isEmpty())
        return translated("第 %1 行包含重复的枚举值").arg(marked.join(QStringLiteral(", ")));

    QStringList lines;
    QJsonObject newEffects;
    for (int row = 0; row < rows; ++row) {
        const LumoraQt::LineEdit *textEditor = lineEditAt(row, TextColumn);
        const LumoraQt::LineEdit *colorEditor = lineEditAt(row, ColorColumn);
        const QString &key = keys.at(row);
        const QString text = textEditor ? textEditor->text().trimmed() : QString();
        const QString colorText = colorEditor ? colorEditor->text().trimmed() : QString();
        // "|" separates the text from the colour and a line break separates rows, so a text
        // containing either could not be read back.
        if (key.isEmpty() || text.isEmpty() || text.contains(QLatin1Char('|')) || text.contains(QLatin1Char('\n')))
            return translated("请检查第 %1 行的数值和文字").arg(row + 1);
        // Key 1 with the text 开 and the colour #ff0000 becomes "1=开|#ff0000", or "1=开" when the
        // colour is left empty.
        QString line = key + QLatin1Char('=') + text;
        if (!colorText.isEmpty())
            line += QLatin1Char('|') + colorText;
        lines.append(line);
        if (m_isLed) {
            const auto *effectBox = qobject_cast<const LumoraQt::ComboBox *>(editorTableCell(m_table, row, EffectColumn));
            const QString effect = effectBox ? effectBox->currentData().toString() : QString();
            // Steady is the default and is not stored, so an LED with only steady rows gets an
            // empty object; addRow turns a missing effect back into steady.
            if (!effect.isEmpty() && effect != steadyEffect)
                newEffects.insert(key, effect);
        }
    }
    *textList = lines.join(QLatin1Char('\n'));
    *effects = newEffects;
    QString error;
    // The parser has the last word, because loadRows depends on it to get texts and colours back
    // from what is stored here.
    parseValueText(*textList, &error);
    return error;
}

// An empty message means success: it hides the label and brings the preview back.
void MappingDialog::showOutcome(const QString &message)
{
    m_errorLabel->setText(message);
    m_errorLabel->setVisible(!message.isEmpty());
    if (m_preview)
        m_preview->setVisible(message.isEmpty());
}

// Shows the state of the rows without storing it, so half-typed rows do not reach the results.
void MappingDialog::preview()
{
    QString textList;
    QJsonObject effects;
    const QString message = readRows(&textList, &effects);
    showOutcome(message);
    if (!message.isEmpty() || !m_preview)
        return;
    QJsonObject properties = m_properties;
    const QString previewValue = m_previewValue->text();
    if (m_isCombo) {
        // A combo box gets its rows through a table, so rows without a project table are passed
        // under the preview name. As in the branch below, the table is handed over before the
        // properties that refer to it.
        const QString table = m_enumTable.isEmpty() ? QString(previewTableName) : m_enumTable;
        properties.insert(QStringLiteral("enumTable"), table);
        m_preview->setEnumTables(QJsonObject{{table, textList}});
        m_preview->setProperties(properties);
        m_preview->applyBoundValue(QVariant(previewValue), BindingEntry());
        return;
    }
    // Written even when empty, so that after a switch to the widget's own list the table name from
    // the original properties no longer applies.
    properties.insert(QStringLiteral("enumTable"), m_enumTable);
    if (!m_enumTable.isEmpty())
        m_preview->setEnumTables(QJsonObject{{m_enumTable, textList}});
    else
        properties.insert(QStringLiteral("textList"), textList);
    if (m_isLed)
        properties.insert(QStringLiteral("ledEffects"), effects);
    properties.insert(m_isLed ? QStringLiteral("stateValue") : QStringLiteral("value"), previewValue);
    m_preview->setProperties(properties);
}

// Expects rows that readRows has accepted. Only what differs from the baseline is written, so
// accepting without an edit leaves the stored wording as it was, instead of replacing it with the
// form readRows builds.
void MappingDialog::commit(const QString &textList, const QJsonObject &effects)
{
    if (!m_baselineValid || textList != m_lastText) {
        if (m_enumTable.isEmpty())
            m_textList = textList;
        else
            m_enumTables.insert(m_enumTable, textList);
        m_lastText = textList;
    }
    // Compared apart from the text, so changing only an effect does not rewrite the mapping.
    if (m_isLed && (!m_baselineValid || effects != m_lastLed)) {
        m_ledEffects = effects;
        m_lastLed = effects;
    }
    m_baselineValid = true;
}

bool MappingDialog::acceptRows()
{
    // For a combo box the rows must belong to a named table, so they are refused here even when
    // each row is valid.
    if (m_isCombo && m_enumTable.isEmpty()) {
        showOutcome(translated("请为枚举表命名并另存为工程枚举"));
        return false;
    }
    QString textList;
    QJsonObject effects;
    const QString message = readRows(&textList, &effects);
    showOutcome(message);
    if (!message.isEmpty())
        return false;
    commit(textList, effects);
    return true;
}

// The chooser already shows the new entry, but m_enumTable still names the old one, and commit
// needs that to store the rows in the right place. Only then does the name change and the new
// table load.
void MappingDialog::switchTarget(int index)
{
    QString textList;
    QJsonObject effects;
    const QString message = readRows(&textList, &effects);
    showOutcome(message);
    if (!message.isEmpty()) {
        // Puts the chooser back on the old target, so the faulty rows stay on screen to be
        // corrected. Without the blocker this would call switchTarget again.
        const QSignalBlocker blocker(m_chooser);
        m_chooser->setCurrentIndex(qMax(0, m_chooser->findData(m_enumTable)));
        return;
    }
    commit(textList, effects);
    m_enumTable = index > 0 ? m_chooser->itemData(index).toString() : QString();
    loadRows();
}

void MappingDialog::saveAsProjectTable()
{
    const QString name = m_nameEdit->text().trimmed();
    // Only unused names pass, so saving here cannot overwrite an existing table.
    if (name.isEmpty() || m_enumTables.contains(name)) {
        showOutcome(translated("请填写尚未使用的枚举表名称"));
        m_nameEdit->setFocus();
        return;
    }
    QString textList;
    QJsonObject effects;
    const QString message = readRows(&textList, &effects);
    showOutcome(message);
    if (!message.isEmpty())
        return;
    // Unchanged rows keep the stored wording ("01=开" stays as written).
    const bool unchanged = m_baselineValid && textList == m_lastText;
    // commit is not called, so row edits made since the last commit go into the new table only and
    // the previous target keeps its text.
    m_enumTables.insert(name, unchanged ? currentSourceText() : textList);
    if (m_isLed && (!m_baselineValid || effects != m_lastLed))
        m_ledEffects = effects;
    {
        // m_enumTable still names the old target here; a switchTarget call started by the chooser
        // would commit the edited rows to it.
        const QSignalBlocker blocker(m_chooser);
        m_chooser->addItem(name, QIcon(), name);
        m_chooser->setCurrentIndex(m_chooser->count() - 1);
    }
    m_enumTable = name;
    // Needs the new name set above; reloading also gives the new table a fresh baseline.
    loadRows();
    m_nameEdit->clear();
}

void MappingDialog::addEmptyRow()
{
    addRow(QString(), QString(), QString(), QString(steadyEffect));
    // The new row has no text yet, so this shows an error and hides the preview widget until the
    // row is filled in.
    preview();
    // Laid out at once, so the new row has its final place when it is scrolled to and when the
    // focus change makes followFocus look up the cell by position.
    m_table->doItemsLayout();
    const int row = m_table->rowCount() - 1;
    m_table->setCurrentCell(row, ValueColumn);
    m_table->scrollTo(m_table->model()->index(row, ValueColumn));
    if (LumoraQt::LineEdit *valueEditor = lineEditAt(row, ValueColumn))
        valueEditor->setFocus();
}

void MappingDialog::deleteCurrentRow()
{
    const int row = m_table->currentRow();
    if (row >= 0)
        m_table->removeRow(row);
    // Removing a row can end a duplicate, so the marks on the remaining rows have to be worked out
    // again.
    preview();
}

// The editors in the cells take the focus themselves, so the table's current row has to be moved
// along; deleteCurrentRow depends on it. This runs on focus changes in the whole application, so
// widgets outside the table are ignored.
void MappingDialog::followFocus(QWidget *now)
{
    QWidget *viewport = m_table->viewport();
    if (!now || !viewport->isAncestorOf(now))
        return;
    // Uses the centre of the focused widget in viewport coordinates, which also works for a widget
    // nested deeper inside a cell.
    const QModelIndex index = m_table->indexAt(now->mapTo(viewport, now->rect().center()));
    if (index.isValid())
        m_table->setCurrentIndex(index);
}

void MappingDialog::pickColor(LumoraQt::LineEdit *editor)
{
    // The editor may be deleted while the colour dialog is open; the guard then becomes null and
    // the choice is dropped.
    const QPointer<LumoraQt::LineEdit> guard(editor);
    editor->setFocus();
    const QColor chosen = chooseColor(QColor(editor->text().trimmed()), translated("选择颜色"), this);
    // name() gives "#rrggbb", without any transparency. An invalid colour leaves the text alone;
    // otherwise setting it updates the swatch and the preview through textChanged.
    if (guard && chosen.isValid())
        guard->setText(chosen.name());
}

} // namespace

std::optional<EnumMappingEdit> editEnumMapping(const QString &type, const QJsonObject &properties,
                                               const QJsonObject &enumTables, bool showProjectTables, QWidget *parent)
{
    return askDialog(new MappingDialog(type, properties, enumTables, showProjectTables, parent), &MappingDialog::result);
}

} // namespace tmsl
