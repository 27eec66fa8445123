// The rows of a page container: the page shown on the canvas, the runtime's start page, the name of
// the edited page and the page operations. Automation rules that name a page of the container keep
// naming the same page when pages are removed or moved.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "core/logic/automation.h"
#include "core/text/line_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "runtime/app_dialog.h"
#include "widgets/widget_factory.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMetaObject>

namespace tmsl {

namespace {

// Rules of the container whose page trigger (or periodic trigger) names a page: their "tabIndex"
// follows the page to its new position, -1 for the removed page. to < 0 means a removal.
QJsonArray remappedPageRules(const QJsonArray &rules, const QString &containerId, int from, int to, int count)
{
    // Each position in this list is a new page index and the value there is the old one, so
    // indexOf(old) gives the new index. count is the number of pages before the operation.
    // Removing page 1 of 4 leaves [0, 2, 3]: old page 2 becomes 1, and old page 1 is not found,
    // giving -1.
    QList<int> order;
    for (int page = 0; page < count; ++page)
        order.append(page);
    if (from < 0 || from >= count)
        return rules;
    if (to < 0) {
        order.removeAt(from);
    } else if (to != from && to < count) {
        // The target is the final position, counted after the page has been taken out. Moving page
        // 0 to 2 among four gives [1, 2, 0, 3], so old page 0 becomes 2, 1 becomes 0, 2 becomes 1
        // and 3 stays.
        const int moved = order.takeAt(from);
        order.insert(to, moved);
    }
    QJsonArray result;
    for (const QJsonValue &value : rules) {
        QJsonObject rule = value.toObject();
        const QString trigger = rule.value(QStringLiteral("trigger")).toString();
        const bool pageRule = AutomationTrigger::isPage(trigger) || trigger == AutomationTrigger::Periodic;
        // Other rules, and entries that are not objects, are copied unchanged and in place, so the
        // order of the rules is kept.
        if (!value.isObject() || !pageRule || rule.value(QStringLiteral("tabWidgetId")).toString() != containerId) {
            result.append(value);
            continue;
        }
        // A missing index reads as -1, which is never in the list, so it is written back as -1.
        const int old = rule.value(QStringLiteral("tabIndex")).toInt(-1);
        rule.insert(QStringLiteral("tabIndex"), int(order.indexOf(old)));
        result.append(rule);
    }
    return result;
}

} // namespace

// The handlers below capture index and count as they are now. After a page operation these are out
// of date, which is why each successful one ends by scheduling a rebuild of the form.
void PropertyEditor::addPageRows(QFormLayout *layout)
{
    if (!item)
        return;
    const QStringList names = tabNames(item->propertyValue(QStringLiteral("tabNames")).toString());
    const int count = int(names.size());
    // Clamps a remembered page that no longer exists: 5 with three pages becomes 2. With no pages
    // the inner qMax keeps the upper bound at 0, and names.value(0) later gives an empty string.
    const int index = qBound(0, item->editorPage, qMax(0, count - 1));

    auto *editorPageBox = new LumoraQt::ComboBox(content);
    editorPageBox->setObjectName(QStringLiteral("tabPageSelector"));
    editorPageBox->addItems(names);
    // Set before the signal is connected, so building the form does not switch the page; the start
    // page box below relies on the same order.
    editorPageBox->setCurrentIndex(index);
    connect(editorPageBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this](int page) {
        if (item && page >= 0)
            item->setEditorPage(page);
    });
    addRow(layout, QStringLiteral("editorPage"), translated("当前编辑页"), editorPageBox);

    auto *startBox = new LumoraQt::ComboBox(content);
    startBox->setObjectName(QStringLiteral("tabStartupPage"));
    startBox->addItems(names);
    startBox->setCurrentIndex(clampTabIndex(item->propertyValue(QStringLiteral("currentTab")).toInt(0), count));
    // Unlike the edited page above, the start page is a property of the widget and therefore goes
    // through commitProperty. An index of -1 means no selection and is ignored.
    connect(startBox, &LumoraQt::ComboBox::currentIndexChanged, this, [this](int page) {
        if (item && page >= 0)
            commitProperty(QStringLiteral("currentTab"), page, QString());
    });
    addRow(layout, QStringLiteral("currentTab"), translated("运行时启动页"), startBox);

    // After a successful operation the design page records one step; the form follows later, as
    // the handler that asked for it is still running.
    const auto pageOperationDone = [this] {
        Q_EMIT modified(QString());
        QMetaObject::invokeMethod(this, &PropertyEditor::rebuild, Qt::QueuedConnection);
    };
    // Call this only after the item has accepted the operation, or rules would follow a move that
    // never took place. The captured count is still the one from before the operation, as
    // remappedPageRules needs. A target of -1 stands for removal.
    const auto remapRules = [this, index, count](int target) {
        if (!project || !item || !project->logic.contains(QStringLiteral("rules")))
            return;
        const QJsonArray rules = project->logic.value(QStringLiteral("rules")).toArray();
        project->logic.insert(QStringLiteral("rules"), remappedPageRules(rules, item->id, index, target, count));
    };

    auto *nameEdit = new LumoraQt::LineEdit(content);
    nameEdit->setObjectName(QStringLiteral("tabPageName"));
    nameEdit->setText(names.value(index));
    // editingFinished comes on Enter and also when focus is lost. If renamePage refuses the text,
    // the field goes back to the name now stored, read afresh because names dates from when the
    // form was built.
    connect(nameEdit, &QLineEdit::editingFinished, this, [this, nameEdit, index, pageOperationDone] {
        if (!item)
            return;
        if (item->renamePage(index, nameEdit->text())) {
            pageOperationDone();
            return;
        }
        const QStringList current = tabNames(item->propertyValue(QStringLiteral("tabNames")).toString());
        nameEdit->setText(current.value(index));
    });
    addRow(layout, QStringLiteral("tabNames"), translated("页面名称"), nameEdit);

    auto *actions = new QWidget(content);
    auto *actionLayout = new QHBoxLayout(actions);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->setSpacing(4);
    const auto addPageButton = [actions, actionLayout](const QString &name, LumoraQt::LumoraIcon icon, const QString &text,
                                                   bool enabled) {
        auto *button = new LumoraQt::ToolButton(LumoraQt::icon(icon, LumoraQt::Theme::Auto), actions);
        button->setObjectName(name);
        lumoraToolTip(button, text);
        button->setAccessibleName(text);
        button->setEnabled(enabled);
        actionLayout->addWidget(button);
        return button;
    };
    auto *add = addPageButton(QStringLiteral("addTabPage"), LumoraQt::LumoraIcon::Add, translated("添加页面"), true);
    // Disabled for a single page, so the button cannot empty the container. The move buttons are
    // likewise disabled at the ends: with three pages, index 0 has no previous and index 2 has no
    // next.
    auto *remove = addPageButton(QStringLiteral("removeTabPage"), LumoraQt::LumoraIcon::Remove, translated("删除当前页面"),
                             count > 1);
    auto *previous = addPageButton(QStringLiteral("moveTabPagePrevious"), LumoraQt::LumoraIcon::LeftArrow,
                               translated("页面前移"), index > 0);
    auto *next = addPageButton(QStringLiteral("moveTabPageNext"), LumoraQt::LumoraIcon::RightArrow, translated("页面后移"),
                           index + 1 < count);
    actionLayout->addStretch(1);

    connect(add, &QAbstractButton::clicked, this, [this, pageOperationDone] {
        // New pages go last: no rule changes.
        if (item && item->addPage(QString()) >= 0)
            pageOperationDone();
    });
    // The order matters: the page goes first, then the rules are remapped, and only then is the
    // change reported, so the recorded step holds both. A refused removal leaves the rules alone.
    connect(remove, &QAbstractButton::clicked, this, [this, index, remapRules, pageOperationDone] {
        if (!item || !item->removePage(index))
            return;
        remapRules(-1);
        pageOperationDone();
    });
    connect(previous, &QAbstractButton::clicked, this, [this, index, remapRules, pageOperationDone] {
        if (!item || !item->movePage(index, index - 1))
            return;
        remapRules(index - 1);
        pageOperationDone();
    });
    // Moving page 1 of three passes target 2, so rules for page 1 now name 2 and those for page 2
    // name 1.
    connect(next, &QAbstractButton::clicked, this, [this, index, remapRules, pageOperationDone] {
        if (!item || !item->movePage(index, index + 1))
            return;
        remapRules(index + 1);
        pageOperationDone();
    });
    addRow(layout, QStringLiteral("tabPageActions"), translated("页面管理"), actions);
}

} // namespace tmsl
