#include "widgets/frames/receive_frame_preview.h"
#include "widgets/frames/receive_frame_preview_internal.h"

#include "core/encoder/command_encoder.h"
#include "core/encoder/frame_template_rules.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/display_string.h"
#include "core/text/hex_text.h"
#include "core/text/text_codec.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "widgets/ui_helpers.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>

#include <algorithm>

namespace tmsl {

namespace {

// The word at index of a stored option list, translated; empty outside the list.
QString optionWord(const QStringList &words, qint64 index)
{
    return index >= 0 && index < words.size() ? translated(words.at(index)) : QString();
}

quint32 lengthFieldValue(const QByteArray &sample, const HexFrameLayout &layout, bool littleEndian)
{
    const auto byteAt = [&](qint64 at) { return quint32(quint8(sample.at(at))); };
    if (layout.lengthSize == 1)
        return byteAt(layout.lengthOffset);
    const quint32 first = byteAt(layout.lengthOffset);
    const quint32 second = byteAt(layout.lengthOffset + 1);
    return littleEndian ? (second << 8 | first) : (first << 8 | second);
}

} // namespace

QList<DecodedSpan> decodeSpans(const HexFrameConfig &config, const QByteArray &sample, const Message &message,
                               HexFrameParser::Issue issue, bool showConfigured)
{
    const HexFrameLayout layout = config.layout();
    const qint64 size = sample.size();
    const bool decodable = issue == HexFrameParser::NoIssue || issue == HexFrameParser::ChecksumIssue;
    QList<DecodedSpan> rows;
    qsizetype lengthRow = -1;

    if (!sample.isEmpty()) {
        for (const FrameByteSpan &span : frameEnvelopeSpans(layout, size)) {
            if (span.length <= 0 || span.offset < 0 || span.offset + span.length > size)
                continue;
            if (!decodable && span.kind != FrameByteKind::Header && span.kind != FrameByteKind::Length)
                continue;
            DecodedSpan row;
            row.span = span;
            switch (span.kind) {
            case FrameByteKind::Length:
                row.typeText = config.lengthCovers == 0 ? translated("数据长度")
                                                        : optionWord(HexOptions::lengthCovers(), config.lengthCovers);
                // The bytes were bounds-checked above; a field longer than two bytes reads its first two.
                row.valueText = translated("%1 字节").arg(lengthFieldValue(sample, layout, config.lengthLittleEndian));
                lengthRow = rows.size();
                break;
            case FrameByteKind::Checksum:
                row.typeText = optionWord(HexOptions::checksums(), int(config.checksum));
                row.valueText = issue == HexFrameParser::NoIssue ? translated("校验通过") : translated("校验值不匹配");
                break;
            default:
                row.typeText = translated("固定内容");
                break;
            }
            rows.append(row);
        }
    }

    const qint64 payloadEnd = decodable ? size - layout.footerSize - layout.checksumSize : size;

    if (!config.matchBytes.isEmpty() && config.matchOffset >= 0
        && qint64(config.matchOffset) + config.matchBytes.size() <= payloadEnd) {
        DecodedSpan row;
        row.span = {QStringLiteral("identifier"), translated("命令字"), config.matchOffset, config.matchBytes.size(),
                    FrameByteKind::Identifier, 0};
        row.typeText = translated("匹配 %1").arg(toHexString(config.matchBytes));
        if (sample.mid(config.matchOffset, config.matchBytes.size()) != config.matchBytes)
            row.valueText = translated("命令字不匹配");
        rows.append(row);
    }

    if (decodable || showConfigured) {
        bool merged = false;
        const QString lengthType = layout.lengthSize == 1 ? QStringLiteral("uint8") : QStringLiteral("uint16");
        for (qsizetype i = 0; i < config.fields.size(); ++i) {
            const HexField &field = config.fields.at(i);
            const qint64 start = layout.headerSize + field.offset;
            const qint64 end = start + field.size;
            if (lengthRow >= 0 && !merged && end <= payloadEnd && !field.name.isEmpty()
                && start == layout.lengthOffset && field.size == layout.lengthSize && field.type == lengthType
                && (field.size == 1 || field.littleEndian == config.lengthLittleEndian)
                && std::count_if(config.fields.cbegin(), config.fields.cend(),
                                 [&](const HexField &other) { return other.name == field.name; })
                       == 1) {
                DecodedSpan &row = rows[lengthRow];
                row.typeText = field.type + QStringLiteral(" · ") + row.typeText;
                row.fieldIndex = int(i);
                row.fieldLength = field.size;
                row.fieldName = field.name;
                merged = true;
                continue;
            }
            const bool inside = start >= 0 && end <= payloadEnd;
            DecodedSpan row;
            row.span = {QStringLiteral("rx:") + QString::number(i), field.name, start, decodable && inside ? qint64(field.size) : 0,
                        FrameByteKind::Field, int(i)};
            row.typeText = field.type;
            row.fieldIndex = int(i);
            row.fieldLength = field.size;
            row.fieldName = field.name;
            if (decodable && !inside && !showConfigured)
                row.valueText = translated("超出数据范围");
            else if (issue == HexFrameParser::NoIssue && message.contains(field.name))
                row.valueText = displayString(message.value(field.name));
            rows.append(row);
        }
    }

    std::stable_sort(rows.begin(), rows.end(),
                     [](const DecodedSpan &a, const DecodedSpan &b) { return a.span.offset < b.span.offset; });
    return rows;
}

qint64 examplePayloadLength(const HexFrameConfig &config)
{
    const HexFrameLayout layout = config.layout();
    const qint64 header = layout.headerSize;
    if (config.fixedLength > 0)
        return qint64(config.fixedLength) - header - layout.footerSize - layout.checksumSize;
    const qint64 lengthSize = layout.lengthSize > 0 && layout.lengthOffset >= 0 ? layout.lengthSize : 0;
    qint64 length = 3;
    if (lengthSize > 0)
        length = std::max(length, layout.lengthOffset - header);
    length = std::max(length, qint64(config.checksumStart) - header - lengthSize);
    for (const HexField &field : config.fields)
        length = std::max(length, qint64(field.offset) + field.size - lengthSize);
    if (!config.matchBytes.isEmpty())
        length = std::max(length, qint64(config.matchOffset) + config.matchBytes.size() - header - lengthSize);
    return length;
}

std::optional<QByteArray> examplePayload(const HexFrameConfig &config)
{
    const qint64 count = examplePayloadLength(config);
    if (count < 0 || count > 256)
        return std::nullopt;
    const HexFrameLayout layout = config.layout();
    const qint64 lengthSize = layout.lengthOffset >= 0 ? layout.lengthSize : 0;
    QByteArray payload(count + lengthSize, '\0');
    for (qint64 i = 0; i < count; ++i)
        payload[i] = char((i + 1) % 256);
    FrameTemplates::fillUnassignedMatchBytes(payload, {}, config);
    // The frame builder puts the length field back in.
    const qint64 at = layout.lengthOffset - layout.headerSize;
    if (lengthSize > 0 && at >= 0 && at <= payload.size() - lengthSize)
        payload.remove(at, lengthSize);
    return payload;
}

} // namespace tmsl

namespace tmsl {

// The sample editor; a paste reports the sample it replaced.
class ReceiveSampleEdit : public LumoraQt::PlainTextEdit {
public:
    ReceiveSampleEdit(ReceivePreview *preview, QWidget *parent) : LumoraQt::PlainTextEdit(parent), m_preview(preview) {}
    ~ReceiveSampleEdit() override = default;

protected:
    void insertFromMimeData(const QMimeData *source) override
    {
        const QString previous = m_preview->savedSample();
        LumoraQt::PlainTextEdit::insertFromMimeData(source);
        if (source && source->hasText())
            Q_EMIT m_preview->samplePasted(previous);
    }

private:
    ReceivePreview *m_preview;
};

namespace {

constexpr int kSpanKeyRole = Qt::UserRole;
constexpr int kFieldKeyRole = Qt::UserRole + 1;
constexpr int kNestedRole = Qt::UserRole + 2;
constexpr int kFieldIndexRole = Qt::UserRole + 3;
constexpr int kPathRole = Qt::UserRole + 4;

QTableWidgetItem *readOnlyItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

ReceivePreview::ReceivePreview(bool hexMode, QWidget *parent) : QWidget(parent), m_hexMode(hexMode)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);

    const QString caption = hexMode ? translated("示例报文（HEX）") : translated("示例报文");
    m_sampleActions = new QHBoxLayout;
    m_sampleActions->addWidget(new LumoraQt::BodyLabel(caption, this));
    m_sampleActions->addStretch(1);
    layout->addLayout(m_sampleActions);

    m_sampleEdit = new ReceiveSampleEdit(this, this);
    m_sampleEdit->setObjectName(hexMode ? QStringLiteral("receiveFrameSample") : QStringLiteral("receiveTextSample"));
    m_sampleEdit->setAccessibleName(caption);
    m_sampleEdit->setPlaceholderText(hexMode ? translated("粘贴一帧 HEX 报文") : translated("粘贴文本或 JSON 样例"));
    m_sampleEdit->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_sampleEdit->setFixedHeight(hexMode ? 38 : 78);
    layout->addWidget(m_sampleEdit);

    m_statusLabel = new LumoraQt::BodyLabel(this);
    m_statusLabel->setObjectName(QStringLiteral("receiveFrameSampleStatus"));
    m_statusLabel->setWordWrap(true);
    // Parser errors quote the project's own settings.
    m_statusLabel->setTextFormat(Qt::PlainText);
    if (hexMode) {
        auto *statusRow = new QHBoxLayout;
        statusRow->addWidget(m_statusLabel, 1);
        layout->addLayout(statusRow);
        m_diagram = new FrameDiagram(this, statusRow);
        m_bytesView = m_diagram->bytesView();
        layout->addWidget(m_diagram);
        m_coverage = new FrameCoveragePreview(this);
        layout->addWidget(m_coverage);
    } else {
        layout->addWidget(m_statusLabel);
    }

    m_bindingValueLabel = new LumoraQt::BodyLabel(this);
    m_bindingValueLabel->setObjectName(QStringLiteral("receiveBindingSampleValue"));
    m_bindingValueLabel->setTextFormat(Qt::PlainText);
    m_bindingValueLabel->setWordWrap(true);
    m_bindingValueLabel->hide();
    layout->addWidget(m_bindingValueLabel);

    m_fieldsTable = new LumoraQt::TableWidget(this);
    configureTablePanel(m_fieldsTable, 28);
    if (hexMode) {
        m_fieldsTable->setObjectName(QStringLiteral("receiveFrameFields"));
        m_fieldsTable->setColumnCount(5);
        m_fieldsTable->setHorizontalHeaderLabels({translated("字段"), translated("类型"), translated("整帧偏移"),
                                                  QStringLiteral("HEX"), translated("解析值")});
        const int widths[] = {150, 86, 88, 148};
        for (int column = 0; column < 4; ++column)
            m_fieldsTable->setColumnWidth(column, widths[column]);
    } else {
        m_fieldsTable->setObjectName(QStringLiteral("receiveTextFields"));
        m_fieldsTable->setColumnCount(2);
        m_fieldsTable->setHorizontalHeaderLabels({translated("字段或 JSON 路径"), translated("解析值")});
        m_fieldsTable->setColumnWidth(0, 240);
    }
    QHeaderView *header = m_fieldsTable->horizontalHeader();
    header->setMinimumSectionSize(52);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->installEventFilter(this);
    connect(m_fieldsTable->model(), &QAbstractItemModel::headerDataChanged, this, [this] { m_headerHeight = -1; });
    m_fieldsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fieldsTable->setMinimumHeight(116);
    layout->addWidget(m_fieldsTable, 1);
    // Without a stretch factor the stretch takes only what a hidden table leaves; a shown table
    // gets the whole height below the sample instead of half of it.
    layout->addStretch();

    connect(m_fieldsTable, &QTableWidget::currentCellChanged, this, [this](int row) {
        if (m_bytesView) {
            const QTableWidgetItem *item = row >= 0 ? m_fieldsTable->item(row, 0) : nullptr;
            m_bytesView->selectPart(item ? item->data(kSpanKeyRole).toString() : QString());
        }
        Q_EMIT selectionChanged();
    });
    if (m_bytesView) {
        connect(m_bytesView, &FrameBytesView::byteClicked, this, [this](int offset) {
            m_selectedByte = offset;
            if (m_configuredFields && !m_binding)
                m_bytesView->markRange(offset, 1);
            Q_EMIT selectionChanged();
        });
        connect(m_bytesView, &FrameBytesView::partClicked, this, [this](const QString &key) {
            for (int row = 0; row < m_fieldsTable->rowCount(); ++row) {
                QTableWidgetItem *item = m_fieldsTable->item(row, 0);
                if (!item || item->data(kSpanKeyRole).toString() != key)
                    continue;
                m_fieldsTable->setCurrentCell(row, 0);
                m_fieldsTable->scrollToItem(item, QAbstractItemView::PositionAtCenter);
                QWidget *ancestor = parentWidget();
                while (ancestor && !qobject_cast<QScrollArea *>(ancestor))
                    ancestor = ancestor->parentWidget();
                if (auto *area = qobject_cast<QScrollArea *>(ancestor); area && area->widget()) {
                    const QRect cell = m_fieldsTable->visualItemRect(item);
                    const QPoint centre =
                        m_fieldsTable->viewport()->mapTo(area->widget(), cell.center());
                    area->ensureVisible(centre.x(), centre.y(), 0, cell.height() / 2 + 2);
                }
                return;
            }
        });
    }
    connect(m_sampleEdit, &QPlainTextEdit::textChanged, this, [this] {
        m_sampleGenerated = false;
        refresh();
        Q_EMIT sampleEdited();
    });
}

ReceivePreview::~ReceivePreview() = default;

bool ReceivePreview::eventFilter(QObject *watched, QEvent *event)
{
    // What the header's own height hint is computed again for.
    if (m_fieldsTable && watched == m_fieldsTable->horizontalHeader()) {
        switch (event->type()) {
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::Polish:
        case QEvent::LanguageChange:
            m_headerHeight = -1;
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

int ReceivePreview::fieldsHeaderHeight()
{
    // Asking the header measures every section's text again, which a keystroke need not pay.
    if (m_headerHeight < 0)
        m_headerHeight = m_fieldsTable->horizontalHeader()->sizeHint().height();
    return m_headerHeight;
}

void ReceivePreview::setSettings(const QJsonObject &settings, std::optional<BindingEntry> binding,
                                 bool strictConversion, bool manualBytes)
{
    m_binding = std::move(binding);
    m_strictConversion = strictConversion;
    m_manualBytes = manualBytes;
    const bool changed = settings != m_settings;
    m_settings = settings;
    if (m_sampleGenerated && changed)
        generateSample();
    else
        refresh();
}

void ReceivePreview::loadFrameSample(const QJsonObject &settings, const std::optional<QString> &sample)
{
    const bool blocked = m_sampleEdit->blockSignals(true);
    m_fieldsTable->setCurrentCell(-1, -1);
    m_settings = settings;
    m_sampleGenerated = false;
    m_sampleEdit->setPlainText(sample.value_or(QString()));
    if (sample)
        refresh();
    else
        generateSample();
    m_sampleEdit->blockSignals(blocked);
}

void ReceivePreview::setSample(const QString &text)
{
    m_sampleGenerated = false;
    m_sampleEdit->setPlainText(text);
}

QString ReceivePreview::savedSample() const
{
    return m_sampleGenerated ? QString() : sampleText();
}

QString ReceivePreview::sampleText() const
{
    return m_sampleEdit->toPlainText();
}

void ReceivePreview::addSampleAction(QWidget *action)
{
    m_sampleActions->addWidget(action);
}

void ReceivePreview::showConfiguredFields()
{
    m_configuredFields = true;
}

QByteArray ReceivePreview::selectedSampleByte() const
{
    if (!m_hexMode || m_sampleGenerated || m_selectedByte < 0)
        return {};
    return m_bytesView->bytes().mid(m_selectedByte, 1);
}

int ReceivePreview::selectedSampleByteIndex() const
{
    return selectedSampleByte().isEmpty() ? -1 : m_selectedByte;
}

std::optional<std::pair<QString, bool>> ReceivePreview::selectedField() const
{
    const int row = m_fieldsTable->currentRow();
    const QTableWidgetItem *item = row >= 0 ? m_fieldsTable->item(row, 0) : nullptr;
    if (!item || item->data(kFieldKeyRole).toString().isEmpty())
        return std::nullopt;
    return std::pair{item->data(kFieldKeyRole).toString(), item->data(kNestedRole).toBool()};
}

int ReceivePreview::selectedHexField() const
{
    const int row = m_fieldsTable->currentRow();
    const QTableWidgetItem *item = m_hexMode && row >= 0 ? m_fieldsTable->item(row, 0) : nullptr;
    return item ? item->data(kFieldIndexRole).toInt() : -1;
}

void ReceivePreview::selectHexField(int index)
{
    if (index < 0)
        return;
    for (int row = 0; row < m_fieldsTable->rowCount(); ++row) {
        QTableWidgetItem *item = m_fieldsTable->item(row, 0);
        if (item && item->data(kFieldIndexRole).isValid() && item->data(kFieldIndexRole).toInt() == index) {
            m_fieldsTable->setCurrentCell(row, 0);
            m_fieldsTable->scrollToItem(item, QAbstractItemView::EnsureVisible);
            return;
        }
    }
}

void ReceivePreview::selectOnlyDecodedField()
{
    int found = -1;
    for (int row = 0; row < m_fieldsTable->rowCount(); ++row) {
        const QTableWidgetItem *item = m_fieldsTable->item(row, 0);
        if (!item || item->data(kFieldKeyRole).toString().isEmpty())
            continue;
        if (found >= 0)
            return;
        found = row;
    }
    if (found >= 0)
        m_fieldsTable->setCurrentCell(found, 0);
}

void ReceivePreview::locateBinding()
{
    if (m_bindingRow >= 0) {
        m_fieldsTable->setCurrentCell(m_bindingRow, 0);
        m_fieldsTable->scrollToItem(m_fieldsTable->item(m_bindingRow, 0), QAbstractItemView::EnsureVisible);
    } else if (m_bytesView) {
        m_bytesView->selectPart(QString());
        m_bytesView->locateMarkedRange();
    }
}

void ReceivePreview::refresh()
{
    m_bindingRow = -1;
    m_selectedByte = -1;
    if (m_hexMode)
        refreshHex();
    else
        refreshText();
    Q_EMIT selectionChanged();
}

void ReceivePreview::generateSample()
{
    if (!m_hexMode)
        return;
    const std::optional<HexFrameConfig> format = hexFrameConfig(m_settings);
    if (!format) {
        refresh();
        return;
    }
    const bool blocked = m_sampleEdit->blockSignals(true);
    m_sampleGenerated = true;
    const qint64 count = examplePayloadLength(*format);
    QByteArray sample;
    if (count >= 0 && count <= 256) {
        const QJsonValue defaults = m_settings.value(QString(FrameTemplates::SendDefaults));
        if (defaults.isObject() && !defaults.toObject().isEmpty()) {
            const CommandResult result = CommandEncoder::frameFromTemplateDefaults(m_settings);
            if (result.command)
                sample = result.command->payload;
        } else {
            const std::optional<QByteArray> payload = examplePayload(*format);
            if (payload)
                sample = buildHexFrame(*payload, format->header, format->footer, m_settings).value_or(QByteArray());
        }
    }
    m_sampleEdit->setPlainText(toHexString(sample));
    refresh();
    m_sampleEdit->blockSignals(blocked);
}

void ReceivePreview::refreshHex()
{
    QString status;
    std::optional<HexFrameConfig> format;
    if (!m_manualBytes) {
        if (m_format && m_formatSettings == m_settings) {
            format = m_format;
        } else {
            format = hexFrameConfig(m_settings, &status);
            m_format = format;
            m_formatSettings = m_settings;
        }
    }
    const std::optional<QByteArray> parsed = parseHex(sampleText());
    const QByteArray sample = parsed.value_or(QByteArray());
    Message message;
    bool decoded = false;
    int issue = -1;
    QByteArray computedChecksum;
    QList<DecodedSpan> rows;

    if (!m_manualBytes && format) {
        if (!parsed) {
            status = translated("示例中含有无效的 HEX 字符");
        } else if (sample.isEmpty()) {
            status = translated("输入一帧报文以查看解析结果");
        } else {
            HexFrameParser parser(*format);
            issue = parser.sampleIssue(sample, &computedChecksum);
            switch (issue) {
            case HexFrameParser::NoIssue: {
                const QList<Message> messages = parser.parse(sample);
                if (!messages.isEmpty())
                    message = messages.first();
                decoded = true;
                status = translated("解析通过 · %1 字节").arg(sample.size());
                break;
            }
            case HexFrameParser::HeaderIssue:
                status = translated("帧头不匹配");
                break;
            case HexFrameParser::MatchIssue:
                status = translated("命令字不匹配");
                break;
            case HexFrameParser::LengthIssue: {
                status = translated("整帧长度与配置不符");
                const int declared = parser.declaredLength(sample);
                if (format->maxFrameLength < declared)
                    status = translated("整帧长度超限 · 声明 %1 B · 模板上限 %2 B").arg(declared).arg(format->maxFrameLength);
                else if (declared >= 1 && declared != sample.size())
                    status = translated("整帧长度不符 · 收到 %1 B · 应为 %2 B").arg(sample.size()).arg(declared);
                break;
            }
            case HexFrameParser::FooterIssue:
                status = translated("帧尾不匹配");
                break;
            case HexFrameParser::ChecksumStartIssue:
                status = translated("校验起点超出了数据范围");
                break;
            default:
                status = translated("解析未通过 · %1 字节").arg(sample.size());
                break;
            }
            rows = decodeSpans(*format, sample, message, HexFrameParser::Issue(issue), m_configuredFields);
        }
        if (rows.isEmpty() && m_configuredFields)
            rows = decodeSpans(*format, {}, {}, HexFrameParser::LengthIssue, true);
    } else if (m_manualBytes) {
        if (!parsed)
            status = translated("示例中含有无效的 HEX 字符");
        else if (sample.isEmpty())
            status = translated("输入一帧报文以查看解析结果");
        else
            status = translated("样例报文 · %1 字节").arg(sample.size());
    }

    // Header, length, command bytes, checksum and footer own the bytes fields overlap.
    QList<FrameByteSpan> spans;
    for (const DecodedSpan &row : rows)
        if (row.span.kind != FrameByteKind::Field)
            spans.append(row.span);
    for (const DecodedSpan &row : rows)
        if (row.span.kind == FrameByteKind::Field)
            spans.append(row.span);
    const HexFrameLayout layout =
        format && (decoded || issue == HexFrameParser::ChecksumIssue) ? format->layout() : HexFrameLayout{};
    m_bytesView->setFrame(sample, spans, layout, -1);
    m_diagram->setVisible(!sample.isEmpty());
    m_coverage->setFrame(sample, layout, computedChecksum);
    m_bytesView->markRange(0, 0);

    const int currentRow = m_fieldsTable->currentRow();
    const QTableWidgetItem *currentItem = currentRow >= 0 ? m_fieldsTable->item(currentRow, 0) : nullptr;
    const QString currentKey = currentItem ? currentItem->data(kSpanKeyRole).toString() : QString();
    // A keystroke in the sample mostly leaves the format's rows as they were: their items are then
    // written in place (a cell whose text stays emits nothing) instead of made again one by one.
    // The table is left as emptying it left it: no current cell and no selection.
    bool sameRows = m_fieldsTable->rowCount() == rows.size();
    for (int row = 0; sameRows && row < rows.size(); ++row) {
        const QTableWidgetItem *item = m_fieldsTable->item(row, 0);
        sameRows = item && item->data(kSpanKeyRole).toString() == rows.at(row).span.key;
    }
    {
        const QSignalBlocker blocker(m_fieldsTable);
        if (sameRows) {
            m_fieldsTable->setCurrentIndex(QModelIndex());
            m_fieldsTable->clearSelection();
        } else {
            m_fieldsTable->setRowCount(0);
            // The rows all at once: inserting them one by one made the view and its header lay out each.
            m_fieldsTable->setRowCount(int(rows.size()));
        }
    }
    // A row's item with its text; a new one goes into the table only once it is filled (put).
    const auto cell = [this, sameRows](int row, int column, const QString &text) {
        QTableWidgetItem *item = sameRows ? m_fieldsTable->item(row, column) : nullptr;
        if (!item)
            return readOnlyItem(text);
        item->setText(text);
        // What markBindingRow gave the row's first item before.
        for (const int role : {int(Qt::FontRole), int(Qt::AccessibleDescriptionRole)}) {
            if (column == 0 && item->data(role).isValid())
                item->setData(role, QVariant());
        }
        return item;
    };
    const auto put = [this](int row, int column, QTableWidgetItem *item) {
        if (m_fieldsTable->item(row, column) != item)
            m_fieldsTable->setItem(row, column, item);
    };
    const auto setRole = [](QTableWidgetItem *item, int role, const QVariant &value) {
        if (value.isValid() || item->data(role).isValid())
            item->setData(role, value);
    };
    int restoreRow = -1;
    for (int row = 0; row < rows.size(); ++row) {
        const DecodedSpan &decodedRow = rows.at(row);
        const FrameByteSpan &span = decodedRow.span;
        QString label = span.label;
        if (span.kind == FrameByteKind::Length && !decodedRow.fieldName.isEmpty() && decodedRow.fieldName != span.label)
            label = translated("%1（%2）").arg(decodedRow.fieldName, span.label);
        QTableWidgetItem *first = cell(row, 0, label);
        setRole(first, kSpanKeyRole, span.key);
        setRole(first, kFieldKeyRole,
                issue == HexFrameParser::NoIssue && span.length > 0 && !decodedRow.valueText.isEmpty()
                    ? QVariant(decodedRow.fieldName)
                    : QVariant());
        setRole(first, kFieldIndexRole, decodedRow.fieldIndex);
        put(row, 0, first);
        put(row, 1, cell(row, 1, decodedRow.typeText));
        const qint64 count = decodedRow.fieldIndex >= 0 ? decodedRow.fieldLength : span.length;
        QString offset = QString::number(span.offset);
        if (count >= 2)
            offset += QChar(0x2013) + QString::number(span.offset + count - 1);
        put(row, 2, cell(row, 2, offset));
        QTableWidgetItem *bytes = cell(row, 3, toHexString(sample.mid(span.offset, span.length)));
        bytes->setBackground(frameByteColor(span.kind, span.tint));
        put(row, 3, bytes);
        put(row, 4, cell(row, 4, decodedRow.valueText));
        if (restoreRow < 0 && !currentKey.isEmpty() && span.key == currentKey)
            restoreRow = row;
    }
    if (restoreRow >= 0)
        m_fieldsTable->setCurrentCell(restoreRow, 0);
    const int shownRows = std::clamp(int(rows.size()), 3, 6);
    m_fieldsTable->setMinimumHeight(fieldsHeaderHeight()
                                    + m_fieldsTable->verticalHeader()->defaultSectionSize() * shownRows
                                    + 2 * m_fieldsTable->frameWidth());
    m_fieldsTable->setVisible(!m_manualBytes && !rows.isEmpty());

    const auto selectFirst = [&](FrameByteKind kind) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).span.kind == kind) {
                m_fieldsTable->setCurrentCell(int(i), 0);
                return;
            }
        }
    };
    if (issue == HexFrameParser::LengthIssue)
        selectFirst(FrameByteKind::Length);
    else if (issue == HexFrameParser::ChecksumIssue)
        selectFirst(FrameByteKind::Checksum);

    if (!m_binding) {
        showBindingValue({}, {});
    } else if (m_binding->parseMode == ParseMode::HexBytes) {
        std::optional<std::pair<qsizetype, qsizetype>> range;
        if (!sample.isEmpty())
            range = m_binding->rawByteRange(sample);
        QString key = translated("手动取值");
        if (range && range->second > 0) {
            m_bytesView->markRange(range->first, range->second);
            key = range->second == 1
                      ? translated("整帧字节 %1").arg(range->first)
                      : translated("整帧字节 %1–%2").arg(range->first).arg(range->first + range->second - 1);
        }
        showBindingValue(key, range ? m_binding->extractFromRaw(sample) : QVariant());
    } else {
        const QString key = m_binding->parseMode == ParseMode::JsonPath ? m_binding->jsonPath : m_binding->key;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).fieldIndex >= 0 && rows.at(i).fieldName == key) {
                markBindingRow(int(i));
                m_bytesView->markRange(rows.at(i).span.offset, rows.at(i).span.length);
                break;
            }
        }
        showBindingValue(key, decoded ? m_binding->extractFromParsed(message) : QVariant());
    }

    if (decoded)
        m_statusLabel->setTextColor(QColor(0x0F, 0x6D, 0x3C), QColor(0x72, 0xD4, 0x99));
    else if (!parsed || (!m_manualBytes && (!format || !sample.isEmpty())))
        m_statusLabel->setTextColor(QColor(0xC4, 0x2B, 0x1C), QColor(0xFF, 0x99, 0xA4));
    else
        m_statusLabel->setTextColor(QColor(0x54, 0x54, 0x54), QColor(0xC4, 0xC4, 0xC4));
    m_statusLabel->setText(status);
}

void ReceivePreview::refreshText()
{
    QJsonObject settings = m_settings;
    settings.insert(QStringLiteral("encoding"), QStringLiteral("utf-8"));
    const QByteArray terminator = lineTerminator(settings);
    QByteArray bytes = sampleText().toUtf8();
    if (!terminator.isEmpty() && !bytes.endsWith(terminator))
        bytes += terminator;
    m_fieldsTable->setRowCount(0);
    QString error;
    const std::unique_ptr<Parser> parser = createParser(QStringLiteral("line"), settings, &error);
    QVariant bindingValue;
    const bool bindingReadsRecords = m_binding && m_binding->parseMode != ParseMode::DataPoint
                                     && m_binding->parseMode != ParseMode::HexBytes
                                     && m_binding->parseMode != ParseMode::CanSignal
                                     && m_binding->parseMode != ParseMode::S7;
    if (parser) {
        for (const Message &message : parser->feed(bytes)) {
            if (bindingReadsRecords) {
                const QVariant value = m_binding->extractFromParsed(message);
                if (value.isValid())
                    bindingValue = value;
            }
            for (const TextFieldValue &entry : textFieldValues(message)) {
                const int row = m_fieldsTable->rowCount();
                m_fieldsTable->insertRow(row);
                auto *first = readOnlyItem(entry.path);
                first->setData(kFieldKeyRole, entry.path);
                first->setData(kNestedRole, entry.nested);
                first->setData(kPathRole, entry.nested || (!entry.path.isEmpty() && !entry.path.contains(u'.')));
                m_fieldsTable->setItem(row, 0, first);
                m_fieldsTable->setItem(row, 1, readOnlyItem(displayString(entry.value)));
            }
        }
    }
    const int rowCount = m_fieldsTable->rowCount();
    if (!error.isEmpty())
        m_statusLabel->setText(error);
    else if (rowCount == 0)
        m_statusLabel->setText(translated("未解析出字段"));
    else
        m_statusLabel->setText(translated("解析出 %1 个字段或路径").arg(rowCount));

    if (!m_binding) {
        showBindingValue({}, {});
        return;
    }
    const bool byPath = m_binding->parseMode == ParseMode::JsonPath;
    const QString key = byPath ? m_binding->jsonPath : m_binding->key;
    for (int row = 0; row < rowCount; ++row) {
        const QTableWidgetItem *item = m_fieldsTable->item(row, 0);
        const bool eligible = byPath ? item->data(kPathRole).toBool() : !item->data(kNestedRole).toBool();
        if (eligible && item->text() == key) {
            markBindingRow(row);
            break;
        }
    }
    showBindingValue(key, bindingValue);
}

void ReceivePreview::markBindingRow(int row)
{
    m_bindingRow = row;
    QTableWidgetItem *item = m_fieldsTable->item(row, 0);
    if (!item)
        return;
    QFont font = item->font();
    font.setWeight(QFont::Bold);
    item->setFont(font);
    item->setData(Qt::AccessibleDescriptionRole, translated("当前取值字段"));
}

void ReceivePreview::showBindingValue(const QString &key, const QVariant &value)
{
    m_bindingValueLabel->setVisible(m_binding.has_value());
    if (!m_binding)
        return;
    QString text = translated("样例没有有效取值");
    if (value.isValid() && !value.isNull()) {
        const QString raw = displayString(value);
        const QVariant converted = m_binding->evaluateStrict(value);
        if (m_binding->expression.isEmpty())
            text = translated("样例值 %1").arg(raw);
        else if (converted.isValid())
            text = translated("样例值 %1 → %2").arg(raw, displayString(converted));
        else if (m_strictConversion)
            text = translated("样例值 %1 · 换算失败").arg(raw);
        else
            text = translated("样例值 %1 · 换算失败，显示原值").arg(raw);
    }
    m_bindingValueLabel->setText(translated("当前取值 · %1 · %2").arg(key, text));
}

} // namespace tmsl
