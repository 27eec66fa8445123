// Saving a binding as a project data point through the real device point dialog: the proposed
// name, reuse of an equal binding, and the widget rebound to the point.
#include "designer/properties/property_editor.h"

#include "core/logic/project_logic.h"
#include "designer/canvas/canvas_item.h"
#include "kit/edit/line_edit.h"
#include "tests/designer/properties/property_form_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Serves both as the widget's first binding and as the binding to save, so a widget that still
// equals it has not been rebound.
const QJsonObject kBinding{{"parseMode", "键值匹配"}, {"key", "T"}};

// Appends points to those already in the project. Each gets a binding key made from its name, so
// "T" is bound to "Tx". That never equals kBinding, whose key is "T"; an equal binding would reuse
// the point and no dialog would ask for a name.
void addPoints(Project &project, const QStringList &names)
{
    QJsonArray points = project.logic.value(QStringLiteral("points")).toArray();
    for (const QString &name : names)
        points.append(QJsonObject{{"name", name}, {"binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", QString(name + QStringLiteral("x"))}}}});
    // toArray() returned a copy, so the longer array has to be written back.
    project.logic.insert(QStringLiteral("points"), points);
}

// The spy listens to the panel of the base class, which is built before the members here, so it is
// connected before the constructor body shows anything.
struct DataPointFixture : PropertyFormFixture {
    QSignalSpy messages{&editor, &PropertyEditor::message};
    CanvasItem *widget = nullptr;

    DataPointFixture()
    {
        widget = place(QStringLiteral("NumericDisplay"), {}, QStringLiteral("w1"));
        // Set before showItem, so the form is built from this binding.
        widget->binding = kBinding;
        editor.showItem(widget);
        editor.show();
    }

    // Runs addDataPoint while the dialog is answered: the proposed name is noted, typed replaces it
    // when given, and the dialog is accepted or cancelled.
    QString save(const QString &suggestion, bool accept, const QString &typed = QString(), CanvasItem *target = nullptr)
    {
        QString proposed;
        // addDataPoint does not return until its dialog is closed, so the driver that answers it
        // has to exist before the call.
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *name = dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("devicePointName"));
            if (name) {
                // Noted before the typed text replaces it, so save() returns the proposal even
                // when another name is accepted. Without a name field it returns an empty string,
                // and the dialog is still answered so that the call can end.
                proposed = name->text();
                if (!typed.isEmpty())
                    name->setText(typed);
            }
            accept ? acceptDialog(dialog) : cancelDialog(dialog);
        });
        // A null target stands for the fixture's own widget. A test that wants no item at all has
        // to call addDataPoint itself.
        editor.addDataPoint(kBinding, suggestion, target ? target : widget);
        return proposed;
    }

    QStringList pointNames() const { return dataPointNames(project.logic, false); }
};

} // namespace

// Each test builds its own fixture, so points, bindings and message counts start afresh.
class PropertyDataPointTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void proposesAFreeName_data()
    {
        QTest::addColumn<QStringList>("existing");
        QTest::addColumn<QString>("suggestion");
        QTest::addColumn<QString>("proposed");
        // Spaces around the suggestion are dropped. "T" and "T2" are both taken, so the number
        // goes up to 3.
        QTest::newRow("next number") << QStringList{"T", "T2"} << " T " << "T3";
        // Names are compared with their case, so an existing "t" leaves "T" free.
        QTest::newRow("case counts") << QStringList{"t"} << "T" << "T";
        QTest::newRow("blank") << QStringList{} << "  " << "Point";
        // A blank suggestion becomes "Point" and then follows the same numbering, which starts at
        // 2.
        QTest::newRow("blank taken") << QStringList{"Point"} << "" << "Point2";
    }

    void proposesAFreeName()
    {
        QFETCH(QStringList, existing);
        QFETCH(QString, suggestion);
        QFETCH(QString, proposed);
        DataPointFixture fixture;
        addPoints(fixture.project, existing);
        QCOMPARE(fixture.save(suggestion, true), proposed);
        // The new point goes to the end, and the existing ones keep their order.
        QCOMPARE(fixture.pointNames(), existing + QStringList{proposed});
        // The whole binding is replaced: nothing but the mode and the point's name is left, since
        // the source is now described by the point.
        QCOMPARE(fixture.widget->binding, (QJsonObject{{"parseMode", "工程数据点"}, {"key", proposed}}));
        QCOMPARE(fixture.settingKeys(), QStringList{QString()});
        QCOMPARE(fixture.messages.count(), 1);
        QCOMPARE(fixture.messages.first().value(0).toString(), QStringLiteral("工程数据点"));
        QCOMPARE(fixture.messages.first().value(1).toString(), QStringLiteral("已准备好数据点 ") + proposed);
        QCOMPARE(fixture.messages.first().value(2).toBool(), false);
    }

    void theTypedNameWins()
    {
        DataPointFixture fixture;
        QCOMPARE(fixture.save(QStringLiteral("T"), true, QStringLiteral("Temperature")), QStringLiteral("T"));
        QCOMPARE(fixture.pointNames(), QStringList{"Temperature"});
        QCOMPARE(fixture.widget->binding.value(QStringLiteral("key")).toString(), QStringLiteral("Temperature"));
        QCOMPARE(fixture.widget->binding.size(), 2);
        QCOMPARE(fixture.messages.first().value(1).toString(), QStringLiteral("已准备好数据点 Temperature"));
    }

    // A point is matched by its binding, not by its name: the suggestion is "T", yet the widget
    // gets "Existing". No driver is set up because no dialog may open here.
    void anEqualBindingReusesItsPoint()
    {
        DataPointFixture fixture;
        QJsonArray points{QJsonObject{{"name", "Existing"}, {"binding", kBinding}}};
        fixture.project.logic.insert(QStringLiteral("points"), points);
        fixture.editor.addDataPoint(kBinding, QStringLiteral("T"), fixture.widget);
        QVERIFY(!activeModalDialog());
        QCOMPARE(fixture.pointNames(), QStringList{"Existing"});
        QCOMPARE(fixture.widget->binding, (QJsonObject{{"parseMode", "工程数据点"}, {"key", "Existing"}}));
        QCOMPARE(fixture.messages.first().value(1).toString(), QStringLiteral("已准备好数据点 Existing"));
    }

    void cancellingChangesNothing()
    {
        DataPointFixture fixture;
        // A copy taken before the call, so the comparison covers the whole project logic and not
        // just the points.
        const QJsonObject logic = fixture.project.logic;
        fixture.save(QStringLiteral("T"), false);
        QCOMPARE(fixture.project.logic, logic);
        QCOMPARE(fixture.widget->binding, kBinding);
        QVERIFY(fixture.settings.isEmpty());
        QVERIFY(fixture.messages.isEmpty());
    }

    void withoutAnItemNothingIsRebound()
    {
        DataPointFixture fixture;
        ModalDialogDriver driver([](QDialog *dialog) { acceptDialog(dialog); });
        // Called directly because save() would put the fixture's widget in place of null. The
        // point is still created, but the widget keeps its binding although the form shows it.
        fixture.editor.addDataPoint(kBinding, QStringLiteral("T"), nullptr);
        QVERIFY(driver.answered());
        QCOMPARE(fixture.pointNames(), QStringList{"T"});
        QCOMPARE(fixture.widget->binding, kBinding);
    }

    // The form's button proposes the binding's key and rebinds the shown widget.
    void theFormButtonSavesTheShownBinding()
    {
        DataPointFixture fixture;
        auto *button = fixture.child<QAbstractButton>(QStringLiteral("saveBindingAsDataPoint"));
        QVERIFY(button);
        QString proposed;
        ModalDialogDriver driver([&](QDialog *dialog) {
            proposed = dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("devicePointName"))->text();
            acceptDialog(dialog);
        });
        // The click returns after the driver has answered the dialog, so the proposal and the new
        // binding can be checked right away.
        button->click();
        QCOMPARE(proposed, QStringLiteral("T"));
        QCOMPARE(fixture.widget->binding, (QJsonObject{{"parseMode", "工程数据点"}, {"key", "T"}}));
        PropertyFormFixture::settle();
        // The shown widget now has another parse mode, and the form must still offer the row to
        // change it.
        QVERIFY(fixture.field<QWidget>(QStringLiteral("binding.parseMode")));
    }
};

TMSL_TEST_MAIN(PropertyDataPointTest)
#include "tst_property_data_point.moc"
