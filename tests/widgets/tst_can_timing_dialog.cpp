// The CAN bit-timing calculator: rate texts, the candidate table and its register texts, triple
// sampling, the start from a card's custom timing, and copy and apply.
#include "widgets/can_timing_dialog.h"

#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/check_box.h"
#include "core/text/translation.h"
#include "kit/view/item_views.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QClipboard>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;

namespace {

// Builds the settings a dialog starts from. The defaults describe a 500 kbit/s card with an 87.5 %
// sample point and no custom timing, so a test overrides just what it is about.
CanSettings zlgSettings(const QString &model = QStringLiteral("USBCAN-II"), quint32 bitrate = 500000,
                        double samplePoint = 0.875, const QString &customTiming = {})
{
    CanSettings settings;
    settings.adapter = QStringLiteral("ZLG");
    settings.zlgModel = model;
    settings.bitrate = bitrate;
    // The settings hold the sample point as a fraction, while the dialog shows a percentage: 0.875
    // here reads as 87.5 in its spin box.
    settings.samplePoint = samplePoint;
    settings.customTiming = customTiming;
    return settings;
}

// The dialog's controls, found as a card or a test script finds them: by object name.
struct Calculator {
    // Must stay the first member. Members are initialised in declaration order, and the pointers
    // below are looked up inside this dialog. They don't own the controls, which are destroyed
    // with the dialog.
    CanTimingDialog dialog;
    LumoraQt::LineEdit *rate;
    LumoraQt::DoubleSpinBox *sample;
    LumoraQt::SpinBox *sjw;
    LumoraQt::DoubleSpinBox *error;
    LumoraQt::CheckBox *triple;
    LumoraQt::TableWidget *table;
    LumoraQt::CaptionLabel *status;
    QPushButton *copy;
    QPushButton *apply;

    // findChild returns null for a name or type that doesn't match. buildsItsControlsInOrder
    // checks each pointer once; the other tests use them straight away.
    explicit Calculator(const CanSettings &settings = zlgSettings(), QWidget *parent = nullptr)
        : dialog(settings, parent),
          rate(dialog.findChild<LumoraQt::LineEdit *>(QStringLiteral("timingCalculatorRate"))),
          sample(dialog.findChild<LumoraQt::DoubleSpinBox *>(QStringLiteral("timingCalculatorSample"))),
          sjw(dialog.findChild<LumoraQt::SpinBox *>(QStringLiteral("timingCalculatorSjw"))),
          error(dialog.findChild<LumoraQt::DoubleSpinBox *>(QStringLiteral("timingCalculatorError"))),
          triple(dialog.findChild<LumoraQt::CheckBox *>(QStringLiteral("timingCalculatorTriple"))),
          table(dialog.findChild<LumoraQt::TableWidget *>(QStringLiteral("timingCalculatorResults"))),
          status(dialog.findChild<LumoraQt::CaptionLabel *>(QStringLiteral("timingCalculatorStatus"))),
          copy(dialog.findChild<QPushButton *>(QStringLiteral("timingCalculatorCopy"))),
          apply(dialog.findChild<QPushButton *>(QStringLiteral("timingCalculatorApply")))
    {
    }

    // Texts of one table row in column order. A cell without an item reads as empty text, so a gap
    // shows up as a failed comparison rather than a crash.
    QStringList row(int index) const
    {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column) {
            const QTableWidgetItem *item = table->item(index, column);
            cells.append(item ? item->text() : QString());
        }
        return cells;
    }

    // A copy of the whole table as text. Tests take it before changing an input and compare it
    // afterwards, when the table's own items may have been replaced.
    QList<QStringList> rows() const
    {
        QList<QStringList> all;
        for (int index = 0; index < table->rowCount(); ++index)
            all.append(row(index));
        return all;
    }

    // Texts of one column from top to bottom. Unlike row(), it expects an item in every cell of
    // that column.
    QStringList column(int index) const
    {
        QStringList cells;
        for (int row = 0; row < table->rowCount(); ++row)
            cells.append(table->item(row, index)->text());
        return cells;
    }
};

// The two messages mark separate stages: this one is for text that can't be read as a rate or is
// out of range, the next for a valid rate that no register setting reaches within the allowed
// error.
const QString invalidRateText = QStringLiteral("请输入 1–1000000 bps 的波特率，例如 500k 或 1M");
const QString noTimingText = QStringLiteral("没有满足误差要求的时序，请调整速率或最大速率误差");

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Each test builds its own Calculator, so dialog state never carries over.
// The clipboard and installed translators belong to the application and do carry over, so the
// tests that touch them set or restore them.
class TstCanTimingDialog : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Fixes the layout, ranges and texts of a fresh dialog. The order of the table columns matters
    // beyond this test, because others address cells by number, such as 5 for TSEG2 and 7 for the
    // register text.
    void buildsItsControlsInOrder()
    {
        Calculator calculator;
        CanTimingDialog &dialog = calculator.dialog;
        QCOMPARE(dialog.objectName(), QStringLiteral("canTimingCalculator"));
        QCOMPARE(dialog.windowTitle(), QStringLiteral("CAN 位时序计算器"));
        QCOMPARE(dialog.preferredSize(), QSize(840, 600));
        QVERIFY(calculator.rate && calculator.sample && calculator.sjw && calculator.error && calculator.triple);
        QVERIFY(calculator.table && calculator.status && calculator.copy && calculator.apply);

        // The board label comes first after the heading, then the input grid.
        auto *board = qobject_cast<LumoraQt::BodyLabel *>(dialog.viewLayout()->itemAt(1)->widget());
        QVERIFY(board);
        QCOMPARE(board->text(), QStringLiteral("USBCAN-I/II · 晶振 16 MHz（位时序时钟 8 MHz）"));
        auto *grid = qobject_cast<QGridLayout *>(dialog.viewLayout()->itemAt(2)->layout());
        QVERIFY(grid);
        // Text of the label in a grid cell. A widget of another kind gives empty text, which then
        // fails the comparison. The cell itself must be occupied.
        const auto labelAt = [grid](int row, int column) {
            auto *label = qobject_cast<QLabel *>(grid->itemAtPosition(row, column)->widget());
            return label ? label->text() : QString();
        };
        QCOMPARE(labelAt(0, 0), QStringLiteral("目标波特率"));
        QCOMPARE(grid->itemAtPosition(0, 1)->widget(), calculator.rate);
        QCOMPARE(labelAt(0, 2), QStringLiteral("目标采样点"));
        QCOMPARE(grid->itemAtPosition(0, 3)->widget(), calculator.sample);
        QCOMPARE(labelAt(1, 0), QStringLiteral("SJW"));
        QCOMPARE(grid->itemAtPosition(1, 1)->widget(), calculator.sjw);
        QCOMPARE(labelAt(1, 2), QStringLiteral("最大速率误差"));
        QCOMPARE(grid->itemAtPosition(1, 3)->widget(), calculator.error);
        QCOMPARE(grid->itemAtPosition(1, 4)->widget(), calculator.triple);
        QCOMPARE(dialog.viewLayout()->itemAt(3)->widget(), calculator.table);
        // The table is the item that takes up spare height when the dialog grows.
        QCOMPARE(dialog.viewLayout()->stretch(3), 1);
        QCOMPARE(dialog.viewLayout()->itemAt(4)->widget(), calculator.status);

        QCOMPARE(calculator.rate->maxLength(), 32);
        QCOMPARE(calculator.rate->placeholderText(), QStringLiteral("500k / 125000 / 1M"));
        QCOMPARE(calculator.rate->text(), QStringLiteral("500k"));
        QCOMPARE(calculator.sample->minimum(), 1.0);
        QCOMPARE(calculator.sample->maximum(), 99.0);
        QCOMPARE(calculator.sample->decimals(), 2);
        QCOMPARE(calculator.sample->suffix(), QStringLiteral("%"));
        QCOMPARE(calculator.sample->value(), 87.5);
        QCOMPARE(calculator.sjw->minimum(), 1);
        // The register field for SJW has two bits and stores the value minus one, hence the range
        // 1 to 4.
        QCOMPARE(calculator.sjw->maximum(), 4);
        QCOMPARE(calculator.sjw->value(), 1);
        QCOMPARE(calculator.error->minimum(), 0.0);
        QCOMPARE(calculator.error->maximum(), 1.0);
        QCOMPARE(calculator.error->decimals(), 3);
        QCOMPARE(calculator.error->singleStep(), 0.05);
        QCOMPARE(calculator.error->suffix(), QStringLiteral("%"));
        QCOMPARE(calculator.error->value(), 0.1);
        QCOMPARE(calculator.triple->text(), QStringLiteral("三次采样"));
        QVERIFY(!calculator.triple->isChecked());

        QCOMPARE(calculator.table->columnCount(), 8);
        QStringList headers;
        for (int column = 0; column < 8; ++column)
            headers.append(calculator.table->horizontalHeaderItem(column)->text());
        QCOMPARE(headers, QStringList({QStringLiteral("实际速率(kbps)"), QStringLiteral("采样点"), QStringLiteral("速率误差"),
                                       QStringLiteral("BRP"), QStringLiteral("TSEG1"), QStringLiteral("TSEG2"),
                                       QStringLiteral("SJW"), QStringLiteral("BTR0,BTR1")}));
        // Cells can't be edited, which leaves the double-click free to apply a row.
        QCOMPARE(calculator.table->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(calculator.table->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(calculator.table->selectionMode(), QAbstractItemView::SingleSelection);
        QVERIFY(calculator.table->horizontalHeader()->stretchLastSection());
        QCOMPARE(calculator.table->horizontalHeader()->sectionResizeMode(0), QHeaderView::ResizeToContents);
        QVERIFY(calculator.status->wordWrap());

        // Copy sits at the left end of the button row; OK became "应用到卡片" and stays the default.
        QCOMPARE(calculator.copy->text(), QStringLiteral("复制参数"));
        // An auto-default button would become the default on gaining focus, and Enter would then
        // copy instead of apply.
        QVERIFY(!calculator.copy->autoDefault());
        QCOMPARE(dialog.buttonLayout()->itemAt(0)->widget(), calculator.copy);
        // Apply is the dialog's own accept button under another name, so clicking it goes through
        // the dialog's normal accept path.
        QCOMPARE(calculator.apply, dialog.yesButton());
        QCOMPARE(calculator.apply->text(), QStringLiteral("应用到卡片"));
        QVERIFY(calculator.apply->isDefault());
        QCOMPARE(dialog.cancelButton()->text(), QStringLiteral("取消"));
    }

    void rateTextsAreReadWithTheirUnit_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sameAs");
        QTest::newRow("500k") << QStringLiteral("500k") << QStringLiteral("500000");
        QTest::newRow("space and upper-case K") << QStringLiteral(" 500 K ") << QStringLiteral("500000");
        QTest::newRow("0.5M") << QStringLiteral("0.5M") << QStringLiteral("500000");
        QTest::newRow("lower-case m is mega") << QStringLiteral("0.5m") << QStringLiteral("500000");
        QTest::newRow("1M") << QStringLiteral("1M") << QStringLiteral("1000000");
        QTest::newRow("fraction of k") << QStringLiteral("83.333k") << QStringLiteral("83333");
    }

    // Checks a rate text by its effect: it must give the same table as the plain number in sameAs.
    // For example, 83.333k is 83.333 × 1000 = 83333. Setting the text is enough to recalculate; no
    // button is pressed.
    void rateTextsAreReadWithTheirUnit()
    {
        QFETCH(QString, text);
        QFETCH(QString, sameAs);
        Calculator calculator;
        calculator.rate->setText(sameAs);
        const QList<QStringList> expected = calculator.rows();
        // An unreadable text also empties the table, so two failures would compare as equal
        // without this check.
        QVERIFY(!expected.isEmpty());
        calculator.rate->setText(text);
        QCOMPARE(calculator.rows(), expected);
        QCOMPARE(calculator.status->text(),
                 QStringLiteral("共 %1 个结果，按速率和采样点误差排序；应用后点击连接才会生效").arg(expected.size()));
    }

    void badRatesEmptyTheTableAndDisableTheButtons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("status");
        QTest::newRow("unit word") << QStringLiteral("500kbps") << invalidRateText;
        // Exponents are refused even though 1e6 would equal the permitted maximum of 1000000.
        QTest::newRow("exponent") << QStringLiteral("1e6") << invalidRateText;
        QTest::newRow("negative") << QStringLiteral("-5") << invalidRateText;
        QTest::newRow("empty") << QString() << invalidRateText;
        QTest::newRow("above 1M") << QStringLiteral("1000001") << invalidRateText;
        QTest::newRow("zero") << QStringLiteral("0") << invalidRateText;
        QTest::newRow("huge number") << QStringLiteral("99999999999999999999999999999M") << invalidRateText;
        // 1 is within the accepted range, so the message differs. The slowest timing the registers
        // can express is 8 MHz / (64 × 25) = 5000 bit/s, from the largest prescaler and the
        // longest bit, far outside the 0.1 % error limit.
        QTest::newRow("1 bit/s is below every timing") << QStringLiteral("1") << noTimingText;
    }

    void badRatesEmptyTheTableAndDisableTheButtons()
    {
        QFETCH(QString, text);
        QFETCH(QString, status);
        Calculator calculator;
        // Both buttons start enabled because the first row is preselected. Checking this first
        // shows that the bad text is what disables them.
        QVERIFY(calculator.copy->isEnabled());
        QVERIFY(calculator.apply->isEnabled());
        calculator.rate->setText(text);
        QCOMPARE(calculator.table->rowCount(), 0);
        QCOMPARE(calculator.status->text(), status);
        QVERIFY(!calculator.copy->isEnabled());
        QVERIFY(!calculator.apply->isEnabled());
        // With no row there is no timing: selectedTiming() returns empty text and validate()
        // refuses, so disabling the buttons is not the only barrier to accepting.
        QCOMPARE(calculator.dialog.selectedTiming(), QString());
        QVERIFY(!calculator.dialog.validate());
    }

    void listsEveryExactTimingAt500kBestFirst()
    {
        Calculator calculator;
        // A bit lasts 1 + TSEG1 + TSEG2 quanta, and 8 MHz / 500 kbit/s leaves 16 clocks for it.
        // BRP 1 gives 16 quanta with TSEG2 from 1 to 8, so 8 rows; BRP 2 gives 8 quanta with TSEG2
        // from 1 to 6, so 6 rows. Together that is 14.
        QCOMPARE(calculator.table->rowCount(), 14);
        QCOMPARE(calculator.column(0), QStringList(14, QStringLiteral("500.000000")));
        QCOMPARE(calculator.column(2), QStringList(14, QStringLiteral("0.000000%")));
        // The sample point is (1 + 13) / 16 = 87.50 %. BTR0 holds SJW - 1 in its top two bits and
        // BRP - 1 below, giving 00. BTR1 holds TSEG2 - 1 = 1 in bits 4 to 6 and TSEG1 - 1 = 12 in
        // the low four bits, giving 1C.
        QCOMPARE(calculator.row(0), QStringList({"500.000000", "87.50%", "0.000000%", "1", "13", "2", "1", "00,1C"}));
        // (1 + 6) / 8 is also 87.50 %, so rate and sample point tie with row 0, and the smaller
        // BRP comes first.
        QCOMPARE(calculator.row(1), QStringList({"500.000000", "87.50%", "0.000000%", "2", "6", "1", "1", "01,05"}));
        // Equally far from 87.50 %: the higher sample point first.
        QCOMPARE(calculator.row(2), QStringList({"500.000000", "93.75%", "0.000000%", "1", "14", "1", "1", "00,0D"}));
        // (1 + 12) / 16 = 81.25 %, which is 6.25 points below the target, just as row 2 is 6.25
        // points above it.
        QCOMPARE(calculator.row(3), QStringList({"500.000000", "81.25%", "0.000000%", "1", "12", "3", "1", "00,2B"}));
        QCOMPARE(calculator.status->text(),
                 QStringLiteral("共 14 个结果，按速率和采样点误差排序；应用后点击连接才会生效"));
        // Filling the table selects the best row, so a timing can be applied without touching the
        // table.
        QCOMPARE(calculator.table->currentRow(), 0);
        QCOMPARE(calculator.dialog.selectedTiming(), QStringLiteral("00,1C"));
        QVERIFY(calculator.dialog.validate());
    }

    void inexactRatesShowTheirRealRateAndError()
    {
        Calculator calculator;
        calculator.rate->setText(QStringLiteral("83.333k"));
        QVERIFY(calculator.table->rowCount() > 0);
        // 8 MHz / (6 × 16) = 83333.333… bit/s, 4 ppm above the target.
        QCOMPARE(calculator.row(0).mid(0, 3), QStringList({"83.333333", "87.50%", "0.000400%"}));
        // No locale grouping even for the largest rates.
        calculator.rate->setText(QStringLiteral("1M"));
        // 8 MHz / (1 × 8) is exactly 1000000 bit/s, the first value in this column with four
        // digits before the point, where a grouping separator could appear.
        QCOMPARE(calculator.row(0).at(0), QStringLiteral("1000.000000"));
    }

    // A rowCount of -1 or an empty first text means that value is not checked for the row.
    void sjwLimitsTheShortestPhaseSegment_data()
    {
        QTest::addColumn<int>("sjw");
        QTest::addColumn<int>("rowCount");
        QTest::addColumn<int>("shortestTseg2");
        QTest::addColumn<QString>("first");
        // TSEG2 may not be shorter than SJW. At 500k this removes the two timings with TSEG2 1,
        // leaving 14 - 2 = 12. SJW 2 is stored as 1 in the top two bits of BTR0, which turns 00,1C
        // into 40,1C.
        QTest::newRow("SJW 2") << 2 << 12 << 2 << QStringLiteral("40,1C");
        QTest::newRow("SJW 3") << 3 << -1 << 3 << QString();
        QTest::newRow("SJW 4") << 4 << -1 << 4 << QString();
    }

    void sjwLimitsTheShortestPhaseSegment()
    {
        QFETCH(int, sjw);
        QFETCH(int, rowCount);
        QFETCH(int, shortestTseg2);
        QFETCH(QString, first);
        Calculator calculator;
        calculator.sjw->setValue(sjw);
        QVERIFY(calculator.table->rowCount() > 0);
        if (rowCount >= 0)
            QCOMPARE(calculator.table->rowCount(), rowCount);
        for (const QString &tseg2 : calculator.column(5)) {
            // The upper bound is the register's: TSEG2 has three bits and is stored minus one, so
            // 8 is the largest value.
            QVERIFY2(tseg2.toInt() >= shortestTseg2 && tseg2.toInt() <= 8, qPrintable(tseg2));
        }
        QCOMPARE(calculator.column(6), QStringList(calculator.table->rowCount(), QString::number(sjw)));
        if (!first.isEmpty())
            QCOMPARE(calculator.row(0).at(7), first);
    }

    void tripleSamplingSetsTheSamBitInEveryRow_data()
    {
        QTest::addColumn<double>("samplePoint");
        QTest::addColumn<QString>("plain");
        QTest::addColumn<QString>("tripled");
        QTest::newRow("87.50 %") << 87.5 << QStringLiteral("00,1C") << QStringLiteral("00,9C");
        // 37.50 % is 3 of 8 quanta: BRP 2, TSEG1 2 and TSEG2 5 give 01,41. Setting bit 7 makes 41
        // into C1, which contains a letter and so shows the case of the digits.
        QTest::newRow("37.50 %, upper-case digits") << 37.5 << QStringLiteral("01,41") << QStringLiteral("01,C1");
    }

    // Triple sampling may change only the register text. Rate, sample point, order and number of
    // rows must stay as they were, and clearing the box must bring back the same table.
    void tripleSamplingSetsTheSamBitInEveryRow()
    {
        QFETCH(double, samplePoint);
        QFETCH(QString, plain);
        QFETCH(QString, tripled);
        Calculator calculator;
        calculator.sample->setValue(samplePoint);
        const QList<QStringList> before = calculator.rows();
        QCOMPARE(before.first().at(7), plain);
        // Moves off the preselected row, so that the later check for row 0 shows the selection
        // being reset.
        calculator.table->setCurrentCell(3, 0);
        QCOMPARE(calculator.table->currentRow(), 3);

        calculator.triple->setChecked(true);
        const QList<QStringList> after = calculator.rows();
        QCOMPARE(after.size(), before.size());
        for (int row = 0; row < before.size(); ++row) {
            QCOMPARE(after.at(row).mid(0, 7), before.at(row).mid(0, 7));
            bool ok = false;
            // Without the comma the pair reads as one 16-bit number, BTR0 in the high byte: 00,1C
            // becomes 0x001C.
            const unsigned was = QString(before.at(row).at(7)).remove(QLatin1Char(',')).toUInt(&ok, 16);
            QVERIFY(ok);
            // Rebuilds the expected text with SAM, bit 7 of BTR1, set: 0x1C | 0x80 = 0x9C. Zero
            // padding and capitals match the table's format.
            QCOMPARE(after.at(row).at(7), QStringLiteral("%1,%2")
                                              .arg(was >> 8, 2, 16, QLatin1Char('0'))
                                              .arg((was & 0xFF) | 0x80, 2, 16, QLatin1Char('0'))
                                              .toUpper());
        }
        QCOMPARE(after.first().at(7), tripled);
        // A change of input refills the table and selects the best row again; the earlier choice
        // of row 3 is not kept.
        QCOMPARE(calculator.table->currentRow(), 0);
        QCOMPARE(calculator.dialog.selectedTiming(), tripled);
        calculator.copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), tripled);

        calculator.triple->setChecked(false);
        QCOMPARE(calculator.rows(), before);
    }

    // The first two rows take all their inputs from the register pair. In the others the pair is
    // missing, unreadable or not used for that model, so the dialog falls back to the settings'
    // rate and sample point, with SJW 1 and single sampling.
    void startsFromTheCardsCustomTiming_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<QString>("customTiming");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<double>("samplePoint");
        QTest::addColumn<int>("sjw");
        QTest::addColumn<bool>("triple");
        QTest::addColumn<QString>("first");
        QTest::newRow("register pair") << QStringLiteral("USBCAN-II") << QStringLiteral("00,1C")
                                       << QStringLiteral("500000.000") << 87.5 << 1 << false << QStringLiteral("00,1C");
        // 41 is SJW 2 and BRP 2. AB is SAM set, TSEG2 3 and TSEG1 12, so a bit has 16 quanta: 8
        // MHz / (2 × 16) = 250000 bit/s, sampled at 13 / 16 = 81.25 %.
        QTest::newRow("SJW and SAM decoded") << QStringLiteral("USBCAN-I") << QStringLiteral("41,AB")
                                             << QStringLiteral("250000.000") << 81.25 << 2 << true
                                             << QStringLiteral("41,AB");
        QTest::newRow("unknown model") << QStringLiteral("USBCAN-X") << QStringLiteral("00,1C")
                                       << QStringLiteral("250k") << 75.0 << 1 << false << QString();
        QTest::newRow("model names are case-sensitive") << QStringLiteral("usbcan-ii") << QStringLiteral("00,1C")
                                                        << QStringLiteral("250k") << 75.0 << 1 << false << QString();
        QTest::newRow("model of rate codes") << QStringLiteral("USBCAN-2E-U") << QStringLiteral("00,1C")
                                             << QStringLiteral("250k") << 75.0 << 1 << false << QString();
        QTest::newRow("CAN FD model") << QStringLiteral("USBCANFD-200U") << QStringLiteral("00,1C")
                                      << QStringLiteral("250k") << 75.0 << 1 << false << QString();
        QTest::newRow("no custom timing") << QStringLiteral("USBCAN-II") << QString() << QStringLiteral("250k")
                                          << 75.0 << 1 << false << QString();
        QTest::newRow("unreadable custom timing") << QStringLiteral("USBCAN-II") << QStringLiteral("zz")
                                                  << QStringLiteral("250k") << 75.0 << 1 << false << QString();
    }

    void startsFromTheCardsCustomTiming()
    {
        QFETCH(QString, model);
        QFETCH(QString, customTiming);
        QFETCH(QString, rate);
        QFETCH(double, samplePoint);
        QFETCH(int, sjw);
        QFETCH(bool, triple);
        QFETCH(QString, first);
        // The settings say 250000 and 0.75 in every case. In the register pair row the expected
        // 500000.000 and 87.5 can therefore come only from decoding 00,1C.
        Calculator calculator(zlgSettings(model, 250000, 0.75, customTiming));
        QCOMPARE(calculator.rate->text(), rate);
        QCOMPARE(calculator.sample->value(), samplePoint);
        QCOMPARE(calculator.sjw->value(), sjw);
        QCOMPARE(calculator.triple->isChecked(), triple);
        // Whatever the start values come from, they must produce results at once. Rows with an
        // empty first text check no more than that.
        QVERIFY(calculator.table->rowCount() > 0);
        if (!first.isEmpty())
            QCOMPARE(calculator.dialog.selectedTiming(), first);
    }

    // Tries to accept without a current row in two ways: with an empty table, and with a filled
    // table whose current cell was cleared.
    void applyNeedsASelectedRow()
    {
        QWidget window;
        window.resize(1000, 760);
        window.show();
        // On the heap with an explicit delete at the end. The dialog is a member of Calculator but
        // also a child of window, so it must be gone before window destroys its children.
        auto *calculator = new Calculator(zlgSettings(), &window);
        CanTimingDialog &dialog = calculator->dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        // open() returns at once, whereas exec() would block here until the dialog closed. The spy
        // is created first so that no finish is missed.
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        calculator->rate->setText(QStringLiteral("1"));
        QVERIFY(!dialog.validate());
        // Even a click that reaches the disabled button past its state must not accept.
        calculator->apply->setEnabled(true);
        calculator->apply->click();
        // Gives a close that is carried out by later events time to show up before the count is
        // read.
        QTest::qWait(50);
        QCOMPARE(finished.count(), 0);
        QVERIFY(dialog.isVisible());

        // A row that stops being current leaves nothing to apply.
        calculator->rate->setText(QStringLiteral("500k"));
        // Clears the current cell while the rows stay, so it is the selection and not the row
        // count that must switch the buttons off.
        calculator->table->setCurrentCell(-1, -1);
        QCOMPARE(dialog.selectedTiming(), QString());
        QVERIFY(!calculator->apply->isEnabled());
        QVERIFY(!calculator->copy->isEnabled());
        delete calculator;
    }

    void doubleClickAppliesThatRow()
    {
        QWidget window;
        window.resize(1000, 760);
        window.show();
        // Declared after window and therefore destroyed before it, which takes the dialog out of
        // window's children in time.
        Calculator calculator(zlgSettings(), &window);
        CanTimingDialog &dialog = calculator.dialog;
        QSignalSpy finished(&dialog, &QDialog::finished);
        dialog.open();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // Lets pending layout and show events finish, since the click position is computed from
        // the table's geometry.
        QCoreApplication::processEvents();

        QWidget *viewport = calculator.table->viewport();
        // Row 2 is not the preselected one, so its timing can be returned only if the click chose
        // it. The column doesn't matter, because whole rows are selected.
        const QRect cell = calculator.table->visualRect(calculator.table->model()->index(2, 3));
        // Mouse events are sent to the viewport at this point; a cell scrolled out of view would
        // not be hit.
        QVERIFY(viewport->rect().contains(cell.center()));
        QTest::mouseClick(viewport, Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, cell.center());
        QCOMPARE(calculator.table->currentRow(), 2);
        // wait() returns false if the signal came before it was called, so a dialog that closed
        // during the double-click is recognised by the count.
        QVERIFY(finished.wait(2000) || finished.count() == 1);
        QCOMPARE(finished.first().first().toInt(), int(QDialog::Accepted));
        // The choice can still be read after the dialog has closed, which is how a caller gets the
        // accepted timing.
        QCOMPARE(dialog.selectedTiming(), QStringLiteral("00,0D"));
    }

    void textsHaveEnglishEntries()
    {
        TableTranslator english;
        QVERIFY(english.loadTable(QString::fromLatin1(kEnglishTable)));
        // Installed before the dialog is built, because its labels, buttons and headers get their
        // texts during construction.
        QCoreApplication::installTranslator(&english);
        Calculator calculator;
        QCOMPARE(calculator.dialog.windowTitle(), QStringLiteral("CAN bit timing calculator"));
        QCOMPARE(calculator.triple->text(), QStringLiteral("Triple sampling"));
        QCOMPARE(calculator.apply->text(), QStringLiteral("Apply to card"));
        QCOMPARE(calculator.copy->text(), QStringLiteral("Copy parameters"));
        QCOMPARE(calculator.table->horizontalHeaderItem(0)->text(), QStringLiteral("Actual rate (kbps)"));
        QCOMPARE(calculator.status->text(),
                 QStringLiteral("14 results, sorted by rate and sample point error; after applying, click Connect for "
                                "them to take effect"));
        // The status text is set again on each recalculation, so the same dialog can show each
        // message in English.
        calculator.rate->setText(QStringLiteral("1"));
        QCOMPARE(calculator.status->text(),
                 QStringLiteral("No timing meets the error limit; adjust the rate or the maximum rate error"));
        calculator.rate->setText(QStringLiteral("x"));
        QCOMPARE(calculator.status->text(), QStringLiteral("Enter a bit rate from 1 to 1000000 bps, such as 500k or 1M"));
        // The translator is application-wide; left installed, it would turn the texts of later
        // dialogs into English.
        QCoreApplication::removeTranslator(&english);
    }

    void copyPutsTheSelectedRowOnTheClipboard()
    {
        Calculator calculator;
        // A known text first, so a value left by an earlier test can't pass for the copied one.
        QGuiApplication::clipboard()->setText(QStringLiteral("before"));
        // Selects a row other than the preselected one, by a cell outside the register column.
        // Copy must still take the register pair of that row.
        calculator.table->setCurrentCell(1, 4);
        calculator.copy->click();
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("01,05"));
        QVERIFY(!calculator.dialog.isVisible());
    }
};

// Supplies the program's entry point for this class. The .moc include below is needed because a
// Q_OBJECT class declared in a source file has its meta-object code compiled into that same file.
TMSL_TEST_MAIN(TstCanTimingDialog)
#include "tst_can_timing_dialog.moc"
