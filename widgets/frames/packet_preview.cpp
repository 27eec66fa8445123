#include "widgets/frames/packet_preview.h"

#include "core/can/can_signal_set.h"
#include "core/text/display_string.h"
#include "core/text/hex_text.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/bit_map_view.h"
#include "widgets/frames/frame_bytes_view.h"
#include "widgets/frames/modbus_packet_rows.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

constexpr int kBitRowHeight = 24;

BitMapView *bitMapOf(AppDialog *dialog, const char *name)
{
    auto *bits = new BitMapView(dialog->widget());
    bits->setObjectName(QString::fromLatin1(name));
    bits->verticalHeader()->setDefaultSectionSize(kBitRowHeight);
    return bits;
}

// Content width plus a margin, kept between the bounds.
void clampColumn(QTableWidget *table, int column, int minimum, int maximum)
{
    table->setColumnWidth(column, std::clamp(table->columnWidth(column) + 16, minimum, maximum));
}

void makeCurrent(QTableWidget *table, int row)
{
    if (row < 0 || row >= table->rowCount())
        return;
    table->setCurrentCell(row, 0);
    table->scrollToItem(table->item(row, 0), QAbstractItemView::EnsureVisible);
}

} // namespace

void openModbusPacketPreview(const QByteArray &bytes, const QString &parser, bool request, const Message &message,
                             const DataSource &source, QWidget *parent, PacketSaveCallback onPacket)
{
    const ModbusPacketProtocol protocol = modbusPacketProtocol(parser);
    const QString sampleText =
        protocol == ModbusPacketProtocol::Ascii ? QString::fromLatin1(bytes).trimmed() : toHexString(bytes);
    const QString title =
        modbusProtocolWord(protocol) + QStringLiteral(" · ") + (request ? translated("请求") : translated("响应"));
    AppDialog *dialog = packetDialog(title, sampleText, source, parent);
    dialog->setObjectName(QStringLiteral("modbusPacketPreview"));
    dialog->setPreferredSize(QSize(860, 585));

    const std::optional<ModbusPacketRows> decoded = modbusPacketRows(bytes, protocol, request, message);
    if (!decoded) {
        dialog->viewLayout()->addWidget(new LumoraQt::BodyLabel(translated("报文尚不完整或校验未通过"), dialog->widget()));
        dialog->viewLayout()->addStretch(1);
        dialog->open();
        return;
    }

    QList<FrameByteSpan> spans;
    for (const ModbusPacketRow &row : decoded->rows)
        spans.append(row.span);
    auto *bytesView = new FrameBytesView(dialog->widget());
    bytesView->setFrame(decoded->frame, spans, HexFrameLayout{}, -1);
    dialog->viewLayout()->addWidget(bytesView, 0);

    auto *table = packetTable({translated("字段"), translated("字节"), translated("解析值")}, dialog->widget());
    const bool bindable = bool(onPacket) && !request && !source.linkId.isEmpty();
    for (const ModbusPacketRow &row : decoded->rows) {
        packetRow(table, {row.label, row.bytesText, row.valueText});
        if (bindable && row.decoded && row.address >= 0) {
            const QJsonObject binding{{"parseMode", ParseMode::Modbus.toString()},
                                      {"sourceCardId", source.linkId},
                                      {"sourceEndpoint", source.endpoint},
                                      {"mbArea", decoded->area},
                                      {"mbRegIndex", row.address},
                                      {"mbSlaveFilter", decoded->slave}};
            table->item(table->rowCount() - 1, 0)->setData(Qt::UserRole, binding);
        }
    }
    table->resizeColumnsToContents();
    clampColumn(table, 0, 150, 240);
    clampColumn(table, 1, 110, 220);

    QObject::connect(table, &QTableWidget::currentCellChanged, bytesView,
                     [bytesView](int row) { bytesView->selectPart(row >= 0 ? QString::number(row) : QString()); });
    QObject::connect(bytesView, &FrameBytesView::partClicked, table, [table](const QString &key) {
        bool ok = false;
        const int row = key.toInt(&ok);
        makeCurrent(table, ok ? row : 0);
    });

    if (decoded->bitCount > 0) {
        BitMapView *bits = bitMapOf(dialog, "modbusPacketBits");
        const QByteArray data = decoded->frame.mid(decoded->bitDataOffset, decoded->bitDataLength);
        const int byteCount = int(data.size());
        bits->setBits(byteCount, &data, {}, -1);
        const int firstBitRow = decoded->firstBitRow;
        const int bitCount = decoded->bitCount;
        QObject::connect(table, &QTableWidget::currentCellChanged, bits, [bits, data, byteCount, firstBitRow, bitCount](int row) {
            const int bit = row - firstBitRow;
            if (row >= 0 && bit >= 0 && bit < bitCount)
                bits->setBits(byteCount, &data, {BitRange{bit, 1, frameByteColor(FrameByteKind::Field, 1)}}, bit);
            else
                bits->setBits(byteCount, &data, {}, -1);
        });
        QObject::connect(bits, &BitMapView::bitClicked, table, [table, firstBitRow, bitCount](int bit) {
            if (bit >= 0 && bit < bitCount)
                makeCurrent(table, firstBitRow + bit);
        });
        auto *row = new QHBoxLayout;
        row->addWidget(bits, 1);
        row->addWidget(table, 1);
        dialog->viewLayout()->addLayout(row, 1);
    } else {
        dialog->viewLayout()->addWidget(table, 1);
    }

    addPacketSaveAction(dialog, table, std::move(onPacket));
    dialog->open();
    makeCurrent(table, decoded->firstValueRow);
}

void openCanPacketPreview(const CanFrame &frame, std::shared_ptr<const CanSignalSet> signalSet,
                          const DataSource &source, QWidget *parent, PacketSaveCallback onPacket)
{
    const QString idText = Can::idText(frame.id, frame.extended);
    AppDialog *dialog = packetDialog(translated("CAN 报文试解析 · %1").arg(idText), Can::frameLine(frame), source, parent);
    dialog->setObjectName(QStringLiteral("canPacketPreview"));
    BitMapView *bits = bitMapOf(dialog, "canPacketBits");

    const bool hasData = !frame.remote && !frame.error;
    // One piece of a multi-frame transfer: its signals belong to the reassembled message.
    const bool segmentOnly = frame.isoTp && frame.transportFrames == 0;
    QList<CanSignalDef> definitions;
    QString messageName;
    CanId definitionId{frame.id, frame.extended};
    Message values;
    if (!segmentOnly && signalSet && hasData) {
        if (const auto target = signalSet->target(idText)) {
            definitions = target->signals;
            messageName = target->name;
            definitionId = target->definitionId;
            values = signalSet->decode(frame);
        }
    }

    auto *table = packetTable({translated("信号"), translated("起始位"), translated("位长度"), translated("解析值")},
                              dialog->widget());
    table->setAccessibleName(translated("信号列表"));
    const bool bindable = bool(onPacket) && !source.linkId.isEmpty();
    for (const CanSignalDef &def : std::as_const(definitions)) {
        const bool hasValue = values.contains(def.name);
        QString valueText = QStringLiteral("—");
        if (hasValue) {
            valueText = displayString(values.value(def.name));
            if (!def.unit.isEmpty())
                valueText += QLatin1Char(' ') + def.unit;
        }
        packetRow(table, {def.name, QString::number(def.startBit), QString::number(def.length), valueText});
        if (bindable && hasValue) {
            QJsonObject binding{{"parseMode", ParseMode::CanField.toString()},
                                {"key", messageName.isEmpty() ? inlineSignalKey(definitionId, def.name)
                                                              : messageName + QLatin1Char('.') + def.name},
                                {"sourceCardId", source.linkId}};
            if (!source.endpoint.isEmpty())
                binding.insert(QStringLiteral("sourceEndpoint"), source.endpoint);
            table->item(table->rowCount() - 1, 0)->setData(Qt::UserRole, binding);
        }
    }

    if (definitions.isEmpty() && !segmentOnly) {
        auto *note = new LumoraQt::BodyLabel(
            hasData ? translated("该报文 ID 没有信号定义") : translated("远程帧或错误帧没有可解析的数据"), dialog->widget());
        note->setWordWrap(true);
        dialog->viewLayout()->addWidget(note, 0);
    }
    auto *row = new QHBoxLayout;
    row->addWidget(bits, 2);
    row->addWidget(table, 3);
    dialog->viewLayout()->addLayout(row, 1);
    bits->setVisible(hasData);
    table->setVisible(!definitions.isEmpty());

    table->resizeColumnsToContents();
    clampColumn(table, 0, 175, 270);
    for (int column : {1, 2})
        table->setColumnWidth(column, std::max(table->columnWidth(column), 68));

    const QByteArray payload = frame.data;
    const int byteCount = int(payload.size());
    QObject::connect(table, &QTableWidget::currentCellChanged, bits, [bits, payload, byteCount, definitions](int row) {
        if (row >= 0 && row < definitions.size()) {
            const CanSignalDef &def = definitions.at(row);
            bits->setCanSignal(byteCount, &payload, &def, def.startBit);
        } else {
            bits->setCanSignal(byteCount, &payload, nullptr, -1);
        }
    });
    QObject::connect(bits, &BitMapView::bitClicked, table, [table, definitions](int bit) {
        const int current = table->currentRow();
        if (current >= 0 && current < definitions.size() && definitions.at(current).bitPositions().contains(bit))
            return;
        for (int row = 0; row < definitions.size(); ++row) {
            if (definitions.at(row).bitPositions().contains(bit)) {
                makeCurrent(table, row);
                return;
            }
        }
    });

    bits->setCanSignal(byteCount, &payload, nullptr, -1);
    if (!definitions.isEmpty())
        makeCurrent(table, 0);
    addPacketSaveAction(dialog, table, std::move(onPacket));
    dialog->open();
}

} // namespace tmsl
