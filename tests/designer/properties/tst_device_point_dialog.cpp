// The device point dialog answered through the modal driver: names of new points, the working
// entry held under a free name, source checks, and what reaches the caller on OK and on cancel.
#include "designer/properties/device_point_dialog.h"

#include "core/document/project.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/protocol/data_route.h"
#include "designer/properties/device_point_form.h"
#include "designer/properties/property_editor.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/wheel_checks.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// A complete source for the card tcp1, which every project in these tests contains. Tests that
// expect OK to succeed depend on all three values; the refusal test leaves out the key and the
// card.
QJsonObject tcpBinding()
{
    return QJsonObject{{"parseMode", QStringLiteral("键值匹配")}, {"key", "t"}, {"sourceCardId", "tcp1"}};
}

// Holds exactly one point, "temp", which gives the tests a taken name to collide with and an
// existing point to edit.
Project pointDialogProject()
{
    Project project = projectOf({tcpClient(QStringLiteral("tcp1")), canCard(QStringLiteral("can1"), {"CAN0"})});
    project.logic.insert(QStringLiteral("points"),
                         QJsonArray{QJsonObject{{"name", "temp"}, {"binding", tcpBinding()}, {"unit", "°C"}}});
    return project;
}

// Comparing the serialized form covers everything the project saves, so a stray change is noticed
// wherever it lands.
QByteArray bytesOf(const Project &project)
{
    return QJsonDocument(project.toJson()).toJson(QJsonDocument::Compact);
}

// The dialog's parts as the steps of a test see them.
struct DialogParts {
    QDialog *dialog = nullptr;
    LumoraQt::LineEdit *name = nullptr;
    DevicePointForm *form = nullptr;
    LumoraQt::CaptionLabel *message = nullptr;
    LumoraQt::SpinBox *staleAfter = nullptr;
    PropertyEditor *editor = nullptr;

    // Collects the controls once, when the dialog is shown. The pointers belong to the dialog and
    // are of use only inside a step.
    explicit DialogParts(QDialog *shown) : dialog(shown)
    {
        name = dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("devicePointName"));
        form = dialog->findChild<DevicePointForm *>();
        message = dialogControl<LumoraQt::CaptionLabel>(dialog, QStringLiteral("devicePointMessage"));
        staleAfter = dialogControl<LumoraQt::SpinBox>(dialog, QStringLiteral("pointStaleAfterMs"));
        // The property editor is searched for inside the form, so a missing form has to be caught
        // first.
        editor = form ? form->findChild<PropertyEditor *>() : nullptr;
    }
    // Steps use the pointers without checking them, so runDialog asks this before it calls one.
    bool complete() const { return name && form && message && staleAfter && editor; }

    // The name under which the form holds the point in its working project, read from a change.
    QString heldName() const
    {
        QSignalSpy edited(form, &DevicePointForm::edited);
        // Raising the stale time by one makes the form report an edit. The change remains: a point
        // starting at 0 has 1 afterwards, which a later check on the accepted point expects.
        staleAfter->setValue(staleAfter->value() + 1);
        if (edited.isEmpty())
            return QStringLiteral("<no change>");
        // The signal carries the project before and after the edit. Comparing the points by
        // position finds the edited one: with "temp" unchanged at 0 and a difference at 1, the
        // name at 1 is returned.
        const QJsonArray before = edited.at(0).at(0).value<Project>().logic.value("points").toArray();
        const QJsonArray after = edited.at(0).at(1).value<Project>().logic.value("points").toArray();
        for (qsizetype i = 0; i < after.size(); ++i)
            if (after.at(i) != before.at(i))
                return after.at(i).toObject().value("name").toString();
        return QStringLiteral("<unchanged>");
    }
};

// Runs the dialog to its end and returns whether it was accepted. The step acts while
// editDevicePoint is still running and must close the dialog itself, by OK or by cancel.
bool runDialog(Project *project, QJsonObject *point, bool isNew, const std::function<void(DialogParts &)> &step)
{
    const auto window = dialogParent(1000, 800);
    bool ran = false;
    // Set up before editDevicePoint is called, because that call does not return until the dialog
    // has been answered.
    ModalDialogDriver driver([&](QDialog *dialog) {
        DialogParts parts(dialog);
        if (!parts.complete()) {
            // A dialog with missing parts is cancelled so that the call below returns instead of
            // waiting for an answer.
            cancelDialog(dialog);
            return;
        }
        ran = true;
        step(parts);
    });
    const bool accepted = editDevicePoint(project, point, window.get(), isNew);
    // This only logs. What fails a test whose step did not run is the start value of its
    // variables, such as "<not run>".
    if (!ran)
        qWarning("the device point dialog was not answered");
    return accepted;
}

} // namespace

class DevicePointDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // A wheel over the dialog's spin box leaves the stale time until the box is chosen.
    void theWheelChangesTheStaleTimeOnlyWithFocus()
    {
        Project project = pointDialogProject();
        QJsonObject point{{"name", "pressure"}, {"binding", tcpBinding()}};
        QString problem = QStringLiteral("<not run>");
        bool active = false;
        runDialog(&project, &point, true, [&](DialogParts &parts) {
            // Focus depends on an active window. The outcome is kept and checked after the dialog
            // has closed, so a missing activation is reported separately from the wheel result.
            QApplication::setActiveWindow(parts.dialog);
            active = QTest::qWaitForWindowActive(parts.dialog);
            problem = test::wheelNeedsFocusProblem(parts.staleAfter);
            cancelDialog(parts.dialog);
        });
        QVERIFY(active);
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
    }

    void dialogHasItsTitleSizeAndNameRow()
    {
        Project project = pointDialogProject();
        QJsonObject point{{"name", "pressure"}, {"binding", tcpBinding()}};
        // Results are copied into locals because the dialog's controls are not available once
        // runDialog has returned.
        QString title;
        QSize size;
        bool nameShown = false;
        runDialog(&project, &point, true, [&](DialogParts &parts) {
            title = parts.dialog->windowTitle();
            size = qobject_cast<AppDialog *>(parts.dialog)->preferredSize();
            nameShown = parts.name->isVisible();
            QCOMPARE(parts.dialog->objectName(), QStringLiteral("projectDataSourceDialog"));
            const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
            QDir().mkpath(folder);
            QTest::qWait(300);
            parts.dialog->grab().save(QDir(folder).filePath(QStringLiteral("device_point_dialog.png")));
            cancelDialog(parts.dialog);
        });
        QCOMPARE(title, QStringLiteral("数据点来源"));
        QCOMPARE(size, QSize(565, 670));
        QVERIFY(nameShown);
    }

    void newPointNamedLikeAnotherIsRefusedUntilRenamed()
    {
        Project project = pointDialogProject();
        const QByteArray projectBefore = bytesOf(project);
        QJsonObject point{{"name", "temp"}, {"binding", tcpBinding()}};
        QString shownName, held, refusal, emptyRefusal;
        const bool accepted = runDialog(&project, &point, true, [&](DialogParts &parts) {
            shownName = parts.name->text();
            // The form needs a unique name to edit the point under, so the clashing "temp" is held
            // as "temp1" while the name field goes on showing "temp".
            held = parts.heldName();
            // A refused OK leaves the dialog open, so the following steps continue in the same
            // one: first a name of spaces, then " temp2 ", which is accepted and stored without
            // its spaces.
            acceptDialog(parts.dialog);
            refusal = parts.message->text();
            parts.name->setText(QStringLiteral("   "));
            acceptDialog(parts.dialog);
            emptyRefusal = parts.message->text();
            parts.name->setText(QStringLiteral(" temp2 "));
            acceptDialog(parts.dialog);
        });
        QCOMPARE(shownName, QStringLiteral("temp"));
        QCOMPARE(held, QStringLiteral("temp1"));
        QCOMPARE(refusal, QStringLiteral("数据点名称不能为空或重复"));
        QCOMPARE(emptyRefusal, QStringLiteral("数据点名称不能为空或重复"));
        QVERIFY(accepted);
        QCOMPARE(point.value("name").toString(), QStringLiteral("temp2"));
        QCOMPARE(point.value("binding").toObject(), tcpBinding());
        // The 1 comes from heldName, which raised the stale time, and shows that form edits reach
        // the returned point.
        QCOMPARE(point.value("staleAfterMs").toInt(), 1);
        // The caller appends the point itself.
        QCOMPARE(bytesOf(project), projectBefore);
    }

    void newPointWithoutNameIsHeldAsPointOne()
    {
        Project project = pointDialogProject();
        // There is no name at all, so the field is empty and OK is refused, while the form holds
        // the point as "Point1". That working name must never reach the caller.
        QJsonObject point{{"binding", tcpBinding()}};
        QString shownName, held, refusal;
        const bool accepted = runDialog(&project, &point, true, [&](DialogParts &parts) {
            shownName = parts.name->text();
            held = parts.heldName();
            acceptDialog(parts.dialog);
            refusal = parts.message->text();
            parts.name->setText(QStringLiteral("level"));
            acceptDialog(parts.dialog);
        });
        QVERIFY(shownName.isEmpty());
        QCOMPARE(held, QStringLiteral("Point1"));
        QCOMPARE(refusal, QStringLiteral("数据点名称不能为空或重复"));
        QVERIFY(accepted);
        QCOMPARE(point.value("name").toString(), QStringLiteral("level"));
        // Neither "level" nor "Point1" is in the project: for a new point only the point object is
        // filled in.
        QCOMPARE(dataPointNames(project.logic, false), QStringList{QStringLiteral("temp")});
    }

    void incompleteSourceIsRefusedWithTheSourceProblem()
    {
        Project project = pointDialogProject();
        QJsonObject point{{"name", "flow"}, {"binding", QJsonObject{{"parseMode", QStringLiteral("键值匹配")}}}};
        // The expected text comes from the same check the dialog should apply, with the project's
        // own widgets and parser, so rewording the message does not break this test.
        const QString expected = dataPointSourceProblem(point.value("binding").toObject(), project.widgets,
                                                        project.parserType(), ModbusParserChoice::Configured);
        // Without this, an empty expectation would match an empty message and the test would prove
        // nothing.
        QVERIFY(!expected.isEmpty());
        QString refusal;
        // Cancel only counts when OK was refused: an accepted dialog is already closing.
        const bool accepted = runDialog(&project, &point, true, [&](DialogParts &parts) {
            acceptDialog(parts.dialog);
            refusal = parts.message->text();
            cancelDialog(parts.dialog);
        });
        QVERIFY(!accepted);
        QCOMPARE(refusal, expected);
    }

    void cancelAfterEditsChangesNothing()
    {
        Project project = pointDialogProject();
        const QByteArray projectBefore = bytesOf(project);
        QJsonObject point = findDataPoint(project.logic, QStringLiteral("temp"));
        const QJsonObject pointBefore = point;
        const bool accepted = runDialog(&project, &point, false, [&](DialogParts &parts) {
            // Edits both levels, the point through its stale time and the project through the
            // serial settings, since cancel has to drop both.
            parts.staleAfter->setValue(800);
            parts.editor->project->serial.insert(QStringLiteral("parser"), QStringLiteral("hex"));
            // Writing into the editor's project directly notifies nobody, so the signal is sent by
            // hand to pass the change on to the form.
            Q_EMIT parts.editor->projectSettingsChanged(QStringLiteral("serial"));
            cancelDialog(parts.dialog);
        });
        QVERIFY(!accepted);
        QCOMPARE(bytesOf(project), projectBefore);
        QCOMPARE(point, pointBefore);
    }

    void existingPointKeepsItsNameAndTakesFormChanges()
    {
        Project project = pointDialogProject();
        QJsonObject point = findDataPoint(project.logic, QStringLiteral("temp"));
        // Starts as true so that the check for a hidden name row fails if the step never ran.
        bool nameShown = true;
        const bool accepted = runDialog(&project, &point, false, [&](DialogParts &parts) {
            nameShown = parts.name->isVisible();
            parts.staleAfter->setValue(500);
            // A project-level change made from the form reaches the caller too.
            parts.editor->project->serial.insert(QStringLiteral("baudRate"), 9600);
            Q_EMIT parts.editor->projectSettingsChanged(QStringLiteral("serial"));
            acceptDialog(parts.dialog);
        });
        QVERIFY(!nameShown);
        QVERIFY(accepted);
        QCOMPARE(point.value("name").toString(), QStringLiteral("temp"));
        QCOMPARE(point.value("unit").toString(), QStringLiteral("°C"));
        QCOMPARE(point.value("staleAfterMs").toInt(), 500);
        QCOMPARE(project.serial.value("baudRate").toInt(), 9600);
        // An existing point is written to both places, the returned object and the project's own
        // list. The next check makes sure that it replaced the old entry rather than joining it as
        // a second "temp".
        QCOMPARE(findDataPoint(project.logic, QStringLiteral("temp")).value("staleAfterMs").toInt(), 500);
        QCOMPARE(dataPointNames(project.logic, false), QStringList{QStringLiteral("temp")});
    }

    void callerWithoutPointsGetsNoPointsKey()
    {
        // This project has no "points" key. The form works on a list that contains the new point,
        // and OK must not leave that list, not even an empty one, in the caller's project.
        Project project = projectOf({tcpClient(QStringLiteral("tcp1"))});
        QJsonObject point{{"name", "temp"}, {"binding", tcpBinding()}};
        const bool accepted = runDialog(&project, &point, true, [](DialogParts &parts) {
            parts.staleAfter->setValue(10);
            acceptDialog(parts.dialog);
        });
        QVERIFY(accepted);
        QVERIFY(!project.logic.contains(QStringLiteral("points")));
        QCOMPARE(point.value("staleAfterMs").toInt(), 10);
    }
};

TMSL_TEST_MAIN(DevicePointDialogTest)
#include "tst_device_point_dialog.moc"
