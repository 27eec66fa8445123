#include "widgets/ui_helpers.h"

#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/combo/combo_box.h"
#include "kit/config.h"
#include "kit/dialog/color_dialog.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/style_sheet.h"
#include "kit/view/item_views.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImageReader>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace tmsl {

namespace {

constexpr char wrapDelegateInstalledProperty[] = "_tmslWrapDelegateInstalled";
const QString wordWrapWatcherName = QStringLiteral("_tmslWordWrapWatcher");
// Angle steps closer together than this add up; a longer pause starts afresh.
constexpr int wheelRemainderMs = 300;
// An icon file holds a handful of sizes; a hostile one may list thousands of entries that all
// decode the same large image.
constexpr int maxIconImages = 64;

// The watched object as a T while it is alive and still one: widgets send signals and events while
// they are being destroyed, when they are no longer the class they were.
template <class T>
T *alive(const QPointer<QObject> &object)
{
    return qobject_cast<T *>(object.data());
}

// The option the view itself gives its delegate (protected in Qt, reached through a subclass).
void initViewItemOption(const QTableView *view, QStyleOptionViewItem *option)
{
    struct Access : QTableView {
        static void init(const QTableView *view, QStyleOptionViewItem *option)
        {
            (view->*&Access::initViewItemOption)(option);
        }
    };
    Access::init(view, option);
}

// Lays out text the way wrapped cells show it: split at line feeds, an empty part one line
// spacing, other parts wrapped at word boundaries (anywhere for a word wider than the cell). Laid
// out once, so a cell is measured and drawn from the same lines.
class WrappedText {
public:
    WrappedText(const QString &text, const QFont &font, int width, Qt::Alignment alignment)
    {
        if (text.isEmpty() || width < 2)
            return;
        const int lineSpacing = QFontMetrics(font).lineSpacing();
        QTextOption option(alignment);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        // Item views hand the delegate line feeds as Unicode line separators.
        qsizetype start = 0;
        while (start <= text.size()) {
            qsizetype end = start;
            while (end < text.size() && text.at(end) != u'\n' && text.at(end) != QChar::LineSeparator)
                ++end;
            const QString part = text.mid(start, end - start);
            start = end + 1;
            if (part.isEmpty()) {
                m_height += lineSpacing;
                continue;
            }
            auto layout = std::make_unique<QTextLayout>(part, font);
            layout->setTextOption(option);
            layout->beginLayout();
            const qreal partTop = m_height;
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(width);
                line.setPosition(QPointF(0, m_height - partTop));
                m_height += line.height();
            }
            layout->endLayout();
            m_parts.push_back({std::move(layout), partTop});
        }
    }

    // In whole pixels.
    int height() const { return int(std::ceil(m_height)); }

    // Draws each line from origin.
    void draw(QPainter *painter, const QPointF &origin) const
    {
        for (const Part &part : m_parts)
            part.layout->draw(painter, origin + QPointF(0, part.top));
    }

private:
    struct Part {
        std::unique_ptr<QTextLayout> layout;
        qreal top = 0;
    };
    std::vector<Part> m_parts;
    qreal m_height = 0;
};

// The kit row delegate with texts wrapped inside the cell instead of elided.
class WrappingTableDelegate : public LumoraQt::TableItemDelegate {
public:
    explicit WrappingTableDelegate(QTableView *view) : LumoraQt::TableItemDelegate(view) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem cell(option);
        cell.rect.adjust(0, 2, 0, -2);
        initStyleOption(&cell, index);
        if (cell.text.isEmpty()) {
            LumoraQt::TableItemDelegate::paint(painter, option, index);
            return;
        }
        // The base draws background, selection, check box and icon; the text comes wrapped below.
        const bool previous = m_suppressText;
        m_suppressText = true;
        LumoraQt::TableItemDelegate::paint(painter, option, index);
        m_suppressText = previous;

        const QRect rect = textRect(cell);
        if (rect.width() <= 4 || rect.height() <= 4)
            return;
        Qt::Alignment alignment = cell.displayAlignment & Qt::AlignHorizontal_Mask;
        if (!alignment)
            alignment = Qt::AlignLeft;
        const WrappedText wrapped(cell.text, cell.font, rect.width(), alignment);
        const int height = wrapped.height();
        const int top = height < rect.height() ? rect.top() + (rect.height() - height) / 2 : rect.top() + 2;
        const QPalette::ColorGroup group = !(cell.state & QStyle::State_Enabled) ? QPalette::Disabled
                                           : (cell.state & QStyle::State_Active) ? QPalette::Active
                                                                                 : QPalette::Inactive;
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
        painter->setPen(cell.palette.color(group, QPalette::Text));
        wrapped.draw(painter, QPointF(rect.left(), top));
        painter->restore();
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QSize size = LumoraQt::TableItemDelegate::sizeHint(option, index);
        if (option.rect.width() <= 0)
            return size;
        QStyleOptionViewItem cell(option);
        initStyleOption(&cell, index);
        if (cell.text.isEmpty())
            return size;
        const int width = qMax(16, textRect(cell).width());
        size.setHeight(qMax(size.height(), WrappedText(cell.text, cell.font, width, cell.displayAlignment).height() + 14));
        return size;
    }

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        LumoraQt::TableItemDelegate::initStyleOption(option, index);
        if (m_suppressText)
            option->text.clear();
    }

private:
    // The style's text rectangle, kept clear of the row's rounded ends and of an icon.
    static QRect textRect(const QStyleOptionViewItem &option)
    {
        const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
        // The space the cell leaves beside check box and icon, whatever the text: asked with the
        // text, the style lays it out once more only to shrink the rectangle to it unless the
        // decoration counts as selected, as tables have it.
        QStyleOptionViewItem space(option);
        space.text.clear();
        space.showDecorationSelected = true;
        QRect rect = style->subElementRect(QStyle::SE_ItemViewItemText, &space, option.widget);
        const bool icon = option.features & QStyleOptionViewItem::HasDecoration;
        rect.setLeft(qMax(rect.left(), option.rect.left() + (icon ? 32 : 12)));
        rect.setRight(qMin(rect.right(), option.rect.right() - 10));
        return rect;
    }

    mutable bool m_suppressText = false;
};

// Ends the hover and pressed tints, which the delegate's own signals only ever set.
class PointerStateWatcher : public QObject {
public:
    PointerStateWatcher(QTableView *view, WrappingTableDelegate *delegate) : QObject(view), m_delegate(delegate) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (auto *delegate = alive<LumoraQt::TableItemDelegate>(m_delegate)) {
            if (event->type() == QEvent::Leave)
                delegate->setHoverRow(-1);
            else if (event->type() == QEvent::MouseButtonRelease)
                delegate->setPressedRow(-1);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> m_delegate;
};

// Wheel steps of a third of the viewport in whole pixels, so rows of any height scroll alike;
// the end of the range is left to an enclosing scroll area.
class TableWheelFilter : public QObject {
public:
    explicit TableWheelFilter(QTableView *view) : QObject(view), m_view(view) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        QTableView *view = alive<QTableView>(m_view);
        if (event->type() != QEvent::Wheel || !view)
            return QObject::eventFilter(watched, event);
        auto *wheel = static_cast<QWheelEvent *>(event);
        const QPoint pixel = wheel->pixelDelta();
        const QPoint angle = wheel->angleDelta();
        QScrollBar *bar = view->verticalScrollBar();
        if ((wheel->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)) || (pixel.y() == 0 && angle.y() == 0)
            || !bar || bar->maximum() <= bar->minimum())
            return false;
        const int direction = pixel.y() != 0 ? pixel.y() : angle.y();
        if ((direction < 0 && bar->value() >= bar->maximum()) || (direction > 0 && bar->value() <= bar->minimum())) {
            m_remainder = 0;
            return false;
        }
        int step = 0;
        if (pixel.y() != 0) {
            m_remainder = 0;
            step = pixel.y();
        } else {
            const QHeaderView *header = view->verticalHeader();
            const int rowStep = header ? qMax(28, header->defaultSectionSize()) : 36;
            const int page = qBound(rowStep, qMax(view->viewport()->height(), rowStep) / 3, 3 * rowStep);
            if (!m_clock.isValid() || m_clock.elapsed() > wheelRemainderMs || qint64(m_remainder) * angle.y() < 0)
                m_remainder = 0;
            m_clock.start();
            // Counted in 120ths of a pixel, so three 40-unit steps make exactly one notch, which
            // the sum of three rounded thirds in floating point can miss by one pixel.
            const qint64 units = qint64(angle.y()) * page + m_remainder;
            step = int(units / 120);
            m_remainder = int(units - qint64(step) * 120);
            if (step == 0) {
                wheel->accept();
                return true;
            }
        }
        const int value = qBound(bar->minimum(), bar->value() - step, bar->maximum());
        bar->setValue(value);
        // The kit's overlay bar would otherwise animate back to its own last target.
        if (const auto *smooth = view->findChild<LumoraQt::SmoothScrollDelegate *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (LumoraQt::SmoothScrollBar *overlay = smooth->verticalScrollBar())
                overlay->resetValue(value);
        }
        wheel->accept();
        return true;
    }

private:
    QPointer<QObject> m_view;
    QElapsedTimer m_clock;
    int m_remainder = 0; // in 120ths of a pixel
};

// Row heights that follow the wrapped texts, recomputed once per event-loop pass however many
// changes arrive in it (a live capture table gains about a thousand rows a second).
class TableWordWrapWatcher : public QObject {
public:
    TableWordWrapWatcher(QTableView *view, int minimumRowHeight)
        : QObject(view), m_view(view), m_timer(new QTimer(this)), m_minimumRowHeight(minimumRowHeight)
    {
        setObjectName(wordWrapWatcherName);
        m_timer->setSingleShot(true);
        m_timer->setInterval(0);
        connect(m_timer, &QTimer::timeout, this, &TableWordWrapWatcher::reflow);
    }

    void setMinimumRowHeight(int height)
    {
        m_minimumRowHeight = height;
        m_allRows = true;
    }

    void schedule()
    {
        const QTableView *view = alive<QTableView>(m_view);
        if (view && view->isVisible() && !m_timer->isActive())
            m_timer->start();
    }

    void hookModel()
    {
        const QTableView *view = alive<QTableView>(m_view);
        QAbstractItemModel *model = view ? view->model() : nullptr;
        if (model == m_model)
            return;
        if (m_model)
            disconnect(m_model, nullptr, this, nullptr);
        m_model = model;
        if (!model)
            return;
        // Inserted and changed rows are measured alone; anything else measures every row.
        connect(model, &QAbstractItemModel::rowsInserted, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (!parent.isValid())
                        rowsInserted(first, last);
                });
        connect(model, &QAbstractItemModel::rowsRemoved, this,
                [this](const QModelIndex &parent, int first, int last) {
                    if (!parent.isValid())
                        rowsRemoved(first, last);
                });
        connect(model, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                    if (topLeft.parent().isValid() || !changesSize(roles))
                        return;
                    markCells(topLeft.row(), bottomRight.row(), topLeft.column(), bottomRight.column());
                    schedule();
                });
        connect(model, &QAbstractItemModel::layoutChanged, this, &TableWordWrapWatcher::scheduleAll);
        connect(model, &QAbstractItemModel::modelReset, this, &TableWordWrapWatcher::scheduleAll);
    }

    void scheduleAll()
    {
        m_allRows = true;
        schedule();
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            // Nothing tells a watcher that setModel replaced the model; a show or resize follows.
            hookModel();
            scheduleAll();
        }
        return QObject::eventFilter(watched, event);
    }

    // Changed and inserted rows are measured at once; a pass over every row (a show, a resize, a
    // new column width) only marks them stale and measures those near the viewport, the others
    // when they scroll in: a long table measured whole took seconds.
    void reflow()
    {
        QTableView *view = alive<QTableView>(m_view);
        if (!view || !view->isVisible() || !view->model())
            return;
        hookModel();
        QHeaderView *header = view->verticalHeader();
        if (!header)
            return;
        const int rows = view->model()->rowCount(view->rootIndex());
        if (m_measured.size() != size_t(qMax(0, rows))) {
            m_measured.assign(size_t(qMax(0, rows)), 0);
            m_cells.assign(size_t(qMax(0, rows)), CellHeights());
        }
        if (m_allRows)
            ++m_generation;
        const int from = qMax(0, m_firstDirty);
        const int to = m_firstDirty < 0 ? -1 : qMin(rows - 1, m_lastDirty);
        m_allRows = false;
        m_firstDirty = -1;
        m_lastDirty = -1;
        const QStyleOptionViewItem option = measuringOption(view);
        if (to - from < kRowsMeasuredAtOnce) {
            // The span of the pass's changes holds rows that did not change: those keep their height.
            for (int row = from; row <= to; ++row) {
                if (m_measured[size_t(row)] != m_generation)
                    measureRow(view, header, option, row);
            }
        } else {
            // A table filled in one go (20,000 preview rows took seconds to measure whole): its
            // rows go stale like a pass over every row, measured near the viewport or when seen.
            for (int row = from; row <= to; ++row)
                m_measured[size_t(row)] = 0;
        }
        measureNearViewport(false);
    }

    // Rows that scroll in are measured at once, unless a reflow is due anyway in this pass.
    void scrolled()
    {
        if (!m_timer->isActive())
            measureNearViewport(true);
    }

    // Measures the stale rows from one viewport above the top row to two below it. While
    // scrolling, rows above the top that change height move the bar by as much, so the rows on
    // screen stay put; a reflow leaves the bar where it is, as a reflow of every row did.
    void measureNearViewport(bool keepShownRows)
    {
        QTableView *view = alive<QTableView>(m_view);
        QHeaderView *header = view ? view->verticalHeader() : nullptr;
        if (!header || m_measuring || !view->isVisible() || !view->model())
            return;
        const int count = header->count();
        if (count == 0 || m_measured.size() != size_t(count))
            return;
        m_measuring = true;
        const QStyleOptionViewItem option = measuringOption(view);
        const int height = qMax(1, view->viewport()->height());
        int top = header->visualIndexAt(0);
        if (top < 0)
            top = header->offset() > 0 ? count - 1 : 0;
        int y = header->sectionViewportPosition(header->logicalIndex(top));
        for (int visual = top; visual < count && y < 2 * height; ++visual) {
            const int row = header->logicalIndex(visual);
            if (m_measured[size_t(row)] != m_generation)
                measureRow(view, header, option, row);
            y += header->isSectionHidden(row) ? 0 : header->sectionSize(row);
        }
        int above = 0;
        int shift = 0;
        for (int visual = top - 1; visual >= 0 && above < height; --visual) {
            const int row = header->logicalIndex(visual);
            const int before = header->isSectionHidden(row) ? 0 : header->sectionSize(row);
            if (m_measured[size_t(row)] != m_generation)
                measureRow(view, header, option, row);
            const int after = header->isSectionHidden(row) ? 0 : header->sectionSize(row);
            shift += after - before;
            above += after;
        }
        if (keepShownRows && shift != 0 && view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel) {
            // The bar's range follows the new heights only once the view lays itself out.
            QMetaObject::invokeMethod(view, "updateGeometries", Qt::DirectConnection);
            if (QScrollBar *bar = view->verticalScrollBar())
                bar->setValue(bar->value() + shift);
        }
        m_measuring = false;
    }

private:
    // Changed or inserted rows measured in the pass that sees them: a live table's burst, a
    // screenful or two of rows, stays cheap enough for one pass.
    static constexpr int kRowsMeasuredAtOnce = 256;

    QStyleOptionViewItem measuringOption(QTableView *view) const
    {
        QStyleOptionViewItem option;
        initViewItemOption(view, &option);
        option.features |= QStyleOptionViewItem::WrapText;
        option.textElideMode = Qt::ElideNone;
        return option;
    }

    void measureRow(QTableView *view, QHeaderView *header, QStyleOptionViewItem option, int row)
    {
        if (row < 0 || size_t(row) >= m_measured.size())
            return;
        m_measured[size_t(row)] = m_generation;
        if (view->isRowHidden(row))
            return;
        const QAbstractItemModel *model = view->model();
        const QModelIndex root = view->rootIndex();
        const int columns = model->columnCount(root);
        // A cell that has not changed since this pass over every row keeps its height; a cell
        // widget is asked every time, as nothing tells when its size hint changes.
        CellHeights &cells = m_cells[size_t(row)];
        const bool known = cells.generation == m_generation && cells.heights.size() == size_t(qMax(0, columns));
        if (!known) {
            cells.heights.assign(size_t(qMax(0, columns)), 0);
            cells.dirty = ~quint64(0);
        }
        int height = m_minimumRowHeight;
        for (int column = 0; column < columns; ++column) {
            int &cell = cells.heights[size_t(column)];
            if (!cells.isDirty(column)) {
                height = qMax(height, cell);
                continue;
            }
            cell = 0;
            const int width = view->columnWidth(column);
            if (view->isColumnHidden(column) || width <= 0)
                continue;
            const QModelIndex index = model->index(row, column, root);
            bool stays = true;
            if (const QWidget *widget = view->indexWidget(index)) {
                cell = qMax(cell, widget->sizeHint().height() + 4);
                stays = false;
            }
            option.rect = QRect(0, 0, width, m_minimumRowHeight);
            if (const QAbstractItemDelegate *delegate = view->itemDelegateForIndex(index))
                cell = qMax(cell, delegate->sizeHint(option, index).height());
            height = qMax(height, cell);
            if (stays)
                cells.clean(column);
        }
        cells.generation = m_generation;
        if (height != header->sectionSize(row))
            header->resizeSection(row, height);
    }

    // Roles no delegate sizes a cell by: a new colour or tool tip keeps the row's height.
    static bool changesSize(const QList<int> &roles)
    {
        if (roles.isEmpty())
            return true;
        return std::any_of(roles.cbegin(), roles.cend(), [](int role) {
            return role != Qt::ToolTipRole && role != Qt::StatusTipRole && role != Qt::WhatsThisRole
                   && role != Qt::ForegroundRole && role != Qt::BackgroundRole;
        });
    }

    void markRows(int first, int last) { markCells(first, last, 0, -1); }

    // lastColumn -1: every column.
    void markCells(int first, int last, int firstColumn, int lastColumn)
    {
        for (int row = qMax(0, first); row <= last && size_t(row) < m_measured.size(); ++row) {
            m_measured[size_t(row)] = 0;
            if (size_t(row) < m_cells.size())
                m_cells[size_t(row)].markDirty(firstColumn, lastColumn);
        }
        if (m_firstDirty < 0) {
            m_firstDirty = first;
            m_lastDirty = last;
        } else {
            m_firstDirty = qMin(m_firstDirty, first);
            m_lastDirty = qMax(m_lastDirty, last);
        }
    }

    // Rows already marked at or after first move down with the inserted block.
    void rowsInserted(int first, int last)
    {
        const int count = last - first + 1;
        if (first >= 0 && count > 0 && size_t(first) <= m_measured.size()) {
            m_measured.insert(m_measured.begin() + first, size_t(count), 0);
            if (size_t(first) <= m_cells.size())
                m_cells.insert(m_cells.begin() + first, size_t(count), CellHeights());
        }
        if (m_firstDirty >= first)
            m_firstDirty += count;
        if (m_lastDirty >= first)
            m_lastDirty += count;
        markRows(first, last);
        schedule();
    }

    // Marked rows after the removed block move up; marked rows inside it are gone.
    void rowsRemoved(int first, int last)
    {
        const int count = last - first + 1;
        if (first >= 0 && count > 0 && size_t(last) < m_measured.size())
            m_measured.erase(m_measured.begin() + first, m_measured.begin() + last + 1);
        if (first >= 0 && count > 0 && size_t(last) < m_cells.size())
            m_cells.erase(m_cells.begin() + first, m_cells.begin() + last + 1);
        if (m_firstDirty >= 0) {
            m_firstDirty = m_firstDirty > last ? m_firstDirty - count : qMin(m_firstDirty, first);
            m_lastDirty = m_lastDirty > last ? m_lastDirty - count : qMin(m_lastDirty, first - 1);
            if (m_lastDirty < m_firstDirty)
                m_firstDirty = m_lastDirty = -1;
        }
        schedule();
    }

    QPointer<QObject> m_view;
    QPointer<QAbstractItemModel> m_model;
    QTimer *m_timer;
    int m_minimumRowHeight;
    // The rows to measure in the next pass, or every row.
    bool m_allRows = true;
    int m_firstDirty = -1;
    int m_lastDirty = -1;
    // Per row, the pass over every row that measured it; a row of an older pass is stale.
    std::vector<quint32> m_measured;
    // Per row, the cell heights it was last measured with and the cells changed since.
    struct CellHeights {
        quint32 generation = 0;
        quint64 dirty = ~quint64(0);
        std::vector<int> heights;

        // Columns past the mask's bits are always measured.
        bool isDirty(int column) const { return column >= 64 || (dirty >> column) & 1; }
        void clean(int column)
        {
            if (column < 64)
                dirty &= ~(quint64(1) << column);
        }
        void markDirty(int firstColumn, int lastColumn)
        {
            if (lastColumn < 0 || firstColumn < 0 || lastColumn >= 63) {
                dirty = ~quint64(0);
                return;
            }
            for (int column = firstColumn; column <= lastColumn; ++column)
                dirty |= quint64(1) << column;
        }
    };
    std::vector<CellHeights> m_cells;
    quint32 m_generation = 1;
    bool m_measuring = false;
};

// Shift or Ctrl + wheel moves the horizontal bar and never reaches anything else.
class HorizontalWheelFilter : public QObject {
public:
    explicit HorizontalWheelFilter(QAbstractScrollArea *area) : QObject(area), m_area(area) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Wheel)
            return QObject::eventFilter(watched, event);
        auto *wheel = static_cast<QWheelEvent *>(event);
        if (!(wheel->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier)))
            return false;
        wheel->accept();
        auto *area = alive<QAbstractScrollArea>(m_area);
        QScrollBar *bar = area ? area->horizontalScrollBar() : nullptr;
        if (!bar || bar->maximum() <= bar->minimum())
            return true;
        int delta = 0;
        if (!wheel->pixelDelta().isNull()) {
            delta = wheel->pixelDelta().y() != 0 ? wheel->pixelDelta().y() : wheel->pixelDelta().x();
        } else {
            const int angle = wheel->angleDelta().y() != 0 ? wheel->angleDelta().y() : wheel->angleDelta().x();
            if (angle == 0)
                return true;
            delta = qRound(angle / 120.0 * qMax(3 * bar->singleStep(), 60));
            if (delta == 0)
                delta = angle > 0 ? 1 : -1;
        }
        bar->setValue(qBound(bar->minimum(), bar->value() - delta, bar->maximum()));
        return true;
    }

private:
    QPointer<QObject> m_area;
};

// Keeps a button square at the height of the widget it stands beside.
class SquareFollower : public QObject {
public:
    SquareFollower(QAbstractButton *button, QWidget *widget) : QObject(button), m_button(button), m_widget(widget) {}

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show || event->type() == QEvent::Resize) {
            auto *button = alive<QAbstractButton>(m_button);
            const auto *widget = alive<QWidget>(m_widget);
            const int height = widget ? widget->height() : 0;
            if (button && height > 0 && button->size() != QSize(height, height))
                button->setFixedSize(height, height);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QObject> m_button;
    QPointer<QObject> m_widget;
};

} // namespace

void installWrappingTableDelegate(QTableView *view)
{
    if (!view || view->property(wrapDelegateInstalledProperty).toBool())
        return;
    view->setProperty(wrapDelegateInstalledProperty, true);
    view->setWordWrap(true);
    view->setTextElideMode(Qt::ElideNone);

    auto *delegate = new WrappingTableDelegate(view);
    QObject::connect(view, &QAbstractItemView::entered, delegate, [view, delegate](const QModelIndex &index) {
        delegate->setHoverRow(index.row());
        view->viewport()->update();
    });
    QObject::connect(view, &QAbstractItemView::pressed, delegate, [view, delegate](const QModelIndex &index) {
        if (view->selectionMode() == QAbstractItemView::NoSelection)
            return;
        delegate->setPressedRow(index.row());
        view->viewport()->update();
    });
    auto *pointer = new PointerStateWatcher(view, delegate);
    view->installEventFilter(pointer);
    view->viewport()->installEventFilter(pointer);
    view->setItemDelegate(delegate);

    if (QHeaderView *header = view->horizontalHeader()) {
        header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        const QString sheet = QStringLiteral("QHeaderView::section:horizontal { padding-left: 12px; padding-right: 8px; }");
        LumoraQt::LumoraStyleSheet::setCustomStyleSheet(header, sheet, sheet);
    }

    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    // The wheel filter sets the bars itself; a smoothing delegate would replay every step.
    for (auto *smooth : view->findChildren<LumoraQt::SmoothScrollDelegate *>(QString(), Qt::FindDirectChildrenOnly))
        smooth->setSmoothMode(LumoraQt::SmoothMode::NoSmooth);
    view->viewport()->installEventFilter(new TableWheelFilter(view));
}

void enableTableWordWrap(QTableView *view, int minimumRowHeight)
{
    if (!view)
        return;
    installWrappingTableDelegate(view);
    if (QHeaderView *header = view->verticalHeader()) {
        header->setMinimumSectionSize(minimumRowHeight);
        header->setDefaultSectionSize(minimumRowHeight);
        header->setSectionResizeMode(QHeaderView::Fixed);
    }
    // The helper classes carry no meta-object of their own: found by name, told apart by type.
    if (auto *watcher = dynamic_cast<TableWordWrapWatcher *>(
            view->findChild<QObject *>(wordWrapWatcherName, Qt::FindDirectChildrenOnly))) {
        watcher->setMinimumRowHeight(minimumRowHeight);
        return;
    }
    auto *watcher = new TableWordWrapWatcher(view, minimumRowHeight);
    view->installEventFilter(watcher);
    view->viewport()->installEventFilter(watcher);
    if (QHeaderView *header = view->horizontalHeader())
        QObject::connect(header, &QHeaderView::sectionResized, watcher, &TableWordWrapWatcher::scheduleAll);
    if (QScrollBar *bar = view->verticalScrollBar())
        QObject::connect(bar, &QScrollBar::valueChanged, watcher, &TableWordWrapWatcher::scrolled);
    watcher->hookModel();
}

void configureTablePanel(LumoraQt::TableWidget *table, int minimumRowHeight)
{
    if (!table)
        return;
    table->setBorderVisible(true);
    table->setBorderRadius(6);
    table->setShowGrid(false);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table->verticalHeader()->hide();
    enableTableWordWrap(table, minimumRowHeight);
}

void setEditorTableCell(LumoraQt::TableWidget *table, int row, int column, QWidget *editor, Qt::Alignment alignment)
{
    if (!table || !editor)
        return;
    auto *container = new QWidget(table);
    auto *layout = new QHBoxLayout(container);
    layout->setContentsMargins(column == 0 ? 12 : 4, 3, column == table->columnCount() - 1 ? 8 : 4, 3);
    layout->addWidget(editor, 1, alignment);
    table->setCellWidget(row, column, container);
}

QWidget *editorTableCell(const LumoraQt::TableWidget *table, int row, int column)
{
    const QWidget *container = table ? table->cellWidget(row, column) : nullptr;
    const QLayout *layout = container ? container->layout() : nullptr;
    const QLayoutItem *item = layout && layout->count() > 0 ? layout->itemAt(0) : nullptr;
    return item ? item->widget() : nullptr;
}

void enableHorizontalWheelScroll(QAbstractScrollArea *area)
{
    if (!area || !area->viewport())
        return;
    area->viewport()->installEventFilter(new HorizontalWheelFilter(area));
}

void keepSquareBeside(QAbstractButton *button, QWidget *widget)
{
    if (!button || !widget)
        return;
    const QString sheet = QStringLiteral("QToolButton[lqw=\"ToolButton\"] { padding: 0px; min-width: 0px; min-height: 0px; }");
    LumoraQt::LumoraStyleSheet::setCustomStyleSheet(button, sheet, sheet);
    widget->installEventFilter(new SquareFollower(button, widget));
}

QString selectedValue(const LumoraQt::ComboBox *combo)
{
    if (!combo || combo->currentIndex() < 0)
        return QString();
    return combo->currentData().toString();
}

bool selectValue(LumoraQt::ComboBox *combo, const QString &value)
{
    if (!combo)
        return false;
    const int index = combo->findData(value);
    if (index < 0)
        return false;
    combo->setCurrentIndex(index);
    return true;
}

void addValueItems(LumoraQt::ComboBox *combo, const QList<QString> &values)
{
    if (!combo)
        return;
    for (const QString &value : values)
        combo->addItem(translated(value), QIcon(), value);
}

void showInheritedParser(LumoraQt::ComboBox *combo, const QString &projectParserMode)
{
    if (!combo)
        return;
    const int index = combo->findData(QString(LinkParser::Inherit));
    if (index < 0)
        return;
    combo->setItemText(index, translated("跟随工程（%1）").arg(parserModeLabel(projectParserMode)));
}

QString parserModeLabel(const QString &mode)
{
    if (mode == QLatin1String("modbus"))
        return QStringLiteral("Modbus RTU");
    if (mode == QLatin1String("modbus_tcp"))
        return QStringLiteral("Modbus TCP");
    if (mode == QLatin1String("modbus_ascii"))
        return QStringLiteral("Modbus ASCII");
    if (mode == QLatin1String("line"))
        return translated("文本");
    return translated(mode);
}

void addParserItems(LumoraQt::ComboBox *combo, const QList<QString> &modes)
{
    if (!combo)
        return;
    for (const QString &mode : modes)
        combo->addItem(parserModeLabel(mode), QIcon(), mode);
}

QColor chooseColor(const QColor &initial, const QString &title, QWidget *parent)
{
    // The window may close during the dialog's own event loop and take the dialog with it.
    QPointer<LumoraQt::ColorDialog> dialog =
        new LumoraQt::ColorDialog(initial.isValid() ? initial : QColor(Qt::white), title, visibleWindow(parent), false);
    dialog->yesButton()->setText(translated("确定"));
    dialog->yesButton()->setDefault(true);
    dialog->yesButton()->setFocus();
    dialog->cancelButton()->setText(translated("取消"));
    const int result = dialog->exec();
    QColor chosen;
    if (dialog && result == QDialog::Accepted)
        chosen = dialog->color();
    delete dialog.data();
    return chosen;
}

QIcon iconFromFile(const QString &path)
{
    if (path.isEmpty())
        return QIcon();
    QImageReader reader(path);
    reader.setDecideFormatFromContent(true);
    QIcon icon;
    const auto addCurrent = [&reader, &icon] {
        const QImage image = reader.read();
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image), QIcon::Normal, QIcon::Off);
    };
    addCurrent();
    const int count = qMin(reader.imageCount(), maxIconImages);
    for (int number = 1; number < count; ++number) {
        if (!reader.jumpToImage(number))
            break;
        addCurrent();
    }
    return icon;
}

bool ConnectionErrorNotice::shouldShow(const QString &message, int intervalMs)
{
    if (timer.isValid() && message == lastMessage && timer.elapsed() < intervalMs)
        return false;
    lastMessage = message;
    timer.start();
    return true;
}

void showNewChild(QWidget *child)
{
    if (child && child->isHidden())
        child->show();
}

void setChildShown(QWidget *child, bool shown)
{
    if (!child)
        return;
    if (shown)
        showNewChild(child);
    else
        child->hide();
}

QFont kitFont(int pixelSize)
{
    QFont font;
    const QList<QString> families = LumoraQt::LumoraConfig::instance()->fontFamilies();
    if (!families.isEmpty())
        font.setFamilies(QStringList(families.begin(), families.end()));
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace tmsl
