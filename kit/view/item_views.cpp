#include "kit/view/item_views.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/edit/line_edit.h"
#include "kit/scroll/smooth_scroll_delegate.h"
#include "kit/style_sheet.h"

#include <QApplication>
#include <QHash>
#include <QHeaderView>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTextLayout>
#include <QVarLengthArray>

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <unordered_map>
#include <vector>

namespace LumoraQt {

namespace {

// Reaches the option QHeaderView paints a section with.
class HeaderOptions : public QHeaderView {
public:
    using QHeaderView::initStyleOptionForIndex;
};

// The width a section needs to paint its whole text: its present width less the room the style
// leaves for the label, plus the text in the sheet's 13 px header font (the style's own size hint
// leaves the text out once the sheet fixes the header's height).
int headerSectionNeed(const QHeaderView *header, int section)
{
    QStyleOptionHeaderV2 option;
    (header->*&HeaderOptions::initStyleOptionForIndex)(&option, section);
    option.rect = QRect(0, 0, header->sectionSize(section), header->height());
    const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
    QFont font = header->font();
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(13);
    // Measured on the painted headers: the sheet's label ends about 24 px before the style's room.
    return option.rect.width() - room + QFontMetrics(font).horizontalAdvance(option.text) + 26;
}

// Widens (never narrows) every shown column, fixed ones too, to its header text and the cell
// widgets of its first rows; a stretched last column no narrower than its text when the others
// leave it too little.
void fitColumnsToHeaderTexts(QTableView *view)
{
    QHeaderView *header = view->horizontalHeader();
    const QAbstractItemModel *model = view->model();
    if (!header || !model)
        return;
    const int rows = std::min(model->rowCount(), 200);
    // Stretched columns last: they get what the widened others leave.
    for (const bool stretched : {false, true}) {
        for (int column = 0; column < header->count(); ++column) {
            const QHeaderView::ResizeMode mode = header->sectionResizeMode(column);
            const bool stretchedLast = column == header->count() - 1 && header->stretchLastSection();
            if (header->isSectionHidden(column) || (stretchedLast && !stretched)
                || (!stretchedLast && stretched && mode != QHeaderView::Stretch)
                || (!stretchedLast && !stretched && mode != QHeaderView::Interactive && mode != QHeaderView::Fixed))
                continue;
            int need = headerSectionNeed(header, column);
            for (int row = 0; row < rows; ++row) {
                const QModelIndex index = model->index(row, column);
                if (const QWidget *cell = view->indexWidget(index))
                    need = std::max(need, cell->sizeHint().width());
            }
            if (header->sectionSize(column) >= need)
                continue;
            // A stretched column too narrow for its title keeps the title's width and the table
            // scrolls sideways instead. The stretched last section keeps stretching: the header
            // takes the size given to it as its least width.
            if (stretched && !stretchedLast)
                header->setSectionResizeMode(column, QHeaderView::Interactive);
            header->resizeSection(column, need);
        }
    }
}

} // namespace


namespace Private {

int indicatorInset(int rowHeight, bool pressed)
{
    return int(std::lround(rowHeight * (pressed ? 0.35 : 0.257)));
}

int rowTintAlpha(bool selected, bool pressed, bool hovered, bool alternate, bool dark)
{
    if (selected && pressed)
        return dark ? 15 : 9;
    if (selected && hovered)
        return 25;
    if (selected)
        return 17;
    if (pressed)
        return dark ? 9 : 6;
    if (hovered)
        return 12;
    if (alternate)
        return 5;
    return 0;
}

QRectF tableCellShape(const QRect &rect, int column, int lastColumn, bool *rounded)
{
    const int x1 = rect.left();
    const int x2 = rect.right();
    const int y1 = rect.top();
    const int height = rect.height();
    bool round = true;
    QRectF shape;
    if (column == 0 && lastColumn == 0)
        shape = QRectF(x1 + 4, y1, (x2 - 4) - (x1 + 4), height);
    else if (column == 0)
        // The right end lies beyond the clip, so only the left corners show.
        shape = QRectF(x1 + 4, y1, (x2 + 6) - (x1 + 4), height);
    else if (column == lastColumn)
        shape = QRectF(x1 - 6, y1, (x2 - 4) - (x1 - 6), height);
    else {
        shape = QRectF(x1 - 1, y1, (x2 + 1) - (x1 - 1), height);
        round = false;
    }
    if (rounded)
        *rounded = round;
    return shape;
}

QString checkBoxIconPath(Qt::CheckState state)
{
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    return QStringLiteral(":/qlumorawidgets/images/check_box/%1_%2.svg")
        .arg(state == Qt::PartiallyChecked ? QStringLiteral("PartialAccept") : QStringLiteral("Accept"),
             dark ? QStringLiteral("black") : QStringLiteral("white"));
}

namespace {

// The check mark of a state in the current theme, made once per file: a fresh icon for every cell
// would read and draw its file again, where a kept one draws from its pixmap cache. Never
// destroyed, as the icons may be painted until the end of the program.
const QIcon &checkBoxIcon(Qt::CheckState state)
{
    static auto *const icons = new QHash<QString, QIcon>;
    const QString path = Private::checkBoxIconPath(state);
    auto found = icons->constFind(path);
    if (found == icons->constEnd())
        found = icons->insert(path, QIcon(path));
    return *found;
}

bool cellTextCacheOn = true;

// Lays a text out in lines of the given width, top to bottom, as the style does for a cell.
void cellTextLayOut(QTextLayout &layout, int width)
{
    // Without this the layout drops its glyphs at endLayout and shapes the text again at every
    // draw, which is most of what the cache is there to save.
    layout.setCacheEnabled(true);
    qreal height = 0;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
}

} // namespace

void setCellTextCacheEnabled(bool enabled)
{
    cellTextCacheOn = enabled;
}

bool isCellTextCacheEnabled()
{
    return cellTextCacheOn;
}

// Cell texts laid out once, as the style lays them out: shaping is most of a cell's paint, and a
// row that the wheel scrolls through is painted again on several frames running. Only texts the
// style draws with no line dropped or elided, one unwrapped line elided at its end, or centred
// lines cut after those that fit are kept: there it draws the text laid out once more at the
// aligned top, clipped by the cell.
class CellTextCache {
public:
    struct Entry {
        // The laid-out text as drawn; null when the style must draw the text itself.
        std::unique_ptr<QTextLayout> drawn;
        // From the top of the text rectangle to the first line.
        int top = 0;
    };

    // The option gives the text, font, alignment, direction, wrapping and elision; the size is
    // the text rectangle's.
    const Entry &entry(const QStyleOptionViewItem &option, QSize size);

    // What the sheets over a view (its own, an ancestor's or the application's) do to its
    // items; told again only when one of the sheets is another text.
    struct ItemSheets {
        // An item rule sets a colour or font: the style applies those only inside its own item
        // drawing.
        bool styleText = false;
        // An item rule sets more than sizes, padding, margins, corner radii, no border or a
        // transparent background, so the style's panel of an item may show.
        bool paintPanel = false;
    };
    const ItemSheets &itemSheets(const QWidget *view);

private:
    struct Key {
        QString text;
        QFont font;
        QSize size;
        int alignment;
        int direction;
        bool wraps;
        int elideMode;
        bool operator==(const Key &other) const
        {
            return size == other.size && alignment == other.alignment && direction == other.direction
                && wraps == other.wraps && elideMode == other.elideMode && text == other.text && font == other.font;
        }
    };
    struct KeyHash {
        size_t operator()(const Key &key) const noexcept
        {
            return qHashMulti(0, key.text, key.font, key.size.width(), key.size.height(), key.alignment,
                              key.direction, key.wraps, key.elideMode);
        }
    };
    using Entries = std::unordered_map<Key, Entry, KeyHash>;

    static ItemSheets readSheet(const QString &sheet);
    // The sheets last told and what they answered; kept, so that their storage cannot be taken
    // by another text while the cache compares by it.
    std::vector<QString> m_sheets;
    ItemSheets m_itemSheets;

    static Entry layOut(const Key &key);

    // Two generations bound the memory: a full current one becomes the previous and the older
    // one goes, while texts still on screen move back into the current one when drawn. Dropping
    // a generation frees all its layouts in one frame, about 0.4 ms for 512; two hold the cells
    // of a full-screen table (20 columns of 100 px, 28 rows of 38 px).
    static constexpr size_t generationSize = 512;
    Entries m_current;
    Entries m_previous;
};

const CellTextCache::Entry &CellTextCache::entry(const QStyleOptionViewItem &option, QSize size)
{
    Key key{option.text,
            option.font,
            size,
            int(option.displayAlignment),
            int(option.direction),
            option.features.testFlag(QStyleOptionViewItem::WrapText),
            int(option.textElideMode)};
    if (auto found = m_current.find(key); found != m_current.end())
        return found->second;
    if (m_current.size() >= generationSize) {
        m_previous = std::move(m_current);
        m_current = Entries();
    }
    Entry fresh;
    if (auto old = m_previous.find(key); old != m_previous.end()) {
        fresh = std::move(old->second);
        m_previous.erase(old);
    } else {
        fresh = layOut(key);
    }
    return m_current.emplace(std::move(key), std::move(fresh)).first->second;
}

namespace {

// Whether one declaration of an item rule leaves the item's panel as it was.
bool sheetDeclarationPaintsNothing(QStringView declaration)
{
    const qsizetype colon = declaration.indexOf(QLatin1Char(':'));
    if (colon < 0)
        return declaration.trimmed().isEmpty();
    const QStringView property = declaration.first(colon).trimmed();
    const QStringView value = declaration.sliced(colon + 1).trimmed();
    const auto is = [](QStringView text, const char *word) {
        return text.compare(QLatin1StringView(word), Qt::CaseInsensitive) == 0;
    };
    for (const char *geometry : {"height", "min-height", "max-height", "width", "min-width", "max-width", "padding",
                                 "padding-left", "padding-right", "padding-top", "padding-bottom", "margin",
                                 "margin-left", "margin-right", "margin-top", "margin-bottom", "border-radius"}) {
        if (is(property, geometry))
            return true;
    }
    for (const char *edge : {"border", "border-left", "border-right", "border-top", "border-bottom", "border-style"}) {
        if (is(property, edge))
            return is(value, "none");
    }
    if (is(property, "background") || is(property, "background-color"))
        return is(value, "transparent");
    return false;
}

} // namespace

CellTextCache::ItemSheets CellTextCache::readSheet(const QString &sheet)
{
    ItemSheets read;
    static const QLatin1StringView item("::item");
    // Each rule is read once, however many of its selectors name items: the search goes on
    // after its end.
    qsizetype close = 0;
    for (qsizetype at = sheet.indexOf(item, 0, Qt::CaseInsensitive); at >= 0;
         at = sheet.indexOf(item, close, Qt::CaseInsensitive)) {
        const qsizetype open = sheet.indexOf(QLatin1Char('{'), at);
        if (open < 0)
            break;
        close = sheet.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            close = sheet.size();
        const QStringView rule = QStringView(sheet).sliced(open + 1, close - open - 1);
        // "color" also finds "selection-color", "font" every font property.
        if (rule.contains(QLatin1StringView("color"), Qt::CaseInsensitive)
            || rule.contains(QLatin1StringView("font"), Qt::CaseInsensitive))
            read.styleText = true;
        // A comment could hide a declaration's end; such a rule counts as painting.
        if (rule.contains(QLatin1StringView("/*")))
            read.paintPanel = true;
        for (const QStringView declaration : rule.tokenize(QLatin1Char(';'))) {
            if (!sheetDeclarationPaintsNothing(declaration))
                read.paintPanel = true;
        }
        if (read.styleText && read.paintPanel)
            break;
    }
    return read;
}

const CellTextCache::ItemSheets &CellTextCache::itemSheets(const QWidget *view)
{
    QVarLengthArray<QString, 8> sheets;
    for (const QWidget *widget = view; widget; widget = widget->parentWidget())
        sheets.push_back(widget->styleSheet());
    if (qApp)
        sheets.push_back(qApp->styleSheet());
    const bool same = std::equal(sheets.cbegin(), sheets.cend(), m_sheets.cbegin(), m_sheets.cend(),
                                 [](const QString &a, const QString &b) {
                                     return a.constData() == b.constData() && a.size() == b.size();
                                 });
    if (same)
        return m_itemSheets;
    ItemSheets all;
    for (const QString &sheet : sheets) {
        const ItemSheets read = readSheet(sheet);
        all.styleText = all.styleText || read.styleText;
        all.paintPanel = all.paintPanel || read.paintPanel;
    }
    m_sheets.assign(sheets.cbegin(), sheets.cend());
    m_itemSheets = all;
    return m_itemSheets;
}

CellTextCache::Entry CellTextCache::layOut(const Key &key)
{
    const auto direction = Qt::LayoutDirection(key.direction);
    const Qt::Alignment alignment(key.alignment);
    const int width = key.size.width();
    const int height = key.size.height();
    QTextOption textOption;
    textOption.setWrapMode(key.wraps ? QTextOption::WordWrap : QTextOption::ManualWrap);
    textOption.setTextDirection(direction);
    textOption.setAlignment(QStyle::visualAlignment(direction, alignment));
    auto whole = std::make_unique<QTextLayout>(key.text, key.font);
    whole->setTextOption(textOption);
    cellTextLayOut(*whole, width);

    Entry entry;
    const int lines = whole->lineCount();
    if (lines < 1)
        return entry;
    // Centred vertically, the style stops after the first line whose height, counted once more,
    // would pass the bottom, and shows that line elided after the lines before it. Where the
    // line after the stop is taller than those shown, the style centres the shown lines a pixel
    // higher than their own height says, so only stops among lines of one height are kept.
    const bool guesses = alignment.testFlag(Qt::AlignVCenter);
    int shownLines = lines;
    qreal shownHeight = 0;
    for (int i = 0; guesses && i + 1 < lines; ++i) {
        const qreal lineHeight = whole->lineAt(i).height();
        shownHeight += lineHeight;
        if (shownHeight + lineHeight > height) {
            for (int j = 0; j <= i + 1; ++j) {
                if (whole->lineAt(j).height() != lineHeight)
                    return entry;
            }
            shownLines = i + 1;
            break;
        }
    }
    const QSize bounds = shownLines < lines ? QSizeF(width, shownHeight).toSize()
                                            : whole->boundingRect().size().toSize();
    entry.top = QStyle::alignedRect(Qt::LayoutDirectionAuto, alignment, bounds, QRect(0, 0, width, height)).top();
    // Only texts the style draws whole, lines cut by the cell at most, or up to its stop above:
    // it would drop lines above the rectangle, elide a line followed by one less than half
    // visible and stop once a line reaches the bottom. Each test leans to the side of letting
    // the style draw.
    qreal used = 0;
    for (int i = 0; i < shownLines; ++i) {
        const QTextLine line = whole->lineAt(i);
        used += line.height();
        if (used + entry.top <= 0)
            return entry;
        if (line.naturalTextWidth() > width && (lines > 1 || key.wraps))
            return entry;
        if (i + 1 == shownLines)
            break;
        const qreal next = whole->lineAt(i + 1).height();
        if (used + next / 2 + entry.top > height || used + entry.top >= height - 1)
            return entry;
    }
    if (shownLines < lines) {
        if (key.elideMode == int(Qt::ElideNone))
            return entry;
        QString shown;
        for (int i = 0; i + 1 < shownLines; ++i)
            shown += key.text.mid(whole->lineAt(i).textStart(), whole->lineAt(i).textLength());
        const QTextLine last = whole->lineAt(shownLines - 1);
        const QString lastText = key.text.mid(last.textStart(), last.textLength()) + QChar(0x2026);
        shown += QFontMetrics(key.font).elidedText(lastText, Qt::TextElideMode(key.elideMode), width, 0);
        auto stopped = std::make_unique<QTextLayout>(shown, key.font);
        stopped->setTextOption(textOption);
        cellTextLayOut(*stopped, width);
        entry.drawn = std::move(stopped);
        return entry;
    }
    if (whole->lineAt(0).naturalTextWidth() <= width) {
        entry.drawn = std::move(whole);
        return entry;
    }
    if (key.elideMode == int(Qt::ElideNone))
        return entry;
    const QString shown = QFontMetrics(key.font).elidedText(key.text, Qt::TextElideMode(key.elideMode), width, 0);
    auto elided = std::make_unique<QTextLayout>(shown, key.font);
    elided->setTextOption(textOption);
    cellTextLayOut(*elided, width);
    entry.drawn = std::move(elided);
    return entry;
}

} // namespace Private

namespace {

bool viewsDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// Brushes given as a brush or as anything that converts to one (a colour, a gradient).
bool viewsBrushFrom(const QVariant &data, QBrush *brush)
{
    if (!data.isValid())
        return false;
    if (data.metaType() == QMetaType::fromType<QBrush>()) {
        *brush = data.value<QBrush>();
        return true;
    }
    if (data.canConvert<QBrush>()) {
        QVariant converted = data;
        if (converted.convert(QMetaType::fromType<QBrush>())) {
            *brush = converted.value<QBrush>();
            return true;
        }
    }
    return false;
}

// A cell whose only content is a text without line breaks and no focus frame after it: its text
// can come from the cache, the rest of the cell from the style.
bool viewsPlainTextCell(const QStyleOptionViewItem &option)
{
    constexpr QStyleOptionViewItem::ViewItemFeatures extras =
        QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration;
    if (!(option.features & QStyleOptionViewItem::HasDisplay) || (option.features & extras) || option.text.isEmpty())
        return false;
    if (option.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        return false;
    if (option.decorationPosition != QStyleOptionViewItem::Left
        && option.decorationPosition != QStyleOptionViewItem::Right)
        return false;
    for (const QChar c : option.text) {
        // Line breaks make several lines, 0x9c separates length variants.
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar::LineSeparator
            || c == QChar::ParagraphSeparator || c == QChar(0x9c))
            return false;
    }
    return true;
}

// Whether the style draws nothing for a cell without text, icon, check box or focus, as far as
// the style's own drawing goes (item rules of sheets are told apart by the text cache): nothing
// selected, hovered or given a background brush, under the default composition, with the Fusion
// style (alone or under a sheet) that the program runs with. Other styles may paint hovered or
// plain items.
bool viewsStylePanelBlank(const QPainter *painter, const QStyleOptionViewItem &option, const QStyle *style)
{
    if ((option.state & (QStyle::State_Selected | QStyle::State_MouseOver | QStyle::State_HasFocus))
        || option.backgroundBrush.style() != Qt::NoBrush
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QStyle *application = QApplication::style();
    if (!application || !style || application->name().compare(QLatin1StringView("fusion"), Qt::CaseInsensitive) != 0)
        return false;
    return style == application || style->inherits("QStyleSheetStyle");
}

// Filling with a fully transparent colour over the painter's default composition leaves every
// pixel as it was, so the unhovered, unselected rows skip their shape.
bool viewsClearFill(const QPainter *painter)
{
    const QBrush &brush = painter->brush();
    return brush.style() == Qt::SolidPattern && brush.color().alpha() == 0
        && painter->compositionMode() == QPainter::CompositionMode_SourceOver;
}

// The last column of an index's row; with no model column 0 is the only one.
int viewsLastColumn(const QModelIndex &index)
{
    if (const QAbstractItemModel *model = index.model())
        return model->columnCount(index.parent()) - 1;
    return index.column() == 0 ? 0 : index.column();
}

} // namespace

TableItemDelegate::TableItemDelegate(QObject *parent)
    : TableItemDelegate(parent, qobject_cast<QTableView *>(parent) ? ItemViewToolTipType::Table
                                                                   : ItemViewToolTipType::List)
{
}

TableItemDelegate::TableItemDelegate(QObject *parent, ItemViewToolTipType toolTipType)
    : QStyledItemDelegate(parent)
    , m_textCache(std::make_unique<Private::CellTextCache>())
{
    if (auto *view = qobject_cast<QAbstractItemView *>(parent))
        m_toolTipDelegate = new ItemViewToolTipDelegate(view, 100, toolTipType);
}

TableItemDelegate::~TableItemDelegate() = default;

QAbstractItemView *TableItemDelegate::parentView() const
{
    return qobject_cast<QAbstractItemView *>(parent());
}

void TableItemDelegate::repaintView() const
{
    if (QAbstractItemView *view = parentView(); view && view->viewport())
        view->viewport()->update();
}

void TableItemDelegate::setHoverRow(int row)
{
    if (m_hoverRow == row)
        return;
    m_hoverRow = row;
    repaintView();
}

void TableItemDelegate::setPressedRow(int row)
{
    if (m_pressedRow == row)
        return;
    m_pressedRow = row;
    repaintView();
}

void TableItemDelegate::setSelectedRows(const QList<QModelIndex> &indexes)
{
    QSet<int> rows;
    for (const QModelIndex &index : indexes)
        rows.insert(index.row());
    if (rows == m_selectedRows)
        return;
    m_selectedRows = rows;
    if (m_selectedRows.contains(m_pressedRow))
        m_pressedRow = -1;
    repaintView();
}

bool TableItemDelegate::isRowSelected(int row) const
{
    if (QAbstractItemView *view = parentView(); view && view->selectionModel())
        return view->selectionModel()->rowIntersectsSelection(row, view->rootIndex());
    return m_selectedRows.contains(row);
}

bool TableItemDelegate::isIndexRowSelected(const QModelIndex &index) const
{
    if (QAbstractItemView *view = parentView();
        view && view->selectionModel() && view->selectionModel()->model() == index.model())
        return view->selectionModel()->rowIntersectsSelection(index.row(), index.parent());
    return m_selectedRows.contains(index.row());
}

void TableItemDelegate::setCheckedColor(const QColor &light, const QColor &dark)
{
    m_lightCheckedColor = light;
    m_darkCheckedColor = dark;
    repaintView();
}

QColor TableItemDelegate::checkedColor(Theme theme) const
{
    if (theme == Theme::Auto)
        theme = ThemeManager::instance()->effectiveTheme();
    const QColor color = theme == Theme::Dark ? m_darkCheckedColor : m_lightCheckedColor;
    return color.isValid() ? color : themeColor();
}

void TableItemDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    const QVariant fontData = index.data(Qt::FontRole);
    if (fontData.canConvert<QFont>() && fontData.isValid()) {
        option->font = fontData.value<QFont>();
    } else {
        QFont font;
        font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
        font.setPixelSize(13);
        option->font = font;
    }
    QColor textColor = viewsDark() ? QColor(Qt::white) : QColor(Qt::black);
    QBrush foreground;
    if (viewsBrushFrom(index.data(Qt::ForegroundRole), &foreground))
        textColor = foreground.color();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        option->palette.setBrush(group, QPalette::Text, QBrush(textColor));
        option->palette.setBrush(group, QPalette::HighlightedText, QBrush(textColor));
    }
}

QSize TableItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    size.rheight() += 2 * m_margin;
    return size;
}

void TableItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem copy(option);
    copy.rect.adjust(0, m_margin, 0, -m_margin);
    initStyleOption(&copy, index);

    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setClipRect(option.rect, Qt::ReplaceClip);

    QAbstractItemView *view = parentView();
    const bool selected = isIndexRowSelected(index) || option.state.testFlag(QStyle::State_Selected);
    const bool hovered = isRowHovered(index.row());
    const bool pressed = isRowPressed(index.row());
    const bool alternate = view && view->alternatingRowColors() && index.row() % 2 == 0;
    const bool dark = viewsDark();
    QColor tint = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    tint.setAlpha(Private::rowTintAlpha(selected, pressed, hovered, alternate, dark));
    if (selected)
        painter->fillRect(option.rect, copy.palette.brush(QPalette::Base));

    QBrush brush;
    if (!viewsBrushFrom(index.data(Qt::BackgroundRole), &brush))
        brush = QBrush(tint);
    painter->setBrush(brush);
    drawBackground(painter, copy, index);

    const QScrollBar *horizontal = view ? view->horizontalScrollBar() : nullptr;
    if (selected && index.column() == 0 && (!view || !horizontal || horizontal->value() == 0))
        drawIndicator(painter, copy, index);
    if (index.model() && index.data(Qt::CheckStateRole).isValid())
        drawCheckBox(painter, copy, index);
    painter->restore();

    copy.state &= ~(QStyle::State_Selected | QStyle::State_MouseOver);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        copy.palette.setColor(group, QPalette::Highlight, Qt::transparent);
        copy.palette.setColor(group, QPalette::HighlightedText, copy.palette.color(QPalette::Text));
    }
    // What QStyledItemDelegate::paint does, with the text drawn apart.
    QStyleOptionViewItem item(copy);
    initStyleOption(&item, index);
    drawItem(painter, item);
}

void TableItemDelegate::drawItem(QPainter *painter, const QStyleOptionViewItem &option) const
{
    const QWidget *widget = option.widget;
    QStyle *style = widget ? widget->style() : QApplication::style();
    if (!Private::isCellTextCacheEnabled() || !viewsPlainTextCell(option)) {
        style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
        return;
    }
    const Private::CellTextCache::ItemSheets sheets = m_textCache->itemSheets(widget);
    if (sheets.styleText) {
        style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
        return;
    }
    // Without its text but still marked as having one, the cell keeps the style's layout.
    QStyleOptionViewItem bare(option);
    bare.text.clear();
    const int textMargin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &bare, widget)
                               .adjusted(textMargin, 0, -textMargin, 0);
    if (textRect.width() <= 0 || textRect.height() <= 0) {
        style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
        return;
    }

    const Private::CellTextCache::Entry &text = m_textCache->entry(option, textRect.size());
    if (!text.drawn) {
        style->drawControl(QStyle::CE_ItemViewItem, &option, painter, widget);
        return;
    }
    // Nothing left to draw uses the text's place, so the style need not lay the empty text out.
    bare.features &= ~QStyleOptionViewItem::HasDisplay;
    // Qt's sheet style spends a good share of a cell's paint on finding that the panel stays
    // empty; where it does, it is not asked.
    if (sheets.paintPanel || !viewsStylePanelBlank(painter, bare, style))
        style->drawControl(QStyle::CE_ItemViewItem, &bare, painter, widget);

    QPalette::ColorGroup group = option.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
    if (group == QPalette::Normal && !(option.state & QStyle::State_Active))
        group = QPalette::Inactive;
    const QPalette::ColorRole role =
        option.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
    painter->save();
    painter->setClipRect(option.rect);
    painter->setPen(option.palette.color(group, role));
    text.drawn->draw(painter, QPointF(textRect.x(), textRect.top() + text.top));
    painter->restore();
}

void TableItemDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    if (viewsClearFill(painter))
        return;
    bool rounded = true;
    const QRectF shape = Private::tableCellShape(option.rect, index.column(), viewsLastColumn(index), &rounded);
    if (rounded)
        painter->drawRoundedRect(shape, 5, 5);
    else
        painter->drawRect(shape);
}

void TableItemDelegate::drawIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    const int height = option.rect.height();
    const int inset = Private::indicatorInset(height, isRowPressed(index.row()));
    painter->setBrush(checkedColor(Theme::Auto));
    painter->drawRoundedRect(QRectF(4, option.rect.top() + inset, 3, height - 2 * inset), 1.5, 1.5);
}

void TableItemDelegate::paintCheckBox(QPainter *painter, const QRectF &box, int state) const
{
    painter->save();
    if (state == Qt::Unchecked) {
        const bool dark = viewsDark();
        painter->setBrush(QColor(0, 0, 0, dark ? 26 : 6));
        painter->setPen(QPen(dark ? QColor(255, 255, 255, 142) : QColor(0, 0, 0, 122), 1));
        painter->drawRoundedRect(box, 4.5, 4.5);
    } else {
        const QColor color = checkedColor(Theme::Auto);
        painter->setPen(color);
        painter->setBrush(color);
        painter->drawRoundedRect(box, 4.5, 4.5);
        Private::checkBoxIcon(Qt::CheckState(state))
            .paint(painter, box.toRect(), Qt::AlignCenter, QIcon::Normal, QIcon::Off);
    }
    painter->restore();
}

void TableItemDelegate::drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const QVariant data = index.data(Qt::CheckStateRole);
    if (!data.isValid())
        return;
    const int centreY = (option.rect.top() + option.rect.bottom()) / 2;
    paintCheckBox(painter, QRectF(option.rect.left() + 15, centreY - 9.5, 19, 19), data.toInt());
}

QWidget *TableItemDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                         const QModelIndex &index) const
{
    const QVariant data = index.data(Qt::EditRole);
    if (data.isValid() && data.metaType() != QMetaType::fromType<QString>())
        return QStyledItemDelegate::createEditor(parent, option, index);
    auto *edit = new LineEdit(parent);
    edit->setProperty("transparent", false);
    LumoraStyleSheet::polish(edit);
    edit->setText(option.text);
    edit->setClearButtonEnabled(true);
    return edit;
}

void TableItemDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                                             const QModelIndex &index) const
{
    if (!editor)
        return;
    const QRect cell = option.rect;
    const int x = std::max(cell.left(), 8);
    const int width = cell.width() - (index.column() == 0 ? 8 : 0);
    const int y = cell.top() + (cell.height() - editor->height()) / 2;
    editor->setGeometry(x, y, width, cell.height());
}

bool TableItemDelegate::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                                  const QModelIndex &index)
{
    if (m_toolTipDelegate && m_toolTipDelegate->helpEvent(event, view, option, index))
        return true;
    return QAbstractItemDelegate::helpEvent(event, view, option, index);
}

ListItemDelegate::ListItemDelegate(QObject *parent)
    : TableItemDelegate(parent)
{
}

void ListItemDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &) const
{
    if (viewsClearFill(painter))
        return;
    painter->drawRoundedRect(option.rect, 5, 5);
}

void ListItemDelegate::drawIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &index) const
{
    const int height = option.rect.height();
    const int inset = Private::indicatorInset(height, isRowPressed(index.row()));
    painter->setBrush(checkedColor(Theme::Auto));
    painter->drawRoundedRect(QRectF(0, option.rect.top() + inset, 3, height - 2 * inset), 1.5, 1.5);
}

TreeItemDelegate::TreeItemDelegate(QObject *parent)
    : TableItemDelegate(parent, ItemViewToolTipType::Tree)
{
}

void TreeItemDelegate::setHoverIndex(const QModelIndex &index)
{
    if (m_hoverIndex == index)
        return;
    m_hoverIndex = index;
    repaintView();
}

QSize TreeItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    return QStyledItemDelegate::sizeHint(option, index);
}

void TreeItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem copy(option);
    initStyleOption(&copy, index);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::TextAntialiasing);
    QStyledItemDelegate::paint(painter, copy, index);

    if (index.data(Qt::CheckStateRole).isValid())
        drawCheckBox(painter, copy, index);

    const bool selected = copy.state.testFlag(QStyle::State_Selected);
    if (!isIndexHovered(index) && !copy.state.testFlag(QStyle::State_MouseOver) && !selected)
        return;
    painter->save();
    painter->setPen(Qt::NoPen);
    painter->setBrush(viewsDark() ? QColor(255, 255, 255, 9) : QColor(0, 0, 0, 9));
    drawBackground(painter, copy, index);
    const auto *tree = qobject_cast<const QTreeView *>(parent());
    if (selected && index.column() == 0 && tree && tree->horizontalScrollBar()->value() == 0)
        drawIndicator(painter, copy, index);
    painter->restore();
}

void TreeItemDelegate::drawBackground(QPainter *painter, const QStyleOptionViewItem &option,
                                      const QModelIndex &index) const
{
    QRect rect(option.rect.left(), option.rect.top() + 2, option.rect.width(), option.rect.height() - 4);
    const auto *tree = qobject_cast<const QTreeView *>(parent());
    const int lastColumn = tree && tree->header() ? tree->header()->count() - 1 : index.column();
    const int column = index.column();
    if (column == 0) {
        // From x 4 of the viewport, so the highlight also covers indentation and branches.
        rect.setLeft(4);
        if (lastColumn == 0) {
            painter->drawRoundedRect(rect, 4, 4);
            return;
        }
        QPainterPath path;
        const QRectF r(rect);
        path.moveTo(r.right(), r.top());
        path.lineTo(r.left() + 4, r.top());
        path.arcTo(QRectF(r.left(), r.top(), 8, 8), 90, 90);
        path.lineTo(r.left(), r.bottom() - 4);
        path.arcTo(QRectF(r.left(), r.bottom() - 8, 8, 8), 180, 90);
        path.lineTo(r.right(), r.bottom());
        path.closeSubpath();
        painter->drawPath(path);
    } else if (column == lastColumn) {
        QPainterPath path;
        const QRectF r(rect);
        path.moveTo(r.left(), r.top());
        path.lineTo(r.right() - 4, r.top());
        path.arcTo(QRectF(r.right() - 8, r.top(), 8, 8), 90, -90);
        path.lineTo(r.right(), r.bottom() - 4);
        path.arcTo(QRectF(r.right() - 8, r.bottom() - 8, 8, 8), 0, -90);
        path.lineTo(r.left(), r.bottom());
        path.closeSubpath();
        painter->drawPath(path);
    } else {
        QPainterPath path;
        path.addRect(rect);
        painter->drawPath(path);
    }
}

void TreeItemDelegate::drawIndicator(QPainter *painter, const QStyleOptionViewItem &option,
                                     const QModelIndex &) const
{
    painter->setBrush(checkedColor(Theme::Auto));
    painter->drawRoundedRect(QRectF(4, option.rect.top() + 9, 3, option.rect.height() - 17), 1.5, 1.5);
}

void TreeItemDelegate::drawCheckBox(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    const QVariant data = index.data(Qt::CheckStateRole);
    if (!data.isValid())
        return;
    QRect area;
    if (option.widget) {
        const QRect sub = option.widget->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option,
                                                                  option.widget);
        if (sub.isValid())
            area = sub;
    }
    if (!area.isValid()) {
        const int centreY = (option.rect.top() + option.rect.bottom()) / 2;
        area = QRect(QPoint(option.rect.left() + 23, centreY - 9), QPoint(option.rect.left() + 41, centreY + 9));
    }
    const QPoint centre = area.center();
    paintCheckBox(painter, QRectF(centre.x() - 9.5, centre.y() - 9.5, 19, 19), data.toInt());
}

namespace {

void viewsInitTableLike(QTableView *view, TableItemDelegate *delegate, const QString &role)
{
    view->setShowGrid(false);
    view->setAttribute(Qt::WA_MouseTracking);
    view->setMouseTracking(true);
    view->setAlternatingRowColors(true);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->QAbstractScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setItemDelegate(delegate);
    view->setProperty("isBorderVisible", false);
    if (QHeaderView *header = view->horizontalHeader())
        header->setHighlightSections(false);
    if (QHeaderView *header = view->verticalHeader()) {
        header->setHighlightSections(false);
        header->setDefaultSectionSize(38);
    }
    LumoraStyleSheet::setRole(view, role);
    QObject::connect(view, &QAbstractItemView::entered, view, [view, delegate](const QModelIndex &index) {
        delegate->setHoverRow(index.row());
        view->viewport()->update();
    });
    QObject::connect(view, &QAbstractItemView::pressed, view, [view, delegate](const QModelIndex &index) {
        if (view->selectionMode() == QAbstractItemView::NoSelection)
            return;
        delegate->setPressedRow(index.row());
        view->viewport()->update();
    });
    if (QHeaderView *header = view->verticalHeader())
        QObject::connect(header, &QHeaderView::sectionClicked, view, [view](int section) { view->selectRow(section); });
}

void viewsInitListLike(QListView *view, ListItemDelegate *delegate, const QString &role)
{
    view->setAttribute(Qt::WA_MouseTracking);
    view->setMouseTracking(true);
    view->setUniformItemSizes(false);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setItemDelegate(delegate);
    LumoraStyleSheet::setRole(view, role);
    QObject::connect(view, &QAbstractItemView::entered, view, [view, delegate](const QModelIndex &index) {
        delegate->setHoverRow(index.row());
        view->viewport()->update();
    });
    QObject::connect(view, &QAbstractItemView::pressed, view, [view, delegate](const QModelIndex &index) {
        if (view->selectionMode() == QAbstractItemView::NoSelection)
            return;
        delegate->setPressedRow(index.row());
        view->viewport()->update();
    });
}

void viewsInitTreeLike(QTreeView *view, TreeItemDelegate *delegate, const QString &role)
{
    view->setAttribute(Qt::WA_MouseTracking);
    view->setMouseTracking(true);
    view->setIconSize(QSize(16, 16));
    view->setAlternatingRowColors(false);
    view->QAbstractScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    view->setItemDelegate(delegate);
    view->setProperty("isBorderVisible", false);
    if (QHeaderView *header = view->header()) {
        header->setHighlightSections(false);
        header->setDefaultAlignment(Qt::AlignCenter);
        header->setStretchLastSection(true);
    }
    LumoraStyleSheet::setRole(view, role);
    QObject::connect(view, &QAbstractItemView::entered, view, [view, delegate](const QModelIndex &index) {
        delegate->setHoverIndex(index);
        view->viewport()->update();
    });
}

void viewsSetPolicy(QAbstractScrollArea *area, SmoothScrollDelegate *scroll, Qt::Orientation orientation,
                    Qt::ScrollBarPolicy policy)
{
    if (orientation == Qt::Vertical)
        area->QAbstractScrollArea::setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    else
        area->QAbstractScrollArea::setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    if (!scroll)
        return;
    ScrollBar *bar = orientation == Qt::Vertical ? static_cast<ScrollBar *>(scroll->verticalScrollBar())
                                                 : static_cast<ScrollBar *>(scroll->horizontalScrollBar());
    if (bar)
        bar->setForceHidden(policy == Qt::ScrollBarAlwaysOff);
}

// The band of the moved branch arrow: depth × indentation + 20 < x ≤ + 29.
bool viewsToggleOnBand(QTreeView *view, const QModelIndex &index, QEvent *event)
{
    const auto *mouse = static_cast<QMouseEvent *>(event);
    int depth = 0;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        ++depth;
    const int x = mouse->position().toPoint().x();
    const int start = depth * view->indentation();
    if (x <= start + 20 || x > start + 29)
        return false;
    view->setExpanded(index, !view->isExpanded(index));
    return true;
}

} // namespace

namespace Private {

template <class Base, class Delegate>
void ItemViewCommon<Base, Delegate>::initView(const QString &role)
{
    m_delegate = new Delegate(this);
    m_scrollDelegate = new SmoothScrollDelegate(this, false);
    if constexpr (std::is_base_of_v<QListView, Base>) {
        viewsInitListLike(this, m_delegate, role);
        this->setAlternatingRowColors(false);
        this->setProperty("isBorderVisible", false);
    } else if constexpr (std::is_base_of_v<QTableView, Base>) {
        viewsInitTableLike(this, m_delegate, role);
    } else {
        viewsInitTreeLike(this, m_delegate, role);
    }
}

template <class Base, class Delegate>
void ItemViewCommon<Base, Delegate>::setCheckedColor(const QColor &light, const QColor &dark)
{
    m_delegate->setCheckedColor(light, dark);
}

template <class Base, class Delegate>
void ItemViewCommon<Base, Delegate>::setVerticalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    viewsSetPolicy(this, m_scrollDelegate, Qt::Vertical, policy);
}

template <class Base, class Delegate>
void ItemViewCommon<Base, Delegate>::setHorizontalScrollBarPolicy(Qt::ScrollBarPolicy policy)
{
    viewsSetPolicy(this, m_scrollDelegate, Qt::Horizontal, policy);
}

template <class Base, class Delegate>
bool ItemViewCommon<Base, Delegate>::isBorderVisible() const
{
    return this->property("isBorderVisible").toBool();
}

template <class Base, class Delegate>
void ItemViewCommon<Base, Delegate>::setBorderVisible(bool visible)
{
    this->setProperty("isBorderVisible", visible);
    LumoraStyleSheet::polish(this);
    if constexpr (std::is_base_of_v<QListView, Base>) {
        const int margin = visible ? 3 : 0;
        this->setViewportMargins(0, margin, 0, margin);
    }
}

template <class Base, class Delegate>
void ItemViewCommon<Base, Delegate>::setBorderRadius(int radius)
{
    const char *selector = std::is_base_of_v<QListView, Base>    ? "QListView"
                           : std::is_base_of_v<QTableView, Base> ? "QTableView"
                                                                 : "QTreeView";
    const QString qss = QStringLiteral("%1 { border-radius: %2px; }").arg(QLatin1String(selector)).arg(radius);
    LumoraStyleSheet::setCustomStyleSheet(this, qss, qss);
}

template <class Base, class Delegate>
void RowItemView<Base, Delegate>::updateSelectedRows()
{
    this->viewport()->update();
}

template <class Base, class Delegate>
void RowItemView<Base, Delegate>::leaveEvent(QEvent *event)
{
    Base::leaveEvent(event);
    this->m_delegate->setHoverRow(-1);
}

template <class Base, class Delegate>
void RowItemView<Base, Delegate>::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton || m_selectRightClickedRow) {
        Base::mousePressEvent(event);
        return;
    }
    // Another button, while the view does not select on it: the row only shows the pressed tint
    // until the release; the selection and the current item stay.
    const QModelIndex index = this->indexAt(event->position().toPoint());
    if (index.isValid()) {
        this->m_delegate->setPressedRow(index.row());
        this->viewport()->update();
    }
    event->accept();
}

template <class Base, class Delegate>
void RowItemView<Base, Delegate>::mouseReleaseEvent(QMouseEvent *event)
{
    Base::mouseReleaseEvent(event);
    updateSelectedRows();
    this->m_delegate->setPressedRow(-1);
}

template <class Base, class Delegate>
void RowItemView<Base, Delegate>::keyPressEvent(QKeyEvent *event)
{
    Base::keyPressEvent(event);
    updateSelectedRows();
}

template <class Base, class Delegate>
void RowItemView<Base, Delegate>::resizeEvent(QResizeEvent *event)
{
    Base::resizeEvent(event);
    this->viewport()->update();
}

template <class Base, class Delegate>
void RowItemView<Base, Delegate>::showEvent(QShowEvent *event)
{
    Base::showEvent(event);
    if constexpr (std::is_base_of_v<QTableView, Base>)
        fitColumnsToHeaderTexts(this);
}

template <class Base, class Delegate>
void RowItemView<Base, Delegate>::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    Base::selectionChanged(selected, deselected);
    updateSelectedRows();
}

template <class Base>
void TreeItemView<Base>::leaveEvent(QEvent *event)
{
    Base::leaveEvent(event);
    this->m_delegate->setHoverIndex(QModelIndex());
}

template <class Base>
bool TreeItemView<Base>::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        const QModelIndex index = this->indexAt(static_cast<QMouseEvent *>(event)->position().toPoint());
        // A tree widget toggles any item on the band, a tree view only items with children.
        bool togglable = false;
        if constexpr (std::is_base_of_v<QTreeWidget, Base>)
            togglable = this->itemFromIndex(index) != nullptr;
        else
            togglable = index.isValid() && this->model() && this->model()->hasChildren(index);
        if (togglable && viewsToggleOnBand(this, index, event))
            return true;
    }
    return Base::viewportEvent(event);
}

template <class Base>
void TreeItemView<Base>::drawBranches(QPainter *painter, const QRect &rect, const QModelIndex &index) const
{
    // The arrow sits 15 px further right than the style would put it.
    QRect moved = rect;
    moved.moveLeft(15);
    Base::drawBranches(painter, moved, index);
}

template class ItemViewCommon<QListView, ListItemDelegate>;
template class ItemViewCommon<QListWidget, ListItemDelegate>;
template class ItemViewCommon<QTableView, TableItemDelegate>;
template class ItemViewCommon<QTableWidget, TableItemDelegate>;
template class ItemViewCommon<QTreeView, TreeItemDelegate>;
template class ItemViewCommon<QTreeWidget, TreeItemDelegate>;
template class RowItemView<QListView, ListItemDelegate>;
template class RowItemView<QListWidget, ListItemDelegate>;
template class RowItemView<QTableView, TableItemDelegate>;
template class RowItemView<QTableWidget, TableItemDelegate>;
template class TreeItemView<QTreeView>;
template class TreeItemView<QTreeWidget>;

} // namespace Private

ListView::ListView(QWidget *parent)
    : RowItemView(parent)
{
    initView(QStringLiteral("ListView"));
}

ListWidget::ListWidget(QWidget *parent)
    : RowItemView(parent)
{
    initView(QStringLiteral("ListWidget"));
}

TableView::TableView(QWidget *parent)
    : RowItemView(parent)
{
    initView(QStringLiteral("TableView"));
}

TableWidget::TableWidget(QWidget *parent)
    : RowItemView(parent)
{
    initView(QStringLiteral("TableWidget"));
}

TreeView::TreeView(QWidget *parent)
    : TreeItemView(parent)
{
    initView(QStringLiteral("TreeView"));
}

TreeWidget::TreeWidget(QWidget *parent)
    : TreeItemView(parent)
{
    initView(QStringLiteral("TreeWidget"));
}

} // namespace LumoraQt
