#include "designer/canvas/widget_outline.h"

#include "core/catalog/widget_meta.h"
#include "core/text/translation.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "kit/button/button.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "widgets/controls/widget_icon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QItemSelection>
#include <QScrollBar>
#include <QSet>
#include <QVBoxLayout>

#include <utility>

namespace tmsl {

namespace {

const QString outlineTabWidget = QStringLiteral("TabWidget");

bool isOutlinePageContainer(const CanvasItem *item)
{
    return item && item->meta && item->meta->type == outlineTabWidget;
}

QString outlineCaptionOf(const QJsonValue &value)
{
    return value.isString() ? value.toString().trimmed() : QString();
}

QString outlineDisplayName(const CanvasItem *item)
{
    return item->meta ? translated(item->meta->displayName) : QString();
}

// Visits the children first, whatever they decide; true when the node counts as visible.
bool filterOutlineNode(QTreeWidgetItem *node, const QString &needle)
{
    bool childVisible = false;
    for (int i = 0; i < node->childCount(); ++i)
        childVisible = filterOutlineNode(node->child(i), needle) || childVisible;
    if (needle.isEmpty()) {
        node->setHidden(false);
        return true;
    }
    const bool match = node->text(0).contains(needle, Qt::CaseInsensitive)
        || node->toolTip(0).contains(needle, Qt::CaseInsensitive);
    const bool visible = match || childVisible;
    node->setHidden(!visible);
    if (childVisible)
        node->setExpanded(true);
    return visible;
}

LumoraQt::TransparentToolButton *outlineButton(QWidget *parent, const char *name, LumoraQt::LumoraIcon icon, const char *tip)
{
    auto *button = new LumoraQt::TransparentToolButton(LumoraQt::icon(icon), parent);
    button->setObjectName(QLatin1String(name));
    button->setFixedSize(28, 28);
    lumoraToolTip(button, translated(tip));
    button->setEnabled(false);
    return button;
}

// Adds the rows under the parent node (the tree's top level for none) whose nodes are wanted, each
// run of neighbouring rows as one range, and looks into every branch below until all were found.
void addSelectedRuns(const QTreeWidget *tree, const QTreeWidgetItem *parentNode, const QModelIndex &parentIndex,
                     const QSet<const QTreeWidgetItem *> &wanted, qsizetype &missing, QItemSelection &selection)
{
    const QAbstractItemModel *model = tree->model();
    const int rows = parentNode ? parentNode->childCount() : tree->topLevelItemCount();
    int runStart = -1;
    for (int row = 0; row <= rows; ++row) {
        const QTreeWidgetItem *node = nullptr;
        if (row < rows && (missing > 0 || runStart >= 0))
            node = parentNode ? parentNode->child(row) : tree->topLevelItem(row);
        const bool selected = node && wanted.contains(node);
        if (selected)
            --missing;
        if (selected && runStart < 0)
            runStart = row;
        if (!selected && runStart >= 0) {
            selection.append(QItemSelectionRange(model->index(runStart, 0, parentIndex),
                                                 model->index(row - 1, 0, parentIndex)));
            runStart = -1;
        }
        if (node && node->childCount() > 0 && missing > 0)
            addSelectedRuns(tree, node, model->index(row, 0, parentIndex), wanted, missing, selection);
        if (!node && runStart < 0)
            return;
    }
}

} // namespace

WidgetOutline::WidgetOutline(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("widgetOutline"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 8);
    layout->setSpacing(6);

    m_search = new LumoraQt::SearchLineEdit(this);
    m_search->setObjectName(QStringLiteral("outlineSearch"));
    m_search->setPlaceholderText(translated("搜索控件 ID / 名称"));

    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_up = outlineButton(this, "outlineMoveUp", LumoraQt::LumoraIcon::Up, "在容器内上移");
    m_down = outlineButton(this, "outlineMoveDown", LumoraQt::LumoraIcon::Down, "在容器内下移");
    m_out = outlineButton(this, "outlinePullOut", LumoraQt::LumoraIcon::Return, "移出容器");
    row->addWidget(m_up);
    row->addWidget(m_down);
    row->addWidget(m_out);
    row->addStretch();

    m_tree = new LumoraQt::TreeWidget(this);
    m_tree->setObjectName(QStringLiteral("outlineTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_tree->setIndentation(14);
    m_tree->setIconSize(QSize(16, 16));
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);

    layout->addWidget(m_search);
    layout->addLayout(row);
    layout->addWidget(m_tree, 1);

    connect(m_search, &QLineEdit::textChanged, this, &WidgetOutline::filter);
    connect(m_up, &QAbstractButton::clicked, this, [this] { moveSelectedBy(-1); });
    connect(m_down, &QAbstractButton::clicked, this, [this] { moveSelectedBy(1); });
    connect(m_out, &QAbstractButton::clicked, this, &WidgetOutline::moveSelectedOut);
    connect(m_tree, &QTreeWidget::itemSelectionChanged, this, &WidgetOutline::onTreeSelectionChanged);
    connect(m_tree, &QWidget::customContextMenuRequested, this, &WidgetOutline::onContextMenu);
    m_tree->installEventFilter(this);
}

bool WidgetOutline::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree && event->type() == QEvent::Show && m_pendingScroll)
        m_tree->scrollToItem(std::exchange(m_pendingScroll, nullptr));
    return QWidget::eventFilter(watched, event);
}

namespace {

QString writtenNodeLabel(const CanvasItem *item)
{
    QString prefix;
    if (isOutlinePageContainer(item->parentContainer)) {
        const QStringList pages = item->parentContainer->tabPageNames();
        const int page = item->tabIndex;
        prefix = QStringLiteral("[%1] ").arg(page >= 0 && page < pages.size() ? pages.at(page) : QString::number(page + 1));
    }
    QString caption = outlineCaptionOf(item->propertyValue(QStringLiteral("title")));
    if (caption.isEmpty())
        caption = outlineCaptionOf(item->propertyValue(QStringLiteral("text")));
    QString third;
    if (!caption.isEmpty() && caption != item->id)
        third = caption.size() > 14 ? caption.left(13) + QChar(0x2026) : caption;
    else
        third = outlineDisplayName(item);
    // Joined in one allocation: the design page builds every label after each recorded change.
    return prefix + item->id + QStringLiteral(" · ") + third;
}

} // namespace

QString WidgetOutline::nodeLabel(const CanvasItem *item)
{
    // A line with a page name follows its container's pages as well, so only the others are kept.
    const bool onPage = isOutlinePageContainer(item->parentContainer);
    CanvasItem::OutlineLine &kept = item->outlineLine;
    const quint64 translation = translationGeneration();
    if (!onPage && kept.translation == translation && kept.meta == item->meta
        && kept.propertiesEdits == item->properties.edits() && (kept.id.isSharedWith(item->id) || kept.id == item->id))
        return kept.text;
    const QString text = writtenNodeLabel(item);
    if (!onPage)
        kept = {text, item->id, item->meta, item->properties.edits(), translation};
    return text;
}

void WidgetOutline::setScene(DesignScene *scene)
{
    m_scene = scene;
    rebuild();
}

void WidgetOutline::rebuild()
{
    m_syncing = true;
    m_pendingScroll = nullptr;
    {
        const QSignalBlocker blocker(m_tree);
        m_tree->clear();
    }
    m_nodes.clear();
    m_typeNames.clear();
    if (m_scene) {
        // Whole branches are built apart from the tree and handed over at once: far fewer model
        // notifications than one insertion a node.
        QList<QTreeWidgetItem *> branches;
        for (CanvasItem *item : m_scene->topLevelItems())
            branches << addNode(item, nullptr);
        m_tree->addTopLevelItems(branches);
    }
    finishRows();
}

void WidgetOutline::appendTopLevel(const QList<CanvasItem *> &roots, const QStringList *labels)
{
    m_syncing = true;
    m_pendingScroll = nullptr;
    {
        // Left as a fresh tree is: nothing current, scrolled to the top.
        const QSignalBlocker blocker(m_tree);
        m_tree->selectionModel()->clearCurrentIndex();
        m_tree->scrollToTop();
        m_tree->horizontalScrollBar()->setValue(m_tree->horizontalScrollBar()->minimum());
    }
    m_typeNames.clear();
    QList<QTreeWidgetItem *> branches;
    qsizetype next = 0;
    for (CanvasItem *item : roots)
        branches << addNode(item, nullptr, labels, &next);
    m_tree->addTopLevelItems(branches);
    finishRows();
}

void WidgetOutline::finishRows()
{
    // Only nodes with children, one by one: expandAll costs several times the whole rebuild.
    for (QTreeWidgetItem *node : std::as_const(m_nodes)) {
        if (node->childCount() > 0)
            node->setExpanded(true);
    }
    if (!m_search->text().trimmed().isEmpty())
        filter(m_search->text());
    m_syncing = false;
    // With a scene, the selection's sync sets the buttons itself.
    syncSelection();
    if (!m_scene)
        updateActionButtons();
}

QTreeWidgetItem *WidgetOutline::addNode(CanvasItem *item, QTreeWidgetItem *parentNode, const QStringList *labels,
                                        qsizetype *next)
{
    auto *node = parentNode ? new QTreeWidgetItem(parentNode) : new QTreeWidgetItem;
    node->setText(0, labels && next && *next < labels->size() ? labels->at((*next)++) : nodeLabel(item));
    if (item->meta) {
        // Making a type icon costs far more than a node; a project repeats a few dozen types.
        auto icon = m_icons.constFind(item->meta->icon);
        if (icon == m_icons.constEnd())
            icon = m_icons.insert(item->meta->icon, widgetIcon(item->meta->icon));
        node->setIcon(0, *icon);
    }
    // A bare address: reading it back must not touch an item the scene may have deleted.
    node->setData(0, itemRole, QVariant::fromValue(static_cast<void *>(item)));
    // Joined directly: formatting "%1 (%2)" costs about as much as the rest of the node.
    QString typeName;
    if (item->meta) {
        auto name = m_typeNames.constFind(item->meta);
        if (name == m_typeNames.constEnd())
            name = m_typeNames.insert(item->meta, outlineDisplayName(item));
        typeName = *name;
    }
    node->setToolTip(0, typeName + QStringLiteral(" (") + item->id + QLatin1Char(')'));
    m_nodes.insert(item, node);
    for (CanvasItem *child : item->canvasChildren)
        addNode(child, node, labels, next);
    return node;
}

CanvasItem *WidgetOutline::liveItem(const QTreeWidgetItem *node) const
{
    if (!node || !m_scene)
        return nullptr;
    // The pointer is only compared until the scene vouches for it: the item may be gone.
    auto *item = static_cast<CanvasItem *>(node->data(0, itemRole).value<void *>());
    if (!item || !m_scene->allItems().contains(item))
        return nullptr;
    return item;
}

void WidgetOutline::filter(const QString &text)
{
    const QString needle = text.trimmed();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        filterOutlineNode(m_tree->topLevelItem(i), needle);
}

void WidgetOutline::syncSelection()
{
    if (m_syncing || !m_scene)
        return;
    m_syncing = true;
    QTreeWidgetItem *first = nullptr;
    QSet<const QTreeWidgetItem *> wanted;
    // Asking the scene for its selection costs a walk over all of it (a paste selects hundreds),
    // and handing the rows over leaves it as it is: the buttons follow the same list.
    const QList<CanvasItem *> selected = m_scene->selectedCanvasItems();
    for (CanvasItem *item : selected) {
        if (QTreeWidgetItem *node = m_nodes.value(item)) {
            wanted.insert(node);
            if (!first)
                first = node;
        }
    }
    {
        // One selection handed over at once: node by node, every step merges into the selection
        // so far and announces itself, which costs seconds on a canvas of thousands.
        QItemSelection selection;
        qsizetype missing = wanted.size();
        if (missing > 0)
            addSelectedRuns(m_tree, nullptr, QModelIndex(), wanted, missing, selection);
        const QSignalBlocker blocker(m_tree);
        m_tree->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    // Scrolling lays out and measures every row, which a tree nobody sees would do after each
    // change of a large canvas for nothing.
    if (first && m_tree->isVisible()) {
        m_pendingScroll = nullptr;
        m_tree->scrollToItem(first);
    } else if (first) {
        m_pendingScroll = first;
    }
    m_syncing = false;
    updateActionButtonsFor(selected.size() == 1 ? selected.constFirst() : nullptr);
}

void WidgetOutline::onTreeSelectionChanged()
{
    if (m_syncing || !m_scene)
        return;
    m_syncing = true;
    m_scene->clearSelection();
    for (QTreeWidgetItem *node : m_tree->selectedItems()) {
        if (CanvasItem *item = liveItem(node)) {
            revealItem(item);
            item->setSelected(true);
        }
    }
    m_syncing = false;
    updateActionButtons();
}

void WidgetOutline::revealItem(CanvasItem *item)
{
    QList<QPair<CanvasItem *, int>> path;
    for (CanvasItem *child = item; child && child->parentContainer; child = child->parentContainer) {
        if (isOutlinePageContainer(child->parentContainer))
            path.prepend({child->parentContainer, child->tabIndex});
    }
    for (const auto &[container, page] : path)
        container->setEditorPage(page);
}

void WidgetOutline::onContextMenu(const QPoint &pos)
{
    QTreeWidgetItem *node = m_tree->itemAt(pos);
    CanvasItem *item = liveItem(node);
    if (!item)
        return;
    if (!item->isSelected()) {
        m_tree->clearSelection();
        node->setSelected(true);
    }
    Q_EMIT itemContextMenuRequested(item, m_tree->viewport()->mapToGlobal(pos));
}

CanvasItem *WidgetOutline::selectedOutlineItem() const
{
    if (!m_scene)
        return nullptr;
    const QList<CanvasItem *> selected = m_scene->selectedCanvasItems();
    return selected.size() == 1 ? selected.first() : nullptr;
}

void WidgetOutline::updateActionButtons()
{
    updateActionButtonsFor(selectedOutlineItem());
}

void WidgetOutline::updateActionButtonsFor(CanvasItem *item)
{
    CanvasItem *parent = item ? item->parentContainer : nullptr;
    if (!parent) {
        m_up->setEnabled(false);
        m_down->setEnabled(false);
        m_out->setEnabled(false);
        return;
    }
    QList<CanvasItem *> siblings;
    const bool paged = isOutlinePageContainer(parent);
    for (CanvasItem *child : parent->canvasChildren) {
        if (!paged || child->tabIndex == item->tabIndex)
            siblings << child;
    }
    const qsizetype index = siblings.indexOf(item);
    m_up->setEnabled(index > 0);
    m_down->setEnabled(index >= 0 && index + 1 < siblings.size());
    m_out->setEnabled(true);
}

void WidgetOutline::moveSelectedBy(int delta)
{
    CanvasItem *item = selectedOutlineItem();
    CanvasItem *parent = item ? item->parentContainer : nullptr;
    if (!parent)
        return;
    if (!parent->moveChildBy(item, delta))
        return;
    Q_EMIT m_scene->modified(QString());
    rebuild();
}

void WidgetOutline::moveSelectedOut()
{
    CanvasItem *item = selectedOutlineItem();
    CanvasItem *parent = item ? item->parentContainer : nullptr;
    if (!parent)
        return;
    parent->removeChild(item);
    item->snapToGrid();
    Q_EMIT m_scene->itemPropertiesChanged(item);
    Q_EMIT m_scene->modified(QString());
    rebuild();
}

} // namespace tmsl
