// Choosing receive templates: the combo fill, the group check list, the member menu, and the
// review before a switch.
#include "designer/frames/receive_template_choice.h"

#include "core/document/project.h"
#include "core/protocol/hex_frame.h"
#include "designer/points/reference_impact_dialog.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/menu/round_menu.h"
#include "kit/theme.h"
#include "kit/toggle/check_box.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/combo_items.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/widgets/support/language_scope.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::ModalDialogDriver;

namespace {

// The object keys are the ids the tests pass around. Sorted by name, the line template Console
// falls between the two hex ones, so an order by name differs from an order by parser. The hex
// templates share no field: one defines temp, the other flow.
const char *const kChoiceTemplates = R"J({
  "h1": {"name": "Boiler", "parser": "hex", "parserConfig": {"header": "A1", "fields": [["temp", 0, 2, "uint16", "大端(BE)"]]}},
  "h2": {"name": "Pump", "parser": "hex", "parserConfig": {"header": "B2", "fields": [["flow", 0, 2, "uint16", "大端(BE)"]]}},
  "t1": {"name": "Console", "parser": "line", "parserConfig": {}}
})J";

// The project of the switch review: the default receive template Boiler, card tcp1 inheriting it,
// card tcp2 with its own template, and a label reading temp from tcp1.
Project switchProject()
{
    // The tests address these widgets by position: tcp1 is 0, tcp2 is 1 and lbl is 2. Keep that
    // order when adding widgets.
    Project project = Project::fromTrustedJson(objectFromJson(R"J({
      "widgets": [
        {"id": "tcp1", "type": "TcpConfigCard", "properties": {}},
        {"id": "tcp2", "type": "TcpConfigCard", "properties": {"receiveFrameTemplateId": "h1"}},
        {"id": "lbl", "type": "Label", "properties": {"text": "温度"},
         "binding": {"parseMode": "键值匹配", "key": "temp", "sourceCardId": "tcp1"}}
      ]})J"));
    project.frameTemplates = objectFromJson(kChoiceTemplates);
    // tcp1 has no template id of its own, so changing this one key switches the project default
    // and tcp1 together, while tcp2 stays on its own h1.
    project.serial.insert("receiveFrameTemplateId", "h1");
    return project;
}

} // namespace

// Each slot with a _data partner runs once per row. Calls that open a dialog or menu block until
// it closes, so the tests install a driver or timer first, let it record what is shown into
// locals, and check those locals after the call returns.
class ReceiveTemplateChoiceTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void fillListsTemplatesByNameAfterTheLeadingEntry()
    {
        const QJsonObject templates = objectFromJson(kChoiceTemplates);
        LumoraQt::ComboBox box;
        // The id matches no template, so the current entry falls back to the leading one at index
        // 0, which carries an empty id. The hex filter leaves out Console.
        fillFrameTemplates(&box, templates, "unknown", "添加 HEX 帧模板…", u"hex");
        QCOMPARE(itemTexts(&box), (QStringList{"添加 HEX 帧模板…", "Boiler", "Pump"}));
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.itemData(0).toString(), QString());

        // This fills the same box again, so the old entries must be replaced. With no parser
        // filter all three templates are listed, and each text gains its parser kind to tell them
        // apart.
        fillFrameTemplates(&box, templates, "t1", "无", {});
        QCOMPARE(itemTexts(&box), (QStringList{"无", "Boiler · HEX", "Console · 文本 / JSON", "Pump · HEX"}));
        QCOMPARE(box.itemData(box.currentIndex()).toString(), QStringLiteral("t1"));
    }

    // A box refilled from any earlier content ends as a new box filled once: the same entries,
    // the same current one, its text and size, and no placeholder.
    void refillEndsAsAFreshFill_data()
    {
        // The first two columns describe the earlier fill, the last two the fill under test.
        QTest::addColumn<QString>("earlierCurrent");
        QTest::addColumn<QString>("earlierParser");
        QTest::addColumn<QString>("currentId");
        QTest::addColumn<QString>("parser");
        QTest::newRow("first entry to a template") << QString() << QString() << "t1" << QString();
        QTest::newRow("middle entry to the leading one") << "t1" << QString() << "unknown" << QString();
        QTest::newRow("last entry to the first template") << "h2" << QString() << "h1" << QString();
        // Keeping the template still moves the index: with Extra listed, Pump is entry 4 of the
        // earlier fill, and it becomes entry 3 once Extra is gone.
        QTest::newRow("last entry kept") << "h2" << QString() << "h2" << QString();
        // The earlier fill has five entries, counting the leading one and Extra; the hex filter
        // leaves three.
        QTest::newRow("fewer entries") << "h2" << QString() << "h2" << "hex";
        QTest::newRow("more entries") << "h2" << "hex" << "t1" << QString();
        // h1 exists but is a hex template, so the line filter drops it and the leading entry must
        // become current.
        QTest::newRow("unknown entry") << "t1" << QString() << "h1" << "line";
    }

    void refillEndsAsAFreshFill()
    {
        QFETCH(QString, earlierCurrent);
        QFETCH(QString, earlierParser);
        QFETCH(QString, currentId);
        QFETCH(QString, parser);
        const QJsonObject templates = objectFromJson(kChoiceTemplates);
        QJsonObject earlierTemplates = templates;
        // Extra exists only in the earlier fill, so an entry left behind by the refill shows up in
        // the comparison.
        earlierTemplates.insert("x9", objectFromJson(R"J({"name": "Extra", "parser": "line", "parserConfig": {}})J"));

        LumoraQt::ComboBox refilled;
        fillFrameTemplates(&refilled, earlierTemplates, earlierCurrent, "之前", earlierParser);
        // Polishing applies the widget style. Both boxes are polished before the compared fill, so
        // their sizes can be compared.
        refilled.ensurePolished();
        // The refill has to start from a box that already has a current entry; otherwise it would
        // be no different from a fresh one.
        QVERIFY(refilled.currentIndex() >= 0);
        fillFrameTemplates(&refilled, templates, currentId, "独立配置", parser);

        LumoraQt::ComboBox fresh;
        fresh.ensurePolished();
        fillFrameTemplates(&fresh, templates, currentId, "独立配置", parser);

        QCOMPARE(itemTexts(&refilled), itemTexts(&fresh));
        // Equal text lists were checked just before, so both boxes have the same count and the
        // index is valid in each.
        for (int index = 0; index < fresh.count(); ++index) {
            QCOMPARE(refilled.itemData(index), fresh.itemData(index));
            QCOMPARE(refilled.itemIcon(index).isNull(), fresh.itemIcon(index).isNull());
        }
        QCOMPARE(refilled.currentIndex(), fresh.currentIndex());
        QCOMPARE(refilled.currentText(), fresh.currentText());
        QCOMPARE(refilled.text(), fresh.text());
        QCOMPARE(refilled.isPlaceholderText(), fresh.isPlaceholderText());
        // The property is compared besides the getter because a style sheet can select on a
        // property's value.
        QCOMPARE(refilled.property("isPlaceholderText"), fresh.property("isPlaceholderText"));
        QCOMPARE(refilled.size(), fresh.size());
        QCOMPARE(refilled.sizeHint(), fresh.sizeHint());
    }

    void multipleHexTemplates_data()
    {
        QTest::addColumn<QJsonObject>("templates");
        QTest::addColumn<bool>("multiple");
        const QJsonObject hex{{"name", "H"}, {"parser", "hex"}, {"parserConfig", QJsonObject()}};
        const QJsonObject text{{"name", "L"}, {"parser", "line"}, {"parserConfig", QJsonObject()}};
        QTest::newRow("empty") << QJsonObject() << false;
        // Four templates with one hex among them: the answer must come from the hex ones alone,
        // not from the total.
        QTest::newRow("one hex, three text") << QJsonObject{{"a", hex}, {"b", text}, {"c", text}, {"d", text}} << false;
        QTest::newRow("two hex") << QJsonObject{{"a", hex}, {"b", text}, {"c", hex}} << true;
    }

    void multipleHexTemplates()
    {
        QFETCH(QJsonObject, templates);
        QFETCH(bool, multiple);
        QCOMPARE(hasMultipleHexTemplates(templates), multiple);
    }

    void selectionDialogHeight_data()
    {
        QTest::addColumn<int>("listed");
        QTest::addColumn<bool>("connectionMode");
        QTest::addColumn<int>("height");
        // Zero and two templates give the same 272, the lower bound. A third raises it to 324,
        // connection mode adds 38 to that, and ten templates end at 500, the upper bound that
        // shortListsShowWhole also checks.
        QTest::newRow("none") << 0 << false << 272;
        QTest::newRow("two") << 2 << false << 272;
        QTest::newRow("three") << 3 << false << 324;
        QTest::newRow("three, connection") << 3 << true << 362;
        QTest::newRow("ten") << 10 << false << 500;
    }

    void selectionDialogHeight()
    {
        QFETCH(int, listed);
        QFETCH(bool, connectionMode);
        QFETCH(int, height);
        QCOMPARE(receiveTemplateSelectionHeight(listed, connectionMode), height);
    }

    // Two HEX templates and their summaries show whole, in both languages, without scrolling.
    void shortListsShowWhole_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("Chinese") << QStringLiteral("zh_CN");
        QTest::newRow("English") << QStringLiteral("en_US");
    }
    void shortListsShowWhole()
    {
        QFETCH(QString, language);
        const tmsl::test::LanguageScope scope(language);
        // A scroll area that is not found leaves -1, which fails the comparison with 0 instead of
        // passing as nothing to scroll.
        int scrollRange = -1;
        int preferredHeight = 0;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // The scroll range is only meaningful once the dialog has been laid out, so events are
            // processed for a moment before it is read.
            QTest::qWait(50);
            if (auto *area = dialog->findChild<QAbstractScrollArea *>())
                scrollRange = area->verticalScrollBar()->maximum();
            preferredHeight = static_cast<AppDialog *>(dialog)->preferredSize().height();
            tmsl::test::cancelDialog(dialog);
        });
        editReceiveTemplateSelection(objectFromJson(kChoiceTemplates), {}, nullptr, {}, {});
        QVERIFY(driver.answered());
        QCOMPARE(scrollRange, 0);
        QVERIFY(preferredHeight >= 272 && preferredHeight <= 500);
    }

    void summaryNamesTheFraming_data()
    {
        QTest::addColumn<QJsonObject>("config");
        QTest::addColumn<QString>("summary");
        // Header bytes are shown in pairs, so AA55 becomes AA 55, and the parts are joined in the
        // order start, end, checksum.
        QTest::newRow("header, fixed, xor") << QJsonObject{{"header", "AA55"}, {"fixedLength", 8}, {"checksum", "异或"}}
                                            << "帧头 AA 55 · 固定 8 B · 异或";
        // With an empty header the match bytes and their offset mark the start. A length offset of
        // 0 is a real position and still counts as a length field.
        QTest::newRow("match bytes, length field")
            << QJsonObject{{"header", ""}, {"matchBytes", "0102"}, {"matchOffset", 3}, {"lengthOffset", 0}}
            << "字节 3 = 01 02 · 读取长度字段";
        // A config without a footer key is summarised with the footer 55 AA. The next row sets the
        // footer to an empty string instead, which removes that part and lets the idle timeout
        // show.
        QTest::newRow("footer") << QJsonObject{{"header", "A1"}} << "帧头 A1 · 帧尾 55 AA";
        QTest::newRow("idle") << QJsonObject{{"header", "A1"}, {"footer", ""}, {"idleTimeout", 20}}
                              << "帧头 A1 · 空闲 20 ms";
        // A length that is not a number yields an empty summary, not a partial one.
        QTest::newRow("broken") << QJsonObject{{"fixedLength", "x"}} << QString();
    }

    void summaryNamesTheFraming()
    {
        QFETCH(QJsonObject, config);
        QFETCH(QString, summary);
        QCOMPARE(hexTemplateSummary(config), summary);
    }

    void selectionDialogChecksTheChoice_data()
    {
        // An empty label selects group mode, which lists hex templates only and needs at least
        // two. A label selects connection mode, which accepts none or a single template of either
        // kind but refuses a mix.
        QTest::addColumn<QString>("connectionLabel");
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("problem");
        QTest::newRow("group of one") << QString() << QStringList{"h1"} << "请选择至少两个 HEX 接收模板";
        QTest::newRow("group of two") << QString() << QStringList{"h1", "h2"} << QString();
        QTest::newRow("connection, none") << "TCP · tcp1" << QStringList() << QString();
        QTest::newRow("connection, one text") << "TCP · tcp1" << QStringList{"t1"} << QString();
        QTest::newRow("connection, hex and text") << "TCP · tcp1" << QStringList{"h1", "t1"}
                                                  << "接收模板组仅接受已定义的 HEX 模板 · t1";
    }

    void selectionDialogChecksTheChoice()
    {
        QFETCH(QString, connectionLabel);
        QFETCH(QStringList, ticked);
        QFETCH(QString, problem);
        const QJsonObject templates = objectFromJson(kChoiceTemplates);
        // The optional separates a callback that never ran from one that ran with an empty list,
        // which is the expected result of the row with no template.
        std::optional<QList<QString>> accepted;
        QString shownProblem;
        QString title;
        bool textListed = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            title = static_cast<AppDialog *>(dialog)->titleLabel()->text();
            textListed = dialog->findChild<QCheckBox *>("receiveTemplateCheck_t1") != nullptr;
            // Every box is set explicitly, so the preselected t1 is cleared unless the row ticks
            // it. The id is the part of the object name after the prefix.
            for (QCheckBox *box : dialog->findChildren<QCheckBox *>())
                box->setChecked(ticked.contains(box->objectName().mid(QStringLiteral("receiveTemplateCheck_").size())));
            tmsl::test::acceptDialog(dialog);
            // A dialog still visible after accepting has refused the choice. Its message is read
            // first, then it is cancelled so that the blocking call can return.
            if (dialog->isVisible()) {
                shownProblem = dialog->findChild<QLabel *>("receiveTemplateProblem")->text();
                tmsl::test::cancelDialog(dialog);
            }
        });
        editReceiveTemplateSelection(templates, {"t1"}, nullptr, [&](const QList<QString> &ids) {
            accepted = ids;
            return true;
        }, connectionLabel);
        QVERIFY(driver.answered());
        QCOMPARE(textListed, !connectionLabel.isEmpty());
        QCOMPARE(title, connectionLabel.isEmpty() ? QStringLiteral("选择接收模板组") : "更改接收模板 · " + connectionLabel);
        QCOMPARE(shownProblem, problem);
        if (!problem.isEmpty()) {
            QVERIFY(!accepted);
            return;
        }
        QVERIFY(accepted);
        // In group mode the initial t1 has no check box, and it must not slip into the result
        // either: only the ticked ids come back, in list order.
        QCOMPARE(QStringList(accepted->begin(), accepted->end()), ticked);
    }

    void refusedCallbackKeepsTheDialogOpen()
    {
        int asked = 0;
        bool stayed = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            tmsl::test::acceptDialog(dialog);
            // Visibility is read before cancelling. The count of one also shows that cancelling
            // does not ask the callback again.
            stayed = dialog->isVisible();
            tmsl::test::cancelDialog(dialog);
        });
        editReceiveTemplateSelection(objectFromJson(kChoiceTemplates), {"h1", "h2"}, nullptr, [&](const QList<QString> &) {
            ++asked;
            return false;
        }, {});
        QCOMPARE(asked, 1);
        QVERIFY(stayed);
    }

    void menuChecksTheMemberOfTheCurrentKey_data()
    {
        QTest::addColumn<QString>("currentKey");
        QTest::addColumn<QList<bool>>("checked");
        // The template id itself contains a dot, so the key has to be built by hexTemplateFieldKey
        // for the id and field to be told apart. The other row holds the encoded id b%2Ex without
        // a field, and that checks no member.
        QTest::newRow("field of the second") << hexTemplateFieldKey("b.x", "temp") << QList<bool>{false, true};
        QTest::newRow("id without dot") << QString("b%2Ex") << QList<bool>{false, false};
    }

    void menuChecksTheMemberOfTheCurrentKey()
    {
        QFETCH(QString, currentKey);
        QFETCH(QList<bool>, checked);
        const QJsonObject group{{"templates", QJsonArray{QJsonObject{{"id", "a"}, {"name", "Alpha"}},
                                                          QJsonObject{{"id", "b.x"}, {"name", "Beta"}}}}};
        QWidget anchor;
        anchor.resize(80, 24);
        anchor.show();
        QList<bool> seen;
        QTimer poll;
        poll.setInterval(10);
        // chooseReceiveTemplate blocks while its menu is open, so the timer looks for the visible
        // menu from within the event loop.
        connect(&poll, &QTimer::timeout, &poll, [&] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                auto *menu = qobject_cast<LumoraQt::RoundMenu *>(top);
                if (!menu || !menu->isVisible())
                    continue;
                // Stopping first keeps a further tick from handling the menu twice and appending
                // the check states again.
                poll.stop();
                // The check states are read before an action is triggered, since triggering a
                // checkable action can change them.
                for (QAction *action : menu->menuActions())
                    seen.append(action->isChecked());
                menu->menuActions().at(1)->trigger();
                menu->close();
                return;
            }
        });
        poll.start();
        QCOMPARE(chooseReceiveTemplate(group, currentKey, &anchor), QStringLiteral("b.x"));
        QCOMPARE(seen, checked);
    }

    void cardSwitchNobodyReadsNeedsNoDialog()
    {
        const Project before = switchProject();
        Project after = before;
        // toObject returns a copy, so the changed card has to be put back into the array below.
        QJsonObject card = after.widgets.at(1).toObject();
        card.insert("properties", QJsonObject{{"receiveFrameTemplateId", "h2"}});
        after.widgets.replace(1, card);
        const QJsonObject passed = after.toJson();
        // No dialog is expected. If one did open, the driver would cancel it and answered() would
        // report it.
        ModalDialogDriver driver([](QDialog *dialog) { tmsl::test::cancelDialog(dialog); }, {}, 300);
        // The label reads from tcp1, so moving tcp2 from h1 to h2 affects no reference. The call
        // must return true and leave the project as passed.
        QVERIFY(confirmReceiveTemplateSelection(before, after, "tcp2", nullptr));
        QVERIFY(!driver.answered());
        QCOMPARE(after.toJson(), passed);
    }

    void defaultSwitchListsProjectCardsThenReferences_data()
    {
        QTest::addColumn<bool>("confirm");
        QTest::newRow("continue") << true;
        QTest::newRow("cancel") << false;
    }

    void defaultSwitchListsProjectCardsThenReferences()
    {
        QFETCH(bool, confirm);
        const Project before = switchProject();
        Project after = before;
        // Boiler's temp does not exist in Pump, so the label that reads temp through tcp1 is
        // affected by this switch.
        after.serial.insert("receiveFrameTemplateId", "h2");
        const QJsonObject passed = after.toJson();
        QList<ReferenceRow> rows;
        QString intro;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // The cell texts are copied while the dialog is open, because the table is out of
            // reach after the call.
            if (auto *table = dialog->findChild<QTableWidget *>("frameTemplateImpactReferences"))
                for (int row = 0; row < table->rowCount(); ++row)
                    rows.append({table->item(row, 0)->text(), table->item(row, 1)->text(), table->item(row, 2)->text()});
            if (auto *label = dialog->findChild<LumoraQt::BodyLabel *>())
                intro = label->text();
            confirm ? tmsl::test::acceptDialog(dialog) : tmsl::test::cancelDialog(dialog);
        });
        QCOMPARE(confirmReceiveTemplateSelection(before, after, QString(), nullptr), confirm);
        QVERIFY(driver.answered());
        // At least three rows are needed for the indexed checks that follow; more reference rows
        // are allowed. The fixed order is the project, the inheriting card, then the label. tcp2
        // keeps its own template and does not come between them.
        QVERIFY(rows.size() >= 3);
        QCOMPARE(rows.at(0), (ReferenceRow{"工程设置", "默认接收帧格式", "切换接收模板"}));
        QCOMPARE(rows.at(1), (ReferenceRow{"连接卡", widgetLabel(before.widgets.at(0).toObject()), "切换接收模板"}));
        QCOMPARE(rows.at(2).reference, widgetLabel(before.widgets.at(2).toObject()));
        QCOMPARE(intro, QStringLiteral("保留的字段引用会自动迁移。请检查标记为不可用或需要核对的引用。"));
        // Cancelling must leave the project exactly as passed. After confirming, only the default
        // id is compared, since the intro announces that references are migrated as well.
        if (!confirm)
            QCOMPARE(after.toJson(), passed);
        else
            QCOMPARE(after.serial.value("receiveFrameTemplateId").toString(), QStringLiteral("h2"));
    }

    void selectionPicturesInBothThemes()
    {
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        for (const auto &[theme, name] : {std::pair{LumoraQt::Theme::Light, "receive_template_choice-light.png"},
                                          std::pair{LumoraQt::Theme::Dark, "receive_template_choice-dark.png"}}) {
            // The theme is set before the dialog is created, so the whole dialog is built in it.
            LumoraQt::ThemeManager::instance()->setTheme(theme);
            const QString path = QDir(folder).filePath(QString::fromLatin1(name));
            ModalDialogDriver driver([&](QDialog *dialog) {
                // Only h1 is selected and a group needs two, so accepting is refused and the
                // picture includes the problem message. The wait lets that state be drawn before
                // the grab.
                tmsl::test::acceptDialog(dialog);
                QTest::qWait(600);
                dialog->grab().save(path);
                tmsl::test::cancelDialog(dialog);
            });
            editReceiveTemplateSelection(objectFromJson(kChoiceTemplates), {"h1"}, nullptr, {}, {});
            QVERIFY(QFile::exists(path));
        }
        // The theme manager is one shared instance, so the light theme is set again for whatever
        // runs afterwards.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }
};

TMSL_TEST_MAIN(ReceiveTemplateChoiceTest)
#include "tst_receive_template_choice.moc"
