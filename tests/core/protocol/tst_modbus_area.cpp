/*
 * Pins the labels ModbusArea offers as options and the prefix each one maps to, with an empty
 * prefix for text that is not exactly one of the four.
 */
#include "core/protocol/modbus_area.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

class TstModbusArea : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void optionsLeaveOutTheBitArea()
    {
        QCOMPARE(ModbusArea::options(), (QStringList{"保持寄存器", "输入寄存器", "线圈", "离散输入"}));
        QVERIFY(!ModbusArea::options().contains(ModbusArea::HoldingRegisterBit.toString()));
    }

    void prefixes_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("prefix");
        QTest::newRow("holding") << "保持寄存器" << "hr";
        QTest::newRow("input") << "输入寄存器" << "ir";
        QTest::newRow("coil") << "线圈" << "co";
        QTest::newRow("discrete") << "离散输入" << "di";
        // The register bit label has no prefix of its own, matching its absence from the options.
        QTest::newRow("register bit") << "保持寄存器位" << "";
        QTest::newRow("empty") << "" << "";
        QTest::newRow("prefix itself") << "hr" << "";
        // The match takes the label as it is: one blank behind it already loses the prefix.
        QTest::newRow("trailing blank") << "线圈 " << "";
    }
    void prefixes()
    {
        QFETCH(QString, label);
        QFETCH(QString, prefix);
        QCOMPARE(ModbusArea::prefix(label), prefix);
    }
};

TMSL_TEST_APPLESS_MAIN(TstModbusArea)
#include "tst_modbus_area.moc"
