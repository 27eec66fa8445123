// The device point form over a real property editor, on a project with TCP and CAN cards: what
// each change publishes, when the binding form is rebuilt, the carry-over of changes made to the
// point inside the working project, focus routing and forwarded workspace requests.
#include "designer/properties/device_point_form.h"

#include "core/document/project.h"
#include "core/logic/data_points.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/property_editor.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "tests/designer/properties/route_cards_fixture.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

QJsonObject tempBinding()
{
    return QJsonObject{{"parseMode", QStringLiteral("键值匹配")}, {"key", "t"}, {"sourceCardId", "tcp1"}};
}

// Two device points beside a TCP client and a CAN card.
Project pointFormProject()
{
    Project project = projectOf({tcpClient(QStringLiteral("tcp1")), canCard(QStringLiteral("can1"), {"CAN0"})});
    project.logic.insert(
        QStringLiteral("points"),
        QJsonArray{QJsonObject{{"name", "temp"}, {"binding", tempBinding()}, {"staleAfterMs", 2000}},
                   QJsonObject{{"name", "speed"}, {"binding", QJsonObject{{"parseMode", "CAN 信号名称"}, {"sourceCardId", "can1"}}}}});
    return project;
}

QJsonObject pointOf(const Project &project, const QString &name)
{
    return findDataPoint(project.logic, name);
}

struct FormFixture {
    FormFixture()
    {
        form.resize(520, 640);
        form.show();
        requestWindowActivation(&form);
        editor = form.findChild<PropertyEditor *>();
        item = form.findChild<CanvasItem *>();
        spin = form.findChild<LumoraQt::SpinBox *>(QStringLiteral("pointStaleAfterMs"));
    }

    void load(const Project &project, const QString &name) { form.setPoint(project, pointOf(project, name)); }

    // A line edit standing in for a binding row, registered under its key as the binding form does.
    QLineEdit *addBindingRow(const QString &key)
    {
        auto *edit = new QLineEdit(editor->widget());
        edit->setObjectName(key);
        editor->widget()->layout()->addWidget(edit);
        edit->show();
        editor->bindingFields.insert(key, edit);
        return edit;
    }

    DevicePointForm form;
    PropertyEditor *editor = nullptr;
    CanvasItem *item = nullptr;
    LumoraQt::SpinBox *spin = nullptr;
};

} // namespace

class DevicePointFormTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formHoldsAHiddenItemAndABindingOnlyEditor()
    {
        FormFixture fixture;
        QVERIFY(fixture.editor && fixture.item && fixture.spin);
        QCOMPARE(fixture.item->parent(), &fixture.form);
        QVERIFY(!fixture.item->scene());
        QCOMPARE(fixture.item->id, QStringLiteral("data-point"));
        QCOMPARE(fixture.item->meta->type, QStringLiteral("NumericDisplay"));
        QVERIFY(fixture.editor->bindingOnly);
        QCOMPARE(fixture.editor->item.data(), fixture.item);
        QCOMPARE(fixture.spin->minimum(), 0);
        QCOMPARE(fixture.spin->maximum(), 86400000);
        QCOMPARE(fixture.spin->text(), QStringLiteral("不限"));
    }

    void spinBoxPublishesTheValidityTime()
    {
        FormFixture fixture;
        const Project project = pointFormProject();
        fixture.load(project, QStringLiteral("temp"));
        QCOMPARE(fixture.spin->value(), 2000);
        QSignalSpy edited(&fixture.form, &DevicePointForm::edited);

        fixture.spin->setValue(500);
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.at(0).at(2).toString(), QStringLiteral("staleAfterMs"));
        const Project before = edited.at(0).at(0).value<Project>();
        const Project after = edited.at(0).at(1).value<Project>();
        QCOMPARE(before.logic, project.logic);
        QJsonObject expected = pointOf(project, QStringLiteral("temp"));
        expected.insert(QStringLiteral("staleAfterMs"), 500);
        QCOMPARE(pointOf(after, QStringLiteral("temp")), expected);
        QCOMPARE(pointOf(after, QStringLiteral("temp")).value("binding").toObject(), fixture.form.binding());
        QCOMPARE(pointOf(after, QStringLiteral("speed")), pointOf(project, QStringLiteral("speed")));
        QCOMPARE(after.widgets, project.widgets);

        fixture.spin->setValue(0);
        QCOMPARE(edited.size(), 2);
        // Each change starts from the one before.
        QCOMPARE(edited.at(1).at(0).value<Project>().logic, after.logic);
        const QJsonObject cleared = pointOf(edited.at(1).at(1).value<Project>(), QStringLiteral("temp"));
        QVERIFY(!cleared.contains(QStringLiteral("staleAfterMs")));
        QCOMPARE(fixture.spin->text(), QStringLiteral("不限"));
    }

    void pointWithoutBindingGetsTheDefaultWithItsFirstChange()
    {
        FormFixture fixture;
        Project project = pointFormProject();
        project.logic.insert(QStringLiteral("points"), QJsonArray{QJsonObject{{"name", "raw"}}});
        QSignalSpy edited(&fixture.form, &DevicePointForm::edited);
        fixture.load(project, QStringLiteral("raw"));
        const QJsonObject keyValue{{"parseMode", QStringLiteral("键值匹配")}};
        QCOMPARE(fixture.form.binding(), keyValue);
        QCOMPARE(edited.size(), 0);

        fixture.spin->setValue(100);
        QCOMPARE(edited.size(), 1);
        QVERIFY(!pointOf(edited.at(0).at(0).value<Project>(), QStringLiteral("raw")).contains("binding"));
        QCOMPARE(pointOf(edited.at(0).at(1).value<Project>(), QStringLiteral("raw")).value("binding").toObject(), keyValue);
    }

    void loadingAnotherValidityTimeEmitsNothing()
    {
        FormFixture fixture;
        Project project = pointFormProject();
        fixture.load(project, QStringLiteral("temp"));
        QSignalSpy edited(&fixture.form, &DevicePointForm::edited);
        fixture.load(project, QStringLiteral("speed"));
        QCOMPARE(fixture.spin->value(), 0);
        editLogicEntry(project, QStringLiteral("points"), QStringLiteral("name"), QStringLiteral("temp"),
                       [](QJsonObject &point) { point.insert("staleAfterMs", 750); });
        fixture.load(project, QStringLiteral("temp"));
        QCOMPARE(fixture.spin->value(), 750);
        QVERIFY(!fixture.spin->signalsBlocked());
        QCOMPARE(edited.size(), 0);
    }

    void samePointAgainKeepsTheFormAndItsFocus()
    {
        FormFixture fixture;
        const Project project = pointFormProject();
        fixture.load(project, QStringLiteral("temp"));
        QLineEdit *row = fixture.addBindingRow(QStringLiteral("key"));
        row->setText(QStringLiteral("temperature"));
        row->setFocus(Qt::OtherFocusReason);
        row->setCursorPosition(4);
        const QPointer<QWidget> content = fixture.editor->content;

        // The host hands the form's own change back.
        QSignalSpy edited(&fixture.form, &DevicePointForm::edited);
        fixture.spin->setValue(900);
        const Project after = edited.at(0).at(1).value<Project>();
        fixture.load(after, QStringLiteral("temp"));
        fixture.load(after, QStringLiteral("temp"));
        QVERIFY(content);
        QCOMPARE(fixture.editor->content, content.data());
        QCOMPARE(QApplication::focusWidget(), row);
        QCOMPARE(row->cursorPosition(), 4);
    }

    void changesTheBindingFormShowsRebuildIt_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("another point renamed") << QStringLiteral("rename");
        QTest::newRow("binding") << QStringLiteral("binding");
        QTest::newRow("widgets") << QStringLiteral("widgets");
        QTest::newRow("serial") << QStringLiteral("serial");
        QTest::newRow("frame templates") << QStringLiteral("templates");
        QTest::newRow("file path") << QStringLiteral("file");
        QTest::newRow("other point") << QStringLiteral("point");
    }
    void changesTheBindingFormShowsRebuildIt()
    {
        QFETCH(QString, change);
        FormFixture fixture;
        Project project = pointFormProject();
        fixture.load(project, QStringLiteral("temp"));
        QPointer<QWidget> content = fixture.editor->content;
        QString shown = QStringLiteral("temp");
        if (change == QLatin1String("rename"))
            editLogicEntry(project, "points", "name", "speed", [](QJsonObject &point) { point.insert("name", "rpm"); });
        else if (change == QLatin1String("binding"))
            editLogicEntry(project, "points", "name", "temp", [](QJsonObject &point) {
                point.insert("binding", QJsonObject{{"parseMode", QStringLiteral("键值匹配")}, {"key", "u"}});
            });
        else if (change == QLatin1String("widgets"))
            project.widgets.append(tcpClient(QStringLiteral("tcp2")));
        else if (change == QLatin1String("serial"))
            project.serial.insert(QStringLiteral("parser"), QStringLiteral("hex"));
        else if (change == QLatin1String("templates"))
            project.frameTemplates.insert(QStringLiteral("t1"), QJsonObject{{"name", "T"}});
        else if (change == QLatin1String("file"))
            project.filePath = QStringLiteral("/tmp/other/p.qdsn");
        else
            shown = QStringLiteral("speed");
        fixture.load(project, shown);
        QVERIFY(fixture.editor->content != content.data());
        QCOMPARE(fixture.form.binding(), pointOf(project, shown).value("binding").toObject());
        QCOMPARE(fixture.item->binding, fixture.form.binding());
    }

    // A project-level dialog of the form changes the point inside the working project; the next
    // publish carries that into the binding unless the form changed the same key.
    void changesMadeToThePointAreCarriedIntoTheBinding_data()
    {
        QTest::addColumn<QJsonValue>("old");
        QTest::addColumn<QJsonValue>("current");
        QTest::addColumn<QJsonValue>("item");
        QTest::addColumn<QJsonValue>("published");
        const QJsonValue absent = QJsonValue(QJsonValue::Undefined);
        QTest::newRow("changed in the point") << QJsonValue(1) << QJsonValue(2) << QJsonValue(1) << QJsonValue(2);
        QTest::newRow("changed in both, the form wins") << QJsonValue(1) << QJsonValue(2) << QJsonValue(3) << QJsonValue(3);
        QTest::newRow("removed from the point") << QJsonValue(1) << absent << QJsonValue(1) << absent;
        QTest::newRow("added to the point") << absent << QJsonValue("x") << absent << QJsonValue("x");
        QTest::newRow("added to both") << absent << QJsonValue("x") << QJsonValue("y") << QJsonValue("y");
        QTest::newRow("changed in the form only") << QJsonValue(1) << QJsonValue(1) << QJsonValue(4) << QJsonValue(4);
        QTest::newRow("removed in the form only") << QJsonValue(1) << QJsonValue(1) << absent << absent;
    }
    void changesMadeToThePointAreCarriedIntoTheBinding()
    {
        QFETCH(QJsonValue, old);
        QFETCH(QJsonValue, current);
        QFETCH(QJsonValue, item);
        QFETCH(QJsonValue, published);
        const auto withKey = [](QJsonObject binding, const QJsonValue &value) {
            if (value.isUndefined())
                binding.remove(QStringLiteral("k"));
            else
                binding.insert(QStringLiteral("k"), value);
            return binding;
        };
        FormFixture fixture;
        Project project = pointFormProject();
        editLogicEntry(project, "points", "name", "temp",
                       [&](QJsonObject &point) { point.insert("binding", withKey(tempBinding(), old)); });
        fixture.load(project, QStringLiteral("temp"));

        editLogicEntry(*fixture.editor->project, "points", "name", "temp",
                       [&](QJsonObject &point) { point.insert("binding", withKey(tempBinding(), current)); });
        fixture.item->binding = withKey(fixture.item->binding, item);
        QSignalSpy edited(&fixture.form, &DevicePointForm::edited);
        Q_EMIT fixture.editor->projectSettingsChanged(QStringLiteral("serial"));

        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.at(0).at(2).toString(), QStringLiteral("serial"));
        const QJsonObject expected = withKey(tempBinding(), published);
        QCOMPARE(fixture.form.binding(), expected);
        QCOMPARE(pointOf(edited.at(0).at(1).value<Project>(), "temp").value("binding").toObject(), expected);
        QCOMPARE(pointOf(edited.at(0).at(0).value<Project>(), "temp").value("binding").toObject(),
                 withKey(tempBinding(), old));
    }

    void editorChangesArePublishedWithTheEditorsLabel()
    {
        FormFixture fixture;
        fixture.load(pointFormProject(), QStringLiteral("temp"));
        QSignalSpy edited(&fixture.form, &DevicePointForm::edited);
        fixture.item->binding.insert(QStringLiteral("key"), QStringLiteral("t2"));
        Q_EMIT fixture.editor->modified(QStringLiteral("binding:data-point:key"));
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.at(0).at(2).toString(), QStringLiteral("binding:data-point:key"));
        QCOMPARE(pointOf(edited.at(0).at(1).value<Project>(), "temp").value("binding").toObject().value("key"),
                 QJsonValue("t2"));
    }

    void unknownPointStillPublishesButWritesNothing()
    {
        FormFixture fixture;
        const Project project = pointFormProject();
        fixture.form.setPoint(project, QJsonObject{{"name", "ghost"}, {"binding", tempBinding()}});
        QCOMPARE(fixture.form.binding(), tempBinding());
        QSignalSpy edited(&fixture.form, &DevicePointForm::edited);
        fixture.spin->setValue(300);
        QCOMPARE(edited.size(), 1);
        QCOMPARE(edited.at(0).at(1).value<Project>().logic, project.logic);
    }

    void focusBindingReachesTheRowOfTheKey_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("row");
        QTest::newRow("parse mode") << QStringLiteral("binding.parseMode") << QStringLiteral("parseMode");
        QTest::newRow("whole binding is the source card") << QStringLiteral("binding") << QStringLiteral("sourceCardId");
        QTest::newRow("last part of a path") << QStringLiteral("binding.can.canStartBit") << QStringLiteral("canStartBit");
        QTest::newRow("bare field") << QStringLiteral("key") << QStringLiteral("key");
    }
    void focusBindingReachesTheRowOfTheKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, row);
        FormFixture fixture;
        fixture.load(pointFormProject(), QStringLiteral("temp"));
        for (const char *field : {"parseMode", "sourceCardId", "canStartBit", "key"})
            fixture.addBindingRow(field);
        fixture.form.focusBinding(key);
        QVERIFY(QApplication::focusWidget());
        QCOMPARE(QApplication::focusWidget()->objectName(), row);
    }

    void focusOnTheValidityTimeSelectsItsText()
    {
        FormFixture fixture;
        fixture.load(pointFormProject(), QStringLiteral("temp"));
        fixture.form.focusBinding(QStringLiteral("staleAfterMs"));
        QVERIFY(fixture.spin->hasFocus());
        QCOMPARE(fixture.spin->findChild<QLineEdit *>()->selectedText(), QStringLiteral("2000"));
    }

    void workspaceRequestsAreForwardedOnceWhenRouted()
    {
        FormFixture fixture;
        QSignalSpy requests(&fixture.form, &DevicePointForm::workspaceRequested);
        Q_EMIT fixture.editor->workspaceRequested(QStringLiteral("frames"), QStringLiteral("t0"));
        QCOMPARE(requests.size(), 0);
        fixture.form.routeFrameRequests();
        fixture.form.routeFrameRequests();
        Q_EMIT fixture.editor->workspaceRequested(QStringLiteral("frames"), QStringLiteral("t1"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests.at(0), QVariantList({QStringLiteral("frames"), QStringLiteral("t1")}));
    }
};

TMSL_TEST_MAIN(DevicePointFormTest)
#include "tst_device_point_form.moc"
