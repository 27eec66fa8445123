// The receive framing rows built into a plain form with the real kit editors: which rows each
// format builds, the one key and JSON type each change writes, the terminator escapes, the field
// table parse, odd stored configurations, visibility by configuration and the checksum hint.
#include "designer/frames/receive_frame_fields.h"

#include "core/protocol/hex_frame.h"
#include "core/protocol/protocol_parser.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFormLayout>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QSet>
#include <QTest>

#include <functional>
#include <memory>

using namespace tmsl;

namespace {

// One call of the write callback: the whole configuration it was handed and the row that caused
// it. Tests count these entries, so an editor that fired twice for one change would show as two
// writes with equal contents.
struct Write {
    QJsonObject config;
    QString rowKey;
};

// A caller as the property editor is one: the configuration lives here and every write replaces it.
class FramingForm {
public:
    // Hands over callbacks that capture `this`, so the object has to stay where it was built for
    // as long as its editors live. The tests construct it in place and never move it.
    FramingForm(const QJsonObject &start, QStringView format, bool withFieldTable = true)
        : config(start)
    {
        // The form is never shown. For that reason the tests ask `isHidden()`, which reports an
        // explicit hide, and not `isVisible()`, which would be false for every child.
        form.setAttribute(Qt::WA_DontShowOnScreen);
        auto *layout = new QFormLayout(&form);
        addReceiveFrameFields(
            &form, [this] { return config; },
            [this](const QJsonObject &updated, const QString &rowKey) {
                // The stored configuration is replaced before the call is recorded. The reader
                // callback above returns this member, so the next edit builds on the previous one
                // and not on the start value.
                config = updated;
                writes.append({updated, rowKey});
            },
            [this, layout](const QString &key, const QString &label, QWidget *editor, const QString &topic) {
                // `keys` keeps the order in which rows were built, which the maps lose because
                // QMap sorts by key. The order check in rowsFollowTheFormat depends on this list.
                keys.append(key);
                labels.insert(key, label);
                editors.insert(key, editor);
                topics.insert(key, topic);
                layout->addRow(label, editor);
            },
            withFieldTable, format);
    }

    // Finds a row's editor by its configuration key. The cast gives null if the row was not built
    // or holds another editor class, so the type named in a test is itself part of what it
    // expects.
    template <typename Editor>
    Editor *editor(const char *key) const
    {
        return qobject_cast<Editor *>(editors.value(QString::fromLatin1(key)));
    }

    // The "fields" row is a container holding both the text box and its error caption, so the box
    // is searched for among the container's children. Gives null when the table row was not built.
    LumoraQt::PlainTextEdit *fieldTable() const
    {
        QWidget *container = editors.value(QStringLiteral("fields"));
        return container ? container->findChild<LumoraQt::PlainTextEdit *>() : nullptr;
    }

    // The error under the field table; empty while hidden.
    QString fieldTableError() const
    {
        // Call this only when the "fields" row exists, because the looked-up container is used
        // without a null check. A caption that keeps its old text while hidden still counts as no
        // error.
        auto *label = editors.value(QStringLiteral("fields"))->findChild<LumoraQt::CaptionLabel *>();
        return label && !label->isHidden() ? label->text() : QString();
    }

    // Owns the editors as child widgets. The maps below only point at them, and being declared
    // later they are destroyed before the form.
    QWidget form;
    QJsonObject config;
    QList<Write> writes;
    QStringList keys;
    QMap<QString, QString> labels;
    QMap<QString, QWidget *> editors;
    QMap<QString, QString> topics;
};

// Listed in build order, because rowsFollowTheFormat compares the lists element by element. With
// the 15 keys below and "fields" they make up the 20 keys that visibilityByConfiguration counts.
const QStringList lineRowKeys = {"separator", "terminator", "kvSeparator", "encoding"};
const QStringList hexRowKeys = {"header",      "footer",       "matchBytes",   "matchOffset",   "lengthMode",
                                "lengthOffset", "lengthSize",   "lengthEndian", "lengthCovers",  "fixedLength",
                                "maxFrameLength", "idleTimeout", "checksum",     "checksumStart", "checksumEndian"};

// The keys left visible after the last call for each key.
QStringList shownFieldKeys(const LinkParser::Format &format, QSet<QString> *calledKeys = nullptr)
{
    // Inserting into the map overwrites, so if a key is reported more than once its last state
    // wins. Hidden keys are kept too, with false, which lets the caller check that they were
    // reported at all.
    QMap<QString, bool> visible;
    updateReceiveFrameFields(format, [&](const QString &key, bool shown) { visible.insert(key, shown); });
    if (calledKeys) {
        const QList<QString> called = visible.keys();
        *calledKeys = QSet<QString>(called.begin(), called.end());
    }
    // The result comes out in key order and not in row order, since it walks a QMap.
    QStringList shown;
    for (auto it = visible.begin(); it != visible.end(); ++it) {
        if (it.value())
            shown.append(it.key());
    }
    return shown;
}

// Works on its own copy, so the expected lists can stay written in readable row order and still be
// compared as sets of keys.
QStringList sorted(QStringList keys)
{
    keys.sort();
    return keys;
}

// Builds the sample page for the pictures: a length field, a CRC16 checksum, one table row and a
// visible table error. The page is returned without a parent.
QWidget *framingPicturePage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(460, 980);
    auto *layout = new QFormLayout(page);
    // Static because the reader and writer callbacks use it after this function has returned. It
    // is set up once, so a second page starts from whatever the first one left; the bad line added
    // below is refused and therefore does not change it.
    static QJsonObject config{{"lengthOffset", 2}, {"checksum", "CRC16-Modbus"}, {"terminator", "\r\n"},
                              {"fields", QJsonArray{QJsonArray{"temp", 2, 2, "int16", "小端(LE)"}}}};
    LumoraQt::ComboBox *checksum = nullptr;
    // The row callback captures `layout` and `checksum` by reference, so it is valid only while
    // this call runs. The reader and writer capture nothing and may be kept by the editors.
    addReceiveFrameFields(
        page, [] { return config; }, [](const QJsonObject &updated, const QString &) { config = updated; },
        [&](const QString &key, const QString &label, QWidget *editor, const QString &) {
            layout->addRow(label, editor);
            if (key == QLatin1StringView("checksum"))
                checksum = qobject_cast<LumoraQt::ComboBox *>(editor);
        },
        true, u"");
    // Has to follow the building of the rows, because the hint needs the checksum box that the row
    // callback caught.
    layout->addRow(createChecksumRuleHint(checksum, page));
    // An error under the field table, as a bad line shows it.
    page->findChild<LumoraQt::PlainTextEdit *>()->appendPlainText(QStringLiteral("bad line"));
    return page;
}

} // namespace

// Each slot builds its own form or parent widget, so the tests do not depend on their order. The
// exception is the picture page, whose configuration lasts for the whole run. A slot ending in
// `_data` feeds the rows of the slot with the same name.
class ReceiveFrameFieldsTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // An empty format builds the line rows and then the hex rows. The table flag counts only where
    // hex rows are built: "line" with the flag set still has no "fields" row.
    void rowsFollowTheFormat_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("withFieldTable");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("empty with table") << QString() << true << lineRowKeys + hexRowKeys + QStringList{"fields"};
        QTest::newRow("empty without table") << QString() << false << lineRowKeys + hexRowKeys;
        QTest::newRow("line") << "line" << true << lineRowKeys;
        QTest::newRow("hex") << "hex" << false << hexRowKeys;
        QTest::newRow("hex with table") << "hex" << true << hexRowKeys + QStringList{"fields"};
        QTest::newRow("hex_group") << "hex_group" << false << hexRowKeys;
    }

    void rowsFollowTheFormat()
    {
        QFETCH(QString, format);
        QFETCH(bool, withFieldTable);
        QFETCH(QStringList, expected);
        FramingForm rows({}, format, withFieldTable);
        QCOMPARE(rows.keys, expected);
        // Filling the editors with their start values must not reach the write callback, or merely
        // opening a configuration would change it.
        QVERIFY2(rows.writes.isEmpty(), "building the rows writes nothing");
        for (const QString &key : rows.keys) {
            // The editors have to belong to the form itself, which then deletes them. Only the
            // field table carries a help topic; the other rows pass an empty one.
            QVERIFY(rows.editors.value(key)->parent() == &rows.form);
            QCOMPARE(rows.topics.value(key), key == QLatin1StringView("fields") ? QStringLiteral("receive.framing")
                                                                                : QString());
        }
        if (rows.keys.contains(QStringLiteral("header")))
            QCOMPARE(rows.labels.value(QStringLiteral("header")), QStringLiteral("帧头(HEX)"));
    }

    // Here the configuration reader is the empty callback. The function has to give up before it
    // creates any widget, so that no half-built children are left on the parent.
    void missingCallbackBuildsNothing()
    {
        QWidget parent;
        addReceiveFrameFields(&parent, {}, [](const QJsonObject &, const QString &) {},
                              [](const QString &, const QString &, QWidget *, const QString &) {}, true, u"");
        QVERIFY(parent.children().isEmpty());
    }

    void absentKeysShowTheDefaults()
    {
        FramingForm rows({}, u"", true);
        QCOMPARE(rows.editor<LumoraQt::LineEdit>("separator")->text(), QStringLiteral(","));
        // The default terminator is a line feed, shown as the two characters backslash and n. It
        // matches the first list item, hence index 0.
        QCOMPARE(rows.editor<LumoraQt::EditableComboBox>("terminator")->text(), QStringLiteral("\\n"));
        QCOMPARE(rows.editor<LumoraQt::EditableComboBox>("terminator")->currentIndex(), 0);
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("kvSeparator")->currentData().toString(), QStringLiteral("="));
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("encoding")->currentData().toString(), QStringLiteral("utf-8"));
        QCOMPARE(rows.editor<LumoraQt::LineEdit>("header")->text(), QStringLiteral("AA55"));
        QCOMPARE(rows.editor<LumoraQt::LineEdit>("footer")->text(), QStringLiteral("55AA"));
        QCOMPARE(rows.editor<LumoraQt::LineEdit>("matchBytes")->text(), QString());
        QCOMPARE(rows.editor<LumoraQt::LineEdit>("matchBytes")->placeholderText(), QStringLiteral("可选，如 10 或 A5 01"));
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("lengthMode")->currentIndex(), 0);
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("lengthSize")->currentText(), QStringLiteral("1"));
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("lengthEndian")->currentData().toString(), QStringLiteral("大端(BE)"));
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("lengthCovers")->currentData().toString(), QStringLiteral("数据"));
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("fixedLength")->value(), 8);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("maxFrameLength")->value(), 65536);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("idleTimeout")->value(), 0);
        // At its lowest value, 0, the spin box shows its special text in place of the number.
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("idleTimeout")->text(), QStringLiteral("关闭超时"));
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("checksum")->currentData().toString(), QStringLiteral("无"));
        QCOMPARE(rows.fieldTable()->toPlainText(), QString());
        QCOMPARE(rows.fieldTable()->height(), 96);
        QCOMPARE(rows.fieldTable()->placeholderText(), QStringLiteral("每行一个：名字,偏移,长度,类型[,字节序]"));
        QCOMPARE(rows.fieldTableError(), QString());
    }

    // Numbers that are not whole, texts where numbers belong and the reverse read as defaults;
    // whole numbers out of range show clamped.
    void unusableStoredValuesShowDefaultsOrClamped()
    {
        // Traced: "7" is a text, so matchOffset shows 0; 2.5 is not whole, so idleTimeout falls
        // back to 0; -4 is whole and clamps to 0; 1e9 clamps to 65536. That last figure is also
        // the default, so the case that tells clamping from defaulting is fixedLength in
        // oddStoredLengthSettings, where 0 shows 1 and not 8.
        FramingForm rows({{"separator", 5},
                          {"header", QJsonArray{}},
                          {"matchOffset", "7"},
                          {"maxFrameLength", 1e9},
                          {"idleTimeout", 2.5},
                          {"checksumStart", -4},
                          {"encoding", 1},
                          {"fields", "temp,0,1,uint8"}},
                         u"", true);
        QCOMPARE(rows.editor<LumoraQt::LineEdit>("separator")->text(), QStringLiteral(","));
        QCOMPARE(rows.editor<LumoraQt::LineEdit>("header")->text(), QStringLiteral("AA55"));
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("matchOffset")->value(), 0);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("maxFrameLength")->value(), 65536);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("idleTimeout")->value(), 0);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("checksumStart")->value(), 0);
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("encoding")->currentData().toString(), QStringLiteral("utf-8"));
        QCOMPARE(rows.fieldTable()->toPlainText(), QString());
        // The stored values stay as they are until the user edits the row; showing a replacement
        // is not a write.
        QVERIFY(rows.writes.isEmpty());
    }

    // Runs all edits on one form, one after another, so every write also has to carry the earlier
    // ones. The rows for terminator, lengthMode and fields have tests of their own, since what
    // they write is not simply what their editor holds.
    void eachChangeWritesOneKey()
    {
        FramingForm rows({{"unrelated", true}}, u"", true);
        struct Change {
            const char *key;
            std::function<void()> edit;
            QJsonValue written;
        };
        // Every edit moves its editor away from the default on show, since an unchanged editor has
        // nothing to write. "zz" is stored although it is not hex, and an emptied footer is stored
        // as an empty text, not removed. The lengthSize choice is written as the number 2, not as
        // its label.
        const QList<Change> changes = {
            {"separator", [&] { rows.editor<LumoraQt::LineEdit>("separator")->setText(";"); }, ";"},
            {"kvSeparator", [&] { rows.editor<LumoraQt::ComboBox>("kvSeparator")->setCurrentIndex(1); }, ":"},
            {"encoding", [&] { rows.editor<LumoraQt::ComboBox>("encoding")->setCurrentIndex(1); }, "gbk"},
            {"header", [&] { rows.editor<LumoraQt::LineEdit>("header")->setText("zz"); }, "zz"},
            {"footer", [&] { rows.editor<LumoraQt::LineEdit>("footer")->setText(""); }, ""},
            {"matchBytes", [&] { rows.editor<LumoraQt::LineEdit>("matchBytes")->setText("A5 01"); }, "A5 01"},
            {"matchOffset", [&] { rows.editor<LumoraQt::SpinBox>("matchOffset")->setValue(7); }, 7},
            {"lengthOffset", [&] { rows.editor<LumoraQt::SpinBox>("lengthOffset")->setValue(65535); }, 65535},
            {"lengthSize", [&] { rows.editor<LumoraQt::ComboBox>("lengthSize")->setCurrentIndex(1); }, 2},
            {"lengthEndian", [&] { rows.editor<LumoraQt::ComboBox>("lengthEndian")->setCurrentIndex(1); }, "小端(LE)"},
            {"lengthCovers", [&] { rows.editor<LumoraQt::ComboBox>("lengthCovers")->setCurrentIndex(2); }, "整帧"},
            {"fixedLength", [&] { rows.editor<LumoraQt::SpinBox>("fixedLength")->setValue(65536); }, 65536},
            {"maxFrameLength", [&] { rows.editor<LumoraQt::SpinBox>("maxFrameLength")->setValue(300); }, 300},
            {"idleTimeout", [&] { rows.editor<LumoraQt::SpinBox>("idleTimeout")->setValue(60000); }, 60000},
            {"checksum", [&] { rows.editor<LumoraQt::ComboBox>("checksum")->setCurrentIndex(4); }, "CRC16-Modbus"},
            {"checksumStart", [&] { rows.editor<LumoraQt::SpinBox>("checksumStart")->setValue(2); }, 2},
            {"checksumEndian", [&] { rows.editor<LumoraQt::ComboBox>("checksumEndian")->setCurrentIndex(1); }, "小端(LE)"},
        };
        for (const Change &change : changes) {
            const QString key = QString::fromLatin1(change.key);
            // Cleared before every edit, so the count of one below belongs to this edit alone.
            rows.writes.clear();
            change.edit();
            QVERIFY2(rows.writes.size() == 1, change.key);
            QCOMPARE(rows.writes.first().rowKey, key);
            QCOMPARE(rows.writes.first().config.value(key), change.written);
            // JSON has a single number type here, so this tells 7 from "7" but not an integer from
            // a double.
            QCOMPARE(rows.writes.first().config.value(key).type(), change.written.type());
            // Every write starts from the latest configuration.
            QVERIFY(rows.writes.first().config.value("unrelated").toBool());
        }
        // The first edit must have survived the 16 writes after it.
        QCOMPARE(rows.config.value("separator"), QJsonValue(";"));
        // 17 edited keys and "unrelated" make 18, so no edit slipped in a key of its own.
        QCOMPARE(rows.config.size(), changes.size() + 1);
    }

    // A stored word that differs only in case selects the matching choice: "crc16-MODBUS" shows
    // CRC16-Modbus. A word that matches no choice shows the default one.
    void choicesSelectWithoutRegardToCase_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::newRow("crc8") << "checksum" << "crc8" << "CRC8";
        QTest::newRow("crc16-modbus") << "checksum" << "crc16-MODBUS" << "CRC16-Modbus";
        QTest::newRow("GBK") << "encoding" << "GBK" << "gbk";
        QTest::newRow("unknown word") << "lengthCovers" << "bytes" << "数据";
    }

    void choicesSelectWithoutRegardToCase()
    {
        QFETCH(QString, key);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        FramingForm rows({{key, stored}}, u"", false);
        QCOMPARE(qobject_cast<LumoraQt::ComboBox *>(rows.editors.value(key))->currentData().toString(), shown);
        // The odd spelling stays in the configuration; selecting the matching choice does not
        // normalise it.
        QVERIFY(rows.writes.isEmpty());
    }

    // `item` is the list index expected for the stored text, or -1 when it is none of the four
    // offered. The tab case stores two characters and shows four: backslash, t, backslash,
    // backslash.
    void terminatorIsShownEscaped_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<int>("item");
        QTest::newRow("CR LF") << "\r\n" << "\\r\\n" << 1;
        QTest::newRow("tab and backslash") << "\t\\" << "\\t\\\\" << -1;
        QTest::newRow("semicolon") << ";" << ";" << 3;
        QTest::newRow("word") << "END" << "END" << -1;
    }

    void terminatorIsShownEscaped()
    {
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        QFETCH(int, item);
        FramingForm rows({{"terminator", stored}}, u"line");
        auto *terminator = rows.editor<LumoraQt::EditableComboBox>("terminator");
        QCOMPARE(terminator->text(), shown);
        QCOMPARE(terminator->currentIndex(), item);
        // A terminator that is not on the list is shown in the edit part only; it does not become
        // a fifth item.
        QCOMPARE(terminator->count(), 4);
        QCOMPARE(terminator->itemText(0), QStringLiteral("\\n"));
        // Escaping has to be reversible, or opening a terminator and typing it back would store
        // something else.
        QCOMPARE(unescapedTerminator(escapedTerminator(stored)), stored);
        QVERIFY(rows.writes.isEmpty());
    }

    // The literals double every backslash for C++. In "backslash before escape" the user types two
    // backslashes and an n: the pair is consumed first and gives one backslash, and the n stays a
    // letter, so no line feed results. An unknown escape or a backslash at the end is kept as
    // typed.
    void typedTerminatorIsUnescaped_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::newRow("CR LF") << "\\r\\n" << "\r\n";
        QTest::newRow("tab") << "\\t" << "\t";
        QTest::newRow("double backslash") << "\\\\" << "\\";
        QTest::newRow("unknown escape") << "\\x" << "\\x";
        QTest::newRow("trailing backslash") << "ab\\" << "ab\\";
        QTest::newRow("lone backslash") << "\\" << "\\";
        QTest::newRow("backslash before escape") << "\\\\n" << "\\n";
        QTest::newRow("plain") << "END" << "END";
    }

    void typedTerminatorIsUnescaped()
    {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        // Starts from "|", which none of the rows type, so each of them is a real change and gives
        // exactly one write.
        FramingForm rows({{"terminator", "|"}}, u"line");
        rows.editor<LumoraQt::EditableComboBox>("terminator")->setText(typed);
        QCOMPARE(rows.writes.size(), 1);
        QCOMPARE(rows.writes.first().rowKey, QStringLiteral("terminator"));
        QCOMPARE(rows.config.value("terminator").toString(), stored);
    }

    // An empty box counts as unfinished typing and writes nothing, so a stored terminator cannot
    // be replaced by an empty one this way.
    void clearedTerminatorKeepsTheStoredOne()
    {
        FramingForm rows({{"terminator", "\r\n"}}, u"line");
        rows.editor<LumoraQt::EditableComboBox>("terminator")->setText(QString());
        QVERIFY(rows.writes.isEmpty());
        QCOMPARE(rows.config.value("terminator").toString(), QStringLiteral("\r\n"));
        // Picking a choice from the list writes it.
        rows.editor<LumoraQt::EditableComboBox>("terminator")->setCurrentIndex(3);
        QCOMPARE(rows.config.value("terminator").toString(), QStringLiteral(";"));
    }

    // The rows store what the user typed; the line parser reports what it cannot take.
    void lineRowsAndTheLineParser()
    {
        FramingForm rows({}, u"line");
        // Clearing writes nothing, so the configuration is still empty and the parser is created
        // from its own defaults.
        rows.editor<LumoraQt::EditableComboBox>("terminator")->setText(QString());
        QString error;
        QVERIFY(createParser(QStringLiteral("line"), rows.config, &error));
        // The third encoding is the ASCII one, as the error below shows. The full-width stop lies
        // outside ASCII, so the row stores it and createParser refuses it with a message.
        rows.editor<LumoraQt::ComboBox>("encoding")->setCurrentIndex(2);
        rows.editor<LumoraQt::EditableComboBox>("terminator")->setText(QStringLiteral("。"));
        QCOMPARE(rows.config.value("terminator").toString(), QStringLiteral("。"));
        QVERIFY(!createParser(QStringLiteral("line"), rows.config, &error));
        QCOMPARE(error, QStringLiteral("ASCII 行结束符只能包含 ASCII 字符"));
    }

    // A refused text is marked by an empty QByteArray, while a valid text without rows expects
    // "[]", which is not empty. `badLine` counts from 1 and is 0 for valid texts.
    void fieldTableText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("fields"); // JSON, empty when the text is refused
        QTest::addColumn<int>("badLine");
        QTest::newRow("full-width comma and spaces") << "temp，2 , 2, int16" << QByteArray(R"([["temp",2,2,"int16"]])") << 0;
        // The raw string needs the delimiter j, because the byte order ends in a closing bracket
        // followed by a quote, which would end a plain raw string early.
        QTest::newRow("five parts keep the byte order")
            << "v,0,2,uint16,小端(LE)" << QByteArray(R"j([["v",0,2,"uint16","小端(LE)"]])j") << 0;
        // Covers a CR LF ending and a blank line between two rows: neither gives an entry or
        // leaves a stray character in the type.
        QTest::newRow("rows in line order") << "a,0,1,uint8\r\n\nb,1,2,uint16"
                                            << QByteArray(R"([["a",0,1,"uint8"],["b",1,2,"uint16"]])") << 0;
        QTest::newRow("empty text") << "" << QByteArray("[]") << 0;
        QTest::newRow("only comments") << "# name,offset\n  \n" << QByteArray("[]") << 0;
        QTest::newRow("three parts") << "a,0,1" << QByteArray() << 1;
        QTest::newRow("six parts") << "a,0,2,uint16,小端(LE),x" << QByteArray() << 1;
        QTest::newRow("counted past blank and comment") << "\n# c\nbad" << QByteArray() << 3;
        QTest::newRow("first bad line only") << "a,0,1,uint8\nb,0\nc" << QByteArray() << 2;
        QTest::newRow("empty name") << " ,0,1,uint8" << QByteArray() << 1;
        QTest::newRow("offset not an integer") << "a,x,1,uint8" << QByteArray() << 1;
        QTest::newRow("fractional length") << "a,0,1.5,uint8" << QByteArray() << 1;
        // 2147483648 is 2 to the power 31, one more than the largest signed 32-bit integer.
        QTest::newRow("beyond int32") << "a,0,2147483648,uint8" << QByteArray() << 1;
        // The line splits into four proper parts with whole numbers; only the type word is
        // unknown.
        QTest::newRow("hex parser refuses the type") << "a,0,1,uint7" << QByteArray() << 1;
    }

    // Starts from one stored row, so that a refused text can be shown to leave it untouched. Valid
    // texts replace the whole array and do not add to it.
    void fieldTableText()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, fields);
        QFETCH(int, badLine);
        const QJsonArray stored{QJsonArray{"old", 0, 1, "uint8"}};
        FramingForm rows({{"fields", stored}}, u"hex", true);
        QCOMPARE(rows.fieldTable()->toPlainText(), QStringLiteral("old,0,1,uint8"));
        rows.fieldTable()->setPlainText(text);
        if (fields.isEmpty()) {
            QVERIFY2(rows.writes.isEmpty(), "an invalid table never overwrites the stored rows");
            QCOMPARE(rows.config.value("fields").toArray(), stored);
            QCOMPARE(rows.fieldTableError(), QStringLiteral("第 %1 行格式错误").arg(badLine));
            // The parse function called on its own has to name the same line as the caption, since
            // both describe the same text.
            int reported = 0;
            QVERIFY(!parseReceiveFieldTable(text, &reported));
            QCOMPARE(reported, badLine);
            // A valid text clears the error and writes.
            rows.fieldTable()->setPlainText(QStringLiteral("ok,0,1,uint8"));
            QCOMPARE(rows.fieldTableError(), QString());
            QCOMPARE(rows.writes.size(), 1);
            // The checks after this block are for accepted texts and would fail here, because the
            // recovery text above has already written its own row.
            return;
        }
        QCOMPARE(rows.fieldTableError(), QString());
        QCOMPARE(rows.writes.size(), 1);
        QCOMPARE(rows.writes.first().rowKey, QStringLiteral("fields"));
        QCOMPARE(rows.config.value("fields").toArray(), QJsonDocument::fromJson(fields).array());
        // The emptiness test comes first because "[]" has no row to index. Otherwise the offset
        // must be stored as a number and not as the text that was typed.
        QVERIFY(rows.config.value("fields").toArray().isEmpty() || rows.config.value("fields")[0][1].isDouble());
    }

    // Lines read before are not checked again: many edits, bad ones between, still give the rows of
    // the text in the box.
    void fieldTableFollowsManyEdits()
    {
        FramingForm rows({{"fields", QJsonArray{QJsonArray{"keep", 0, 1, "uint8"}}}}, u"hex", true);
        for (int edit = 0; edit < 150; ++edit) {
            const QString name = QStringLiteral("v%1").arg(edit);
            rows.fieldTable()->setPlainText(QStringLiteral("keep,0,1,uint8\n%1,1,2,int16").arg(name));
            // The extra brackets keep the commas inside the braces from being taken as further
            // macro arguments.
            QCOMPARE(rows.config.value("fields").toArray(),
                     (QJsonArray{QJsonArray{"keep", 0, 1, "uint8"}, QJsonArray{name, 1, 2, "int16"}}));
            rows.fieldTable()->setPlainText(QStringLiteral("keep,0,1,uint8\n%1,1,2,int7").arg(name));
            QCOMPARE(rows.fieldTableError(), QStringLiteral("第 2 行格式错误"));
        }
        // Two equal lines give two rows; duplicates are neither merged nor refused.
        rows.fieldTable()->setPlainText(QStringLiteral("keep,0,1,uint8\nkeep,0,1,uint8"));
        QCOMPARE(rows.fieldTableError(), QString());
        QCOMPARE(rows.config.value("fields").toArray().size(), 2);
        // Differs from a line already accepted only by the trailing comma, which adds an empty
        // fifth part and makes it malformed.
        rows.fieldTable()->setPlainText(QStringLiteral("keep,0,1,uint8,"));
        QCOMPARE(rows.fieldTableError(), QStringLiteral("第 1 行格式错误"));
    }

    // The reverse of parsing: parts are joined by commas and rows by line feeds, with no line feed
    // at the end. A row without a byte order shows four parts.
    void fieldTableShowsStoredRows()
    {
        FramingForm rows({{"fields", QJsonArray{QJsonArray{"a", 0, 2, "uint16", "大端(BE)"}, QJsonArray{"b", 2, 1, "int8"}}}},
                         u"hex", true);
        QCOMPARE(rows.fieldTable()->toPlainText(), QStringLiteral("a,0,2,uint16,大端(BE)\nb,2,1,int8"));
    }

    // The mode is not stored but read from two numbers. A fixedLength of 0 and a lengthOffset of
    // -1 both mean off, which gives mode 0. The spin boxes still show 1 and 0, the lowest values
    // they allow.
    void oddStoredLengthSettings()
    {
        FramingForm rows({{"lengthSize", 3}, {"fixedLength", 0}, {"lengthOffset", -1}}, u"hex", false);
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("lengthSize")->currentText(), QStringLiteral("1"));
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("fixedLength")->value(), 1);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("lengthOffset")->value(), 0);
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("lengthMode")->currentIndex(), 0);
        QVERIFY(rows.writes.isEmpty());

        // Switching to fixed length writes the number on show, 1, because the stored 0 would mean
        // off. The stored offset and size are left alone, and "lengthMode" appears only as the row
        // key, never in the configuration.
        rows.editor<LumoraQt::ComboBox>("lengthMode")->setCurrentIndex(1);
        QCOMPARE(rows.writes.size(), 1);
        QCOMPARE(rows.writes.first().rowKey, QStringLiteral("lengthMode"));
        QCOMPARE(rows.config.value("fixedLength"), QJsonValue(1));
        QCOMPARE(rows.config.value("lengthOffset"), QJsonValue(-1));
        QCOMPARE(rows.config.value("lengthSize"), QJsonValue(3));
        QVERIFY(!rows.config.contains("lengthMode"));
    }

    // With both numbers set, the fixed length decides the mode. The offset keeps its value in its
    // editor although its row is hidden, so it is still there when the user switches back.
    void fixedLengthWinsOverTheLengthField()
    {
        const QJsonObject stored{{"fixedLength", 10}, {"lengthOffset", 2}};
        FramingForm rows(stored, u"hex", false);
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("lengthMode")->currentIndex(), 1);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("fixedLength")->value(), 10);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("lengthOffset")->value(), 2);
        const QStringList shown = shownFieldKeys({QStringLiteral("hex"), stored});
        QVERIFY(shown.contains("fixedLength"));
        for (const char *hidden : {"lengthOffset", "lengthSize", "lengthEndian", "lengthCovers", "maxFrameLength"})
            QVERIFY2(!shown.contains(QLatin1StringView(hidden)), hidden);
    }

    void switchingToTheLengthFieldWritesBothKeys()
    {
        FramingForm rows({{"fixedLength", 0}, {"lengthOffset", -1}}, u"hex", false);
        auto *idle = rows.editor<LumoraQt::SpinBox>("idleTimeout");
        QCOMPARE(idle->specialValueText(), QStringLiteral("关闭超时"));
        // Changes the offset while mode 0 is selected, so that the later switch has a value other
        // than the lowest to pick up.
        rows.editor<LumoraQt::SpinBox>("lengthOffset")->setValue(3);
        rows.writes.clear();
        // One write has to carry both keys, so no reader sees a half-switched state. fixedLength
        // must be 0 here, since a positive one would win over the offset of 3.
        rows.editor<LumoraQt::ComboBox>("lengthMode")->setCurrentIndex(2);
        QCOMPARE(rows.writes.size(), 1);
        QCOMPARE(rows.writes.first().rowKey, QStringLiteral("lengthMode"));
        QCOMPARE(rows.config.value("fixedLength"), QJsonValue(0));
        QCOMPARE(rows.config.value("lengthOffset"), QJsonValue(3));
        // The stored timeout is 0 before and after; only its meaning changes. With a length field
        // 0 stands for an automatic 1000 ms, in the other state for no timeout, so the special
        // text has to follow the mode.
        QCOMPARE(idle->specialValueText(), QStringLiteral("自动（1000 ms）"));
        QCOMPARE(idle->text(), QStringLiteral("自动（1000 ms）"));
        rows.editor<LumoraQt::ComboBox>("lengthMode")->setCurrentIndex(0);
        QCOMPARE(rows.config.value("fixedLength"), QJsonValue(0));
        // Leaving the length field writes -1 and not 0, because 0 is a usable offset and would
        // keep the mode on.
        QCOMPARE(rows.config.value("lengthOffset"), QJsonValue(-1));
        QCOMPARE(idle->specialValueText(), QStringLiteral("关闭超时"));
    }

    // An offset of 0 is a real position, the first byte, so it switches the length field on. Only
    // a missing or negative offset means off.
    void storedLengthFieldStartsInItsMode()
    {
        FramingForm rows({{"lengthOffset", 0}}, u"hex", false);
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("lengthMode")->currentIndex(), 2);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("idleTimeout")->specialValueText(), QStringLiteral("自动（1000 ms）"));
        FramingForm sized({{"lengthSize", 2}}, u"hex", false);
        QCOMPARE(sized.editor<LumoraQt::ComboBox>("lengthSize")->currentText(), QStringLiteral("2"));
    }

    // The stored values decide the rows: a matchBytes that is not blank shows matchOffset, a
    // two-byte length field shows its byte order, and CRC16 shows checksumEndian. A fixed length
    // hides maxFrameLength. The parser and checksum words are matched exactly here, unlike the
    // choice boxes, so "crc16-modbus" shows no checksum details and "HEX" shows no rows.
    void visibilityByConfiguration_data()
    {
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QStringList>("visible");
        const QStringList alwaysHex = {"header", "footer", "matchBytes", "lengthMode", "idleTimeout", "checksum", "fields"};
        QTest::newRow("line") << "line" << QJsonObject{{"lengthOffset", 0}} << lineRowKeys;
        QTest::newRow("hex boundary") << "hex" << QJsonObject{} << alwaysHex + QStringList{"maxFrameLength"};
        QTest::newRow("hex length field of one byte")
            << "hex" << QJsonObject{{"lengthOffset", 0}, {"matchBytes", " 10 "}, {"checksum", "和校验"}}
            << alwaysHex + QStringList{"matchOffset", "lengthOffset", "lengthSize", "lengthCovers", "maxFrameLength",
                                       "checksumStart"};
        QTest::newRow("hex length field of two bytes, CRC16")
            << "hex" << QJsonObject{{"lengthOffset", 4}, {"lengthSize", 2}, {"checksum", "CRC16-CCITT"}}
            << alwaysHex + QStringList{"lengthOffset", "lengthSize", "lengthEndian", "lengthCovers", "maxFrameLength",
                                       "checksumStart", "checksumEndian"};
        QTest::newRow("hex fixed, CRC8") << "hex" << QJsonObject{{"fixedLength", 12}, {"lengthOffset", 1}, {"checksum", "CRC8"}}
                                         << alwaysHex + QStringList{"fixedLength", "checksumStart"};
        QTest::newRow("checksum in other case") << "hex" << QJsonObject{{"checksum", "crc16-modbus"}, {"matchBytes", "  "}}
                                                << alwaysHex + QStringList{"maxFrameLength"};
        // All rows stay hidden for hex_group, although addReceiveFrameFields builds the hex rows
        // when given that format.
        QTest::newRow("hex_group") << "hex_group" << QJsonObject{{"lengthOffset", 0}} << QStringList{};
        QTest::newRow("modbus") << "modbus" << QJsonObject{} << QStringList{};
        QTest::newRow("HEX in capitals") << "HEX" << QJsonObject{} << QStringList{};
        QTest::newRow("empty mode") << "" << QJsonObject{} << QStringList{};
    }

    void visibilityByConfiguration()
    {
        QFETCH(QString, parser);
        QFETCH(QJsonObject, config);
        QFETCH(QStringList, visible);
        QSet<QString> called;
        QCOMPARE(sorted(shownFieldKeys({parser, config}, &called)), sorted(visible));
        // Every call has to report all 20 keys, 4 line rows, 15 hex rows and the table, for any
        // parser. A key left out would keep the visibility of the previous configuration.
        QCOMPARE(called.size(), 20);
    }

    // `index` is a position in HexOptions::checksums(), so these rows depend on the order of that
    // list. An empty rule stands for a hidden hint.
    void checksumHint_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("rule");
        QTest::newRow("none") << 0 << QString();
        QTest::newRow("sum") << 1 << "逐字节求和，保留低 8 位。";
        QTest::newRow("xor") << 2 << "逐字节异或，结果占 1 字节。";
        QTest::newRow("crc8") << 3 << "多项式 0x07，初值 0x00，高位先算。";
        QTest::newRow("crc16 modbus") << 4 << "反射多项式 0xA001，初值 0xFFFF，低位先算。";
        QTest::newRow("crc16 ccitt") << 5 << "CCITT-FALSE，多项式 0x1021，初值 0xFFFF，高位先算。";
    }

    void checksumHint()
    {
        QFETCH(int, index);
        QFETCH(QString, rule);
        QWidget parent;
        auto *box = new LumoraQt::ComboBox(&parent);
        box->addItems(HexOptions::checksums());
        // Starts on another entry than the tested one: 2 for index 0, otherwise 0. The later
        // selection is then a real change, and the test covers the update and not only the first
        // text.
        box->setCurrentIndex(index == 0 ? 2 : 0);
        LumoraQt::CaptionLabel *hint = createChecksumRuleHint(box, &parent);
        QCOMPARE(hint->parentWidget(), &parent);
        QVERIFY(hint->wordWrap());
        // Follows the box from then on.
        box->setCurrentIndex(index);
        QCOMPARE(hint->isHidden(), rule.isEmpty());
        // The shown text is the rule of the chosen checksum, a space and a sentence on byte
        // numbering and coverage that is the same for all of them.
        if (!rule.isEmpty())
            QCOMPARE(hint->text(), rule + QStringLiteral(" 整帧字节从 0 编号。校验覆盖起始字节到校验字段前一字节。"));
    }

    // Labels and words show in English; the stored words stay the Chinese ones.
    void englishShowsTranslatedWords()
    {
        // Has to come before the form, because labels reach the row callback as finished strings
        // while the rows are built.
        const tmsl::test::LanguageScope english(QStringLiteral("en_US"));
        FramingForm rows({}, u"", true);
        QCOMPARE(rows.labels.value(QStringLiteral("lengthMode")), QStringLiteral("Frame length"));
        QCOMPARE(rows.labels.value(QStringLiteral("idleTimeout")), QStringLiteral("Frame timeout (ms)"));
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("idleTimeout")->specialValueText(), QStringLiteral("Timeout off"));
        QCOMPARE(rows.editor<LumoraQt::ComboBox>("lengthMode")->itemText(2), QStringLiteral("Read length field"));
        auto *covers = rows.editor<LumoraQt::ComboBox>("lengthCovers");
        QCOMPARE(covers->itemText(1), QStringLiteral("After length field"));
        covers->setCurrentIndex(1);
        // The box shows the translation but writes the word kept as the item's data, so a
        // configuration saved in one language can be read in another.
        QCOMPARE(rows.config.value("lengthCovers"), QJsonValue("长度字段之后"));
        rows.editor<LumoraQt::ComboBox>("lengthMode")->setCurrentIndex(2);
        QCOMPARE(rows.editor<LumoraQt::SpinBox>("idleTimeout")->specialValueText(), QStringLiteral("Auto (1000 ms)"));
        // Two blank lines come first, so the number 3 put into the translated message also shows
        // that they were counted.
        rows.fieldTable()->setPlainText(QStringLiteral("\n\nx"));
        QCOMPARE(rows.fieldTableError(), QStringLiteral("Line 3 is malformed"));
        LumoraQt::CaptionLabel *hint =
            createChecksumRuleHint(rows.editor<LumoraQt::ComboBox>("checksum"), &rows.form);
        rows.editor<LumoraQt::ComboBox>("checksum")->setCurrentIndex(2);
        QCOMPARE(hint->text(), QStringLiteral("XOR of all bytes, 1 byte result. Frame bytes are numbered from 0; the "
                                              "checksum covers the start byte through the byte before the checksum "
                                              "field."));
    }

    // Writes the pictures into a folder beside the test program and expects the writer to report
    // no problems.
    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        const int problems = LumoraQt::test::writeGalleryPictures(
            "receive_frame_fields", folder, {{QStringLiteral("receive_frame_fields"), &framingPicturePage}});
        // Restores the light theme before the checks, because a failed QCOMPARE leaves the
        // function at once and the dark theme could stay on.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(problems, 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("receive_frame_fields-dark.png"))));
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its generated meta-object code has to be
// included below, after the class definition.
TMSL_TEST_MAIN(ReceiveFrameFieldsTest)
#include "tst_receive_frame_fields.moc"
