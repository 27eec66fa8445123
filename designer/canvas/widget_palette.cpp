#include "designer/canvas/widget_palette.h"

#include "core/catalog/widget_meta.h"
#include "core/text/translation.h"
#include "kit/edit/line_edit.h"
#include "kit/view/item_views.h"
#include "widgets/controls/widget_icon.h"

#include <QMimeData>
#include <QVBoxLayout>

namespace tmsl {

const char *const WidgetPalette::mimeType = "application/x-tamsel-widget";

namespace {

class PaletteTree : public LumoraQt::TreeWidget {
public:
    using LumoraQt::TreeWidget::TreeWidget;

protected:
    QStringList mimeTypes() const override { return {QString::fromLatin1(WidgetPalette::mimeType)}; }

    QMimeData *mimeData(const QList<QTreeWidgetItem *> &items) const override
    {
        if (items.isEmpty() || !items.first())
            return nullptr;
        const QString type = items.first()->data(0, WidgetPalette::typeRole).toString();
        // A category carries no type: no drag starts from it.
        if (type.isEmpty())
            return nullptr;
        auto *mime = new QMimeData;
        mime->setData(QString::fromLatin1(WidgetPalette::mimeType), type.toUtf8());
        return mime;
    }
};

bool paletteLeafMatches(const QTreeWidgetItem *leaf, const QString &needle)
{
    const QString type = leaf->data(0, WidgetPalette::typeRole).toString();
    if (leaf->text(0).contains(needle, Qt::CaseInsensitive) || type.contains(needle, Qt::CaseInsensitive))
        return true;
    // The toggle switch is still looked for under its old name.
    if (type == QLatin1String("ToggleSwitch")) {
        return translated("自锁按钮").contains(needle, Qt::CaseInsensitive)
            || QStringLiteral("自锁按钮").contains(needle, Qt::CaseSensitive)
            || QStringLiteral("latch").contains(needle, Qt::CaseInsensitive);
    }
    return false;
}

} // namespace

WidgetPalette::WidgetPalette(QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 4, 4, 8);
    layout->setSpacing(6);

    m_search = new LumoraQt::SearchLineEdit(this);
    m_search->setPlaceholderText(translated("搜索控件"));

    auto *tree = new PaletteTree(this);
    m_tree = tree;
    tree->setHeaderHidden(true);
    tree->setDragEnabled(true);
    tree->setDragDropMode(QAbstractItemView::DragOnly);
    tree->setSelectionMode(QAbstractItemView::SingleSelection);
    tree->setIndentation(12);
    tree->setIconSize(QSize(16, 16));

    const WidgetRegistry &registry = WidgetRegistry::instance();
    for (const WidgetCategory category : registry.categories()) {
        auto *node = new QTreeWidgetItem(tree, {categoryTitle(category)});
        node->setFlags(Qt::ItemIsEnabled);
        for (const WidgetMeta *meta : registry.byCategory(category)) {
            auto *leaf = new QTreeWidgetItem(node, {translated(meta->displayName)});
            leaf->setIcon(0, widgetIcon(meta->icon));
            leaf->setData(0, typeRole, meta->type);
            leaf->setFlags(Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemIsEnabled);
        }
        node->setExpanded(true);
    }

    layout->addWidget(m_search);
    layout->addWidget(tree, 1);

    connect(m_search, &QLineEdit::textChanged, this, &WidgetPalette::filter);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) { activate(item); });
}

void WidgetPalette::filter(const QString &text)
{
    const QString needle = text.trimmed();
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem *node = m_tree->topLevelItem(i);
        bool anyMatch = false;
        for (int j = 0; j < node->childCount(); ++j) {
            QTreeWidgetItem *leaf = node->child(j);
            const bool match = needle.isEmpty() || paletteLeafMatches(leaf, needle);
            leaf->setHidden(!match);
            anyMatch = anyMatch || match;
        }
        node->setHidden(!anyMatch);
    }
}

void WidgetPalette::activate(QTreeWidgetItem *item)
{
    if (!item)
        return;
    const QString type = item->data(0, typeRole).toString();
    if (!type.isEmpty())
        Q_EMIT widgetActivated(type);
}

} // namespace tmsl
