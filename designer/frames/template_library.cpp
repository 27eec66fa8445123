/*
 * Shows the project's frame templates in a table and lets the user create, edit and delete them.
 * The panel reads through edits.snapshot and writes through edits.apply, then reloads its rows, so
 * it works equally on a live project or on a private copy. Its behaviour lives in lambdas built in
 * the constructor, with m_refresh keeping the reload reachable afterwards.
 * editFrameTemplateLibrary wraps the panel in a modal dialog and hands the copy back on
 * acceptance.
 */
#include "designer/frames/template_library.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/protocol/frame_templates.h"
#include "core/text/translation.h"
#include "designer/frames/template_edit.h"
#include "kit/button/button.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QSignalBlocker>
#include <QTableWidgetItem>
#include <QUuid>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace tmsl {

namespace {

// Whether the project's receive default or any widget, nested ones too, names the template.
bool templateInUse(const Project &project, const QString &id)
{
    if (project.serial.value(FrameTemplates::ReceiveId).toString() == id)
        return true;
    // The callback returns true as long as a widget names the template for neither receiving nor
    // sending, and the negation turns one widget that does into "in use".
    return !visitWidgets(project.widgets, [&id](const QJsonObject &widget) {
        const QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
        return !FrameTemplates::receiveIds(properties).contains(id) && !FrameTemplates::sendIds(properties).contains(id);
    });
}

QString libraryTemplateName(const QJsonObject &frameTemplates, const QString &id)
{
    const std::optional<FrameTemplates::Entry> entry = FrameTemplates::find(frameTemplates, id);
    return entry ? entry->name : QString();
}

} // namespace

QList<QString> sortedFrameTemplateIds(const QJsonObject &frameTemplates)
{
    QList<QString> ids = frameTemplates.keys();
    QHash<QString, QString> names;
    for (const QString &id : ids)
        names.insert(id, libraryTemplateName(frameTemplates, id));
    // Names are looked up once beforehand rather than in each comparison. Templates whose names
    // compare equal are ordered by id, so their rows don't swap places between reloads.
    std::sort(ids.begin(), ids.end(), [&names](const QString &a, const QString &b) {
        const int order = QString::localeAwareCompare(names.value(a), names.value(b));
        return order != 0 ? order < 0 : a < b;
    });
    return ids;
}

QString frameTemplateKindLabel(const QString &parser)
{
    return parser == QLatin1String("hex") ? QStringLiteral("HEX") : translated("文本 / JSON");
}

FrameTemplateLibrary::FrameTemplateLibrary(ProjectEdits edits, QWidget *parent, const LinkParser::Format &defaultFormat)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *table = new LumoraQt::TableWidget(this);
    table->setObjectName(QStringLiteral("projectFrameTemplates"));
    configureTablePanel(table, 36);
    table->setColumnCount(2);
    table->setHorizontalHeaderLabels({translated("模板名称"), translated("帧格式")});
    table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    table->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(table, 1);

    auto *buttons = new QHBoxLayout;
    auto *add = new LumoraQt::PushButton(translated("新建模板…"), this);
    add->setObjectName(QStringLiteral("addProjectFrameTemplate"));
    auto *edit = new LumoraQt::PushButton(translated("编辑所选"), this);
    edit->setObjectName(QStringLiteral("editProjectFrameTemplate"));
    auto *remove = new LumoraQt::PushButton(translated("删除所选"), this);
    remove->setObjectName(QStringLiteral("removeProjectFrameTemplate"));
    auto *notice = new LumoraQt::CaptionLabel(this);
    notice->setObjectName(QStringLiteral("projectFrameTemplateNotice"));
    notice->setWordWrap(true);
    buttons->addWidget(add);
    buttons->addWidget(edit);
    buttons->addWidget(remove);
    buttons->addWidget(notice, 1);
    layout->addLayout(buttons);

    // The id sits in the user data of column 0. An empty result means no current row, and the
    // lambdas below rely on that.
    const auto currentId = [table] {
        const int row = table->currentRow();
        const QTableWidgetItem *item = row >= 0 ? table->item(row, 0) : nullptr;
        return item ? item->data(Qt::UserRole).toString() : QString();
    };
    const auto updateButtons = [currentId, edit, remove, notice] {
        const bool selected = !currentId().isEmpty();
        edit->setEnabled(selected);
        remove->setEnabled(selected);
        // A refusal to delete concerns the template selected at that time, so the message goes as
        // soon as the selection changes or the rows reload.
        notice->clear();
    };
    const auto reload = [edits, table, updateButtons](const QString &wanted) {
        const QJsonObject templates = edits.snapshot().frameTemplates;
        // Filling rows and moving the current cell would otherwise trigger updateButtons on a
        // half-filled table. It is called once by hand at the end, and the earlier blocking state
        // is restored.
        const bool blocked = table->blockSignals(true);
        const QList<QString> ids = sortedFrameTemplateIds(templates);
        table->setRowCount(int(ids.size()));
        for (int row = 0; row < ids.size(); ++row) {
            // Items from an earlier reload are reused; only newly added rows need a pair.
            if (!table->item(row, 0)) {
                table->setItem(row, 0, new QTableWidgetItem);
                table->setItem(row, 1, new QTableWidgetItem);
            }
            // An entry that can't be read still gets a row, with an empty name and the text label,
            // so it can be selected by its id.
            const std::optional<FrameTemplates::Entry> entry = FrameTemplates::find(templates, ids.at(row));
            table->item(row, 0)->setText(entry ? entry->name : QString());
            table->item(row, 0)->setData(Qt::UserRole, ids.at(row));
            table->item(row, 1)->setText(frameTemplateKindLabel(entry ? entry->parser : QString()));
        }
        // An unknown or empty id gives index -1, which leaves no current cell; the old selection
        // is then cleared so that the buttons end up disabled.
        table->setCurrentCell(int(ids.indexOf(wanted)), 0);
        if (ids.indexOf(wanted) < 0)
            table->clearSelection();
        updateButtons();
        table->blockSignals(blocked);
    };
    m_refresh = [reload, currentId](const QString &id) { reload(id.isEmpty() ? currentId() : id); };

    const auto editTemplate = [edits, defaultFormat, table, reload](QString id) {
        // A fresh id is not in the template map, which makes the editor start a new template from
        // defaultFormat.
        if (id.isEmpty())
            id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // When the library itself runs in a modal dialog, the editor has to open on top of that
        // dialog, not on the window behind it.
        QWidget *dialogParent = QApplication::activeModalWidget() ? QApplication::activeModalWidget() : table->window();
        const Project before = edits.snapshot();
        // The editor works on its own copy, so cancelling leaves nothing to undo. The shared
        // pointer lets copies of the apply lambda share that one result.
        auto after = std::make_shared<Project>(before);
        if (!editProjectFrameTemplate(*after, id, defaultFormat, translated("引用此模板的接收和发送共用这份定义。"),
                                      std::nullopt, dialogParent))
            return;
        // The edit gets the project as it stands when applied, along with the states before and
        // after editing, instead of replacing it with the edited copy. It must have taken effect
        // when apply returns, as reload takes a new snapshot right away.
        edits.apply([before, after](Project &current) { applyFormatChanges(current, before, *after); }, QString());
        reload(id);
    };
    const auto removeTemplate = [edits, currentId, notice, reload] {
        const QString id = currentId();
        if (id.isEmpty())
            return;
        // Checked on a new snapshot at the click, since widgets may have started to use the
        // template after the rows were loaded.
        if (templateInUse(edits.snapshot(), id)) {
            notice->setText(translated("此模板正在使用，请先更改引用它的设置。"));
            return;
        }
        edits.apply([id](Project &current) { current.frameTemplates.remove(id); }, QString());
        reload(QString());
    };

    connect(table, &QTableWidget::itemSelectionChanged, this, updateButtons);
    // The current cell can move without the selection changing, and currentId follows the current
    // cell, so both signals are needed.
    connect(table, &QTableWidget::currentCellChanged, this, updateButtons);
    connect(table, &QTableWidget::cellDoubleClicked, this, [editTemplate, currentId] { editTemplate(currentId()); });
    connect(add, &QPushButton::clicked, this, [editTemplate] { editTemplate(QString()); });
    connect(edit, &QPushButton::clicked, this, [editTemplate, currentId] { editTemplate(currentId()); });
    connect(remove, &QPushButton::clicked, this, removeTemplate);
    // Must come after m_refresh is set; calling an empty std::function would throw.
    refresh(QString());
}

FrameTemplateLibrary::~FrameTemplateLibrary() = default;

void FrameTemplateLibrary::refresh(const QString &id)
{
    m_refresh(id);
}

FrameTemplateLibrary *createFrameTemplateLibrary(ProjectEdits edits, QWidget *parent,
                                                 const LinkParser::Format &defaultFormat)
{
    return new FrameTemplateLibrary(std::move(edits), parent, defaultFormat);
}

bool editFrameTemplateLibrary(Project *project, QWidget *parent, const LinkParser::Format &defaultFormat,
                              const QString &selectedId)
{
    if (!project)
        return false;
    // The snapshot and apply functions share this copy. Edits add up in it while the dialog is
    // open, and *project stays untouched until the dialog is accepted.
    auto working = std::make_shared<Project>(*project);
    // The dialog can be destroyed with its parent while exec runs its event loop. The QPointer
    // then becomes null, which counts as not accepted, and deleting null does nothing.
    QPointer<AppDialog> dialog = new AppDialog(translated("工程帧格式模板"), parent);
    dialog->setObjectName(QStringLiteral("projectFrameTemplateLibrary"));
    dialog->setPreferredSize(QSize(670, 510));
    ProjectEdits edits;
    edits.snapshot = [working] { return *working; };
    edits.apply = [working](const std::function<void(Project &)> &edit, const QString &) { edit(*working); };
    FrameTemplateLibrary *library = createFrameTemplateLibrary(std::move(edits), dialog->widget(), defaultFormat);
    library->refresh(selectedId);
    dialog->viewLayout()->addWidget(library, 1);
    const int result = dialog->exec();
    const bool accepted = dialog && result == QDialog::Accepted;
    // Deleted before the copy is moved out below, because the library inside the dialog still
    // holds functions that read it.
    delete dialog.data();
    if (!accepted)
        return false;
    // Accepting with these four parts equal to the original counts as no change, so the caller
    // gets false and *project is not reassigned.
    if (working->frameTemplates == project->frameTemplates && working->widgets == project->widgets
        && working->logic == project->logic && working->serial == project->serial)
        return false;
    *project = std::move(*working);
    return true;
}

} // namespace tmsl
