// Pages of a "TabWidget": names, the page on the canvas, and the page of every child, kept
// consistent when pages are added, removed, moved or renamed. Every refusal changes nothing.
#include "designer/canvas/canvas_item.h"

#include "core/text/line_input.h"
#include "widgets/widget_factory.h"

#include <algorithm>

namespace tmsl {

namespace {

// Edits the pages of a page container, whose state is spread over the "tabNames" and "currentTab"
// properties, one "_tabLayout_N" key per page with a mode, editorPage and each child's tabIndex.
// Everything but the names refers to pages by number, so removePage and movePage first renumber
// layout keys and children, then hand updatePages the new names with the remapped start and editor
// page. updatePages stores these, refreshes the widget and arranges every page.
QString layoutKey(int page)
{
    return QStringLiteral("_tabLayout_%1").arg(page);
}

const QString kCurrentTab = QStringLiteral("currentTab");

} // namespace

QStringList CanvasItem::tabPageNames() const
{
    if (!isTabWidget())
        return {};
    return tabNames(propertyValue(QStringLiteral("tabNames")).toString());
}

void CanvasItem::setEditorPage(int page)
{
    if (!isTabWidget())
        return;
    // Compared after clamping, so a request that clamps to the page already shown emits nothing.
    const int shown = clampTabIndex(page, tabPageNames().size());
    if (shown == editorPage)
        return;
    // Set before the two calls below, which both read it.
    editorPage = shown;
    applyWidgetProperties();
    updatePageVisibility();
    Q_EMIT editorPageChanged();
}

// Layout keys and tabIndex values must already fit the new numbering, because relayoutPages reads
// them. It does not emit editorPageChanged, even when the editor page changes.
void CanvasItem::updatePages(const QStringList &names, int currentTab, int editorPageIndex)
{
    if (!isTabWidget())
        return;
    // The line feed separates the names, which is why addPage and renamePage refuse one inside a
    // name.
    properties.insert(QStringLiteral("tabNames"), names.join(QLatin1Char('\n')));
    // An absent start page stays absent, so an untouched widget saves as before.
    if (currentTab != 0)
        properties.insert(kCurrentTab, clampTabIndex(currentTab, names.size()));
    else if (properties.contains(kCurrentTab))
        properties.insert(kCurrentTab, 0);
    editorPage = clampTabIndex(editorPageIndex, names.size());
    applyWidgetProperties();
    relayoutPages();
    update();
}

int CanvasItem::addPage(const QString &name)
{
    if (!isTabWidget() || name.contains(QLatin1Char('\n')))
        return -1;
    QStringList names = tabPageNames();
    QString pageName = name.trimmed();
    if (pageName.isEmpty())
        pageName = tr("页面%1").arg(names.size() + 1);
    names.append(pageName);
    const int index = int(names.size()) - 1;
    // A new page starts free even where an older page of that number had another mode.
    properties.remove(layoutKey(index));
    // The new index becomes the editor page, while the start page is passed on as it was.
    updatePages(names, integerOf(propertyValue(kCurrentTab)), index);
    return index;
}

bool CanvasItem::removePage(int page)
{
    if (!isTabWidget())
        return false;
    QStringList names = tabPageNames();
    const int count = int(names.size());
    if (count < 2 || page < 0 || page >= count)
        return false;
    // Already a number of the shortened list: of three pages, removing page 1 gives 1, the former
    // page 2, and removing page 2 gives 1, the page before it.
    const int target = std::min(page, count - 2);
    for (CanvasItem *child : std::as_const(canvasChildren)) {
        if (child->tabIndex == page)
            child->tabIndex = target;
        else if (child->tabIndex > page)
            child->tabIndex -= 1;
    }
    // Runs upward so that each key is read before it is overwritten. Where the next page has no
    // key, the current one is removed, or that page would take over the mode of the page before
    // it.
    for (int p = page; p <= count - 2; ++p) {
        const auto next = properties.constFind(layoutKey(p + 1));
        if (next != properties.constEnd())
            properties.insert(layoutKey(p), next.value());
        else
            properties.remove(layoutKey(p));
    }
    // The last number no longer exists after the shift; a key left there would be stale.
    properties.remove(layoutKey(count - 1));
    names.removeAt(page);
    // The same renumbering as for the children: with page 0 removed, a start or editor page 2
    // becomes 1.
    const auto mapped = [page, target](int index) {
        if (index == page)
            return target;
        return index > page ? index - 1 : index;
    };
    updatePages(names, mapped(integerOf(propertyValue(kCurrentTab))), mapped(editorPage));
    return true;
}

bool CanvasItem::movePage(int from, int to)
{
    if (!isTabWidget())
        return false;
    QStringList names = tabPageNames();
    const int count = int(names.size());
    if (from < 0 || to < 0 || from >= count || to >= count || from == to)
        return false;
    // The pages between the two places shift by one to fill the gap: moving 0 to 2 maps 0 to 2, 1
    // to 0 and 2 to 1.
    const auto mapped = [from, to](int index) {
        if (index == from)
            return to;
        if (from < index && index <= to)
            return index - 1;
        if (to <= index && index < from)
            return index + 1;
        return index;
    };
    // Modes are read from this copy because the loop overwrites keys it has yet to read: moving 0
    // to 2 writes key 2 first, and page 2's own mode is needed two rounds later.
    const QJsonObject before = properties;
    for (int page = 0; page < count; ++page) {
        const auto old = before.constFind(layoutKey(page));
        // The mapping is one to one, so each page number is either written or cleared exactly
        // once.
        if (old != before.constEnd())
            properties.insert(layoutKey(mapped(page)), old.value());
        else
            properties.remove(layoutKey(mapped(page)));
    }
    for (CanvasItem *child : std::as_const(canvasChildren))
        child->tabIndex = mapped(child->tabIndex);
    names.move(from, to);
    updatePages(names, mapped(integerOf(propertyValue(kCurrentTab))), mapped(editorPage));
    return true;
}

bool CanvasItem::renamePage(int page, const QString &name)
{
    if (!isTabWidget())
        return false;
    QStringList names = tabPageNames();
    if (page < 0 || page >= names.size())
        return false;
    const QString pageName = name.trimmed();
    // Compared after trimming, so adding only surrounding spaces counts as no change.
    if (pageName.isEmpty() || pageName.contains(QLatin1Char('\n')) || pageName == names.at(page))
        return false;
    names[page] = pageName;
    updatePages(names, integerOf(propertyValue(kCurrentTab)), editorPage);
    return true;
}

bool CanvasItem::moveChildToTab(CanvasItem *child, int page)
{
    if (!isTabWidget() || !child || child->parentContainer != this)
        return false;
    const int target = clampTabIndex(page, tabPageNames().size());
    if (child->tabIndex == target)
        return false;
    child->tabIndex = target;
    // The canvas follows the child to its new page. If that page is already shown this returns
    // early, and relayoutPages makes the child visible; it also closes the gap on an arranged page
    // the child left.
    setEditorPage(target);
    relayoutPages();
    return true;
}

} // namespace tmsl
