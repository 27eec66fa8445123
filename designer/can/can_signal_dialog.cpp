/*
 * Shows the messages and signals of CAN cards as a bit map and a table, to pick one signal,
 * several signals or a message, or to edit a card's inline signals. Data flows one way: loadCard()
 * reads the DBC, setInlineText() parses the inline text and lists the messages,
 * applySearchFilter() narrows them, showMessage() fills the rows, and updateSample() and
 * updateSelection() refresh values, map and buttons. Each step leads to the next, so a change
 * enters at its own step. Message box indexes match m_visibleIds and table rows match m_rows.
 */
#include "designer/can/can_signal_editor.h"
#include "designer/can/can_signal_editor_p.h"

#include "core/can/can_signal_set.h"
#include "core/text/display_string.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "widgets/bit_map_view.h"
#include "widgets/ui_helpers.h"

#include <QBoxLayout>
#include <QColor>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonValue>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace tmsl {

namespace {

// Stands in for the current message while none is listed.
constexpr CanId kNoMessageId{0x100, false};

QString signalDialogKey(const char *key)
{
    return QString::fromLatin1(key);
}

// Gives the shortest text that reads back as the same double, so 0.1 shows as 0.1 and not with its
// rounding digits.
QString signalDialogNumber(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString signalDialogIdText(const CanId &id)
{
    return Can::idText(id.value, id.extended);
}

bool signalDialogContains(const QString &text, const QString &query)
{
    return text.contains(query, Qt::CaseInsensitive);
}

// "Title · card" when the card has a title of its own, then the channel label.
QString connectionItemText(const CanSignalSource &source)
{
    const QString title = source.properties.value(signalDialogKey("title")).toVariant().toString();
    QString text = !title.isEmpty() && title != source.cardId ? QStringLiteral("%1 · %2").arg(title, source.cardId)
                                                               : source.cardId;
    if (!source.label.isEmpty())
        text += QStringLiteral(" · ") + source.label;
    return text;
}

QTableWidgetItem *signalDialogItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

QString valueTypeWordOf(const CanSignalDef &def)
{
    switch (def.valueType) {
    case CanSignalDef::ValueType::Float:
        return QStringLiteral("float");
    case CanSignalDef::ValueType::Double:
        return QStringLiteral("double");
    case CanSignalDef::ValueType::Ascii:
        return QStringLiteral("ASCII");
    case CanSignalDef::ValueType::Integer:
        break;
    }
    return QString();
}

// Empty lines are kept, so the index of a part is the line number that an inline signal carries.
// An empty text gives one empty part, not none.
QStringList splitInlineLines(const QString &text)
{
    return text.split(QLatin1Char('\n'));
}

} // namespace

// Builds the widgets, connects them, and only then loads the first card. editMode and messageMode
// choose the role; a limit above 0 turns the picker into a multiple choice with check boxes, and a
// title from the caller replaces the default one of the role.
CanSignalDialog::CanSignalDialog(const Project *project, QList<CanSignalSource> sources, const DataRoute &route,
                                 const QString &selected, bool editMode, QWidget *parent, int limit, bool messageMode,
                                 const QString &title)
    : AppDialog(!title.isEmpty()  ? title
                : editMode        ? translated("CAN 信号编辑")
                : messageMode     ? translated("选择 CAN 报文")
                                  : translated("选择 CAN 信号"),
                parent)
    , m_project(project)
    , m_sources(std::move(sources))
    , m_editMode(editMode)
    , m_messageMode(messageMode)
    , m_limit(std::max(0, limit))
{
    setObjectName(editMode ? QStringLiteral("canSignalEditor") : QStringLiteral("canSignalPicker"));
    setPreferredSize(QSize(1080, 620));
    yesButton()->setText(editMode      ? translated("保存")
                         : messageMode ? translated("选用报文")
                                       : translated("选用信号"));
    setValidator([this] { return okAllowed(); });

    QWidget *panel = widget();
    auto *top = new QHBoxLayout;
    if (!editMode) {
        top->addWidget(new LumoraQt::BodyLabel(translated("来源连接"), panel));
        m_connectionBox = new LumoraQt::ComboBox(panel);
        m_connectionBox->setObjectName(QStringLiteral("canSignalConnection"));
        m_connectionBox->setAccessibleName(translated("来源连接"));
        int current = -1;
        for (int i = 0; i < m_sources.size(); ++i) {
            const CanSignalSource &source = m_sources.at(i);
            m_connectionBox->addItem(connectionItemText(source), QIcon(), source.cardId);
            // The first source of the routed card whose channel fits wins, and a route without an
            // endpoint takes any channel. Without a match current stays -1 and the box falls back
            // to entry 0.
            if (current < 0 && source.cardId == route.linkId
                && (route.endpoint.isEmpty() || source.channel == route.endpoint))
                current = i;
        }
        if (!m_sources.isEmpty())
            m_connectionBox->setCurrentIndex(std::max(0, current));
        m_connectionBox->setEnabled(m_sources.size() >= 2);
        top->addWidget(m_connectionBox, 1);
    }
    top->addWidget(new LumoraQt::BodyLabel(translated("报文 ID"), panel));
    m_messageBox = new LumoraQt::ComboBox(panel);
    m_messageBox->setObjectName(QStringLiteral("canSignalId"));
    m_messageBox->setAccessibleName(translated("报文 ID"));
    top->addWidget(m_messageBox, 1);
    m_searchEdit = new LumoraQt::SearchLineEdit(panel);
    m_searchEdit->setObjectName(QStringLiteral("canSignalSearch"));
    m_searchEdit->setPlaceholderText(translated("搜索报文 ID / 名称 / 信号"));
    m_searchEdit->setClearButtonEnabled(true);
    top->addWidget(m_searchEdit, 1);
    LumoraQt::TransparentPushButton *textButton = nullptr;
    if (editMode) {
        textButton = new LumoraQt::TransparentPushButton(translated("编辑文本…"), panel);
        textButton->setObjectName(QStringLiteral("canSignalEditText"));
        top->addWidget(textButton);
    }
    viewLayout()->addLayout(top);

    if (m_limit > 0) {
        auto *limitHint = new LumoraQt::CaptionLabel(
            translated("勾选要添加的信号，可切换连接或报文 ID 继续选择。最多添加 %1 路。").arg(m_limit), panel);
        limitHint->setWordWrap(true);
        viewLayout()->addWidget(limitHint);
    }
    m_hintLabel = new LumoraQt::CaptionLabel(panel);
    m_hintLabel->setWordWrap(true);
    m_hintLabel->hide();
    viewLayout()->addWidget(m_hintLabel);

    auto *sampleRow = new QHBoxLayout;
    auto *sampleLabel = new LumoraQt::BodyLabel(translated("样例报文"), panel);
    m_sampleEdit = new LumoraQt::LineEdit(panel);
    m_sampleEdit->setObjectName(QStringLiteral("canSignalSample"));
    m_sampleEdit->setAccessibleName(sampleLabel->text());
    m_sampleEdit->setPlaceholderText(translated("HEX 数据或带 ID 的报文，如 01 20 或 201#0120"));
    m_sampleEdit->setClearButtonEnabled(true);
    sampleLabel->setBuddy(m_sampleEdit);
    sampleRow->addWidget(sampleLabel);
    sampleRow->addWidget(m_sampleEdit, 1);
    viewLayout()->addLayout(sampleRow);
    m_sampleStatus = new LumoraQt::CaptionLabel(panel);
    m_sampleStatus->setObjectName(QStringLiteral("canSignalSampleStatus"));
    m_sampleStatus->setWordWrap(true);
    m_sampleStatus->hide();
    viewLayout()->addWidget(m_sampleStatus);

    m_split = new QBoxLayout(QBoxLayout::LeftToRight);
    m_split->setSpacing(16);
    auto *left = new QVBoxLayout;
    left->setSpacing(8);
    auto *mapTitle = new LumoraQt::StrongBodyLabel(translated("CAN 报文位图"), panel);
    mapTitle->setMinimumHeight(32);
    left->addWidget(mapTitle);
    m_bitMap = makeCanBitMap(panel);
    left->addWidget(m_bitMap, 1);
    m_split->addLayout(left, 5);

    auto *right = new QVBoxLayout;
    right->setSpacing(8);
    auto *header = new QHBoxLayout;
    auto *tableTitle = new LumoraQt::StrongBodyLabel(translated("信号列表"), panel);
    tableTitle->setMinimumHeight(32);
    header->addWidget(tableTitle, 1);
    if (editMode) {
        m_addButton = new LumoraQt::PushButton(translated("添加信号"), panel);
        m_addButton->setObjectName(QStringLiteral("canSignalAdd"));
        m_editButton = new LumoraQt::PushButton(translated("编辑信号"), panel);
        m_editButton->setObjectName(QStringLiteral("canSignalEdit"));
        m_removeButton = new LumoraQt::PushButton(translated("删除信号"), panel);
        m_removeButton->setObjectName(QStringLiteral("canSignalRemove"));
        header->addWidget(m_addButton);
        header->addWidget(m_editButton);
        header->addWidget(m_removeButton);
    }
    right->addLayout(header);

    m_table = new LumoraQt::TableWidget(panel);
    m_table->setObjectName(QStringLiteral("canSignalRows"));
    m_table->setAccessibleName(translated("信号列表"));
    configureTablePanel(m_table, 30);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setAlternatingRowColors(true);
    m_table->setColumnCount(6);
    m_table->setHorizontalHeaderLabels({translated("信号"), translated("定义来源"), translated("起始位"),
                                        translated("位长度"), translated("字节序"), translated("解析值")});
    QHeaderView *columns = m_table->horizontalHeader();
    columns->setMinimumSectionSize(52);
    columns->setSectionResizeMode(QHeaderView::Interactive);
    columns->setStretchLastSection(true);
    const int widths[] = {185, 88, 68, 68, 108};
    for (int column = 0; column < 5; ++column)
        columns->resizeSection(column, widths[column]);
    enableHorizontalWheelScroll(m_table);
    right->addWidget(m_table, 1);
    m_detailsLabel = new LumoraQt::CaptionLabel(panel);
    m_detailsLabel->setObjectName(QStringLiteral("canSignalDetails"));
    m_detailsLabel->setWordWrap(true);
    m_detailsLabel->hide();
    right->addWidget(m_detailsLabel);
    m_split->addLayout(right, 6);
    viewLayout()->addLayout(m_split, 1);

    // The handlers are connected after the box got its entries and its index, so filling it did
    // not load a card; the one explicit loadCard() below does.
    if (m_connectionBox)
        connect(m_connectionBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
            // The new card may define the message of the typed sample, so the sample is matched
            // again once the new message list stands.
            loadCard(QString());
            sampleChanged();
        });
    connect(m_messageBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this] { showMessage(QString()); });
    connect(m_searchEdit, &QLineEdit::textChanged, this, [this] { applySearchFilter(std::nullopt, QString()); });
    connect(m_sampleEdit, &QLineEdit::textChanged, this, [this] { sampleChanged(); });
    connect(m_table, &QTableWidget::currentCellChanged, this, [this] { updateSelection(true); });
    if (m_limit > 0)
        connect(m_table, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) { selectForBatch(item); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this](int row) { rowDoubleClicked(row); });
    connect(m_bitMap, &BitMapView::bitClicked, this, [this](int bit) { bitClicked(bit); });
    if (textButton)
        connect(textButton, &QPushButton::clicked, this, [this] { editText(); });
    if (editMode) {
        connect(m_addButton, &QPushButton::clicked, this, [this] { editSignal(-1); });
        connect(m_editButton, &QPushButton::clicked, this, [this] { editSignal(m_table->currentRow()); });
        connect(m_removeButton, &QPushButton::clicked, this, [this] { removeSignal(); });
    }
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::effectiveThemeChanged, this,
            [this] { updateSelection(false); });

    loadCard(selected);
    // Each inline signal starts out mapped to itself, from its current key to its key at opening.
    // Later renames move the entry, and edit() reports those where the two differ. This needs the
    // signals that loadCard() has just parsed.
    if (editMode)
        for (const InlineSignal &signal : std::as_const(m_inlineSignals)) {
            const QString key = inlineSignalKey(signal.id, signal.signal.name);
            m_keyMap.insert(key, key);
        }
}

CanSignalDialog::~CanSignalDialog() = default;

// There is no connection box in edit mode, where index 0 stands for the one card being edited. An
// index outside the list gives an empty source, so callers see empty properties rather than a bad
// access.
CanSignalSource CanSignalDialog::currentSource() const
{
    const int index = m_connectionBox ? m_connectionBox->currentIndex() : 0;
    return index >= 0 && index < m_sources.size() ? m_sources.at(index) : CanSignalSource();
}

bool CanSignalDialog::hasCurrentMessage() const
{
    const int index = m_messageBox->currentIndex();
    return index >= 0 && index < m_visibleIds.size();
}

CanId CanSignalDialog::currentId() const
{
    return hasCurrentMessage() ? m_visibleIds.at(m_messageBox->currentIndex()) : kNoMessageId;
}

// selected is a key or name to make current. When it is empty, the message shown so far stays
// current if the new card has its ID too.
void CanSignalDialog::loadCard(const QString &selected)
{
    const CanSignalSource source = currentSource();
    m_dbcError.clear();
    m_database = designerCanDatabase(m_project, source.properties.value(signalDialogKey("dbcFile")).toString(),
                                     &m_dbcError);
    setInlineText(source.properties.value(signalDialogKey("canSignals")).toString(), std::nullopt, selected);
}

void CanSignalDialog::setInlineText(const QString &text, std::optional<CanId> preferred, const QString &selected)
{
    m_inlineText = text;
    m_inlineError.clear();
    m_inlineSignals = parseInlineSignals(text, &m_inlineError).value_or(QList<InlineSignal>());
    m_signals = CanSignalSet::build(m_database, text, &m_inlineError);
    // If the set refuses the inline text, the second attempt uses the DBC alone, so message sizes
    // are still known. It gets no error pointer, so m_inlineError keeps the reason. The lines
    // parsed above stay in m_inlineSignals and are still listed.
    if (!m_signals)
        m_signals = CanSignalSet::build(m_database, QString());

    m_messageIds.clear();
    m_messageLabels.clear();
    // Known IDs are skipped. The DBC messages are added first, so an inline signal on a DBC
    // message does not replace the label that carries the message name.
    const auto addMessage = [this](const CanId &id, const QString &name) {
        if (m_messageIds.contains(id))
            return;
        m_messageIds.append(id);
        const QString idText = signalDialogIdText(id);
        m_messageLabels.append(name.isEmpty() ? idText : QStringLiteral("%1 · %2").arg(idText, name));
    };
    int bestRank = 0;
    // Looks for the message that holds the selected signal: a full key counts 2, a bare signal
    // name 1. Only a higher rank replaces an earlier hit, so among several messages with a signal
    // "Speed" the first is taken, and an exact key found later still beats it.
    const auto rank = [&](const CanId &id, const QString &key, const QString &name) {
        if (selected.isEmpty())
            return;
        const int found = key == selected ? 2 : name == selected ? 1 : 0;
        if (found > bestRank) {
            bestRank = found;
            preferred = id;
        }
    };
    if (m_database) {
        for (const CanMessageDef &message : m_database->messages) {
            addMessage(message.id, message.name);
            if (m_messageMode && message.name == selected)
                preferred = message.id;
            for (const CanSignalDef &def : message.signalDefs)
                rank(message.id, message.name + QLatin1Char('.') + def.name, def.name);
        }
    }
    for (const InlineSignal &signal : std::as_const(m_inlineSignals)) {
        addMessage(signal.id, QString());
        rank(signal.id, inlineSignalKey(signal.id, signal.signal.name), signal.signal.name);
    }
    // An ID text is the form in which selection() returns a message, so it overrides a hit by
    // name.
    if (m_messageMode)
        if (const std::optional<CanId> id = Can::parseId(selected))
            preferred = id;
    applySearchFilter(preferred, selected);
}

// Rebuilds the message box from the query and then shows the chosen message. preferred becomes
// current if it is visible, otherwise the first visible message takes over.
void CanSignalDialog::applySearchFilter(std::optional<CanId> preferred, const QString &selected)
{
    const QString query = m_searchEdit->text().trimmed();
    // The box and m_visibleIds still hold the former list at this point, so the current message
    // must be read before they are rebuilt below.
    if (!preferred && hasCurrentMessage())
        preferred = currentId();

    // Identifiers whose inline signals match, worked out once rather than per message.
    QSet<quint64> inlineMatches;
    if (!query.isEmpty())
        for (const InlineSignal &signal : std::as_const(m_inlineSignals))
            if (signalDialogContains(signal.signal.name, query))
                inlineMatches.insert(canIdKey(signal.id));
    m_visibleIds.clear();
    QStringList labels;
    for (int i = 0; i < m_messageIds.size(); ++i) {
        const CanId &id = m_messageIds.at(i);
        bool visible = query.isEmpty() || signalDialogContains(m_messageLabels.at(i), query)
                       || inlineMatches.contains(canIdKey(id));
        if (!visible && m_database)
            if (const CanMessageDef *message = m_database->find(id))
                visible = std::any_of(message->signalDefs.cbegin(), message->signalDefs.cend(),
                                      [&](const CanSignalDef &def) { return signalDialogContains(def.name, query); });
        if (visible) {
            m_visibleIds.append(id);
            labels.append(m_messageLabels.at(i));
        }
    }
    {
        // Clearing and refilling would fire currentIndexChanged with the box half filled, so its
        // signals are blocked and showMessage() is called once at the end.
        const QSignalBlocker blocker(m_messageBox);
        m_messageBox->clear();
        for (const QString &label : std::as_const(labels))
            m_messageBox->addItem(label);
        // indexOf() gives -1 for a message that was filtered out, which max() turns into the first
        // entry. With an empty list the index becomes -1, meaning no current message.
        const int position = preferred ? int(m_visibleIds.indexOf(*preferred)) : -1;
        m_messageBox->setCurrentIndex(m_visibleIds.isEmpty() ? -1 : std::max(0, position));
        m_messageBox->setEnabled(!m_visibleIds.isEmpty());
    }

    // Errors go before hints: the inline text first, then the DBC, then the advice on an empty
    // list or an empty search.
    QString hint = m_inlineError;
    if (hint.isEmpty())
        hint = m_dbcError;
    if (hint.isEmpty()) {
        if (m_messageIds.isEmpty())
            hint = translated("请先加载 DBC 或定义 CAN 信号");
        else if (m_visibleIds.isEmpty())
            hint = translated("没有匹配的报文或信号");
    }
    m_hintLabel->setText(hint);
    m_hintLabel->setVisible(!hint.isEmpty());
    showMessage(selected);
}

void CanSignalDialog::showMessage(const QString &selected)
{
    m_rows.clear();
    const QString query = m_searchEdit->text().trimmed();
    const bool current = hasCurrentMessage();
    const CanId id = currentId();
    // When the query matches the message label itself, the whole message is listed. Otherwise only
    // the matching signals are: "speed" typed for a message labelled "201 · Engine" leaves just
    // the signals with speed in their name.
    const bool matches = query.isEmpty() || signalDialogContains(m_messageBox->currentText(), query);
    const auto passes = [&](const CanSignalDef &def) { return matches || signalDialogContains(def.name, query); };
    if (current) {
        // DBC rows come first and carry -1 as their line, since they have none in the inline text.
        // Inline rows carry theirs, which editing and removing rely on.
        if (const CanMessageDef *message = m_database ? m_database->find(id) : nullptr)
            for (const CanSignalDef &def : message->signalDefs)
                if (passes(def))
                    m_rows.append(Row{def, message->name + QLatin1Char('.') + def.name, -1});
        for (const InlineSignal &signal : std::as_const(m_inlineSignals))
            if (signal.id == id && passes(signal.signal))
                m_rows.append(Row{signal.signal, inlineSignalKey(signal.id, signal.signal.name), signal.line});
    }

    // Check states, texts and the current cell are set below. Unblocked, they would run
    // selectForBatch() and updateSelection() while the table is still being filled.
    const QSignalBlocker blocker(m_table);
    m_table->setRowCount(0);
    m_table->setRowCount(int(m_rows.size()));
    const bool ticks = m_limit > 0 && m_inlineError.isEmpty() && m_dbcError.isEmpty();
    for (int row = 0; row < m_rows.size(); ++row) {
        const Row &entry = m_rows.at(row);
        auto *name = signalDialogItem(entry.def.name);
        if (ticks) {
            name->setFlags(name->flags() | Qt::ItemIsUserCheckable);
            name->setCheckState(selectedIndex(entry.key) >= 0 ? Qt::Checked : Qt::Unchecked);
        }
        m_table->setItem(row, 0, name);
        const QString origin = entry.isInline() ? translated("内联")
                               : m_editMode     ? translated("DBC · 只读")
                                                : QStringLiteral("DBC");
        m_table->setItem(row, 1, signalDialogItem(origin));
        m_table->setItem(row, 2, signalDialogItem(QString::number(entry.def.startBit)));
        m_table->setItem(row, 3, signalDialogItem(QString::number(entry.def.length)));
        m_table->setItem(row, 4, signalDialogItem(entry.def.motorola ? QStringLiteral("Motorola")
                                                                     : QStringLiteral("Intel")));
        m_table->setItem(row, 5, signalDialogItem(QString()));
    }
    // The full key decides first, because a bare name may occur both in the DBC and in the inline
    // text.
    int currentRow = -1;
    for (int row = 0; row < m_rows.size() && currentRow < 0; ++row)
        if (m_rows.at(row).key == selected)
            currentRow = row;
    // A name given twice (which the set refuses, yet both rows show) picks the later row.
    if (currentRow < 0 && !selected.isEmpty())
        for (int row = int(m_rows.size()) - 1; row >= 0; --row)
            if (m_rows.at(row).def.name == selected) {
                currentRow = row;
                break;
            }
    if (currentRow < 0 && !m_rows.isEmpty())
        currentRow = 0;
    if (currentRow >= 0)
        m_table->setCurrentCell(currentRow, 0);
    // The order counts: updateSelection() draws the map from the byte count and the bytes that
    // updateSample() works out.
    updateSample();
    updateSelection(true);
}

// Brings the map, the details line and the buttons in step with the current row. scrollToSignal is
// false where only the theme or the sample changed, so the map is not asked to scroll then.
void CanSignalDialog::updateSelection(bool scrollToSignal)
{
    const int rowIndex = m_table->currentRow();
    const Row *row = rowIndex >= 0 && rowIndex < m_rows.size() ? &m_rows.at(rowIndex) : nullptr;
    m_bitMap->setCanSignal(m_mapByteCount, m_sampleApplies ? &m_mapBytes : nullptr, row ? &row->def : nullptr,
                           scrollToSignal && row ? row->def.startBit : -1);

    QString details;
    if (row) {
        const CanSignalDef &def = row->def;
        const QString type = def.valueType == CanSignalDef::ValueType::Float    ? QStringLiteral("Float32")
                             : def.valueType == CanSignalDef::ValueType::Double ? QStringLiteral("Float64")
                             : def.isSigned                                     ? translated("有符号")
                                                                                : translated("无符号");
        details = translated("%1 · %2 · 比例 %3 · 偏移 %4")
                      .arg(row->key, type, signalDialogNumber(def.factor), signalDialogNumber(def.offset));
        if (!def.unit.isEmpty())
            details += translated(" · 单位 %1").arg(def.unit);
        // Equal limits, such as [0|0], are taken as no range and left out.
        if (def.minimum != def.maximum)
            details += translated(" · 范围 %1～%2").arg(signalDialogNumber(def.minimum), signalDialogNumber(def.maximum));
    }
    m_detailsLabel->setText(details);
    m_detailsLabel->setVisible(!details.isEmpty());

    if (m_editMode) {
        const bool inlineRow = row && row->isInline();
        // Removal stays possible while the inline text is in error, so that one of two signals
        // with the same name can be taken out. Adding and editing wait until the text is accepted
        // again.
        m_addButton->setEnabled(m_inlineError.isEmpty());
        m_editButton->setEnabled(inlineRow && m_inlineError.isEmpty());
        m_removeButton->setEnabled(inlineRow);
    }
    if (m_limit > 0)
        yesButton()->setText(translated("添加 %1 路").arg(m_batch.size()));
    yesButton()->setEnabled(okAllowed());
}

// Each role has its own condition: at least one tick, an inline text without error, or a complete
// single choice. A DBC error does not stop the editor from saving, while it does stop a single
// choice through selection().
bool CanSignalDialog::okAllowed() const
{
    if (m_limit > 0)
        return !m_batch.isEmpty();
    if (m_editMode)
        return m_inlineError.isEmpty();
    return selection().has_value();
}

// Empty in edit mode, since there is no connection box. In message mode the key is the ID text and
// the name is the box label; otherwise key and name come from the current row.
std::optional<CanSignalSelection> CanSignalDialog::selection() const
{
    if (!m_inlineError.isEmpty() || !m_dbcError.isEmpty())
        return std::nullopt;
    const CanSignalSource source = currentSource();
    const bool connection = m_connectionBox && m_connectionBox->currentIndex() >= 0;
    if (m_messageMode && connection && hasCurrentMessage())
        return CanSignalSelection{source.cardId, signalDialogIdText(currentId()), m_messageBox->currentText(),
                                  source.channel};
    const int row = m_table->currentRow();
    if (m_messageMode || !connection || row < 0 || row >= m_rows.size())
        return std::nullopt;
    return CanSignalSelection{source.cardId, m_rows.at(row).key, m_rows.at(row).def.name, source.channel};
}

// A tick belongs to card, channel and key together, so the same key on another connection counts
// as a different signal, and ticks survive a change of connection or message.
int CanSignalDialog::selectedIndex(const QString &key) const
{
    const CanSignalSource source = currentSource();
    for (int i = 0; i < m_batch.size(); ++i) {
        const CanSignalSelection &entry = m_batch.at(i);
        if (entry.connection == source.cardId && entry.subChannel == source.channel && entry.key == key)
            return i;
    }
    return -1;
}

void CanSignalDialog::selectForBatch(QTableWidgetItem *item)
{
    // updateSample() writes the value column and so raises itemChanged as well; only column 0
    // holds check boxes.
    if (!item || item->column() != 0 || item->row() < 0 || item->row() >= m_rows.size())
        return;
    const int row = item->row();
    const Row &entry = m_rows.at(row);
    const int index = selectedIndex(entry.key);
    const bool ticked = item->checkState() == Qt::Checked;
    if (ticked && index < 0) {
        // With a limit of 3 the fourth tick lands here and is taken back. The blocker keeps that
        // from coming in as another change.
        if (m_batch.size() >= m_limit) {
            const QSignalBlocker blocker(m_table);
            item->setCheckState(Qt::Unchecked);
            return;
        }
        const CanSignalSource source = currentSource();
        m_batch.append(CanSignalSelection{source.cardId, entry.key, entry.def.name, source.channel});
    } else if (!ticked && index >= 0) {
        m_batch.removeAt(index);
    }
    {
        const QSignalBlocker blocker(m_table);
        m_table->setCurrentCell(row, 0);
    }
    updateSelection(true);
}

// m_keyMap runs from the current key to the key at opening, and the result runs the other way. A
// signal opened as K1 and renamed to K2 is held as K2 to K1 and reported as K1 to K2; unchanged
// ones are left out.
CanSignalEdit CanSignalDialog::edit() const
{
    CanSignalEdit result;
    result.inlineSignals = m_inlineText;
    for (auto it = m_keyMap.cbegin(); it != m_keyMap.cend(); ++it)
        if (it.key() != it.value())
            result.keyChanges.insert(it.value(), it.key());
    return result;
}

void CanSignalDialog::resizeEvent(QResizeEvent *event)
{
    AppDialog::resizeEvent(event);
    // Below a width of 850 the map sits above the table, from 850 on beside it. The test covers a
    // resize that arrives before the constructor has made the split.
    if (m_split)
        m_split->setDirection(widget()->width() < 850 ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void CanSignalDialog::bitClicked(int bit)
{
    // Signals may overlap, so a click on a bit of the current signal keeps that signal. Otherwise
    // the first row covering the bit becomes current, and a bit that no row covers changes
    // nothing.
    const int current = m_table->currentRow();
    if (current >= 0 && current < m_rows.size() && m_rows.at(current).def.bitPositions().contains(bit))
        return;
    for (int row = 0; row < m_rows.size(); ++row)
        if (m_rows.at(row).def.bitPositions().contains(bit)) {
            m_table->setCurrentCell(row, 0);
            return;
        }
}

void CanSignalDialog::rowDoubleClicked(int row)
{
    if (m_editMode) {
        if (row >= 0 && row < m_rows.size() && m_rows.at(row).isInline())
            editSignal(row);
        return;
    }
    // A double click confirms only a single choice. With a batch it would close the dialog while
    // the user is still ticking.
    if (m_limit == 0 && yesButton()->isEnabled())
        yesButton()->click();
}

void CanSignalDialog::sampleChanged()
{
    m_sampleText = m_sampleEdit->text().trimmed();
    m_sample = Can::parseFrameSample(m_sampleText);
    // A sample with an ID jumps to its message. If that message is not listed or is already
    // current, updateSample() judges the sample against the message shown.
    if (m_sample.id && m_sample.error.isEmpty()) {
        const int position = int(m_visibleIds.indexOf(*m_sample.id));
        if (position >= 0 && position != m_messageBox->currentIndex()) {
            // The box's own handler shows that message with the sample.
            m_messageBox->setCurrentIndex(position);
            return;
        }
    }
    updateSample();
    updateSelection(false);
}

// Decides whether the sample applies to the current message, then sets the status line, the size
// of the map and the value column. A sample without an ID applies to whichever message is current;
// one with another ID only yields a note.
void CanSignalDialog::updateSample()
{
    const bool current = hasCurrentMessage();
    const CanId id = currentId();
    std::optional<CanSignalSet::Target> target;
    if (current && m_signals)
        target = m_signals->target(signalDialogIdText(id));
    m_mapBytes.clear();
    m_sampleApplies = false;
    const QString kind = target && target->j1939 ? QStringLiteral("TP")
                         : target && target->fd  ? QStringLiteral("CAN FD")
                                                 : QStringLiteral("CAN");
    const int defined = target ? target->length : 0;
    QString status;
    if (target)
        status = translated("%1 · 定义 %2 字节 · 单元格显示位编号").arg(kind).arg(defined);
    // A sample that did not parse is reported with its own error before its ID is compared, so a
    // typing mistake is not shown as a mismatch of IDs.
    if (!m_sampleText.isEmpty()) {
        if (!m_sample.error.isEmpty()) {
            status = m_sample.error;
        } else if (m_sample.id && (!current || !(*m_sample.id == id))) {
            status = translated("样例 ID %1 与当前报文不匹配").arg(signalDialogIdText(*m_sample.id));
        } else if (current) {
            m_mapBytes = m_sample.data;
            m_sampleApplies = true;
            status = translated("%1 · 样例 %2 字节 · 定义 %3 字节").arg(kind).arg(m_mapBytes.size()).arg(defined);
        }
    }
    // The larger count wins: 8 defined bytes with the sample 01 20 keep 8, and 12 sample bytes for
    // a definition of 8 give 12, so no sample byte falls outside the map.
    m_mapByteCount = std::max(defined, int(m_mapBytes.size()));
    m_sampleStatus->setText(status);
    m_sampleStatus->setVisible(!status.isEmpty());

    for (int row = 0; row < m_rows.size(); ++row) {
        QString text = QStringLiteral("—");
        if (m_sampleApplies) {
            const CanSignalDef &def = m_rows.at(row).def;
            const QVariant value = def.decode(m_mapBytes);
            if (value.isValid()) {
                text = displayString(value);
                if (!def.unit.isEmpty())
                    text += QLatin1Char(' ') + def.unit;
            } else {
                text = translated("样例过短");
            }
            const QString valueText = def.valueText(m_mapBytes);
            if (!valueText.isEmpty())
                text += QStringLiteral(" · ") + valueText;
        }
        if (QTableWidgetItem *item = m_table->item(row, 5))
            item->setText(text);
    }
}

void CanSignalDialog::editText()
{
    QPointer<AppDialog> dialog = new AppDialog(translated("内联信号文本"), this);
    dialog->setPreferredSize(QSize(730, 420));
    auto *editor = new LumoraQt::PlainTextEdit(dialog->widget());
    editor->setAccessibleName(translated("内联信号文本"));
    editor->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor->setPlaceholderText(QStringLiteral("201 ready : 0|1@1+ (1,0) [0|1] \"\""));
    editor->setPlainText(m_inlineText);
    dialog->viewLayout()->addWidget(editor, 1);
    auto *errorLabel = new LumoraQt::CaptionLabel(dialog->widget());
    errorLabel->setWordWrap(true);
    errorLabel->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    errorLabel->hide();
    dialog->viewLayout()->addWidget(errorLabel);
    dialog->setValidator([this, editor, errorLabel] {
        QString error;
        const bool built = CanSignalSet::build(m_database, editor->toPlainText(), &error).has_value();
        errorLabel->setText(built ? QString() : error);
        errorLabel->setVisible(!built && !error.isEmpty());
        return built;
    });
    const int code = dialog->exec();
    // A parent closing under the nested loop takes both dialogs with it.
    if (!dialog)
        return;
    // The editor is a child of the dialog, so its text is taken before the dialog is deleted.
    const QString text = editor->toPlainText();
    delete dialog.data();
    if (code != QDialog::Accepted)
        return;
    setInlineText(text, currentId(), QString());
    // Free text does not tell a rename from a removal plus an addition. Keys that are gone lose
    // their entry, so they are not reported as renamed; keys that remain keep their opening key.
    QSet<QString> keys;
    for (const InlineSignal &signal : std::as_const(m_inlineSignals))
        keys.insert(inlineSignalKey(signal.id, signal.signal.name));
    for (auto it = m_keyMap.begin(); it != m_keyMap.end();)
        it = keys.contains(it.key()) ? std::next(it) : m_keyMap.erase(it);
}

// A row of -1 adds a signal to the current message, any other row edits its own; DBC rows are
// read-only and return at once. The outcome is a new inline text that goes through
// setInlineText(), which rebuilds the rows.
void CanSignalDialog::editSignal(int row)
{
    const bool existing = row >= 0;
    if (existing && (row >= m_rows.size() || !m_rows.at(row).isInline()))
        return;
    InlineSignal edited;
    edited.id = currentId();
    QString formerKey;
    if (existing) {
        edited.signal = m_rows.at(row).def;
        edited.line = m_rows.at(row).line;
        formerKey = m_rows.at(row).key;
    } else {
        edited.line = -1;
        // A new signal is offered the lowest bit not used by a listed row: with bits 0 to 7 and 12
        // taken it starts at 8. The cap of 32767 bounds the search.
        QSet<int> taken;
        for (const Row &entry : std::as_const(m_rows))
            for (int bit : entry.def.bitPositions())
                taken.insert(bit);
        int start = 0;
        while (start < 32767 && taken.contains(start))
            ++start;
        // Every bit taken leaves 0, which the form's own checks then judge.
        edited.signal.startBit = taken.contains(start) ? 0 : start;
    }
    // Kept because the validator overwrites edited, and the former ID decides below whether this
    // still counts as a rename.
    const CanId formerId = edited.id;

    QPointer<AppDialog> dialog = new AppDialog(existing ? translated("编辑信号") : translated("添加信号"), this);
    dialog->setObjectName(QStringLiteral("canInlineSignalForm"));
    dialog->setPreferredSize(QSize(875, 694));
    const CanSignalDef &def = edited.signal;
    const QJsonObject binding{
        {signalDialogKey("canId"), signalDialogIdText(edited.id)},
        {signalDialogKey("canStartBit"), def.startBit},
        {signalDialogKey("canBitLength"), def.length},
        {signalDialogKey("canByteOrder"), def.motorola ? QStringLiteral("Motorola MSB") : QStringLiteral("Intel")},
        {signalDialogKey("canSigned"), def.isSigned},
        {signalDialogKey("canValueType"), valueTypeWordOf(def)},
        {signalDialogKey("canFactor"), def.factor},
        {signalDialogKey("canOffset"), def.offset},
    };
    const bool fd = m_sources.value(0).properties.value(signalDialogKey("canFd")).toBool(false);
    auto *form = new CanSignalForm(binding, dialog->widget(), m_signals ? &*m_signals : nullptr, fd, &def);
    dialog->viewLayout()->addWidget(form, 1);
    if (auto *sample = form->findChild<QLineEdit *>(QStringLiteral("canSignalSample")))
        sample->setText(m_sampleText);

    QString newText;
    dialog->setValidator([&] {
        const std::optional<CanSignalForm::Values> values = form->values();
        if (!values)
            return false;
        // Works on a copy: edited and newText change only once the whole text has been accepted,
        // so after a refusal the next attempt starts from the same line again.
        InlineSignal candidate = edited;
        candidate.id = values->identifier;
        candidate.signal = values->signal;
        QStringList lines = splitInlineLines(m_inlineText);
        const QString line = formatInlineSignal(candidate);
        // An edited line is replaced where it stands. A new one takes the place of an empty last
        // line: a text ending in a line feed splits into its lines plus an empty part, which is
        // overwritten, so no blank line appears in between. Otherwise the line is appended.
        if (existing && candidate.line < lines.size())
            lines[candidate.line] = line;
        else if (!existing && !lines.isEmpty() && lines.constLast().isEmpty())
            lines.last() = line;
        else
            lines.append(line);
        const QString text = lines.join(QLatin1Char('\n'));
        QString error;
        // Building the full set finds what the form cannot judge from one signal, such as a name
        // that is given twice.
        if (!CanSignalSet::build(m_database, text, &error)) {
            form->fail(error);
            return false;
        }
        edited = candidate;
        newText = text;
        return true;
    });
    const int code = dialog->exec();
    if (!dialog)
        return;
    delete dialog.data();
    if (code != QDialog::Accepted)
        return;
    const QString newKey = inlineSignalKey(edited.id, edited.signal.name);
    // A rename under the same ID carries the opening key along: K1 renamed to K2 and then to K3
    // ends as K3 to K1. With a new ID the entry is dropped, so the move is not reported as a key
    // change. Signals added in this dialog have no entry.
    if (existing && m_keyMap.contains(formerKey)) {
        const QString opening = m_keyMap.take(formerKey);
        if (edited.id == formerId)
            m_keyMap.insert(newKey, opening);
    }
    setInlineText(newText, edited.id, newKey);
}

void CanSignalDialog::removeSignal()
{
    const int row = m_table->currentRow();
    if (row < 0 || row >= m_rows.size() || !m_rows.at(row).isInline())
        return;
    // Lines behind the removed one move up, so the text is parsed again at the end, which gives
    // the remaining rows their new line numbers.
    QStringList lines = splitInlineLines(m_inlineText);
    if (m_rows.at(row).line < lines.size())
        lines.removeAt(m_rows.at(row).line);
    m_keyMap.remove(m_rows.at(row).key);
    setInlineText(lines.join(QLatin1Char('\n')), currentId(), QString());
}

// Replaces the validator set by the constructor, so the check for an inline error is repeated
// here. The review gets the edit as it would be saved and can refuse it by returning false.
void CanSignalDialog::reviewBeforeSave(CanSignalReview review)
{
    setValidator([this, review = std::move(review)] {
        if (!m_inlineError.isEmpty())
            return false;
        // No review to ask: the edit saves as it stands.
        return !review || review(edit(), this);
    });
}

namespace {

// Runs the dialog once; null when it was cancelled or its parent closed under it.
template<typename Result>
std::optional<Result> runCanSignalDialog(CanSignalDialog *raw, const std::function<Result(CanSignalDialog &)> &read)
{
    // The dialog is deleted here whatever the outcome. The guarded pointer is null if the parent
    // took the dialog along, and then nothing is read and the delete does nothing.
    QPointer<CanSignalDialog> dialog = raw;
    const int code = dialog->exec();
    std::optional<Result> result;
    if (dialog && code == QDialog::Accepted)
        result = read(*dialog);
    delete dialog.data();
    return result;
}

} // namespace

std::optional<CanSignalEdit> editCanSignals(const Project *project, const QJsonObject &card, QWidget *parent,
                                            const CanSignalReview &review)
{
    // card serves as the properties of the only source, so the DBC file, the inline signals and
    // the FD flag are read straight from it. The empty route plays no part without a connection
    // box.
    auto *dialog = new CanSignalDialog(project, {CanSignalSource{QString(), QString(), card, QString()}}, DataRoute(),
                                       QString(), true, parent);
    dialog->reviewBeforeSave(review);
    return runCanSignalDialog<CanSignalEdit>(dialog, [](CanSignalDialog &done) { return done.edit(); });
}

std::optional<CanSignalSelection> chooseCanSignal(const Project *project, const QJsonArray &widgets,
                                                  const DataRoute &route, const QString &current, QWidget *parent,
                                                  bool routeOnly)
{
    // routeOnly passes the route on to the source list as well; otherwise the route only selects
    // the entry shown first.
    auto *dialog = new CanSignalDialog(project, designerCanSources(widgets, routeOnly ? route : DataRoute()), route,
                                       current, false, parent);
    // selection() is itself optional, so the helper returns one optional inside another.
    // value_or() flattens them, and a cancelled dialog looks the same as an empty choice.
    return runCanSignalDialog<std::optional<CanSignalSelection>>(
               dialog, [](CanSignalDialog &done) { return done.selection(); })
        .value_or(std::nullopt);
}

QList<CanSignalSelection> chooseCanSignals(const Project *project, const QJsonArray &widgets, const DataRoute &route,
                                           int limit, QWidget *parent)
{
    // limit has to be above 0 for check boxes to appear; without them nothing enters the batch. A
    // cancelled dialog gives an empty list too.
    auto *dialog = new CanSignalDialog(project, designerCanSources(widgets, DataRoute()), route, QString(), false,
                                       parent, limit);
    return runCanSignalDialog<QList<CanSignalSelection>>(dialog, [](CanSignalDialog &done) { return done.batch(); })
        .value_or(QList<CanSignalSelection>());
}

std::optional<CanSignalSelection> chooseCanMessage(const Project *project, const QJsonArray &widgets,
                                                   const DataRoute &route, const QString &current, QWidget *parent,
                                                   bool routeOnly)
{
    auto *dialog = new CanSignalDialog(project, designerCanSources(widgets, routeOnly ? route : DataRoute()), route,
                                       current, false, parent, 0, true);
    return runCanSignalDialog<std::optional<CanSignalSelection>>(
               dialog, [](CanSignalDialog &done) { return done.selection(); })
        .value_or(std::nullopt);
}

} // namespace tmsl
