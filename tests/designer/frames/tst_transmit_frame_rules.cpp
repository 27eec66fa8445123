// The transmit frame rules panel with the real kit editors: the object each change writes (only
// the keys of the chosen rules, nothing unknown carried over), what is shown at start, the rows
// each rule shows, odd stored values and the controls handed to the caller before wiring.
#include "designer/frames/transmit_frame_editor.h"

#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/scroll/scroll_area.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A caller as the transmit editor is one: it keeps every object the panel hands over.
class RulesPanel {
public:
    // The callback captures this and appends to writes, which exists before the constructor body
    // runs. A write made while the panel is still being built is therefore recorded too, and that
    // is why the tests can check writes.isEmpty() right after construction.
    explicit RulesPanel(const QJsonObject &txFrame, int defaultLengthOffset = 0)
    {
        host.setAttribute(Qt::WA_DontShowOnScreen);
        area = createTransmitFrameRules(&host, txFrame, defaultLengthOffset,
                                        [this](const QJsonObject &next) { writes.append(next); });
    }

    template <typename Control>
    Control *control(const QString &key) const
    {
        // Finds the control by object name and by type, at any depth below host. The result is
        // null when the name exists on another type, and act() uses this to tell a combo box from
        // a spin box.
        return host.findChild<Control *>(QStringLiteral("txFrame_") + key);
    }

    // "key=value": a choice takes the value as its index, a spin box as its value.
    void act(const QString &action) const
    {
        // "lengthSize=1" splits into the key "lengthSize" and the value 1. For a combo box that is
        // index 1, which stores a length size of 2, so the number in an action is not always the
        // number in the written object.
        const QString key = action.section(u'=', 0, 0);
        const int value = action.section(u'=', 1).toInt();
        // Combo box first, then spin box. QFAIL marks the test as failed but returns from act()
        // only, so the calling test goes on to its next action.
        if (auto *box = control<LumoraQt::ComboBox>(key))
            box->setCurrentIndex(value);
        else if (auto *spin = control<LumoraQt::SpinBox>(key))
            spin->setValue(value);
        else
            QFAIL(qPrintable(QStringLiteral("no control ") + key));
    }

    // Object names of the rule controls whose rows are not hidden.
    QStringList shownRows() const
    {
        // The result follows the fixed key order below, not the layout order, so expected lists
        // must name the keys in this order. host is never shown, so isVisible() would be false for
        // each row; isHidden() tells whether the row itself was hidden. A control that does not
        // exist is left out just like a hidden one.
        QStringList shown;
        for (const char *key : {"lengthMode", "fixedLength", "lengthOffset", "lengthSize", "lengthEndian",
                                "lengthCovers", "checksum", "checksumStart", "checksumEndian"}) {
            QWidget *widget = host.findChild<QWidget *>(QStringLiteral("txFrame_") + QLatin1StringView(key));
            if (widget && !widget->isHidden())
                shown.append(QLatin1StringView(key));
        }
        return shown;
    }

    QWidget host;
    // A child of host, which deletes it; this pointer must not be deleted or used after host is
    // gone.
    LumoraQt::ScrollArea *area = nullptr;
    QList<QJsonObject> writes;
};

// The page has no parent, so it belongs to whoever calls this function.
QWidget *rulesPicturePage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    page->resize(640, 300);
    // A two-byte length field and a two-byte checksum bring out both byte order rows, so the
    // picture shows each rule row except fixedLength, which belongs to the other length mode.
    auto *area = createTransmitFrameRules(page,
                                          objectFromJson(R"j({"lengthOffset":2,"lengthSize":2,"lengthEndian":"小端(LE)",
                                                   "checksum":"CRC16-Modbus","checksumStart":2})j"),
                                          2, [](const QJsonObject &) {});
    // An 8 px margin on each side of the 640 x 300 page: 640 - 16 = 624 and 300 - 16 = 284.
    area->setGeometry(8, 8, 624, 284);
    return page;
}

} // namespace

// Each test builds its own panel from a stored object, drives it through RulesPanel::act() or only
// looks at it, and compares whole written objects, so a key too many fails just like a missing
// one.
class TransmitFrameRulesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void emptyObjectShowsNoRulesAndWritesNothing()
    {
        RulesPanel panel({});
        QVERIFY(panel.area);
        QCOMPARE(panel.area->parentWidget(), &panel.host);
        QCOMPARE(panel.control<LumoraQt::ComboBox>("lengthMode")->currentIndex(), 0);
        QCOMPARE(panel.control<LumoraQt::ComboBox>("checksum")->currentIndex(), 0);
        QCOMPARE(panel.shownRows(), QStringList({"lengthMode", "checksum"}));
        // Showing the defaults must not count as a change, or merely opening the panel would alter
        // the stored object.
        QVERIFY(panel.writes.isEmpty());
        // The checksum hint is hidden for "无"; only the two choice labels and the note show text.
        const auto captions = panel.host.findChildren<LumoraQt::CaptionLabel *>();
        for (const auto *caption : captions)
            QVERIFY(caption->isHidden());
    }

    void changeWritesOnlyTheChosenRules_data()
    {
        QTest::addColumn<QJsonObject>("start");
        QTest::addColumn<int>("defaultLengthOffset");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QJsonObject>("written");

        // Index 1 is the fixed length mode. Nothing is stored, so the write takes the spin box's
        // starting value of 8.
        QTest::newRow("fixed length on empty") << QJsonObject() << 0 << QStringList{"lengthMode=1"}
                                               << objectFromJson(R"j({"fixedLength":8})j");
        // Index 2 is the length field mode. The offset comes from the constructor argument 3, and
        // lengthEndian is written although its row is hidden for a one-byte length.
        QTest::newRow("length field on empty takes the default offset")
            << QJsonObject() << 3 << QStringList{"lengthMode=2"}
            << objectFromJson(R"j({"lengthOffset":3,"lengthSize":1,"lengthEndian":"大端(BE)","lengthCovers":"数据"})j");
        QTest::newRow("CRC8 alone") << QJsonObject() << 0 << QStringList{"checksum=3"}
                                    << objectFromJson(R"j({"checksum":"CRC8","checksumStart":0,"checksumEndian":"大端(BE)"})j");
        QTest::newRow("fixed length wins and drops the offset")
            << objectFromJson(R"j({"fixedLength":10,"lengthOffset":3})j") << 0 << QStringList{"fixedLength=11"}
            << objectFromJson(R"j({"fixedLength":11})j");
        // The stored checksum has no byte order, yet the write holds one: a chosen rule is written
        // with its full set of keys, defaults filled in, while lengthOffset and lengthSize go away
        // with their rule.
        QTest::newRow("length rule back to none keeps the checksum")
            << objectFromJson(R"j({"lengthOffset":1,"lengthSize":2,"checksum":"异或","checksumStart":1})j") << 0
            << QStringList{"lengthMode=0"}
            << objectFromJson(R"j({"checksum":"异或","checksumStart":1,"checksumEndian":"大端(BE)"})j");
        QTest::newRow("unknown keys are not carried over")
            << objectFromJson(R"j({"fixedLength":4,"maxFrameLength":64,"note":"x"})j") << 0 << QStringList{"fixedLength=5"}
            << objectFromJson(R"j({"fixedLength":5})j");
        QTest::newRow("stored length field kept with its words")
            << objectFromJson(R"j({"lengthOffset":2,"lengthSize":2,"lengthEndian":"小端(LE)","lengthCovers":"整帧"})j") << 0
            << QStringList{"lengthOffset=4"}
            << objectFromJson(R"j({"lengthOffset":4,"lengthSize":2,"lengthEndian":"小端(LE)","lengthCovers":"整帧"})j");
        // Four actions, four writes: the length field at offset 2, then size index 1 for two
        // bytes, then checksum index 4 for CRC16-Modbus, then its start at 2. Only the last object
        // is compared, and it must hold what the earlier steps chose.
        QTest::newRow("two-byte length then checksum from 2")
            << QJsonObject() << 2 << QStringList{"lengthMode=2", "lengthSize=1", "checksum=4", "checksumStart=2"}
            << objectFromJson(R"j({"lengthOffset":2,"lengthSize":2,"lengthEndian":"大端(BE)","lengthCovers":"数据",
                       "checksum":"CRC16-Modbus","checksumStart":2,"checksumEndian":"大端(BE)"})j");
    }

    void changeWritesOnlyTheChosenRules()
    {
        QFETCH(QJsonObject, start);
        QFETCH(int, defaultLengthOffset);
        QFETCH(QStringList, actions);
        QFETCH(QJsonObject, written);
        RulesPanel panel(start, defaultLengthOffset);
        QVERIFY(panel.writes.isEmpty());
        for (const QString &action : actions)
            panel.act(action);
        // One write per action. An action in the data must really change its control, because
        // setting the value it already has is no change to report.
        QCOMPARE(panel.writes.size(), actions.size());
        QCOMPARE(panel.writes.last(), written);
    }

    void rowsFollowTheRules_data()
    {
        QTest::addColumn<QJsonObject>("start");
        QTest::addColumn<QStringList>("shown");

        // With both keys stored the fixed length wins, so the offset row stays hidden even though
        // lengthOffset is there.
        QTest::newRow("fixed") << objectFromJson(R"j({"fixedLength":10,"lengthOffset":3})j")
                               << QStringList{"lengthMode", "fixedLength", "checksum"};
        QTest::newRow("one-byte length field")
            << objectFromJson(R"j({"lengthOffset":0})j")
            << QStringList{"lengthMode", "lengthOffset", "lengthSize", "lengthCovers", "checksum"};
        QTest::newRow("two-byte length field")
            << objectFromJson(R"j({"lengthOffset":0,"lengthSize":2})j")
            << QStringList{"lengthMode", "lengthOffset", "lengthSize", "lengthEndian", "lengthCovers", "checksum"};
        QTest::newRow("one-byte checksum hides its byte order")
            << objectFromJson(R"j({"checksum":"CRC8"})j") << QStringList{"lengthMode", "checksum", "checksumStart"};
        QTest::newRow("two-byte checksum shows its byte order")
            << objectFromJson(R"j({"checksum":"CRC16-Modbus"})j")
            << QStringList{"lengthMode", "checksum", "checksumStart", "checksumEndian"};
    }

    void rowsFollowTheRules()
    {
        QFETCH(QJsonObject, start);
        QFETCH(QStringList, shown);
        RulesPanel panel(start);
        QCOMPARE(panel.shownRows(), shown);
        QVERIFY(panel.writes.isEmpty());
    }

    void switchingChecksumShowsItsByteOrder()
    {
        // Index 3 (CRC8) has one byte and no order to choose; index 4 (CRC16-Modbus) has two. The
        // row must follow the choice on a live panel, not only when the panel is built.
        RulesPanel panel({});
        panel.act(QStringLiteral("checksum=3"));
        QVERIFY(panel.control<QWidget>("checksumEndian")->isHidden());
        panel.act(QStringLiteral("checksum=4"));
        QVERIFY(!panel.control<QWidget>("checksumEndian")->isHidden());
    }

    void oddStoredValuesReadSafely()
    {
        // Each value is wrong in its own way: a number stored as text, a negative offset, a size
        // of 3, unknown words (the match is case-sensitive, so "crc8" is not CRC8) and a start far
        // beyond the spin box. The first ones fall back to no rule or the default, while 1e12 is
        // brought down to the upper limit 65535.
        RulesPanel panel(objectFromJson(R"j({"fixedLength":"12","lengthOffset":-1,"lengthSize":3,"lengthEndian":"be",
                                  "checksum":"crc8","checksumStart":1e12})j"));
        QCOMPARE(panel.control<LumoraQt::ComboBox>("lengthMode")->currentIndex(), 0);
        QCOMPARE(panel.control<LumoraQt::ComboBox>("lengthSize")->currentIndex(), 0);
        QCOMPARE(panel.control<LumoraQt::ComboBox>("lengthSize")->itemData(0).toString(), QStringLiteral("1"));
        QCOMPARE(panel.control<LumoraQt::ComboBox>("lengthEndian")->currentIndex(), 0);
        QCOMPARE(panel.control<LumoraQt::ComboBox>("checksum")->currentIndex(), 0);
        QCOMPARE(panel.control<LumoraQt::SpinBox>("fixedLength")->value(), 8);
        QCOMPARE(panel.control<LumoraQt::SpinBox>("checksumStart")->value(), 65535);
        // Falling back or limiting a value is not a user change, so the odd stored object stays as
        // it is until somebody edits a rule.
        QVERIFY(panel.writes.isEmpty());
    }

    void controlsAreRegisteredBeforeWiring()
    {
        QWidget host;
        QStringList parts;
        QStringList names;
        int writes = 0;
        // The last argument receives each control together with the name of its rule group. The
        // caller can prepare controls there, before a change can reach the write callback.
        createTransmitFrameRules(
            &host, {}, 0, [&](const QJsonObject &) { ++writes; },
            [&](const QString &part, QWidget *control) {
                parts.append(part);
                names.append(control->objectName());
                // A change made here is not written: nothing is wired yet.
                if (auto *box = qobject_cast<LumoraQt::ComboBox *>(control); box && part == u"checksum")
                    box->setCurrentIndex(3);
            });
        // Five controls belong to the length rule and three to the checksum. fixedLength is not
        // handed over, as the list of names below shows.
        QCOMPARE(parts, QStringList({"length", "length", "length", "length", "length", "checksum", "checksum",
                                     "checksum"}));
        QCOMPARE(names, QStringList({"txFrame_lengthMode", "txFrame_lengthOffset", "txFrame_lengthSize",
                                     "txFrame_lengthEndian", "txFrame_lengthCovers", "txFrame_checksum",
                                     "txFrame_checksumStart", "txFrame_checksumEndian"}));
        QCOMPARE(writes, 0);
    }

    void picturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        const int problems = LumoraQt::test::writeGalleryPictures(
            "transmit_frame_rules", folder, {{QStringLiteral("transmit_frame_rules"), &rulesPicturePage}});
        // The theme manager is shared by the whole program, so the light theme is set again before
        // the checks, which may return early.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        QCOMPARE(problems, 0);
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("transmit_frame_rules-dark.png"))));
    }
};

TMSL_TEST_MAIN(TransmitFrameRulesTest)

#include "tst_transmit_frame_rules.moc"
