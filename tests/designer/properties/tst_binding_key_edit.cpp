// The binding key chooser: names offered with friendlier labels, matched by label, and the plain
// name always the value.
#include "designer/properties/binding_key_edit.h"

#include "kit/combo/combo_box.h"
#include "kit/edit/completer_menu.h"
#include "tests/support/test_main.h"

#include <QCompleter>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

#include <memory>

using namespace tmsl;

namespace {

const QStringList kNames{QStringLiteral("flow"), QStringLiteral("level")};
// Only flow has a label, so the cases also cover a name that is shown as it stands.
const QHash<QString, QString> kLabels{{QStringLiteral("flow"), QStringLiteral("Flow · Pump Room (m3/h)")}};

QStringList actionTexts(const LumoraQt::RoundMenu *menu)
{
    QStringList texts;
    for (const QAction *action : menu->menuActions())
        texts << action->text();
    return texts;
}

} // namespace

// Each case builds its own chooser, so no case depends on the order they run in.
class BindingKeyEditTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void equalNamesLeaveTheModelAlone()
    {
        BindingKeyEdit edit;
        edit.setNames(kNames, QStringLiteral("one"), kLabels);
        // The spies are attached after the first call, so they count only what the second call
        // does to the model.
        QSignalSpy resets(edit.completionModel(), &QAbstractItemModel::modelReset);
        QSignalSpy rows(edit.completionModel(), &QAbstractItemModel::rowsInserted);
        edit.setNames(kNames, QStringLiteral("two"), kLabels);
        // Equal names with equal labels neither reset nor refill the model, yet the new
        // placeholder is still taken over.
        QCOMPARE(resets.count(), 0);
        QCOMPARE(rows.count(), 0);
        QCOMPARE(edit.placeholderText(), QStringLiteral("two"));
        QCOMPARE(edit.count(), 2);
        // Other labels are other content.
        edit.setNames(kNames, QStringLiteral("two"), {});
        QCOMPARE(resets.count(), 1);
        QCOMPARE(edit.completionModel()->item(0)->data(Qt::UserRole).toString(), QStringLiteral("flow"));
    }

    void menusShowTheLabels()
    {
        BindingKeyEdit edit;
        edit.setNames(kNames, QString(), kLabels);
        QCOMPARE(edit.itemText(0), QStringLiteral("flow"));
        std::unique_ptr<LumoraQt::ComboBoxMenu> drop(edit.createComboMenu());
        // The actions are added by plain name and the menu swaps in the label; "level" has none
        // and stays as it is.
        drop->addAction(QStringLiteral("flow"));
        drop->addAction(QStringLiteral("level"));
        QCOMPARE(actionTexts(drop.get()), (QStringList{"Flow · Pump Room (m3/h)", "level"}));
    }

    void completionMatchesLabelsAndPutsTheName()
    {
        BindingKeyEdit edit;
        edit.setNames(kNames, QString(), kLabels);
        QCompleter *completer = edit.completer();
        QVERIFY(completer);
        // "pUMP" occurs only in the label of flow, neither at its start nor in this case, so one
        // match proves a search inside labels that ignores case. "EVE" does the same for the
        // unlabelled level.
        completer->setCompletionPrefix(QStringLiteral("pUMP"));
        QAbstractItemModel *matches = completer->completionModel();
        QCOMPARE(matches->rowCount(), 1);
        QCOMPARE(matches->index(0, 0).data().toString(), QStringLiteral("flow"));
        completer->setCompletionPrefix(QStringLiteral("EVE"));
        QCOMPARE(completer->completionModel()->rowCount(), 1);

        completer->setCompletionPrefix(QStringLiteral("room"));
        LumoraQt::CompleterMenu *menu = edit.createCompleterMenu();
        edit.setCompleterMenu(menu);
        QSignalSpy changed(&edit, &LumoraQt::EditableComboBox::currentTextChanged);
        // The menu receives names from the completion model but lists labels. Triggering an entry
        // must put the name back, or the label would end up as the binding key.
        menu->setCompletion(completer->completionModel());
        QCOMPARE(actionTexts(menu), QStringList{"Flow · Pump Room (m3/h)"});
        menu->menuActions().first()->trigger();
        QCOMPARE(edit.text(), QStringLiteral("flow"));
        QVERIFY(!changed.isEmpty());
    }

    void newNamesKeepTheTypedTextSilently()
    {
        BindingKeyEdit edit;
        edit.setNames(kNames, QString(), {});
        // "tem" is none of the new names but a prefix of "temp", so a refresh that completed or
        // cleared the text would show up here.
        edit.setText(QStringLiteral("tem"));
        QSignalSpy changed(&edit, &LumoraQt::EditableComboBox::currentTextChanged);
        QSignalSpy typed(&edit, &QLineEdit::textChanged);
        edit.setNames({QStringLiteral("temp"), QStringLiteral("humidity")}, QStringLiteral("字段名 (如 temperature)"), {});
        QCOMPARE(edit.text(), QStringLiteral("tem"));
        QCOMPARE(edit.names(), (QStringList{"temp", "humidity"}));
        // Both the chooser's own signal and the line edit's are watched, since either would look
        // like an edit by the user.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(typed.count(), 0);
    }
};

TMSL_TEST_MAIN(BindingKeyEditTest)
#include "tst_binding_key_edit.moc"
