// The frame template choice row and the way "管理…" reaches the project's template library.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "core/protocol/frame_templates.h"
#include "designer/canvas/design_scene.h"
#include "kit/combo/combo_box.h"
#include "kit/theme.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <QLayout>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The editor is given pointers to the project and the scene. Both are declared before it and so
// are destroyed after it.
struct TemplatePanel {
    Project project;
    DesignScene scene;
    PropertyEditor editor;

    TemplatePanel()
    {
        editor.scene = &scene;
        editor.setProject(&project);
        editor.resize(400, 600);
        editor.show();
    }
};

} // namespace

class TestPropertyTemplateRows : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    void rowControlsAreNamedByTheKey()
    {
        TemplatePanel panel;
        // The section supplies the form layout that both rows are added to; no item is placed, so
        // the rows are tested on their own.
        QFormLayout *layout = panel.editor.addSection(QStringLiteral("templates"));
        QStringList chosen;
        int managed = 0;
        int multi = 0;
        // Without a last callback for choosing several templates the row gets no group button. The
        // receive row below passes one, and the count of 1 further down shows the difference.
        panel.editor.addTemplateChoiceRow(
            layout, QStringLiteral("sendTemplate"), QStringLiteral("发送帧模板"),
            [&chosen](const QString &id) { chosen << id; }, [&managed] { ++managed; });
        panel.editor.addTemplateChoiceRow(
            layout, QStringLiteral("connection.receiveTemplate"), QStringLiteral("接收模板"), [](const QString &) {},
            [] {}, [&multi] { ++multi; });

        auto *send = panel.editor.content->findChild<LumoraQt::ComboBox *>(QStringLiteral("sendTemplate"));
        QVERIFY(send);
        QCOMPARE(send->accessibleName(), QStringLiteral("发送帧模板"));
        // With the Ignored policy the box's preferred width does not count in the layout, so a
        // long template name cannot widen the form.
        QCOMPARE(send->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
        auto *manage = panel.editor.content->findChild<QAbstractButton *>(QStringLiteral("sendTemplate.manage"));
        QVERIFY(manage);
        QCOMPARE(manage->text(), QStringLiteral("管理…"));
        QCOMPARE(send->parentWidget(), manage->parentWidget());
        QVERIFY(panel.editor.rows.contains(QStringLiteral("sendTemplate")));
        // Only the receive row has the group button.
        QCOMPARE(panel.editor.content->findChildren<QAbstractButton *>(QStringLiteral("chooseReceiveTemplateGroup")).size(), 1);

        // The test fills the box itself: text, icon, then the template id as item data. The choice
        // callback receives that id, not the text or the index.
        send->addItem(QStringLiteral("独立配置"), QIcon(), QString());
        send->addItem(QStringLiteral("帧 A"), QIcon(), QStringLiteral("frameA"));
        send->setCurrentIndex(1);
        // Only the last call is compared, so calls made while the box was being filled do not
        // matter.
        QCOMPARE(chosen.last(), QStringLiteral("frameA"));
        manage->click();
        QCOMPARE(managed, 1);

        // The receive row: box above, then the group button left of "管理…".
        auto *receive = panel.editor.content->findChild<LumoraQt::ComboBox *>(QStringLiteral("connection.receiveTemplate"));
        auto *group = panel.editor.content->findChild<QAbstractButton *>(QStringLiteral("chooseReceiveTemplateGroup"));
        auto *receiveManage =
            panel.editor.content->findChild<QAbstractButton *>(QStringLiteral("connection.receiveTemplate.manage"));
        QVERIFY(receive && group && receiveManage);
        QCOMPARE(group->accessibleName(), QStringLiteral("选择接收模板组"));
        QCOMPARE(group->text(), QStringLiteral("多选…"));
        QWidget *container = receive->parentWidget();
        // The container's layout is taken apart by position: item 0 is the box, item 1 a nested
        // horizontal layout with the two buttons. Adding or moving an item in the row changes
        // these indexes.
        auto *column = qobject_cast<QVBoxLayout *>(container->layout());
        QVERIFY(column);
        QCOMPARE(column->itemAt(0)->widget(), receive);
        auto *buttons = qobject_cast<QHBoxLayout *>(column->itemAt(1)->layout());
        QVERIFY(buttons);
        QCOMPARE(buttons->indexOf(group), 0);
        QCOMPARE(buttons->indexOf(receiveManage), 1);
        group->click();
        QCOMPARE(multi, 1);
    }

    void aListeningStudioOpensItsWorkspaceInstead()
    {
        TemplatePanel panel;
        // This spy is more than an observer: being connected to workspaceRequested, it is the
        // listener that makes the editor send the request instead of opening the dialog. The next
        // tests leave it out for that reason.
        QSignalSpy requested(&panel.editor, &PropertyEditor::workspaceRequested);
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        // Expected to stay unused. If a dialog did open, it would be cancelled rather than block
        // the test, and answered() would tell.
        ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); }, {}, 300);
        panel.editor.manageFrameTemplates(LinkParser::Format{}, QStringLiteral("tpl1"));
        // Gives a dialog opened from the event loop time to appear, so that the check below does
        // not pass too early.
        QTest::qWait(50);
        QVERIFY(!driver.answered());
        QCOMPARE(requested.size(), 1);
        QCOMPARE(requested.at(0).at(0).toString(), QStringLiteral("frames"));
        QCOMPARE(requested.at(0).at(1).toString(), QStringLiteral("tpl1"));
        QVERIFY(settings.isEmpty());
    }

    void withoutAWorkspaceTheLibraryOpensAndCancelKeepsAll()
    {
        TemplatePanel panel;
        // The whole project is compared as JSON before and after, so any change that cancelling
        // lets through is noticed, not just one to the templates.
        const QJsonObject before = panel.project.toJson();
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        QString title;
        ModalDialogDriver driver([&title](QDialog *dialog) {
            // For another kind of dialog the title stays empty and the comparison below fails.
            if (auto *app = qobject_cast<AppDialog *>(dialog))
                title = app->titleLabel()->text();
            cancelDialog(dialog);
        });
        panel.editor.manageFrameTemplates(LinkParser::Format{}, QString());
        QVERIFY(driver.answered());
        QCOMPARE(title, QStringLiteral("工程帧格式模板"));
        QVERIFY(settings.isEmpty());
        QCOMPARE(panel.project.toJson(), before);
    }
    void anAcceptedLibraryChangeReachesTheProject()
    {
        TemplatePanel panel;
        // Inserted before the form is built by showItem(nullptr), so the form and the library
        // dialog both start with this entry.
        panel.project.frameTemplates.insert(
            QStringLiteral("old"),
            FrameTemplates::Entry{QStringLiteral("旧模板"), QStringLiteral("line"), QJsonObject(), QString()}.toJson());
        panel.editor.showItem(nullptr);
        panel.editor.verticalScrollBar()->setValue(0);
        QSignalSpy settings(&panel.editor, &PropertyEditor::projectSettingsChanged);
        ModalDialogDriver driver([](QDialog *dialog) {
            // The step selects no entry itself; the removal acts on the one current when the
            // dialog opens, with "old" passed as the id below.
            pressDialogButton(dialog, QStringLiteral("removeProjectFrameTemplate"));
            acceptDialog(dialog);
        });
        // Used only to compare addresses and never dereferenced, since the old form may be gone
        // once the new one is built.
        const QWidget *formBefore = panel.editor.content;
        panel.editor.manageFrameTemplates(LinkParser::Format{}, QStringLiteral("old"));
        QVERIFY(driver.answered());
        QVERIFY(!panel.project.frameTemplates.contains(QStringLiteral("old")));
        QCOMPARE(settings.size(), 1);
        QCOMPARE(settings.at(0).at(0).toString(), QString());
        // The form is rebuilt on the next pass of the event loop, not inside the call.
        QCOMPARE(panel.editor.content, formBefore);
        // Runs the event loop until the form has been replaced or the wait times out; a plain
        // check here would come before the rebuild.
        QTRY_VERIFY(panel.editor.content != formBefore);
    }
};

TMSL_TEST_MAIN(TestPropertyTemplateRows)
#include "tst_property_template_rows.moc"
