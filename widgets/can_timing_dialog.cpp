/*
 * Turns a target bit rate, sample point, SJW and error limit into a table of SJA1000 bit timings
 * and gives the chosen one as "BTR0,BTR1" text. The constructor fills the inputs from the channel
 * settings, connects them and runs calculate once; from then on each change of an input runs it
 * again. calculate replaces the candidate list and rebuilds the table, so that table row n shows
 * candidate n. The copy button, the validator and the enabled state of both buttons go through
 * selectedTiming, which uses that row match. The settings are only read here.
 */
#include "widgets/can_timing_dialog.h"

#include "core/can/zlg_tables.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "kit/view/item_views.h"
#include "widgets/ui_helpers.h"

#include <QClipboard>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidgetItem>
#include <QVBoxLayout>

#include <cmath>

namespace tmsl {

namespace {

// The SJA1000's bit-timing clock: the 16 MHz crystal halved.
constexpr double timingClockHz = 8000000.0;
// Bit 7 of BTR1: sample three times per bit.
constexpr quint16 samBit = 0x0080;

// "BTR0,BTR1", two upper-case hexadecimal digits each.
QString btrText(quint16 registerPair)
{
    // Zero padding keeps both halves at two digits: 0x001C gives "00,1C". The conversion yields
    // lower-case digits, hence toUpper at the end.
    return QStringLiteral("%1,%2")
        .arg(registerPair >> 8, 2, 16, QLatin1Char('0'))
        .arg(registerPair & 0xFF, 2, 16, QLatin1Char('0'))
        .toUpper();
}

// The item has no owner until setItem hands it to the table, which deletes it when the contents
// are cleared or replaced.
QTableWidgetItem *cell(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

} // namespace

CanTimingDialog::CanTimingDialog(const CanSettings &settings, QWidget *parent)
    : AppDialog(translated("CAN 位时序计算器"), parent)
{
    setObjectName(QStringLiteral("canTimingCalculator"));
    setPreferredSize(QSize(840, 600));

    QWidget *panel = widget();
    viewLayout()->addWidget(new LumoraQt::BodyLabel(translated("USBCAN-I/II · 晶振 16 MHz（位时序时钟 8 MHz）"), panel));

    rateEdit = new LumoraQt::LineEdit(panel);
    rateEdit->setObjectName(QStringLiteral("timingCalculatorRate"));
    rateEdit->setMaxLength(32);
    rateEdit->setPlaceholderText(QStringLiteral("500k / 125000 / 1M"));
    rateEdit->setText(CanAdapter::bitrateText(settings.bitrate));

    samplePointBox = new LumoraQt::DoubleSpinBox(panel);
    samplePointBox->setObjectName(QStringLiteral("timingCalculatorSample"));
    samplePointBox->setRange(1, 99);
    samplePointBox->setDecimals(2);
    samplePointBox->setSuffix(QStringLiteral("%"));
    // The setting is a fraction and the box shows percent, so 0.875 appears as 87.5. The range is
    // set first because a spin box clamps a new value to its current range.
    samplePointBox->setValue(settings.samplePoint * 100);

    sjwBox = new LumoraQt::SpinBox(panel);
    sjwBox->setObjectName(QStringLiteral("timingCalculatorSjw"));
    // BTR0 stores SJW minus one in two bits, which gives 1 to 4.
    sjwBox->setRange(1, 4);
    sjwBox->setValue(1);

    errorBox = new LumoraQt::DoubleSpinBox(panel);
    errorBox->setObjectName(QStringLiteral("timingCalculatorError"));
    errorBox->setRange(0, 1);
    errorBox->setDecimals(3);
    errorBox->setSingleStep(0.05);
    errorBox->setSuffix(QStringLiteral("%"));
    errorBox->setValue(0.1);

    tripleBox = new LumoraQt::CheckBox(translated("三次采样"), panel);
    tripleBox->setObjectName(QStringLiteral("timingCalculatorTriple"));
    tripleBox->setChecked(false);

    // A card that already has a custom register pair opens on that timing, so the user adjusts
    // what is in use rather than starting over.
    if (const zlg::Model *model = zlg::findModel(settings.zlgModel); model && !settings.customTiming.isEmpty()) {
        const std::optional<zlg::ChannelTiming> timing = zlg::channelTiming(*model, settings);
        // Without a register pair the inputs keep the plain bit rate and sample point set above.
        if (timing && timing->registerPair) {
            const quint16 pair = *timing->registerPair;
            const int btr0 = pair >> 8;
            const int btr1 = pair & 0xFF;
            // The registers hold each length minus one. For 0x001C, BTR0 is 0x00 and BTR1 is 0x1C:
            // BRP 1, TSEG1 13, TSEG2 2. With the fixed sync quantum that is 16 quanta, so 8 MHz /
            // 16 = 500000 bps, sampled after 14 of 16 quanta, at 87.5%.
            const int brp = (btr0 & 0x3F) + 1;
            const int tseg1 = (btr1 & 0x0F) + 1;
            const int tseg2 = ((btr1 >> 4) & 7) + 1;
            const int quanta = 1 + tseg1 + tseg2;
            // Three decimals keep the rate close when the division leaves a remainder: BRP 6 with
            // 16 quanta gives 83333.333. The text is in plain bps, which calculate accepts without
            // a unit.
            rateEdit->setText(QString::number(timingClockHz / (brp * quanta), 'f', 3));
            samplePointBox->setValue((1 + tseg1) * 100.0 / quanta);
            sjwBox->setValue((btr0 >> 6) + 1);
            tripleBox->setChecked(btr1 & samBit);
        }
    }

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(8);
    grid->addWidget(new LumoraQt::BodyLabel(translated("目标波特率"), panel), 0, 0);
    grid->addWidget(rateEdit, 0, 1);
    grid->addWidget(new LumoraQt::BodyLabel(translated("目标采样点"), panel), 0, 2);
    grid->addWidget(samplePointBox, 0, 3);
    grid->addWidget(new LumoraQt::BodyLabel(translated("SJW"), panel), 1, 0);
    grid->addWidget(sjwBox, 1, 1);
    grid->addWidget(new LumoraQt::BodyLabel(translated("最大速率误差"), panel), 1, 2);
    grid->addWidget(errorBox, 1, 3);
    grid->addWidget(tripleBox, 1, 4);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    viewLayout()->addLayout(grid);

    table = new LumoraQt::TableWidget(panel);
    table->setObjectName(QStringLiteral("timingCalculatorResults"));
    configureTablePanel(table, 38);
    table->setColumnCount(8);
    table->setHorizontalHeaderLabels({translated("实际速率(kbps)"), translated("采样点"), translated("速率误差"),
                                      QStringLiteral("BRP"), QStringLiteral("TSEG1"), QStringLiteral("TSEG2"),
                                      QStringLiteral("SJW"), QStringLiteral("BTR0,BTR1")});
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    // The kit's header sheet keeps room for a sort arrow at the right of every label, which the
    // header's own size hint leaves out unless it shows sort indicators; with none on any section
    // this only makes the headers wide enough to read.
    table->horizontalHeader()->setSortIndicatorShown(true);
    table->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    viewLayout()->addWidget(table, 1);

    statusLabel = new LumoraQt::CaptionLabel(panel);
    statusLabel->setObjectName(QStringLiteral("timingCalculatorStatus"));
    statusLabel->setWordWrap(true);
    viewLayout()->addWidget(statusLabel);

    copyButton = new LumoraQt::PushButton(translated("复制参数"), buttonGroup());
    copyButton->setObjectName(QStringLiteral("timingCalculatorCopy"));
    // An auto-default button in a dialog takes the Enter key while it has the focus; Enter is
    // meant for the apply button.
    copyButton->setAutoDefault(false);
    buttonLayout()->insertWidget(0, copyButton, 1, Qt::AlignVCenter);

    applyButton = yesButton();
    applyButton->setText(translated("应用到卡片"));
    applyButton->setObjectName(QStringLiteral("timingCalculatorApply"));
    applyButton->setDefault(true);

    setValidator([this] { return !selectedTiming().isEmpty(); });

    connect(copyButton, &QPushButton::clicked, this, [this] {
        const QString text = selectedTiming();
        if (!text.isEmpty())
            QGuiApplication::clipboard()->setText(text);
    });
    // The connections come after the inputs are filled and the table, label and buttons exist,
    // because calculate and updateSelection use all of them. No input signal has triggered a
    // calculation by then, hence the explicit call at the end.
    connect(table, &QTableWidget::itemSelectionChanged, this, &CanTimingDialog::updateSelection);
    // selectedTiming follows the current row, which can move without the selection changing.
    connect(table, &QTableWidget::currentCellChanged, this, &CanTimingDialog::updateSelection);
    // click does nothing on a disabled button, so a double click applies only while a timing is
    // selected.
    connect(table, &QTableWidget::cellDoubleClicked, applyButton, &QPushButton::click);
    connect(rateEdit, &QLineEdit::textChanged, this, &CanTimingDialog::calculate);
    connect(samplePointBox, &QDoubleSpinBox::valueChanged, this, &CanTimingDialog::calculate);
    connect(sjwBox, &QSpinBox::valueChanged, this, &CanTimingDialog::calculate);
    connect(errorBox, &QDoubleSpinBox::valueChanged, this, &CanTimingDialog::calculate);
    connect(tripleBox, &QCheckBox::toggled, this, &CanTimingDialog::calculate);

    calculate();
}

CanTimingDialog::~CanTimingDialog() = default;

// Gives the register text of the current row, or an empty string when there is none; callers use
// emptiness as the test for "nothing selected". The triple-sampling bit is added here as it is in
// the table's last column, so both show the same text: 0x001C becomes "00,9C".
QString CanTimingDialog::selectedTiming() const
{
    const int row = table->currentRow();
    // The upper bound matters while calculate runs: the candidates are replaced before the table
    // is resized, and a signal from the table can arrive with a row beyond the new list.
    if (row < 0 || row >= candidates.size())
        return {};
    quint16 pair = candidates.at(row).registerPair;
    if (tripleBox->isChecked())
        pair |= samBit;
    return btrText(pair);
}

void CanTimingDialog::calculate()
{
    // Accepts digits with an optional fraction and an optional k or M in either case; a sign or an
    // exponent does not match. "500k" becomes 500000, while "1.5M" matches but fails the 1000000
    // limit below.
    static const QRegularExpression ratePattern(QStringLiteral("^([0-9]+(?:\\.[0-9]+)?)\\s*([kKmM]?)$"));
    const QRegularExpressionMatch match = ratePattern.match(rateEdit->text().trimmed());
    double rate = 0;
    bool valid = false;
    if (match.hasMatch()) {
        const QString unit = match.captured(2);
        double multiplier = 1;
        if (unit.compare(QLatin1String("k"), Qt::CaseInsensitive) == 0)
            multiplier = 1000;
        else if (unit.compare(QLatin1String("m"), Qt::CaseInsensitive) == 0)
            multiplier = 1000000;
        rate = match.captured(1).toDouble() * multiplier;
        valid = std::isfinite(rate) && rate >= 1 && rate <= 1000000;
    }

    // Cleared before the check, so an invalid rate empties the table instead of leaving results of
    // the previous input.
    candidates.clear();
    if (valid) {
        // The box holds percent and the limit is passed in parts per million: 0.1% becomes 1000.
        // Rounding keeps a product just below a whole number from losing one.
        candidates = zlg::sjaTimingCandidates(rate, samplePointBox->value() / 100, sjwBox->value(),
                                              int(std::lround(errorBox->value() * 10000)));
    }

    const bool triple = tripleBox->isChecked();
    table->clearContents();
    table->setRowCount(int(candidates.size()));
    for (int row = 0; row < candidates.size(); ++row) {
        const zlg::SjaTimingCandidate &candidate = candidates.at(row);
        const CanTiming &timing = candidate.timing;
        // The leading 1 is the sync quantum, as in the constructor; TSEG1 and TSEG2 are real
        // lengths here, not register values.
        const double samplePoint = (1 + timing.tseg1) * 100.0 / (1 + timing.tseg1 + timing.tseg2);
        table->setItem(row, 0, cell(QString::number(candidate.bitRate / 1000, 'f', 6)));
        table->setItem(row, 1, cell(QString::number(samplePoint, 'f', 2) + QLatin1Char('%')));
        // The deviation is in parts per million, so 1000 shows as 0.100000%.
        table->setItem(row, 2, cell(QString::number(candidate.deviation / 10000, 'f', 6) + QLatin1Char('%')));
        table->setItem(row, 3, cell(QString::number(timing.brp)));
        table->setItem(row, 4, cell(QString::number(timing.tseg1)));
        table->setItem(row, 5, cell(QString::number(timing.tseg2)));
        table->setItem(row, 6, cell(QString::number(timing.sjw)));
        table->setItem(row, 7, cell(btrText(triple ? quint16(candidate.registerPair | samBit) : candidate.registerPair)));
    }
    // Each recalculation moves the choice back to the first row, since the old row number may now
    // mean another timing.
    if (!candidates.isEmpty())
        table->setCurrentCell(0, 0);

    // The list is empty for an invalid rate too, so that case is tested first to give the right
    // message.
    if (!valid)
        statusLabel->setText(translated("请输入 1–1000000 bps 的波特率，例如 500k 或 1M"));
    else if (candidates.isEmpty())
        statusLabel->setText(translated("没有满足误差要求的时序，请调整速率或最大速率误差"));
    else
        statusLabel->setText(translated("共 %1 个结果，按速率和采样点误差排序；应用后点击连接才会生效").arg(candidates.size()));

    // Needed even after setCurrentCell: if the current cell was already the first one, or the list
    // is empty, no signal need arrive to refresh the buttons.
    updateSelection();
}

void CanTimingDialog::updateSelection()
{
    const bool selected = !selectedTiming().isEmpty();
    copyButton->setEnabled(selected);
    applyButton->setEnabled(selected);
}

} // namespace tmsl
