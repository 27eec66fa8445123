// The receive value form with the real kit controls: what it shows for stored, absent and odd
// bindings, the modes each widget type gets, rows by mode and data type, and that only the keys
// the user changed come back.
#include "designer/frames/receive_frame_editor.h"

#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace tmsl;

namespace {

// One form in a window of its own, with its controls found by their object names.
class ValueForm {
public:
    explicit ValueForm(const QJsonObject &binding, const QString &widgetType = QStringLiteral("NumericDisplay"),
                       bool templateFields = false)
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        form = createReceiveValueForm({binding, widgetType, false}, templateFields, &window);
    }

    template <typename Control>
    Control *control(const char *name) const
    {
        return form->findChild<Control *>(QString::fromLatin1(name));
    }

    LumoraQt::ComboBox *mode() const { return control<LumoraQt::ComboBox>("receiveValueMode"); }
    LumoraQt::EditableComboBox *field() const { return control<LumoraQt::EditableComboBox>("receiveValueField"); }
    LumoraQt::LineEdit *path() const { return control<LumoraQt::LineEdit>("receiveValuePath"); }
    LumoraQt::SpinBox *offset() const { return control<LumoraQt::SpinBox>("receiveValueOffset"); }
    LumoraQt::ComboBox *type() const { return control<LumoraQt::ComboBox>("receiveValueType"); }
    LumoraQt::ComboBox *order() const { return control<LumoraQt::ComboBox>("receiveValueOrder"); }
    LumoraQt::LineEdit *header() const { return control<LumoraQt::LineEdit>("receiveValueHeader"); }
    LumoraQt::LineEdit *tail() const { return control<LumoraQt::LineEdit>("receiveValueTail"); }
    LumoraQt::LineEdit *expression() const { return control<LumoraQt::LineEdit>("receiveValueExpression"); }
    LumoraQt::CaptionLabel *note() const { return form->findChild<LumoraQt::CaptionLabel *>(); }

    QStringList modeValues() const
    {
        QStringList values;
        for (int index = 0; index < mode()->count(); ++index)
            values.append(mode()->itemData(index).toString());
        return values;
    }

    void pickMode(const QString &value) const { mode()->setCurrentIndex(mode()->findData(value)); }
    void pickType(const QString &value) const { type()->setCurrentIndex(type()->findData(value)); }

    // The rows left visible, by their controls' object names (the note by "note").
    QStringList visibleRows() const
    {
        QStringList rows;
        for (QWidget *control : {static_cast<QWidget *>(field()), static_cast<QWidget *>(path()),
                                 static_cast<QWidget *>(offset()), static_cast<QWidget *>(type()),
                                 static_cast<QWidget *>(order()), static_cast<QWidget *>(header()),
                                 static_cast<QWidget *>(tail()), static_cast<QWidget *>(expression())}) {
            if (!control->isHidden())
                rows.append(control->objectName());
        }
        if (!note()->isHidden())
            rows.append(QStringLiteral("note"));
        return rows;
    }

    QJsonObject values() const { return receiveValueFormValues(form); }
    QJsonObject changes() const { return receiveValueFormChanges(form); }

    QWidget window;
    QWidget *form = nullptr;
};

const QString keyMatch = QStringLiteral("键值匹配");
const QString jsonPath = QStringLiteral("JSON路径");
const QString hexBytes = QStringLiteral("HEX字节提取");

QJsonObject defaults()
{
    return {{"parseMode", "键值匹配"}, {"key", ""},         {"jsonPath", ""},
            {"byteOffset", 0},        {"dataType", "uint16"}, {"byteOrder", "大端(BE)"},
            {"frameHeader", ""},      {"frameTail", ""},   {"expression", ""}};
}

QWidget *valueFormPicturePage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(420, 420);
    auto *layout = new QVBoxLayout(page);
    QWidget *form = createReceiveValueForm(
        {QJsonObject{{"parseMode", "HEX字节提取"}, {"byteOffset", 2}, {"frameHeader", "AA 55"}, {"expression", "value * 0.1"}},
         QStringLiteral("NumericDisplay"), false},
        false, page);
    layout->addWidget(form);
    layout->addStretch();
    return page;
}

} // namespace

class ReceiveValueFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyBindingShowsTheDefaults()
    {
        ValueForm form({});
        QCOMPARE(form.values(), defaults());
        QCOMPARE(form.changes(), QJsonObject());
        QCOMPARE(form.modeValues(), (QStringList{keyMatch, jsonPath, hexBytes}));
        QCOMPARE(form.mode()->itemText(0), QStringLiteral("按字段取值"));
        QCOMPARE(form.mode()->itemText(2), QStringLiteral("手动按字节取值"));
        QCOMPARE(form.field()->placeholderText(), QStringLiteral("选择或填写字段名"));
        QCOMPARE(form.path()->placeholderText(), QStringLiteral("data.speed"));
        QCOMPARE(form.header()->placeholderText(), QStringLiteral("如 AA 55"));
        QCOMPARE(form.tail()->placeholderText(), QStringLiteral("如 0D 0A"));
        QCOMPARE(form.expression()->placeholderText(), QStringLiteral("如 value * 0.1"));
        QCOMPARE(form.offset()->maximum(), 9999);
        QCOMPARE(form.note()->text(), QStringLiteral("偏移从剥除帧头后的第 0 字节开始。"));
        QCOMPARE(form.visibleRows(), (QStringList{"receiveValueField", "receiveValueExpression"}));
        auto *layout = qobject_cast<QFormLayout *>(form.form->layout());
        QVERIFY(layout);
        QCOMPARE(layout->contentsMargins(), QMargins(8, 10, 8, 0));
        QCOMPARE(layout->fieldGrowthPolicy(), QFormLayout::AllNonFixedFieldsGrow);
    }

    void templateFieldsRelabelTheFirstMode()
    {
        ValueForm form({}, QStringLiteral("NumericDisplay"), true);
        QCOMPARE(form.mode()->itemText(0), QStringLiteral("按模板字段取值"));
        QCOMPARE(form.mode()->itemData(0).toString(), keyMatch);
    }

    void storedBindingIsShown()
    {
        const QJsonObject binding{{"parseMode", "HEX字节提取"}, {"key", "temp"},          {"jsonPath", "a.b"},
                                  {"byteOffset", 12},        {"dataType", "float32"},  {"byteOrder", "小端(LE)"},
                                  {"frameHeader", "AA 55"},  {"frameTail", "0D 0A"},   {"expression", "value/10"}};
        ValueForm form(binding);
        QCOMPARE(form.values(), binding);
        QCOMPARE(form.changes(), QJsonObject());
        QCOMPARE(form.visibleRows(), (QStringList{"receiveValueOffset", "receiveValueType", "receiveValueOrder",
                                                  "receiveValueHeader", "receiveValueTail", "receiveValueExpression",
                                                  "note"}));
    }

    // What the form shows for stored values it cannot use, and that none of them comes back
    // unless the user touches it.
    void oddStoredValues_data()
    {
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("shown");
        QTest::newRow("offset beyond the range") << QJsonObject{{"byteOffset", 12000}} << "byteOffset" << QJsonValue(9999);
        QTest::newRow("negative offset") << QJsonObject{{"byteOffset", -3}} << "byteOffset" << QJsonValue(0);
        QTest::newRow("offset as text") << QJsonObject{{"byteOffset", "12"}} << "byteOffset" << QJsonValue(0);
        QTest::newRow("fractional offset") << QJsonObject{{"byteOffset", 3.5}} << "byteOffset" << QJsonValue(0);
        QTest::newRow("huge offset") << QJsonObject{{"byteOffset", 1e300}} << "byteOffset" << QJsonValue(9999);
        QTest::newRow("mode not offered") << QJsonObject{{"parseMode", "工程数据点"}} << "parseMode" << QJsonValue(keyMatch);
        QTest::newRow("type not offered") << QJsonObject{{"dataType", "float64"}} << "dataType" << QJsonValue("uint8");
        QTest::newRow("type not a text") << QJsonObject{{"dataType", 4}} << "dataType" << QJsonValue("uint16");
        QTest::newRow("order not offered") << QJsonObject{{"byteOrder", "中端"}} << "byteOrder" << QJsonValue("大端(BE)");
        QTest::newRow("key not a text") << QJsonObject{{"key", 5}} << "key" << QJsonValue("");
        QTest::newRow("expression padded") << QJsonObject{{"expression", "  value*2 "}} << "expression" << QJsonValue("value*2");
    }

    void oddStoredValues()
    {
        QFETCH(QJsonObject, binding);
        QFETCH(QString, key);
        QFETCH(QJsonValue, shown);
        ValueForm form(binding);
        QCOMPARE(form.values().value(key), shown);
        QCOMPARE(form.changes(), QJsonObject());
    }

    void structuredTypesOfferTwoModesAndNoExpression_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("structured");
        QTest::newRow("BmsCellMatrix") << "BmsCellMatrix" << true;
        QTest::newRow("DcPowerSupply") << "DcPowerSupply" << true;
        QTest::newRow("state type") << "BusStatus" << false;
        QTest::newRow("number type") << "CpuLoad" << false;
        QTest::newRow("bit type") << "GpioBank" << false;
        QTest::newRow("not industrial") << "Label" << false;
    }

    void structuredTypesOfferTwoModesAndNoExpression()
    {
        QFETCH(QString, type);
        QFETCH(bool, structured);
        ValueForm form({{"parseMode", "HEX字节提取"}, {"expression", "value"}}, type);
        QCOMPARE(form.modeValues().size(), structured ? 2 : 3);
        QCOMPARE(form.expression()->isHidden(), structured);
        // The expression row stays as it was built whatever the mode.
        form.pickMode(jsonPath);
        QCOMPARE(form.expression()->isHidden(), structured);
        QCOMPARE(form.changes(), (QJsonObject{{"parseMode", jsonPath}}));
    }

    void storedManualModeSurvivesOnAStructuredType()
    {
        ValueForm form({{"parseMode", "HEX字节提取"}, {"key", "cells"}}, QStringLiteral("BmsCellMatrix"));
        QCOMPARE(form.values().value("parseMode").toString(), keyMatch);
        QCOMPARE(form.changes(), QJsonObject());
        form.field()->setText(QStringLiteral("pack"));
        QCOMPARE(form.changes(), (QJsonObject{{"key", "pack"}}));
        form.pickMode(keyMatch);
        QVERIFY(!form.changes().contains("parseMode"));
    }

    void modeAwayAndBackIsNoChange()
    {
        ValueForm form({{"parseMode", "JSON路径"}, {"jsonPath", "data.v"}});
        form.pickMode(hexBytes);
        QCOMPARE(form.changes(), (QJsonObject{{"parseMode", hexBytes}}));
        form.pickMode(jsonPath);
        QCOMPARE(form.changes(), QJsonObject());
    }

    void changesHoldOnlyEditedKeys()
    {
        ValueForm form({{"byteOffset", 12000}, {"frameHeader", "AA"}});
        form.offset()->setValue(4);
        form.header()->setText(QStringLiteral("   "));
        form.expression()->setText(QStringLiteral(" value + 1 "));
        QCOMPARE(form.changes(),
                 (QJsonObject{{"byteOffset", 4}, {"frameHeader", ""}, {"expression", "value + 1"}}));
        // A value set back to what the form showed drops out again.
        form.offset()->setValue(9999);
        QVERIFY(!form.changes().contains("byteOffset"));
    }

    void rowsFollowModeAndType_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("rows");
        const QStringList bytes = {"receiveValueOffset", "receiveValueType"};
        const QStringList strip = {"receiveValueHeader", "receiveValueTail", "receiveValueExpression"};
        QTest::newRow("field") << keyMatch << "uint16" << "AA" << QStringList{"receiveValueField", "receiveValueExpression"};
        QTest::newRow("path") << jsonPath << "uint16" << "AA" << QStringList{"receiveValuePath", "receiveValueExpression"};
        QTest::newRow("uint16 shows the order") << hexBytes << "uint16" << "" << bytes + QStringList{"receiveValueOrder"} + strip;
        QTest::newRow("uint8 hides it") << hexBytes << "uint8" << "" << bytes + strip;
        QTest::newRow("ASCII hides it") << hexBytes << "ASCII" << "" << bytes + strip;
        QTest::newRow("header shows the note") << hexBytes << "int8" << "AA 55" << bytes + strip + QStringList{"note"};
        QTest::newRow("blank header keeps it hidden") << hexBytes << "int8" << "   " << bytes + strip;
    }

    void rowsFollowModeAndType()
    {
        QFETCH(QString, mode);
        QFETCH(QString, type);
        QFETCH(QString, header);
        QFETCH(QStringList, rows);
        ValueForm form({});
        int calls = 0;
        onReceiveValueFormChanged(form.form, [&calls] { ++calls; });
        form.pickMode(mode);
        form.pickType(type);
        form.header()->setText(header);
        QCOMPARE(form.visibleRows(), rows);
        QVERIFY(calls > 0);
    }

    void userChangesRunTheCallbackOnce()
    {
        ValueForm form({});
        int calls = 0;
        onReceiveValueFormChanged(form.form, [&] {
            ++calls;
            // The rows are up to date when the callback runs.
            QCOMPARE(form.path()->isHidden(), form.values().value("parseMode").toString() != jsonPath);
        });
        form.pickMode(jsonPath);
        QCOMPARE(calls, 1);
        form.offset()->setValue(3);
        form.order()->setCurrentIndex(1);
        form.field()->setText(QStringLiteral("t"));
        form.tail()->setText(QStringLiteral("0D"));
        form.expression()->setText(QStringLiteral("v"));
        QCOMPARE(calls, 6);
        // Code that fills the form runs nothing.
        setReceiveValueFormFieldNames(form.form, {"a", "b"});
        useReceiveValueFormField(form.form, QStringLiteral("a"), false);
        followReceiveValueFormRename(form.form, QStringLiteral("a"), QStringLiteral("c"));
        QCOMPARE(calls, 6);
    }

    void fieldNamesRefillOnlyWhenTheyDiffer()
    {
        ValueForm form({{"key", "speed"}});
        setReceiveValueFormFieldNames(form.form, {"temp", "speed", "temp", "rpm"});
        QCOMPARE(form.field()->count(), 3);
        QCOMPARE(form.field()->itemText(2), QStringLiteral("rpm"));
        QCOMPARE(form.field()->text(), QStringLiteral("speed"));
        QCOMPARE(form.field()->currentIndex(), 1);

        // The same names in the same order leave the box alone, typed text and all.
        form.field()->setText(QStringLiteral("spe"));
        form.field()->setSelection(0, 2);
        setReceiveValueFormFieldNames(form.form, {"temp", "speed", "rpm"});
        QCOMPARE(form.field()->text(), QStringLiteral("spe"));
        QCOMPARE(form.field()->selectedText(), QStringLiteral("sp"));

        // Another order refills it and keeps the typed text.
        setReceiveValueFormFieldNames(form.form, {"rpm", "temp", "speed"});
        QCOMPARE(form.field()->itemText(0), QStringLiteral("rpm"));
        QCOMPARE(form.field()->text(), QStringLiteral("spe"));
        QCOMPARE(form.field()->currentIndex(), -1);
        QCOMPARE(form.changes(), (QJsonObject{{"key", "spe"}}));

        // An empty text stays empty after a refill.
        form.field()->setText(QString());
        setReceiveValueFormFieldNames(form.form, {"temp"});
        QCOMPARE(form.field()->text(), QString());
    }

    void pickedFieldsSetTheMode()
    {
        ValueForm form({{"parseMode", "HEX字节提取"}});
        useReceiveValueFormField(form.form, QStringLiteral("data.speed"), true);
        QCOMPARE(form.values().value("parseMode").toString(), jsonPath);
        QCOMPARE(form.path()->text(), QStringLiteral("data.speed"));
        QCOMPARE(form.visibleRows(), (QStringList{"receiveValuePath", "receiveValueExpression"}));
        useReceiveValueFormField(form.form, QStringLiteral("tpl.temp"), false);
        QCOMPARE(form.values().value("parseMode").toString(), keyMatch);
        QCOMPARE(form.field()->text(), QStringLiteral("tpl.temp"));
        QCOMPARE(form.values().value("jsonPath").toString(), QStringLiteral("data.speed"));
        QCOMPARE(form.visibleRows(), (QStringList{"receiveValueField", "receiveValueExpression"}));
    }

    void renamedFieldIsFollowed()
    {
        ValueForm form({{"key", " temp "}});
        followReceiveValueFormRename(form.form, QStringLiteral("other"), QStringLiteral("x"));
        QCOMPARE(form.field()->text(), QStringLiteral(" temp "));
        followReceiveValueFormRename(form.form, QStringLiteral("temp"), QStringLiteral("temperature"));
        QCOMPARE(form.field()->text(), QStringLiteral("temperature"));
        QCOMPARE(form.changes(), (QJsonObject{{"key", "temperature"}}));
    }

    void otherWidgetsAreIgnored()
    {
        QWidget plain;
        QCOMPARE(receiveValueFormValues(&plain), QJsonObject());
        QCOMPARE(receiveValueFormChanges(nullptr), QJsonObject());
        setReceiveValueFormFieldNames(&plain, {"a"});
        useReceiveValueFormField(nullptr, QStringLiteral("a"), true);
        onReceiveValueFormChanged(&plain, [] {});
    }

    void englishShowsTranslatedWordsAndKeepsStoredOnes()
    {
        const tmsl::test::LanguageScope english(QStringLiteral("en_US"));
        ValueForm form({{"byteOrder", "小端(LE)"}});
        QCOMPARE(form.mode()->itemText(0), QStringLiteral("By field"));
        QCOMPARE(form.mode()->itemText(1), QStringLiteral("JSON path"));
        QCOMPARE(form.order()->currentText(), QStringLiteral("Little endian (LE)"));
        QCOMPARE(form.note()->text(), QStringLiteral("Offsets count from byte 0 after the stripped header."));
        form.pickMode(jsonPath);
        QCOMPARE(form.changes(), (QJsonObject{{"parseMode", "JSON路径"}}));
        QCOMPARE(form.values().value("byteOrder"), QJsonValue("小端(LE)"));
    }

    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        const int problems = LumoraQt::test::writeGalleryPictures(
            "receive_value_form", folder, {{QStringLiteral("receive_value_form"), &valueFormPicturePage}});
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(problems, 0);
    }
};

TMSL_TEST_MAIN(ReceiveValueFormTest)
#include "tst_receive_value_form.moc"
