// The channel row of a CAN card: presets that keep the entries they reach, the channel editor's
// table, buttons and limits, and results that never overwrite a card changed meanwhile.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_meta.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "kit/combo/combo_box.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/designer/support/shown_bar.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Puts one CAN card on a scene and opens its form. The card starts with the registry's defaults
// for a new widget, and a test passes just the properties it cares about.
struct ChannelPanelFixture {
    // Declared before the editor, so it is destroyed after it and the editor's scene pointer stays
    // valid for the editor's whole life.
    DesignScene scene;
    PropertyEditor editor;
    CanvasItem *card = nullptr;

    explicit ChannelPanelFixture(const QJsonObject &overrides)
    {
        editor.scene = &scene;
        // The editor has no parent, so window() on it returns the editor itself; that is where the
        // tests look for message bars.
        editor.resize(420, 700);
        editor.show();
        const WidgetMeta *meta = WidgetRegistry::instance().find(QStringLiteral("CanConfigCard"));
        QJsonObject properties = meta->newWidgetProperties();
        // insert() replaces a key that is already there, so an override wins over the default and
        // the remaining defaults stay.
        for (auto it = overrides.begin(); it != overrides.end(); ++it)
            properties.insert(it.key(), it.value());
        card = new CanvasItem(QStringLiteral("CanConfigCard"), properties, QStringLiteral("can1"), QDir::currentPath());
        scene.addItem(card);
        editor.showItem(card);
    }

    // Searches anew on each call, so the result belongs to the present form content and not to one
    // that has since been rebuilt.
    LumoraQt::ComboBox *preset() const
    {
        return editor.content->findChild<LumoraQt::ComboBox *>(QStringLiteral("canChannelPreset"));
    }
    // Anything that is not an array, a missing key included, reads as an empty list here. Tests
    // that must prove the property untouched compare the raw QJsonValue instead.
    QJsonArray stored() const { return card->properties.value(QStringLiteral("canChannels")).toArray(); }
};

// An entry with nothing but an ID, the shortest form in which a channel is stored. Its other
// settings follow the card or the adapter.
QJsonObject entry(const char *id)
{
    return QJsonObject{{"id", QLatin1String(id)}};
}

// The table's cells, row by row, cells joined by "|".
QStringList channelTableRows(QDialog *dialog)
{
    // The columns are the ID with its name, the adapter's channel, the bit rate and the DBC file,
    // so a row ending in "|" has no DBC file. Each cell must have an item, since its text is read
    // without a check.
    auto *table = dialogControl<LumoraQt::TableWidget>(dialog, QStringLiteral("canChannelConfigurationRows"));
    QStringList rows;
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        for (int column = 0; column < table->columnCount(); ++column)
            cells << table->item(row, column)->text();
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

} // namespace

// The preset combo writes to the card directly, while the channel editor works in a dialog and
// writes when it is accepted. In the dialog tests the driver is set up before the button is
// clicked, because the click does not return until the modal dialog closes.
class TestPropertyCanChannels : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    void presetsKeepTheEntriesTheyReach_data()
    {
        QTest::addColumn<QJsonArray>("before");
        QTest::addColumn<QString>("preset");
        QTest::addColumn<QJsonArray>("after");
        // This entry carries a name and a DBC file, which a preset that rebuilt the list from IDs
        // would lose.
        const QJsonObject rear{{"id", "CAN1"}, {"name", "Rear"}, {"dbcFile", "rear.dbc"}};
        const QJsonArray four{entry("CAN0"), rear, entry("CAN2"), entry("CAN3")};
        // A preset sets the length of the list: "2" cuts four entries to the first two, "0"
        // empties the list, and "4" keeps the two present and appends CAN2 and CAN3.
        QTest::newRow("two of four") << four << "2" << QJsonArray{entry("CAN0"), rear};
        QTest::newRow("single") << four << "0" << QJsonArray();
        QTest::newRow("two from none") << QJsonArray() << "2" << QJsonArray{entry("CAN0"), entry("CAN1")};
        QTest::newRow("four from two") << QJsonArray{entry("CAN0"), rear} << "4"
                                       << QJsonArray{entry("CAN0"), rear, entry("CAN2"), entry("CAN3")};
    }
    void presetsKeepTheEntriesTheyReach()
    {
        QFETCH(QJsonArray, before);
        QFETCH(QString, preset);
        ChannelPanelFixture fixture({{"defaultAdapter", "SocketCAN"}, {"canChannels", before}});
        // Created after the fixture, so signals from building the form are not counted.
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        selectValue(fixture.preset(), preset);
        QTEST(fixture.stored(), "after");
        // However many entries a preset adds or removes, it must count as one change.
        QCOMPARE(modified.size(), 1);
        QCOMPARE(selectedValue(fixture.preset()), preset);
    }

    // A preset matches by IDs and order, not by length alone: CAN1 before CAN0 has two entries but
    // gives "-1", as does a list of three, for which there is no preset.
    void storedListsSelectTheirPreset_data()
    {
        QTest::addColumn<QJsonArray>("channels");
        QTest::addColumn<QString>("preset");
        QTest::newRow("none") << QJsonArray() << "0";
        QTest::newRow("two") << QJsonArray{entry("CAN0"), entry("CAN1")} << "2";
        QTest::newRow("four") << QJsonArray{entry("CAN0"), entry("CAN1"), entry("CAN2"), entry("CAN3")} << "4";
        QTest::newRow("out of order") << QJsonArray{entry("CAN1"), entry("CAN0")} << "-1";
        QTest::newRow("three") << QJsonArray{entry("CAN0"), entry("CAN1"), entry("CAN2")} << "-1";
    }
    void storedListsSelectTheirPreset()
    {
        QFETCH(QJsonArray, channels);
        ChannelPanelFixture fixture({{"defaultAdapter", "SocketCAN"}, {"canChannels", channels}});
        QTEST(selectedValue(fixture.preset()), "preset");
        // The fourth choice stays disabled in every data row, whether or not the list matches a
        // preset.
        QVERIFY(!fixture.preset()->items().at(3).isEnabled);
        // isHidden() tells whether the row itself was hidden, regardless of its parents. Lists
        // without a preset are still valid, so they show no problem either.
        QVERIFY(fixture.editor.rows.value(QStringLiteral("canChannelsProblem")).second->isHidden());
    }

    void aBadStoredListShowsItsProblem()
    {
        // A string stands where an array belongs. Converted to an array it would look like a card
        // without sub-channels, so the form has to tell the two apart and say so.
        ChannelPanelFixture fixture({{"canChannels", QStringLiteral("CAN0")}});
        QWidget *problem = fixture.editor.rows.value(QStringLiteral("canChannelsProblem")).second;
        QVERIFY(!problem->isHidden());
        QVERIFY(!qobject_cast<QLabel *>(problem)->text().isEmpty());
    }

    void aPresetTheCardCannotRunWarnsAndWritesNothing()
    {
        // This model runs a single channel, so a preset of two cannot work on it.
        ChannelPanelFixture fixture({{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-I"}});
        const QJsonValue before = fixture.card->properties.value(QStringLiteral("canChannels"));
        QSignalSpy modified(&fixture.editor, &PropertyEditor::modified);
        selectValue(fixture.preset(), QStringLiteral("2"));
        QVERIFY(modified.isEmpty());
        QCOMPARE(fixture.card->properties.value(QStringLiteral("canChannels")), before);
        // The combo has to go back to the value that matches the card; otherwise it would show a
        // preset that was never stored.
        QCOMPARE(selectedValue(fixture.preset()), QStringLiteral("0"));
        const QList<ShownBar> bars = shownBars(*fixture.editor.window());
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars[0].title, QStringLiteral("多通道配置"));
        QCOMPARE(bars[0].duration, 4000);
        QVERIFY(!bars[0].content.isEmpty());
    }

    // The second column depends on the adapter: an interface name for SocketCAN, 回环 for the
    // virtual bus, 自动 for slcan and a channel number for ZLG. 跟随卡片 marks an entry without a bit
    // rate of its own.
    void editorShowsEachEntryAsTheAdapterRunsIt_data()
    {
        QTest::addColumn<QJsonObject>("card");
        QTest::addColumn<QStringList>("rows");
        const QJsonArray two{entry("CAN0"), QJsonObject{{"id", "CAN1"}, {"name", "Rear"}, {"bitrate", "250k"}}};
        QTest::newRow("SocketCAN") << QJsonObject{{"defaultAdapter", "SocketCAN"}, {"canChannels", two}}
                                   << QStringList{"CAN0|can0|跟随卡片|", "CAN1 · Rear|can1|250k|"};
        QTest::newRow("virtual") << QJsonObject{{"defaultAdapter", "虚拟 CAN"}, {"canChannels", two}}
                                 << QStringList{"CAN0|回环|跟随卡片|", "CAN1 · Rear|回环|250k|"};
        QTest::newRow("serial line") << QJsonObject{{"defaultAdapter", "slcan"}, {"canChannels", two}}
                                     << QStringList{"CAN0|自动|跟随卡片|", "CAN1 · Rear|自动|250k|"};
        // A stored zlgChannel wins, so CAN0 shows 3, while CAN1 has none and shows 1.
        QTest::newRow("ZLG") << QJsonObject{{"defaultAdapter", "ZLG"},
                                            {"zlgModel", "USBCANFD-400U"},
                                            {"canChannels", QJsonArray{QJsonObject{{"id", "CAN0"}, {"zlgChannel", 3}},
                                                                       QJsonObject{{"id", "CAN1"}, {"dbcFile", "b.dbc"}}}}}
                             << QStringList{"CAN0|3|跟随卡片|", "CAN1|1|跟随卡片|b.dbc"};
        // With no stored entries the editor proposes some: two for SocketCAN, but one where the
        // adapter has a single channel.
        QTest::newRow("no sub-channels") << QJsonObject{{"defaultAdapter", "SocketCAN"}}
                                         << QStringList{"CAN0|can0|跟随卡片|", "CAN1|can1|跟随卡片|"};
        QTest::newRow("one-channel adapter") << QJsonObject{{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCAN-I"}}
                                             << QStringList{"CAN0|0|跟随卡片|"};
    }
    void editorShowsEachEntryAsTheAdapterRunsIt()
    {
        QFETCH(QJsonObject, card);
        ChannelPanelFixture fixture(card);
        const QJsonValue before = fixture.card->properties.value(QStringLiteral("canChannels"));
        QStringList rows;
        QString name;
        ModalDialogDriver driver([&](QDialog *dialog) {
            name = dialog->objectName();
            rows = channelTableRows(dialog);
            // One data row also saves a picture of the window to the working directory. The wait
            // lets pending events run first, so that the dialog is painted.
            if (QTest::currentDataTag() == QByteArrayLiteral("SocketCAN")) {
                QTest::qWait(300);
                QVERIFY(fixture.editor.window()->grab().save(QDir::current().filePath(QStringLiteral("can-channels-editor.png"))));
            }
            cancelDialog(dialog);
        });
        fixture.editor.content->findChild<QAbstractButton *>(QStringLiteral("editCanChannelsButton"))->click();
        QVERIFY(driver.answered());
        QCOMPARE(name, QStringLiteral("canChannelsEditor"));
        QTEST(rows, "rows");
        // Cancelling must store nothing, which matters most for the rows without sub-channels: the
        // entries proposed in the table must not end up on the card.
        QCOMPARE(fixture.card->properties.value(QStringLiteral("canChannels")), before);
    }

    // The adapter allows two channels, so CAN0 and CAN1 fill the table and adding is disabled.
    // Removing row 0 leaves CAN1; adding then reuses the free ID CAN0 at the end, in row 1, and
    // makes that row current.
    void deletedIdsComeBackLastAndTheLimitHolds()
    {
        ChannelPanelFixture fixture({{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-200U"}});
        QStringList afterDelete;
        QStringList afterAdd;
        // Both start values are ones the checks below reject, so the test cannot pass if the
        // lambda did not get to set them.
        int current = -1;
        bool addAtLimit = true;
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *table = dialogControl<LumoraQt::TableWidget>(dialog, QStringLiteral("canChannelConfigurationRows"));
            addAtLimit = dialogControl<QAbstractButton>(dialog, QStringLiteral("addCanChannel"))->isEnabled();
            // The remove button acts on the current row, so a row has to be chosen first.
            table->setCurrentCell(0, 0);
            pressDialogButton(dialog, QStringLiteral("removeCanChannel"));
            afterDelete = channelTableRows(dialog);
            pressDialogButton(dialog, QStringLiteral("addCanChannel"));
            afterAdd = channelTableRows(dialog);
            current = table->currentRow();
            acceptDialog(dialog);
        });
        fixture.editor.content->findChild<QAbstractButton *>(QStringLiteral("editCanChannelsButton"))->click();
        QVERIFY(driver.answered());
        QVERIFY(!addAtLimit);
        QCOMPARE(afterDelete.size(), 1);
        QVERIFY(afterDelete[0].startsWith(QLatin1String("CAN1|")));
        QCOMPARE(afterAdd.size(), 2);
        QVERIFY(afterAdd[1].startsWith(QLatin1String("CAN0|")));
        QCOMPARE(current, 1);
        // The stored order is that of the table, not sorted by ID. The extra parentheses keep the
        // preprocessor from splitting the braces at their commas.
        QCOMPARE(fixture.stored(), (QJsonArray{entry("CAN1"), entry("CAN0")}));
    }

    void aCardChangedMeanwhileIsNotOverwritten()
    {
        ChannelPanelFixture fixture({{"defaultAdapter", "SocketCAN"}});
        CanvasItem *card = fixture.card;
        const QJsonArray meanwhile{entry("CAN0"), entry("CAN1"), entry("CAN2")};
        ModalDialogDriver driver([&](QDialog *dialog) {
            // Writes to the card while the dialog is open, as any other change to the card would.
            // On acceptance the editor must notice that the card is no longer what it opened with,
            // keep the three entries and show a message.
            card->properties.insert(QStringLiteral("canChannels"), meanwhile);
            acceptDialog(dialog);
        });
        fixture.editor.content->findChild<QAbstractButton *>(QStringLiteral("editCanChannelsButton"))->click();
        QVERIFY(driver.answered());
        QCOMPARE(fixture.stored(), meanwhile);
        const QList<ShownBar> bars = shownBars(*fixture.editor.window());
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars[0].title, QStringLiteral("批量迁移连接与子通道"));
        QCOMPARE(bars[0].content, QStringLiteral("连接配置已变化，请重新预览"));
    }

    void entryParametersAreEditedInTheirOwnDialog()
    {
        ChannelPanelFixture fixture({{"defaultAdapter", "SocketCAN"}});
        QString title;
        QString size;
        ModalDialogDriver outer([&](QDialog *dialog) {
            auto *table = dialogControl<LumoraQt::TableWidget>(dialog, QStringLiteral("canChannelConfigurationRows"));
            table->setCurrentCell(1, 0);
            // Two modal dialogs are open at once, so the inner driver is given a filter by object
            // name; without it, it could pick the outer dialog, which is still waiting. It is
            // created before the press, because that call blocks until the inner dialog closes.
            ModalDialogDriver inner(
                [&](QDialog *parameters) {
                    title = qobject_cast<AppDialog *>(parameters)->titleLabel()->text();
                    // The preferred size is what the dialog asks for, so the check does not depend
                    // on the geometry the window system grants.
                    const QSize preferred = qobject_cast<AppDialog *>(parameters)->preferredSize();
                    size = QStringLiteral("%1x%2").arg(preferred.width()).arg(preferred.height());
                    dialogControl<QLineEdit>(parameters, QStringLiteral("canEditChannelName"))->setText(QStringLiteral("Rear"));
                    acceptDialog(parameters);
                },
                [](QDialog *candidate) { return candidate->objectName() == QLatin1String("canChannelParametersEditor"); });
            pressDialogButton(dialog, QStringLiteral("editCanChannelParameters"));
            QVERIFY(inner.answered());
            // Accepting the inner dialog updates the row in the outer table; storing the list on
            // the card is left to accepting the outer one.
            QCOMPARE(channelTableRows(dialog).value(1), QStringLiteral("CAN1 · Rear|can1|跟随卡片|"));
            acceptDialog(dialog);
        });
        fixture.editor.content->findChild<QAbstractButton *>(QStringLiteral("editCanChannelsButton"))->click();
        QVERIFY(outer.answered());
        QCOMPARE(title, QStringLiteral("修改参数… · CAN1"));
        QCOMPARE(size, QStringLiteral("530x570"));
        // CAN1 gains its name and nothing else: parameters left at their defaults are not written
        // into the entry.
        QCOMPARE(fixture.stored(), (QJsonArray{entry("CAN0"), QJsonObject{{"id", "CAN1"}, {"name", "Rear"}}}));
    }
    void aListThatFailsTheCheckKeepsTheEditorOpen()
    {
        ChannelPanelFixture fixture({{"defaultAdapter", "ZLG"}, {"zlgModel", "USBCANFD-400U"}});
        const QJsonValue before = fixture.card->properties.value(QStringLiteral("canChannels"));
        bool stayedOpen = false;
        QString problem;
        ModalDialogDriver outer([&](QDialog *dialog) {
            dialogControl<LumoraQt::TableWidget>(dialog, QStringLiteral("canChannelConfigurationRows"))->setCurrentCell(1, 0);
            ModalDialogDriver inner(
                [](QDialog *parameters) {
                    // CAN0 runs on ZLG channel 0 without any setting, so giving CAN1 channel 0 too
                    // makes both entries claim the same one, which the check on the whole list has
                    // to refuse.
                    selectValue(dialogControl<LumoraQt::ComboBox>(parameters, QStringLiteral("canEditZlgChannel")),
                                QStringLiteral("0"));
                    acceptDialog(parameters);
                },
                [](QDialog *candidate) { return candidate->objectName() == QLatin1String("canChannelParametersEditor"); });
            pressDialogButton(dialog, QStringLiteral("editCanChannelParameters"));
            QVERIFY(inner.answered());
            acceptDialog(dialog);
            // Has to be read before the dialog is cancelled below, since it would be closed by
            // then.
            stayedOpen = dialog->isVisible();
            auto *label = dialogControl<QLabel>(dialog, QStringLiteral("canChannelsEditorProblem"));
            // The text counts only if the label is not hidden, so a message set on a hidden label
            // leaves the problem empty and fails the test.
            if (label && !label->isHidden())
                problem = label->text();
            // The refused dialog is still open and keeps the click that opened it waiting, so it
            // has to be cancelled for the test to go on. The card must then be as it was before.
            cancelDialog(dialog);
        });
        fixture.editor.content->findChild<QAbstractButton *>(QStringLiteral("editCanChannelsButton"))->click();
        QVERIFY(outer.answered());
        QVERIFY(stayedOpen);
        QVERIFY(problem.contains(QStringLiteral("ZLG")));
        QCOMPARE(fixture.card->properties.value(QStringLiteral("canChannels")), before);
    }
};

TMSL_TEST_MAIN(TestPropertyCanChannels)
#include "tst_property_can_channels.moc"
