// The shared bit profile section: what a new project lists, bit edits that store the whole profile,
// width changes that never lose bits, creating and renaming with their refusals, and the profile
// choice of a status word panel.
#include "designer/properties/property_editor.h"

#include "core/logic/bit_profiles.h"
#include "designer/canvas/canvas_item.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/dialog/color_dialog.h"
#include "kit/edit/line_edit.h"
#include "kit/theme.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"

#include <QHBoxLayout>
#include <QJsonArray>
#include <QLabel>
#include <QJsonObject>
#include <QMap>
#include <QTest>

#include <functional>

using namespace tmsl;
using tmsl::test::PropertyFormFixture;

namespace {

// The name and colour edits of a bit row.
QPair<LumoraQt::LineEdit *, LumoraQt::LineEdit *> bitEdits(const PropertyFormFixture &fixture, int bit)
{
    // A bit without a row gives a default pair whose widget is null, so asking for a bit beyond
    // the shown width ends in an empty result here.
    QWidget *row = fixture.editor.rows.value(QStringLiteral("profile.bit%1").arg(bit)).second;
    if (!row)
        return {};
    // The result relies on child order: the name edit must come before the colour edit in the row.
    // A third line edit in the row would turn the result into two null pointers, and tests that
    // use them directly would stop working.
    const QList<LumoraQt::LineEdit *> edits = row->findChildren<LumoraQt::LineEdit *>();
    if (edits.size() != 2)
        return {};
    return {edits.at(0), edits.at(1)};
}

// Counts upwards from bit 0 and stops at the first missing key, so rows bit0 to bit15 give 16,
// while a gap at bit 5 would give 5 whatever follows it.
int bitRowCount(const PropertyFormFixture &fixture)
{
    int count = 0;
    while (fixture.editor.rows.contains(QStringLiteral("profile.bit%1").arg(count)))
        ++count;
    return count;
}

// Keeps the order of the combo, so comparing the result checks the sequence of the choices as well
// as their names.
QStringList comboItems(const LumoraQt::ComboBox *combo)
{
    QStringList items;
    for (int index = 0; index < combo->count(); ++index)
        items.append(combo->itemText(index));
    return items;
}

// Builds the expected JSON of a profile. Bits missing from the map get the default name, so width
// 8 with {3: "Pump"} gives B0, B1, B2, Pump, B4 to B7, all in #228866. A map key at or above the
// width has no effect.
QJsonObject storedProfile(int width, const QMap<int, QString> &names = {})
{
    QJsonArray bits;
    for (int bit = 0; bit < width; ++bit)
        bits.append(QJsonObject{{"name", names.value(bit, QStringLiteral("B%1").arg(bit))}, {"color", "#228866"}});
    return QJsonObject{{"width", width}, {"bits", bits}};
}

void clickFormButton(const PropertyFormFixture &fixture, const QString &name)
{
    // A failed QVERIFY returns from this helper alone: the failure is recorded, but the calling
    // test carries on with its next line.
    auto *button = fixture.child<LumoraQt::PushButton>(name);
    QVERIFY(button);
    button->click();
}

} // namespace

// The tests compare the form's rows, the profiles stored in the project and the reported setting
// keys, which read "bitProfiles:", the profile name and the kind of change. A new fixture per test
// keeps one test's profiles out of the next. Where a change alters the rows or choices, settle()
// comes before they are read again.
class TestPropertyBitProfiles : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() before each test function and each data row. The theme manager is one
    // shared instance, so the theme is set again here rather than inherited from whatever ran
    // before.
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    // The default profile is implied: the form shows it in full although the project holds no
    // entry for it.
    void aNewProjectListsOnlyTheDefault()
    {
        PropertyFormFixture fixture;
        auto *profiles = fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.select"));
        QVERIFY(profiles);
        QCOMPARE(comboItems(profiles), QStringList{"default"});
        QCOMPARE(fixture.field<LumoraQt::LineEdit>(QStringLiteral("profile.name"))->text(), QStringLiteral("default"));
        QCOMPARE(fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.width"))->currentText(), QStringLiteral("8"));
        QCOMPARE(bitRowCount(fixture), 8);
        for (int bit = 0; bit < 8; ++bit) {
            const auto edits = bitEdits(fixture, bit);
            QVERIFY(edits.first);
            QCOMPARE(edits.first->text(), QStringLiteral("B%1").arg(bit));
            QCOMPARE(edits.second->text(), QStringLiteral("#228866"));
            // This is the limit set on the widget, not its laid-out size, so it can be checked
            // without showing the form.
            QVERIFY(edits.second->maximumWidth() <= 92);
        }
        // Filling the fields must not count as editing. Otherwise, merely opening the form would
        // write the implied default into the project and report a change.
        QVERIFY(fixture.settings.isEmpty());
        QVERIFY(fixture.project.bitProfiles.isEmpty());
    }

    void editingABitStoresTheWholeProfile()
    {
        PropertyFormFixture fixture;
        // The default profile is not stored yet, so this single edit has to write all eight bits,
        // the seven untouched ones with their default names and colours, and not just an entry for
        // bit 3.
        bitEdits(fixture, 3).first->setText(QStringLiteral("Pump"));
        QCOMPARE(fixture.project.bitProfiles.value(QStringLiteral("default")).toObject(),
                 storedProfile(8, {{3, QStringLiteral("Pump")}}));
        QCOMPARE(fixture.settingKeys(), QStringList{"bitProfiles:default:bit3"});
        // The canvas has to work with the same profiles as the project, so an edit must reach the
        // scene too.
        QCOMPARE(fixture.scene.bitProfiles(), fixture.project.bitProfiles);
        // Typing goes on in the same edit: nothing is rebuilt.
        auto *name = bitEdits(fixture, 3).first;
        // Comparing pointers shows whether the row survived: a rebuild would put a new edit in its
        // place, and the user would lose the cursor in the middle of a word.
        fixture.settle();
        QCOMPARE(bitEdits(fixture, 3).first, name);
    }

    // The colour text is not checked on the way in, because a half-typed value must not be
    // replaced under the user's hands. The fallback appears when the form is built again from the
    // stored profile.
    void invalidColoursAreStoredAsTyped()
    {
        PropertyFormFixture fixture;
        bitEdits(fixture, 1).second->setText(QStringLiteral("red"));
        const QJsonArray bits =
            fixture.project.bitProfiles.value(QStringLiteral("default")).toObject().value(QStringLiteral("bits")).toArray();
        QCOMPARE(bits.at(1).toObject().value(QStringLiteral("color")).toString(), QStringLiteral("red"));
        QCOMPARE(fixture.settingKeys(), QStringList{"bitProfiles:default:bit1"});
        // The rebuilt row shows the default colour in place of the stored "red". QColor knows that
        // name, so what the form accepts is stricter than what QColor can parse.
        fixture.editor.rebuild();
        QCOMPARE(bitEdits(fixture, 1).second->text(), QStringLiteral("#228866"));
    }

    // Both rows pick the same new colour and differ in the button pressed, so the cancelled row
    // proves that a colour changed inside the dialog leaves no trace until it is confirmed.
    void thePaletteButtonWritesTheChosenColour_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("chosen") << true;
        QTest::newRow("cancelled") << false;
    }
    void thePaletteButtonWritesTheChosenColour()
    {
        QFETCH(bool, accept);
        PropertyFormFixture fixture;
        fixture.editor.show();
        QWidget *row = fixture.editor.rows.value(QStringLiteral("profile.bit2")).second;
        auto *palette = row->findChild<LumoraQt::ToolButton *>();
        QVERIFY(palette);
        QColor initial;
        QString title;
        // The driver must exist before the palette button is clicked, since the modal dialog holds
        // up click() until it is answered. The lambda runs in the meantime and leaves its findings
        // in the captured locals, which are checked afterwards.
        tmsl::test::ModalDialogDriver driver([&](QDialog *dialog) {
            auto *colors = qobject_cast<LumoraQt::ColorDialog *>(dialog);
            if (!colors)
                return;
            initial = colors->color();
            // The caption is searched for among all labels of the dialog, so the title stays
            // empty, and the later comparison fails, if no label carries it.
            for (const QLabel *label : colors->findChildren<QLabel *>()) {
                if (label->text() == QStringLiteral("点亮颜色"))
                    title = label->text();
            }
            colors->setColor(QColor(0xAB, 0xCD, 0xEF));
            QTest::mouseClick(accept ? colors->yesButton() : colors->cancelButton(), Qt::LeftButton);
        });
        palette->click();
        QVERIFY(driver.answered());
        // The dialog has to open on the colour the row shows: #228866 is 0x22, 0x88, 0x66.
        QCOMPARE(initial, QColor(0x22, 0x88, 0x66));
        QCOMPARE(title, QStringLiteral("点亮颜色"));
        if (!accept) {
            QVERIFY(fixture.settings.isEmpty());
            QVERIFY(fixture.project.bitProfiles.isEmpty());
            return;
        }
        // The chosen colour is written in lower case with a leading hash, so 0xAB, 0xCD, 0xEF
        // becomes "#abcdef" in both the edit and the stored bit.
        QCOMPARE(bitEdits(fixture, 2).second->text(), QStringLiteral("#abcdef"));
        QCOMPARE(fixture.settingKeys(), QStringList{"bitProfiles:default:bit2"});
        const QJsonArray bits =
            fixture.project.bitProfiles.value(QStringLiteral("default")).toObject().value(QStringLiteral("bits")).toArray();
        QCOMPARE(bits.at(2).toObject().value(QStringLiteral("color")).toString(), QStringLiteral("#abcdef"));
    }

    // Takes the width from 8 to 16, back to 8 and to 16 again. Narrowing changes how many bits are
    // shown, not how many are stored.
    void aNarrowerWidthKeepsTheStoredBits()
    {
        PropertyFormFixture fixture;
        fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.width"))->setCurrentText(QStringLiteral("16"));
        QCOMPARE(fixture.settingKeys(), QStringList{"bitProfiles:default:width"});
        fixture.settle();
        QCOMPARE(bitRowCount(fixture), 16);
        for (int bit = 8; bit < 16; ++bit)
            QCOMPARE(bitEdits(fixture, bit).first->text(), QStringLiteral("B%1").arg(bit));
        // Bit 12 has a row at width 16 but not at width 8, so its name shows whether hidden bits
        // survive.
        bitEdits(fixture, 12).first->setText(QStringLiteral("Fan"));
        fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.width"))->setCurrentText(QStringLiteral("8"));
        fixture.settle();
        QCOMPARE(bitRowCount(fixture), 8);
        const QJsonObject stored = fixture.project.bitProfiles.value(QStringLiteral("default")).toObject();
        QCOMPARE(stored.value(QStringLiteral("width")).toInt(), 8);
        const QJsonArray bits = stored.value(QStringLiteral("bits")).toArray();
        // The bits array may be longer than the width, here 16 entries with width 8. Code that
        // reads a profile must therefore take the number of bits in use from the width, not from
        // the array size.
        QCOMPARE(bits.size(), 16);
        QCOMPARE(bits.at(12).toObject().value(QStringLiteral("name")).toString(), QStringLiteral("Fan"));
        // Widening again brings the bit back.
        fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.width"))->setCurrentText(QStringLiteral("16"));
        fixture.settle();
        // A bit that had been dropped and made anew would read "B12" here.
        QCOMPARE(bitEdits(fixture, 12).first->text(), QStringLiteral("Fan"));
    }

    void creatingTakesAFreshName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("created");
        QTest::newRow("new name, trimmed") << QStringLiteral("  pump ") << true;
        QTest::newRow("blanks only") << QStringLiteral("   ") << false;
        QTest::newRow("existing name") << QStringLiteral("motor") << false;
    }
    void creatingTakesAFreshName()
    {
        QFETCH(QString, typed);
        QFETCH(bool, created);
        PropertyFormFixture fixture;
        // This profile differs from a fresh one in width and in the name of bit 0, so a copy of it
        // could not pass for the new profile expected below.
        fixture.project.bitProfiles.insert(QStringLiteral("motor"), storedProfile(16, {{0, QStringLiteral("Run")}}));
        const QJsonObject before = fixture.project.bitProfiles;
        // The profile was put straight into the project, past the editor, so the form has to be
        // rebuilt before it can know that "motor" is taken.
        fixture.editor.rebuild();
        fixture.field<LumoraQt::LineEdit>(QStringLiteral("profile.name"))->setText(typed);
        clickFormButton(fixture, QStringLiteral("createBitProfile"));
        fixture.settle();
        if (!created) {
            QCOMPARE(fixture.project.bitProfiles, before);
            QVERIFY(fixture.settings.isEmpty());
            return;
        }
        // The typed "  pump " is stored under "pump" and starts as a plain 8-bit profile.
        QCOMPARE(fixture.project.bitProfiles.value(QStringLiteral("pump")).toObject(), storedProfile(8));
        QCOMPARE(fixture.project.bitProfiles.value(QStringLiteral("motor")), before.value(QStringLiteral("motor")));
        QCOMPARE(fixture.settingKeys(), QStringList{"bitProfiles:pump:create"});
        auto *profiles = fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.select"));
        // "default" is listed first even though the project stores just "motor" and "pump"; the
        // new profile becomes the selected one.
        QCOMPARE(comboItems(profiles), QStringList({"default", "motor", "pump"}));
        QCOMPARE(profiles->currentText(), QStringLiteral("pump"));
    }

    void renamingRefusesEmptySameOrTakenNames_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("blanks") << QStringLiteral(" ");
        QTest::newRow("same name") << QStringLiteral("motor");
        QTest::newRow("taken name") << QStringLiteral("valve");
    }
    void renamingRefusesEmptySameOrTakenNames()
    {
        QFETCH(QString, typed);
        PropertyFormFixture fixture;
        fixture.project.bitProfiles.insert(QStringLiteral("motor"), storedProfile(8));
        fixture.project.bitProfiles.insert(QStringLiteral("valve"), storedProfile(16));
        const QJsonObject before = fixture.project.bitProfiles;
        // This field picks the profile that the form shows and that the rename button acts on, so
        // it has to be set before rebuild().
        fixture.editor.bitProfile = QStringLiteral("motor");
        fixture.editor.rebuild();
        fixture.field<LumoraQt::LineEdit>(QStringLiteral("profile.name"))->setText(typed);
        clickFormButton(fixture, QStringLiteral("renameBitProfile"));
        // Comparing the whole object also catches a rename onto "valve" that would replace its 16
        // bits with the 8 of "motor".
        QCOMPARE(fixture.project.bitProfiles, before);
        QVERIFY(fixture.settings.isEmpty());
    }

    // A profile is referred to by name, so a rename has to rewrite the references in two places,
    // the live canvas items and the project's saved widget tree, or they would point to a profile
    // that is gone.
    void renamingMovesEveryUserOfTheProfile()
    {
        PropertyFormFixture fixture;
        fixture.project.bitProfiles.insert(QStringLiteral("motor"), storedProfile(16, {{2, QStringLiteral("Hot")}}));
        CanvasItem *panel = fixture.place(QStringLiteral("StatusWordPanel"), {{"bitProfile", "motor"}},
                                          QStringLiteral("panel"));
        CanvasItem *tabs = fixture.place(QStringLiteral("TabWidget"), {{"tabNames", "A\nB"}}, QStringLiteral("tabs"));
        // The chart sits on the second page of the tab widget, so a rename that walked top-level
        // items alone would miss it.
        CanvasItem *chart = fixture.place(QStringLiteral("DigitalTimingChart"), {{"bitProfile", "motor"}},
                                          QStringLiteral("chart"), tabs, 1);
        // This panel names another profile, one the project does not even store, and must be left
        // as it is.
        CanvasItem *other = fixture.place(QStringLiteral("StatusWordPanel"), {{"bitProfile", "valve"}},
                                          QStringLiteral("other"));
        // Copying the scene into the project gives the saved tree its own references to "motor".
        // The spy is created after this so that placing the items does not count as a change.
        fixture.project.widgets = fixture.scene.widgetsJson();
        QSignalSpy sceneModified(&fixture.scene, &DesignScene::modified);

        fixture.editor.bitProfile = QStringLiteral("motor");
        fixture.editor.rebuild();
        fixture.field<LumoraQt::LineEdit>(QStringLiteral("profile.name"))->setText(QStringLiteral("pump"));
        clickFormButton(fixture, QStringLiteral("renameBitProfile"));

        QVERIFY(!fixture.project.bitProfiles.contains(QStringLiteral("motor")));
        QCOMPARE(fixture.project.bitProfiles.value(QStringLiteral("pump")).toObject(),
                 storedProfile(16, {{2, QStringLiteral("Hot")}}));
        QCOMPARE(panel->propertyValue(QStringLiteral("bitProfile")).toString(), QStringLiteral("pump"));
        QCOMPARE(chart->propertyValue(QStringLiteral("bitProfile")).toString(), QStringLiteral("pump"));
        QCOMPARE(other->propertyValue(QStringLiteral("bitProfile")).toString(), QStringLiteral("valve"));
        // The saved tree follows, nested pages included.
        const QJsonArray nodes = fixture.project.widgets;
        QStringList stored;
        // The lambda calls itself for child nodes, which is why it has a std::function type
        // instead of auto. Nodes without the property are skipped, and sorting the "id=profile"
        // texts makes the result independent of the tree's order.
        const std::function<void(const QJsonArray &)> collect = [&](const QJsonArray &list) {
            for (const QJsonValue &node : list) {
                const QJsonObject object = node.toObject();
                const QJsonValue profile = object.value(QStringLiteral("properties")).toObject().value("bitProfile");
                if (!profile.isUndefined())
                    stored.append(object.value(QStringLiteral("id")).toString() + QLatin1Char('=') + profile.toString());
                collect(object.value(QStringLiteral("children")).toArray());
            }
        };
        collect(nodes);
        stored.sort();
        QCOMPARE(stored, QStringList({"chart=pump", "other=valve", "panel=pump"}));
        QCOMPARE(fixture.settingKeys(), QStringList{"bitProfiles:pump:rename"});
        // The rename is reported once as a setting, under the new name. A scene change on top of
        // that would record the same action twice.
        QVERIFY(sceneModified.isEmpty());
        fixture.settle();
        QCOMPARE(fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.select"))->currentText(), QStringLiteral("pump"));
    }

    // Widgets that name no profile use the default one. Once it is renamed, they must name "base"
    // explicitly, or they would fall back to a fresh default and lose their bits.
    void renamingTheDefaultMovesItsImplicitUsers()
    {
        PropertyFormFixture fixture;
        CanvasItem *panel = fixture.place(QStringLiteral("StatusWordPanel"), {}, QStringLiteral("panel"));
        panel->properties.remove(QStringLiteral("bitProfile"));
        // This node has no counterpart on the canvas, so its update must come from walking the
        // saved tree itself, not from copying the scene.
        QJsonObject node{{"id", "stored"}, {"type", "StatusWordPanel"}, {"properties", QJsonObject()}};
        fixture.project.widgets = QJsonArray{node};
        fixture.editor.rebuild();
        fixture.field<LumoraQt::LineEdit>(QStringLiteral("profile.name"))->setText(QStringLiteral("base"));
        clickFormButton(fixture, QStringLiteral("renameBitProfile"));
        // The default was never stored before, so renaming it also writes out its eight implied
        // bits.
        QCOMPARE(fixture.project.bitProfiles.value(QStringLiteral("base")).toObject(), storedProfile(8));
        QVERIFY(!fixture.project.bitProfiles.contains(QStringLiteral("default")));
        QCOMPARE(panel->propertyValue(QStringLiteral("bitProfile")).toString(), QStringLiteral("base"));
        QCOMPARE(fixture.project.widgets.at(0).toObject().value("properties").toObject().value("bitProfile").toString(),
                 QStringLiteral("base"));
        fixture.settle();
        // The renamed profile does not take the place of "default", which is still offered as an
        // implied choice.
        QCOMPARE(comboItems(fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.select"))),
                 QStringList({"default", "base"}));
    }

    void aPanelChoosesItsProfileThroughACommit()
    {
        PropertyFormFixture fixture;
        fixture.project.bitProfiles.insert(QStringLiteral("wide"), storedProfile(16));
        CanvasItem *panel = fixture.place(QStringLiteral("StatusWordPanel"), {}, QStringLiteral("panel"));
        fixture.editor.showItem(panel);
        QCOMPARE(fixture.editor.bitProfile, QStringLiteral("default"));
        QCOMPARE(bitRowCount(fixture), 8);
        // The profile section already offers this choice, so the form must not show a second,
        // generic row for the same property.
        QVERIFY(!fixture.editor.rows.contains(QStringLiteral("bitProfile")));
        // With an item shown, picking a profile writes the item's property and reports one
        // property change; the bit rows then follow the chosen profile, from 8 to 16.
        fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.select"))->setCurrentText(QStringLiteral("wide"));
        QCOMPARE(panel->properties.value(QStringLiteral("bitProfile")).toString(), QStringLiteral("wide"));
        QCOMPARE(fixture.modifiedLabels(), QStringList{QStringLiteral("property:panel:bitProfile:")});
        QCOMPARE(fixture.scene.bitProfiles(), fixture.project.bitProfiles);
        fixture.settle();
        QCOMPARE(bitRowCount(fixture), 16);
        QCOMPARE(fixture.field<LumoraQt::ComboBox>(QStringLiteral("profile.width"))->currentText(), QStringLiteral("16"));
    }

    void creatingInAnItemFormAssignsTheProfileWithoutACommit()
    {
        PropertyFormFixture fixture;
        CanvasItem *panel = fixture.place(QStringLiteral("StatusWordPanel"), {}, QStringLiteral("panel"));
        // Created after the panel is placed but before it is shown, so the spy ignores the placing
        // and covers both building the form and creating the profile.
        QSignalSpy sceneModified(&fixture.scene, &DesignScene::modified);
        fixture.editor.showItem(panel);
        fixture.field<LumoraQt::LineEdit>(QStringLiteral("profile.name"))->setText(QStringLiteral("pump"));
        clickFormButton(fixture, QStringLiteral("createBitProfile"));
        QCOMPARE(panel->properties.value(QStringLiteral("bitProfile")).toString(), QStringLiteral("pump"));
        // Creating the profile and assigning it to the panel count as one action, reported by the
        // setting key alone. A property change as well would split it in two.
        QVERIFY(fixture.modified.isEmpty());
        QVERIFY(sceneModified.isEmpty());
        QCOMPARE(fixture.settingKeys(), QStringList{"bitProfiles:pump:create"});
    }
};

// The include below must follow the class: a Q_OBJECT class defined in a .cpp file needs its moc
// output compiled where the full definition is visible.
TMSL_TEST_MAIN(TestPropertyBitProfiles)
#include "tst_property_bit_profiles.moc"
