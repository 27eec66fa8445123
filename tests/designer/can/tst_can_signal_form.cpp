// The CAN signal form in both modes: rows, value types, the sample decode, the bit map size and
// the checks of values.
#include "tests/designer/can/can_form_fixture.h"

#include <QApplication>

using namespace tmsl;
using namespace tmsl::test;

// Drives a CanSignalForm through its widgets and compares what the user would see with what
// readBinding() and values() return. The fifth constructor argument picks the mode: without a
// CanSignalDef the form edits a JSON binding, with one it edits an inline signal. Qt Test runs the
// slots one after another, and each test builds its own forms on the stack, so no state passes
// between them. Slots ending in _data only fill a table, and the slot of the same name without
// that suffix then runs once per row. Widgets are reached by object name or by row label through
// the fixture helpers, so renaming either in the form breaks these tests.
class CanSignalFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // With no keys to read, the form must still be usable: an 8-bit unsigned Intel field at bit 0
    // with scale 1 and offset 0, and no error showing before anything is typed. The last two
    // checks tell the modes apart, since the prefix field belongs to binding mode and the name
    // field to inline mode.
    void emptyBindingOpensOnDefaults()
    {
        CanSignalForm form(QJsonObject(), nullptr, nullptr, false);
        QCOMPARE(canEdit(&form, "canSignalFrameId")->text(), QString());
        QCOMPARE(canPart<LumoraQt::SpinBox>(&form, "canSignalStartBit")->value(), 0);
        QCOMPARE(canPart<LumoraQt::SpinBox>(&form, "canSignalBitLength")->value(), 8);
        QCOMPARE(canPart<LumoraQt::ComboBox>(&form, "canSignalByteOrder")->currentText(), QStringLiteral("Intel"));
        QCOMPARE(canPart<LumoraQt::ComboBox>(&form, "canSignalValueType")->currentText(), QStringLiteral("无符号"));
        QCOMPARE(canRowEdit(&form, QStringLiteral("比例"))->text(), QStringLiteral("1"));
        QCOMPARE(canRowEdit(&form, QStringLiteral("偏移"))->text(), QStringLiteral("0"));
        QCOMPARE(canFormError(&form), QString());
        QCOMPARE(canMapBytes(&form), 8);
        QVERIFY(!canChooserShown(&form));
        QCOMPARE(canPart<BitMapView>(&form, "canSignalBits")->accessibleName(), QStringLiteral("CAN 报文位图"));
        QVERIFY(canEdit(&form, "canSignalPrefix"));
        QVERIFY(!canEdit(&form, "canInlineName"));
    }

    // The value type decides which bit lengths are possible, and a stored length that breaks the
    // rule is corrected on load instead of being reported.
    void valueTypeSetsTheLengthRules_data()
    {
        // Column names and types must match the QFETCH calls exactly, as Qt Test looks the values
        // up by name at run time.
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("step");
        QTest::addColumn<bool>("scaled");

        // The stored 16 is overridden: float has one legal length, so minimum, maximum and value
        // all become 32.
        QTest::newRow("float") << QByteArray(R"({"canValueType":"float","canBitLength":16})") << 32 << 32 << 32 << 1
                               << true;
        QTest::newRow("double") << QByteArray(R"({"canValueType":"double"})") << 64 << 64 << 64 << 1 << true;
        // Text is counted in whole bytes, hence the step of 8 and the limit of 2040 bits, which is
        // 255 bytes. The stored 24 already fits and is kept.
        QTest::newRow("ASCII") << QByteArray(R"({"canValueType":"ASCII","canBitLength":24})") << 24 << 8 << 2040 << 8
                               << false;
        // A missing value type is treated as an integer, whose length is capped, so 100 becomes
        // 64.
        QTest::newRow("integer") << QByteArray(R"({"canBitLength":100})") << 64 << 1 << 64 << 1 << true;
    }

    void valueTypeSetsTheLengthRules()
    {
        QFETCH(QByteArray, binding);
        QFETCH(int, length);
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, step);
        QFETCH(bool, scaled);
        CanSignalForm form(QJsonDocument::fromJson(binding).object(), nullptr, nullptr, false);
        auto *box = canPart<LumoraQt::SpinBox>(&form, "canSignalBitLength");
        QCOMPARE(box->value(), length);
        QCOMPARE(box->minimum(), minimum);
        QCOMPARE(box->maximum(), maximum);
        QCOMPARE(box->singleStep(), step);
        QCOMPARE(canRowEdit(&form, QStringLiteral("比例"))->isEnabled(), scaled);
        QCOMPARE(canRowEdit(&form, QStringLiteral("偏移"))->isEnabled(), scaled);
    }

    // Text has no scale, so neither the stored factor 3 nor the unreadable text typed into the row
    // may block reading. The result is written with the neutral pair 1 and 0.
    void asciiIgnoresScaling()
    {
        CanSignalForm form(objectFromJson(R"({"canValueType":"ASCII","canFactor":3})"), nullptr, nullptr, false);
        canRowEdit(&form, QStringLiteral("比例"))->setText(QStringLiteral("not a number"));
        QString error;
        const std::optional<QJsonObject> binding = form.readBinding(&error);
        // QVERIFY2 returns from the slot on failure, so the dereferences below are not reached
        // with an empty optional.
        QVERIFY2(binding, qPrintable(error));
        QCOMPARE(binding->value(QLatin1String("canFactor")).toDouble(), 1.0);
        QCOMPARE(binding->value(QLatin1String("canOffset")).toDouble(), 0.0);
        QCOMPARE(binding->value(QLatin1String("canValueType")).toString(), QStringLiteral("ASCII"));
    }

    // The older-looking boolean canSigned alone, with no canValueType, must select the signed
    // entry and come back as true.
    void signedFlagSelectsSignedAndReadsBack()
    {
        CanSignalForm form(objectFromJson(R"({"canId":"123","canSigned":true,"canPrefix":" 62 f1 "})"), nullptr, nullptr, false);
        QCOMPARE(canPart<LumoraQt::ComboBox>(&form, "canSignalValueType")->currentText(), QStringLiteral("有符号"));
        const std::optional<QJsonObject> binding = form.readBinding(nullptr);
        QVERIFY(binding);
        // The whole object is compared, so a key added to or dropped from the written binding
        // fails here. Defaults are written out even though the input lacked them, and the prefix
        // loses its outer blanks but keeps its lower case.
        const QJsonObject expected = objectFromJson(R"({"canId":"123","canStartBit":0,"canBitLength":8,
            "canByteOrder":"Intel","canSigned":true,"canValueType":"","canFactor":1,"canOffset":0,"canPrefix":"62 f1"})");
        QCOMPARE(*binding, expected);
        canEdit(&form, "canSignalPrefix")->clear();
        // The key must stay present after clearing: value() on a missing key gives an undefined
        // value, which does not equal a string value.
        QCOMPARE(form.readBinding(nullptr)->value(QLatin1String("canPrefix")), QJsonValue(QString()));
    }

    // Binding mode accepts Motorola LSB and falls back to Intel for an order it does not know.
    // Inline mode offers two orders only, so there even Motorola LSB falls back to Intel.
    void byteOrdersOfEachMode()
    {
        CanSignalForm lsb(objectFromJson(R"({"canByteOrder":"Motorola LSB"})"), nullptr, nullptr, false);
        QCOMPARE(canPart<LumoraQt::ComboBox>(&lsb, "canSignalByteOrder")->currentData().toString(),
                 QStringLiteral("Motorola LSB"));
        CanSignalForm unknown(objectFromJson(R"({"canByteOrder":"Big"})"), nullptr, nullptr, false);
        QCOMPARE(canPart<LumoraQt::ComboBox>(&unknown, "canSignalByteOrder")->currentData().toString(),
                 QStringLiteral("Intel"));
        const CanSignalDef definition;
        CanSignalForm inlineForm(objectFromJson(R"({"canByteOrder":"Motorola LSB"})"), nullptr, nullptr, false, &definition);
        auto *orders = canPart<LumoraQt::ComboBox>(&inlineForm, "canSignalByteOrder");
        QCOMPARE(orders->count(), 2);
        QCOMPARE(orders->currentText(), QStringLiteral("Intel"));
        QVERIFY(!canEdit(&inlineForm, "canSignalPrefix"));
    }

    // Setting the text is enough to trigger the decode. The part before # fills the empty
    // identifier, and the default field, bits 0 to 7, covers the first byte 01, giving 1.
    void sampleFillsAnEmptyIdentifierAndDecodes()
    {
        CanSignalForm form(QJsonObject(), nullptr, nullptr, false);
        canEdit(&form, "canSignalSample")->setText(QStringLiteral("201#0120"));
        QCOMPARE(canEdit(&form, "canSignalFrameId")->text(), QStringLiteral("0x201"));
        QCOMPARE(canSampleStatus(&form), QStringLiteral("解析值 1"));
        QCOMPARE(canFirstByteHeader(&form), QStringLiteral("字节 0 · 01"));
    }

    // An identifier that is already set wins over the one in the sample. 202 is kept, the mismatch
    // is reported, and the header carries no byte value, so data of another message is not shown
    // as this one's.
    void sampleOfAnotherIdentifierShowsNoData()
    {
        CanSignalForm form(objectFromJson(R"({"canId":"202"})"), nullptr, nullptr, false);
        canEdit(&form, "canSignalSample")->setText(QStringLiteral("201#0120"));
        QCOMPARE(canEdit(&form, "canSignalFrameId")->text(), QStringLiteral("202"));
        QCOMPARE(canSampleStatus(&form), QStringLiteral("样例 ID 0x201 与当前报文不匹配"));
        QCOMPARE(canFirstByteHeader(&form), QStringLiteral("字节 0"));
    }

    // A field at bit 16 with 8 bits needs three bytes and the sample has two, so no value is
    // decoded, yet the bytes that did arrive still appear in the map. The sample also shows that
    // the identifier part may be left out.
    void shortSampleStillShowsItsBytes()
    {
        CanSignalForm form(objectFromJson(R"({"canStartBit":16})"), nullptr, nullptr, false);
        canEdit(&form, "canSignalSample")->setText(QStringLiteral("01 20"));
        QCOMPARE(canSampleStatus(&form), QStringLiteral("样例过短"));
        QCOMPARE(canFirstByteHeader(&form), QStringLiteral("字节 0 · 01"));
    }

    // The prefix is compared but not cut off: bit 0 still counts from the start of the message, so
    // the matching sample decodes its own prefix byte, 0x62, to 98.
    void sampleMustStartWithThePrefix()
    {
        CanSignalForm form(objectFromJson(R"({"canPrefix":"62"})"), nullptr, nullptr, false);
        canEdit(&form, "canSignalSample")->setText(QStringLiteral("01 20"));
        QCOMPARE(canSampleStatus(&form), QStringLiteral("样例报文与匹配前缀不符"));
        canEdit(&form, "canSignalSample")->setText(QStringLiteral("62 20"));
        QCOMPARE(canSampleStatus(&form), QStringLiteral("解析值 98"));
    }

    // The bit length is left at its default of 8 in all rows, so the bytes needed are (startBit +
    // 8) / 8: 2 for start bit 8 and 12 for start bit 88.
    void bitMapSizeFollowsChooserFieldAndMessage_data()
    {
        QTest::addColumn<bool>("fd");
        QTest::addColumn<bool>("withDbc");
        QTest::addColumn<QString>("canId");
        QTest::addColumn<int>("startBit");
        QTest::addColumn<int>("chosen");
        QTest::addColumn<bool>("shown");
        QTest::addColumn<int>("bytes");

        QTest::newRow("chooser 64, 2 bytes needed") << true << false << "123" << 8 << 64 << true << 64;
        // The field outgrows the choice: bits 88 to 95 end in the twelfth byte, so the map grows
        // to 12 instead of hiding part of the field.
        QTest::newRow("chooser 8, 12 bytes needed") << false << false << "123" << 88 << 8 << true << 12;
        QTest::newRow("FD message of the DBC") << true << true << "400" << 0 << 0 << false << 64;
        // The size of the known message overrides the FD flag passed to the form, giving 8 and not
        // 64.
        QTest::newRow("classic message of the DBC") << true << true << "123" << 0 << 0 << false << 8;
        QTest::newRow("classic channel, nothing known") << false << true << "555" << 0 << 0 << false << 8;
    }

    void bitMapSizeFollowsChooserFieldAndMessage()
    {
        QFETCH(bool, fd);
        QFETCH(bool, withDbc);
        QFETCH(QString, canId);
        QFETCH(int, startBit);
        QFETCH(int, chosen);
        QFETCH(bool, shown);
        QFETCH(int, bytes);
        const CanSignalSet set = formSignalSet();
        const QJsonObject binding{{QStringLiteral("canId"), canId}, {QStringLiteral("canStartBit"), startBit}};
        CanSignalForm form(binding, nullptr, withDbc ? &set : nullptr, fd);
        // Zero marks the rows that expect a hidden chooser, where no size is picked.
        if (chosen)
            canChooseBytes(&form, chosen);
        QCOMPARE(canChooserShown(&form), shown);
        QCOMPARE(canMapBytes(&form), bytes);
    }

    void focusStartsOnTheFirstFieldOfTheMode()
    {
        CanSignalForm binding(QJsonObject(), nullptr, nullptr, false);
        binding.show();
        // focusWidget() is null while no window of the application is active, so the check has to
        // wait for activation.
        QVERIFY(QTest::qWaitForWindowActive(&binding));
        QCOMPARE(QApplication::focusWidget(), canEdit(&binding, "canSignalFrameId"));
        binding.hide();

        const CanSignalDef definition;
        CanSignalForm inlineForm(QJsonObject(), nullptr, nullptr, false, &definition);
        inlineForm.show();
        QVERIFY(QTest::qWaitForWindowActive(&inlineForm));
        QCOMPARE(QApplication::focusWidget(), canEdit(&inlineForm, "canInlineName"));
    }

    // Emitting the signal directly tests the connection to the spin box without depending on where
    // the view paints bit 19.
    void clickedBitBecomesTheStartBit()
    {
        CanSignalForm form(QJsonObject(), nullptr, nullptr, false);
        Q_EMIT canPart<BitMapView>(&form, "canSignalBits")->bitClicked(19);
        QCOMPARE(canPart<LumoraQt::SpinBox>(&form, "canSignalStartBit")->value(), 19);
    }

    void inlineValuesAreChecked_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("minimum");
        QTest::addColumn<QString>("factor");
        QTest::addColumn<int>("startBit");
        QTest::addColumn<QString>("error");

        const QString badName = QStringLiteral("信号名称须以字母或下划线开头，只能包含字母、数字和下划线");
        const QString badScale = QStringLiteral("比例和偏移须为有效数字");
        QTest::newRow("name with blanks") << " speed " << "0" << "1" << 0 << QString();
        QTest::newRow("name begins with a digit") << "1abc" << "0" << "1" << 0 << badName;
        QTest::newRow("empty name") << "" << "0" << "1" << 0 << badName;
        QTest::newRow("empty minimum") << "speed" << "" << "1" << 0 << QStringLiteral("比例、偏移和范围须为有效数字");
        QTest::newRow("infinite minimum") << "speed" << "inf" << "1" << 0
                                          << QStringLiteral("比例、偏移和范围须为有效数字");
        // Start bit 64 plus 8 bits ends at 72, which is nine bytes, one more than the message has.
        QTest::newRow("past the DBC message") << "speed" << "0" << "1" << 64
                                              << QStringLiteral("信号超出 DBC 报文的 8 字节");
        QTest::newRow("factor inf") << "speed" << "0" << "inf" << 0 << badScale;
        // 1e400 looks like a normal number but exceeds the range of a double, about 1.8e308, so it
        // must be refused like inf.
        QTest::newRow("factor 1e400") << "speed" << "0" << "1e400" << 0 << badScale;
        QTest::newRow("factor nan") << "speed" << "0" << "nan" << 0 << badScale;
    }

    void inlineValuesAreChecked()
    {
        QFETCH(QString, name);
        QFETCH(QString, minimum);
        QFETCH(QString, factor);
        QFETCH(int, startBit);
        QFETCH(QString, error);
        const CanSignalSet set = formSignalSet();
        // Unit and maximum are set here and never edited in the form, so finding them in the
        // result shows that untouched fields survive. The definition and the set are declared
        // before the form that receives their addresses, and so outlive it.
        CanSignalDef definition;
        definition.unit = QStringLiteral("rpm");
        definition.maximum = 8000;
        const QJsonObject binding{{QStringLiteral("canId"), QStringLiteral("123")},
                                  {QStringLiteral("canStartBit"), startBit}};
        CanSignalForm form(binding, nullptr, &set, false, &definition);
        canEdit(&form, "canInlineName")->setText(name);
        canRowEdit(&form, QStringLiteral("最小值"))->setText(minimum);
        canRowEdit(&form, QStringLiteral("比例"))->setText(factor);
        const std::optional<CanSignalForm::Values> values = form.values();
        QCOMPARE(canFormError(&form), error);
        // An empty error and a returned value must go together: a rejected row may not yield
        // values, nor an accepted one leave a message.
        QCOMPARE(values.has_value(), error.isEmpty());
        if (values) {
            QCOMPARE(values->signal.name, QStringLiteral("speed"));
            QCOMPARE(values->signal.unit, QStringLiteral("rpm"));
            QCOMPARE(values->signal.maximum, 8000.0);
            // The text 123 is read as hexadecimal. The extra parentheses keep the preprocessor
            // from splitting the macro argument at the comma inside the braces.
            QCOMPARE(values->identifier, (CanId{0x123, false}));
        }
    }

    // The expected identifier message is taken from Can::parseId itself, so its wording can change
    // without breaking this test.
    void bindingValuesReportParserMessages()
    {
        CanSignalForm form(objectFromJson(R"({"canId":"zz"})"), nullptr, nullptr, false);
        QVERIFY(!form.values());
        QString idError;
        QVERIFY(!Can::parseId(u"zz", &idError));
        QCOMPARE(canFormError(&form), idError);
        // The identifier is made valid first, leaving the prefix as the only bad field. A single
        // digit is half a byte and is refused.
        canEdit(&form, "canSignalFrameId")->setText(QStringLiteral("123"));
        canEdit(&form, "canSignalPrefix")->setText(QStringLiteral("6"));
        QVERIFY(!form.values());
        QCOMPARE(canFormError(&form), QStringLiteral("报文前缀须为有效的 HEX 字节（最多 16 字节），如 62 F1 90"));
    }
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a source file
// and not in a header.
TMSL_TEST_MAIN(CanSignalFormTest)
#include "tst_can_signal_form.moc"
