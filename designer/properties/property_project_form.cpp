// The form shown while no canvas item is: the application name and icon, the canvas size and grid,
// the way into the project data workspace, the shared bit profiles and the default receive format
// that link cards following the project use. Every change is written at once and announced.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "core/text/translation.h"
#include "designer/properties/property_editor_p.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/menu/round_menu.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "widgets/field_help.h"
#include "widgets/file_dialogs.h"
#include "widgets/ui_helpers.h"

#include <QAction>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaObject>
#include <QSizePolicy>
#include <QVBoxLayout>

#include <functional>

namespace tmsl {

namespace {

// These ids are both the visible combo entries and the values written to the project, so they are
// not translated. The first one, line, is also what the form shows for a parser id missing from
// this list.
const QStringList &projectParserChoices()
{
    static const QStringList choices = {QStringLiteral("line"), QStringLiteral("hex"), QStringLiteral("modbus"),
                                        QStringLiteral("modbus_tcp"), QStringLiteral("modbus_ascii")};
    return choices;
}

// A missing points or alarms member reads as an empty array and counts as 0. With 3 points and no
// alarms the text shows 3 and 0; the plain text appears only when both counts are 0.
QString projectLogicButtonText(const QJsonObject &logic)
{
    const qsizetype points = logic.value(QStringLiteral("points")).toArray().size();
    const qsizetype alarms = logic.value(QStringLiteral("alarms")).toArray().size();
    if (points > 0 || alarms > 0)
        return translated("工程数据与报警（%1 点 · %2 报警）…").arg(points).arg(alarms);
    return translated("工程数据与报警…");
}

} // namespace

// The editors made here are filled before their signals are connected, so filling them never
// writes back to the project. The handlers store the new value first and emit
// projectSettingsChanged afterwards, so a listener that reads the project sees the new state.
void PropertyEditor::buildProjectForm()
{
    if (!project)
        return;
    QFormLayout *layout = addSection(translated("项目"));
    // Every part is made in the card it stays in: moved there by its row, it would be restyled.
    QWidget *card = layout->parentWidget();

    auto *appName = new LumoraQt::LineEdit(card);
    appName->setObjectName(QStringLiteral("projectAppName"));
    appName->setText(project->appName);
    // Text set while the form is being rebuilt is not an edit, and the project may have been
    // cleared since the row was built; both cases are ignored.
    connect(appName, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (rebuilding || !project)
            return;
        project->appName = text;
        Q_EMIT projectSettingsChanged(QStringLiteral("appName"));
    });
    addRow(layout, QString(), translated("应用名称"), createIconButton(appName));

    // Keyboard tracking off: a value counts once confirmed or stepped, not per typed digit.
    const auto addNumberRow = [this, layout, card](const QString &key, const QString &label, int minimum, int maximum,
                                             int current, const std::function<void(int)> &store) {
        auto *box = new LumoraQt::SpinBox(card);
        box->setObjectName(QStringLiteral("project_%1").arg(key));
        // The range must come before the value: a spin box starts with a maximum of 99 and would
        // cut a width of 800 to that. A stored width of 50 is shown as 100, while the project
        // keeps 50 until the user changes the box.
        box->setRange(minimum, maximum);
        box->setValue(current);
        box->setKeyboardTracking(false);
        // The key and the store function are captured by copy, because the references passed to
        // addNumberRow are gone by the time a value changes.
        connect(box, &QSpinBox::valueChanged, this, [this, key, store](int value) {
            if (rebuilding || !project)
                return;
            // The store functions use the project pointer without a test of their own and rely on
            // the check just above.
            store(value);
            Q_EMIT projectSettingsChanged(key);
        });
        addRow(layout, QString(), label, box);
    };
    addNumberRow(QStringLiteral("canvasWidth"), translated("画布宽度"), 100, 9999, project->canvasWidth,
                 [this](int value) { project->canvasWidth = value; });
    addNumberRow(QStringLiteral("canvasHeight"), translated("画布高度"), 100, 9999, project->canvasHeight,
                 [this](int value) { project->canvasHeight = value; });
    addNumberRow(QStringLiteral("gridSize"), translated("网格大小"), 1, 100, project->gridSize,
                 [this](int value) { project->gridSize = value; });

    auto *logicRow = new QWidget(card);
    auto *logicLayout = new QHBoxLayout(logicRow);
    logicLayout->setContentsMargins(0, 0, 0, 0);
    const QString logicText = projectLogicButtonText(project->logic);
    auto *logicButton = new LumoraQt::PushButton(logicText, logicRow);
    logicButton->setObjectName(QStringLiteral("projectLogicButton"));
    // An ignored width hint keeps a long caption with counts from widening the whole form. The
    // button may then cut its text, so the tooltip repeats it in full.
    logicButton->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    lumoraToolTip(logicButton, logicText);
    logicLayout->addWidget(logicButton, 1);
    // Without a help topic no help button is made, and the logic button takes the whole row.
    if (const std::optional<FieldHelpTopic> topic = fieldHelpTopic(u"project.logic")) {
        LumoraQt::TransparentToolButton *help = createFieldHelpButton(*topic, logicRow);
        help->setObjectName(QStringLiteral("propertyHelp_logic"));
        logicLayout->addWidget(help, 0);
    }
    connect(logicButton, &QAbstractButton::clicked, this, &PropertyEditor::editProjectLogic);
    layout->addRow(logicRow);

    buildBitProfilesForm();

    QFormLayout *frame = addSection(translated("默认帧格式"));
    auto *caption = new LumoraQt::CaptionLabel(translated("链路卡片选择“项目设置”时使用"), frame->parentWidget());
    caption->setWordWrap(true);
    frame->addRow(caption);
    addReceiveTemplateRow(frame, QStringLiteral("project.receiveTemplate"), ReceiveTarget::ProjectDefault);

    auto *parserBox = new LumoraQt::ComboBox(frame->parentWidget());
    parserBox->setObjectName(QStringLiteral("projectParser"));
    parserBox->addItems(projectParserChoices());
    // indexOf gives -1 for an unlisted parser, which qMax turns into 0, so the box shows line.
    // Nothing is connected yet, so the stored parser stays as it is.
    parserBox->setCurrentIndex(qMax(0, int(projectParserChoices().indexOf(project->parserType()))));
    connect(parserBox, &LumoraQt::ComboBox::currentTextChanged, this, [this](const QString &text) {
        if (rebuilding || !project)
            return;
        project->serial.insert(QStringLiteral("parser"), text);
        // This runs after the insert, because the rows to show are worked out from the stored
        // parser.
        updateVisibility();
        Q_EMIT projectSettingsChanged(QStringLiteral("parser"));
    });
    addRow(frame, QStringLiteral("parser"), translated("解析模式"), parserBox, QStringLiteral("receive.framing"));

    // The reader fetches the configuration from the project at each call instead of keeping a copy
    // from build time. The writer receives the complete configuration plus the name of the changed
    // field, so a change to terminator is announced as parserConfig.terminator.
    addFrameRows(
        frame, QString(), [this] { return project ? project->parserConfig() : QJsonObject(); },
        [this](const QJsonObject &config, const QString &field) {
            if (!project)
                return;
            project->serial.insert(QStringLiteral("parserConfig"), config);
            updateVisibility();
            Q_EMIT projectSettingsChanged(QStringLiteral("parserConfig.") + field);
        });

    auto *closing =
        new LumoraQt::CaptionLabel(translated("从左侧拖拽控件到画布；选中控件后在这里编辑属性和数据绑定。"), content);
    closing->setWordWrap(true);
    contentLayout->addWidget(closing, 0);
}

// Puts the icon button and the given edit into one row widget and returns it for use as a form
// field. The edit is moved into that row, which owns it from then on.
QWidget *PropertyEditor::createIconButton(QLineEdit *edit)
{
    auto *row = new QWidget(sectionCard ? sectionCard : content);
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 0);
    rowLayout->setSpacing(4);
    auto *button = new LumoraQt::ToolButton(row);
    button->setObjectName(QStringLiteral("projectIconButton"));
    lumoraToolTip(button, translated("应用图标"));
    button->setIconSize(QSize(20, 20));
    // No project, no stored icon or a file that gives no image all end in the built-in logo, so
    // the button is never blank.
    QIcon icon = project ? iconFromFile(project->iconPath()) : QIcon();
    if (icon.isNull())
        icon = QIcon(QStringLiteral(":/tamsel/logo.png"));
    button->setIcon(icon);
    keepSquareBeside(button, edit);
    edit->setParent(row);
    rowLayout->addWidget(button, 0);
    rowLayout->addWidget(edit, 1);

    connect(button, &QAbstractButton::clicked, this, [this, button] {
        auto *menu = new LumoraQt::RoundMenu(this);
        menu->setObjectName(QStringLiteral("projectIconMenu"));
        // Each click makes a new menu, which has to remove itself. The deletion is deferred
        // because the menu is still running its own code when it emits aboutToHide.
        connect(menu, &QMenu::aboutToHide, menu, &QObject::deleteLater);
        QAction *choose = menu->addAction(translated("选择图标…"));
        connect(choose, &QAction::triggered, this, [this] {
            // After the menu has closed.
            QMetaObject::invokeMethod(this, &PropertyEditor::chooseAppIcon, Qt::QueuedConnection);
        });
        QAction *reset = menu->addAction(translated("使用默认图标"));
        // Reset is offered only when an icon is stored; an empty path stands for the default icon.
        reset->setEnabled(project && !project->icon.isEmpty());
        connect(reset, &QAction::triggered, this, [this] { applyAppIcon(QString()); });
        // The menu opens at the lower left corner of the button, converted to screen coordinates.
        menu->exec(button->mapToGlobal(QPoint(0, button->height())), true, LumoraQt::MenuAnimationType::DropDown);
    });
    return row;
}

// A cancelled dialog and an openFileName hook that is not set both leave the chosen path empty,
// and the icon then stays unchanged.
void PropertyEditor::chooseAppIcon()
{
    if (!project)
        return;
    QString chosen;
    if (const auto &openFileName = fileDialogs().openFileName) {
        const InteractionScope scope(this);
        chosen = openFileName(this, translated("选择应用图标"), QString(),
                              translated("图片 (*.png *.jpg *.jpeg *.ico)"));
    }
    // The project is tested again because events are handled while the dialog is open, and the
    // project may be gone when it returns.
    if (chosen.isEmpty() || !project)
        return;
    // The path is converted relative to the asset folder of the project; the last argument tells
    // whether the project already has a file of its own.
    applyAppIcon(storedFilePath(project->assetBaseDir(), chosen, ChosenFileKind::Asset, true,
                                !project->filePath.isEmpty()));
}

// Both the file chooser and the reset entry end here; an empty path restores the default icon.
void PropertyEditor::applyAppIcon(const QString &path)
{
    if (!project)
        return;
    project->icon = path;
    // An empty key: the icon change is a step of its own.
    Q_EMIT projectSettingsChanged(QString());
    // The button picture and the enabled state of the reset entry are derived from the stored
    // icon, and the picture is set only while the form is built, so a rebuild is needed to show
    // the change.
    queueRebuild();
}

// The scope object lives until the function returns, so it also covers slots connected directly to
// the request.
void PropertyEditor::editProjectLogic()
{
    const InteractionScope scope(this);
    Q_EMIT workspaceRequested(QString(), QString());
}

} // namespace tmsl
