/*
 * Implements what the picker fields share: formatters that turn values into text and back, the
 * column buttons on a field's face, and the popup panel with its cycling columns and highlighted
 * middle row. A field lays out its buttons, then newPickerPanel() turns each into a panel column
 * through its formatter, and execPickerPanel() opens the panel over the field. Choices come back
 * as encoded strings through the panel's signals, so the caller decodes them itself. A panel
 * schedules its own deletion once it has faded out, so whoever keeps a pointer to it needs one
 * that notices this.
 */
#include "kit/picker/picker_base.h"

#include "kit/button/button.h"
#include "kit/color.h"
#include "kit/icon.h"
#include "kit/picker/cycle_list_widget.h"
#include "kit/picker/picker_face_p.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QApplication>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QPropertyAnimation>
#include <QRegularExpression>
#include <QRegion>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>

namespace LumoraQt {

namespace {

// Shared by the columns, the mask and the middle row's offset, which have to agree for the
// highlight to sit on a row. The -148 in execPickerPanel() is four of these rows written out, so
// it has to change along with this value.
constexpr int pickerRowHeight = 37;
// The middle one of a column's nine rows lies four rows below its top.
constexpr int pickerMiddleRowTop = 4 * pickerRowHeight;
constexpr int pickerAnimationMs = 150;

} // namespace

// Zero stands for text that is no number as well as for a real 0: "08" gives 8, while "abc", an
// empty text or a number too large for int gives 0.
int pickerDecodeInt(const QString &text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

PickerColumnFormatter::PickerColumnFormatter(QObject *parent)
    : QObject(parent)
{
}

// The plain formatter is not a true round trip: the number 5 encodes to "5", and decode() hands
// back the string "5", not a number.
QString PickerColumnFormatter::encode(const QVariant &value) const
{
    return value.toString();
}

QVariant PickerColumnFormatter::decode(const QString &text) const
{
    return QVariant(text);
}

DigitFormatter::DigitFormatter(QObject *parent)
    : PickerColumnFormatter(parent)
{
}

// A value that does not convert to int becomes 0 and so shows as "0".
QString DigitFormatter::encode(const QVariant &value) const
{
    return QString::number(value.toInt());
}

QVariant DigitFormatter::decode(const QString &text) const
{
    return QVariant(pickerDecodeInt(text));
}

SeparatorWidget::SeparatorWidget(Qt::Orientation orientation, QWidget *parent)
    : QWidget(parent)
    , m_orientation(orientation)
{
    if (orientation == Qt::Horizontal)
        setFixedHeight(1);
    else
        setFixedWidth(1);
    setProperty("pickerSeparator", true);
    // A plain QWidget subclass does not paint a style sheet background without this attribute, so
    // the line would stay blank.
    setAttribute(Qt::WA_StyledBackground);
    LumoraStyleSheet::setRole(this, QStringLiteral("SeparatorWidget"));
    LumoraStyleSheet::apply(this, LumoraStyleSheetSource::TimePicker, Theme::Auto);
}

ItemMaskWidget::ItemMaskWidget(const QList<CycleListWidget *> &columns, QWidget *parent)
    : QWidget(parent)
{
    setListWidgets(columns);
    setFixedHeight(pickerRowHeight);
    LumoraStyleSheet::setRole(this, QStringLiteral("ItemMaskWidget"));
    LumoraStyleSheet::apply(this, LumoraStyleSheetSource::TimePicker, Theme::Auto);
}

// The result keeps one entry per column that was set; a column destroyed since then appears as a
// null pointer, so check the entries before use.
QList<CycleListWidget *> ItemMaskWidget::listWidgets() const
{
    QList<CycleListWidget *> columns;
    for (const QPointer<CycleListWidget> &column : m_columns)
        columns.append(column.data());
    return columns;
}

// The mask watches the columns without owning them. It keeps its own copy of the list, which is
// why addColumn() passes the whole list again after each new column.
void ItemMaskWidget::setListWidgets(const QList<CycleListWidget *> &widgets)
{
    m_columns.clear();
    for (CycleListWidget *column : widgets)
        m_columns.append(column);
    update();
}

void ItemMaskWidget::setLightBackgroundColor(const QColor &color)
{
    m_lightBackgroundColor = color;
    update();
}

void ItemMaskWidget::setDarkBackgroundColor(const QColor &color)
{
    m_darkBackgroundColor = color;
    update();
}

void ItemMaskWidget::setCustomBackgroundColor(const QColor &light, const QColor &dark)
{
    m_lightBackgroundColor = light;
    m_darkBackgroundColor = dark;
    update();
}

// Chosen at each paint, so a theme change shows at the next repaint. An invalid colour, for
// instance one never set, falls back to the theme colour.
QColor ItemMaskWidget::backgroundColor() const
{
    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    const QColor color = dark ? m_darkBackgroundColor : m_lightBackgroundColor;
    return color.isValid() ? color : themeColor();
}

namespace {

// Insets the text by alignment: for a width of 80, left-aligned text starts at x 15, right-aligned
// text ends 69 pixels in (4 + 65), and other text uses the full width from 4. The left flag is
// tested first, and the max keeps a column narrower than 15 from giving a negative width.
QRect maskTextRect(int alignment, int width, int height, int y)
{
    if (alignment & Qt::AlignLeft)
        return QRect(15, y, width, height);
    if (alignment & Qt::AlignRight)
        return QRect(4, y, std::max(width - 15, 0), height);
    return QRect(4, y, width, height);
}

} // namespace

// Redraws in the contrasting colour the rows that lie beneath the mask, so the text seems to
// change colour as it scrolls through the highlight. The mask has to be repainted whenever a
// column moves to another row, hence the update() calls in PickerPanel.
void ItemMaskWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(backgroundColor());
    painter.drawRoundedRect(QRectF(4, 0, width() - 7, height()), 5, 5);

    const bool dark = ThemeManager::instance()->effectiveTheme() == Theme::Dark;
    painter.setPen(dark ? Qt::black : Qt::white);
    painter.setFont(font());
    int x = 0;
    for (const QPointer<CycleListWidget> &column : m_columns) {
        if (!column)
            continue;
        painter.save();
        // The same x serves each column because itemAt() takes coordinates of the column itself,
        // where half an item's width falls inside a row. The y is the mask's own position in the
        // panel plus 6, just inside its upper edge.
        const QPoint hit(this->x() + column->itemSize().width() / 2 + 4, this->y() + 6);
        QListWidgetItem *top = column->itemAt(hit);
        if (top) {
            const QSize hint = top->sizeHint();
            const int alignment = top->textAlignment();
            const QRect topRect = column->visualItemRect(top);
            // Follows the row's scroll offset. With the mask at y 156, a row at y 148 is drawn at
            // 148 - 156 + 7 = -1; scrolled up to 138 it is drawn at -11, and the next row, one
            // mask height lower, moves in at 26.
            painter.translate(x, topRect.y() - this->y() + 7);
            painter.drawText(maskTextRect(alignment, hint.width(), hint.height(), 0), alignment, top->text());
            const QPoint bottomHit(hit.x(), this->y() + height() - 6);
            if (QListWidgetItem *bottom = column->itemAt(bottomHit)) {
                const int bottomAlignment = bottom->textAlignment();
                painter.drawText(maskTextRect(bottomAlignment, hint.width(), hint.height(), height()), bottomAlignment,
                                 bottom->text());
            }
            // Moves on to the next column's text; the 8 pixels are added to the item's width for
            // each column drawn.
            x += hint.width() + 8;
        }
        painter.restore();
    }
}

PickerColumnButton::PickerColumnButton(const QString &name, const QVariantList &items, int width,
                                       Qt::Alignment alignment, PickerColumnFormatter *formatter, QWidget *parent)
    : QPushButton(name, parent)
    , m_name(name)
    , m_items(items)
    , m_alignment(alignment)
{
    // Created before anything can ask for a formatter, so that formatter() has a fallback to
    // return and its callers need no null check.
    m_defaultFormatter = new PickerColumnFormatter(this);
    setObjectName(QStringLiteral("pickerButton"));
    setProperty("hasBorder", false);
    // Mouse events pass through to the picker behind, which therefore handles presses and hovering
    // for the whole row and mirrors them onto the buttons as properties.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFixedSize(width, 30);
    setFormatter(formatter);
    setAlignment(alignment);
    syncDisplayText();
}

PickerColumnFormatter *PickerColumnButton::formatter() const
{
    return m_formatter ? m_formatter.data() : m_defaultFormatter;
}

// Encoded afresh on each call, so a formatter changed later takes effect in the next panel built
// from this button.
QStringList PickerColumnButton::items() const
{
    QStringList texts;
    texts.reserve(m_items.size());
    for (const QVariant &item : m_items)
        texts.append(formatter()->encode(item));
    return texts;
}

// Empty while no value is set, unlike the button's text, which then shows the column name.
QString PickerColumnButton::displayValue() const
{
    if (!m_value.isValid() || m_value.isNull())
        return QString();
    return formatter()->encode(m_value);
}

void PickerColumnButton::setName(const QString &name)
{
    // Compared before m_name changes, since the old name is what tells a placeholder from a shown
    // value.
    const bool placeholderShowing = text() == m_name;
    m_name = name;
    if (placeholderShowing)
        setText(name);
}

// Leaves the current value and text alone, and a panel already built keeps the items it was given.
void PickerColumnButton::setItems(const QVariantList &items)
{
    m_items = items;
}

void PickerColumnButton::setValue(const QVariant &value)
{
    m_value = value;
    syncDisplayText();
}

void PickerColumnButton::setInitialValue(const QVariant &value)
{
    m_initialValue = value;
}

void PickerColumnButton::setAlignment(Qt::Alignment alignment)
{
    m_alignment = alignment;
    // Left wins over right, and anything else, vertical flags alone included, counts as centred.
    // The word goes into a property for the style sheet to select on, so the button has to be
    // polished afterwards.
    const char *align = (alignment & Qt::AlignLeft) ? "left" : (alignment & Qt::AlignRight) ? "right" : "center";
    setProperty("align", QString::fromLatin1(align));
    LumoraStyleSheet::polish(this);
}

void PickerColumnButton::setFormatter(PickerColumnFormatter *formatter)
{
    m_formatter = formatter;
    syncDisplayText();
}

void PickerColumnButton::changeEvent(QEvent *event)
{
    QPushButton::changeEvent(event);
    // Besides the disabled look, this brings in a "pressed" property that
    // setPickerColumnProperty() set without polishing while the button was enabled.
    if (event->type() == QEvent::EnabledChange)
        LumoraStyleSheet::polish(this);
}

// Brings text and look in line with the value: no value shows the column name as a placeholder.
// "hasValue" must be set before the polish, which is what makes the sheet's rules see it.
void PickerColumnButton::syncDisplayText()
{
    if (!m_value.isValid() || m_value.isNull()) {
        setText(m_name);
        setProperty("hasValue", false);
    } else {
        setText(formatter()->encode(m_value));
        setProperty("hasValue", true);
    }
    LumoraStyleSheet::polish(this);
}

namespace {

TransparentToolButton *newPanelButton(QWidget *view, LumoraIcon icon, const char *name, int iconSide)
{
    auto *button = new TransparentToolButton(LumoraQt::icon(icon, Theme::Auto), view);
    button->setObjectName(QString::fromLatin1(name));
    button->setFixedHeight(33);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    button->setIconSize(QSize(iconSide, iconSide));
    return button;
}

} // namespace

PickerPanel::PickerPanel(QWidget *parent)
    : PickerPanel(QString(), parent)
{
}

// A given role goes to both the panel and its inner view; an empty one gives them two different
// defaults. The mask is a child of the panel, not of the view, so it can lie over the columns as
// the view's sibling.
PickerPanel::PickerPanel(const QString &role, QWidget *parent)
    : QWidget(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    LumoraStyleSheet::setRole(this, role.isEmpty() ? QStringLiteral("PickerPanel") : role);

    m_view = new QFrame(this);
    // Polished while still empty and before it takes its sheet, so Qt parses that sheet once, as
    // the view takes it: the view's parts, styled as they are built, would parse it first, and
    // the view's own first polish would then parse it again.
    m_view->ensurePolished();
    LumoraStyleSheet::setRole(m_view, role.isEmpty() ? QStringLiteral("TimePickerPanel") : role);
    auto *shadow = new QGraphicsDropShadowEffect(m_view);
    shadow->setBlurRadius(30);
    shadow->setOffset(0, 8);
    shadow->setColor(QColor(0, 0, 0, 30));
    m_view->setGraphicsEffect(shadow);

    m_itemMask = new ItemMaskWidget(m_columns, this);
    m_separator = new SeparatorWidget(Qt::Horizontal, m_view);

    m_yesButton = newPanelButton(m_view, LumoraIcon::Accept, "pickerConfirmButton", 16);
    m_cancelButton = newPanelButton(m_view, LumoraIcon::Close, "pickerCancelButton", 13);

    // The margins leave room for the view's shadow on the translucent panel.
    m_mainLayout = new QHBoxLayout(this);
    m_mainLayout->setContentsMargins(12, 8, 12, 20);
    m_mainLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_mainLayout->addWidget(m_view, 1, Qt::AlignCenter);

    m_listLayout = new QHBoxLayout;
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(0);

    m_buttonLayout = new QHBoxLayout;
    m_buttonLayout->setContentsMargins(3, 3, 3, 3);
    m_buttonLayout->setSpacing(6);
    m_buttonLayout->addWidget(m_yesButton);
    m_buttonLayout->addWidget(m_cancelButton);

    m_viewLayout = new QVBoxLayout(m_view);
    m_viewLayout->setSpacing(0);
    m_viewLayout->setContentsMargins(0, 0, 0, 0);
    m_viewLayout->setSizeConstraint(QLayout::SetMinimumSize);
    m_viewLayout->addLayout(m_listLayout, 1);
    m_viewLayout->addWidget(m_separator);
    m_viewLayout->addLayout(m_buttonLayout, 1);

    // One report per panel: a click during the fold-away would otherwise report the value twice.
    connect(m_yesButton, &QAbstractButton::clicked, this, [this] {
        if (m_closing)
            return;
        // The values are read and reported before the fade starts, while the panel and its columns
        // still exist. Cancelling reports nothing.
        Q_EMIT confirmed(value());
        fadeOut();
    });
    connect(m_cancelButton, &QAbstractButton::clicked, this, [this] {
        if (!m_closing)
            fadeOut();
    });
}

// Most panels never offer a reset, so the button is built when first enabled or asked for. It
// takes the places building it between the other two gave it: in the row, in the focus chain
// and in the stacking order of the view's children.
TransparentToolButton *PickerPanel::ensureResetButton()
{
    if (m_resetButton)
        return m_resetButton;
    m_resetButton = newPanelButton(m_view, LumoraIcon::Cancel, "pickerResetButton", 16);
    // Hidden explicitly, so that showing the panel does not reveal the button and isResetEnabled()
    // stays false until setResetEnabled(true).
    m_resetButton->hide();
    m_resetButton->stackUnder(m_cancelButton);
    // With confirm at 0 and cancel at 1, the button goes in at 1 and pushes cancel to 2.
    m_buttonLayout->insertWidget(m_buttonLayout->indexOf(m_cancelButton), m_resetButton);
    QWidget::setTabOrder(m_yesButton, m_resetButton);
    connect(m_resetButton, &QAbstractButton::clicked, this, [this] {
        if (m_closing)
            return;
        Q_EMIT resetted();
        fadeOut();
    });
    return m_resetButton;
}

// Builds the button if need be, so the result is not null, but asking for it does not enable the
// reset.
TransparentToolButton *PickerPanel::resetButton() const
{
    return const_cast<PickerPanel *>(this)->ensureResetButton();
}

// Columns are numbered in the order they are added, and a separator goes in front of each but the
// first: three columns get two separators.
void PickerPanel::addColumn(const QStringList &items, int width, Qt::Alignment alignment)
{
    if (!m_columns.isEmpty())
        m_listLayout->addWidget(new SeparatorWidget(Qt::Vertical, m_view));
    // Built inside the styled view, the column's scroll bars would have their rules computed as
    // they are made and again at their first polish; built outside it, once, as it joins.
    auto *column = new CycleListWidget(items, QSize(width, pickerRowHeight), alignment);
    column->setParent(m_view);
    column->setScrollButtonRepeatEnabled(m_scrollButtonRepeatEnabled);
    const int position = int(m_columns.size());
    // The position is captured by value and stays right because columns are only appended. The
    // item can be null, as when a list is emptied; then nothing is reported, but the mask is still
    // redrawn.
    connect(column, &CycleListWidget::currentItemChanged, this, [this, position](QListWidgetItem *item) {
        if (item)
            Q_EMIT columnValueChanged(position, item->text());
        m_itemMask->update();
    });
    m_columns.append(column);
    m_itemMask->setListWidgets(m_columns);
    m_listLayout->addWidget(column);
}

CycleListWidget *PickerPanel::column(int index) const
{
    return index >= 0 && index < m_columns.size() ? m_columns.at(index) : nullptr;
}

QStringList PickerPanel::columnItems(int index) const
{
    const CycleListWidget *list = column(index);
    return list ? list->originItems() : QStringList();
}

QString PickerPanel::columnValue(int index) const
{
    const CycleListWidget *list = column(index);
    if (!list || !list->currentItem())
        return QString();
    return list->currentItem()->text();
}

// Holds one text per column, in column order, with an empty string where a column has no current
// row, so positions still match.
QStringList PickerPanel::value() const
{
    QStringList values;
    for (int i = 0; i < m_columns.size(); ++i)
        values.append(columnValue(i));
    return values;
}

void PickerPanel::setColumnValue(int index, const QString &value)
{
    CycleListWidget *list = column(index);
    if (!list)
        return;
    // Looked up before selecting, so that a text the column does not hold is not reported as a
    // choice.
    const bool found = !value.isEmpty() && !list->findItems(value, Qt::MatchExactly).isEmpty();
    list->setSelectedItem(value);
    // The column centres the row without a signal of its own; the panel still reports the choice.
    if (found && list->currentItem())
        Q_EMIT columnValueChanged(index, list->currentItem()->text());
    m_itemMask->update();
}

// All or nothing on the count: a list that does not match the number of columns is ignored.
// Otherwise the columns are set from left to right, each reporting its own change, so a listener
// can see a mix of new and old values in between.
void PickerPanel::setValue(const QStringList &value)
{
    if (value.isEmpty() || value.size() != m_columns.size())
        return;
    for (int i = 0; i < value.size(); ++i)
        setColumnValue(i, value.at(i));
}

void PickerPanel::setColumnItems(int index, const QStringList &items)
{
    CycleListWidget *list = column(index);
    if (!list)
        return;
    // Read before setItems(), which can replace the rows. The choice is kept if the new items hold
    // it, else the last item is taken: going from 1 to 31 down to 1 to 28 with "31" chosen selects
    // "28". With an empty list nothing is selected.
    const QString current = columnValue(index);
    // Before the panel is first shown nothing in it is hovered, so with no row selected a column
    // that holds these items already is left by the choice below as a rebuild would leave it.
    const bool unchanged = !testAttribute(Qt::WA_WState_ExplicitShowHide) && list->selectedItems().isEmpty()
        && list->originItems() == items;
    if (!unchanged)
        list->setItems(items);
    if (items.contains(current))
        setColumnValue(index, current);
    else if (!items.isEmpty())
        setColumnValue(index, items.last());
    m_itemMask->update();
}

void PickerPanel::setResetEnabled(bool enabled)
{
    // A button not built yet is hidden already.
    if (!enabled && !m_resetButton)
        return;
    ensureResetButton()->setVisible(enabled);
}

bool PickerPanel::isResetEnabled() const
{
    // Asks isHidden() and not isVisible(), because before the panel is shown no child is visible,
    // even an enabled one.
    return m_resetButton && !m_resetButton->isHidden();
}

void PickerPanel::setScrollButtonRepeatEnabled(bool enabled)
{
    // Remembered so that addColumn() can pass it on to columns added later.
    m_scrollButtonRepeatEnabled = enabled;
    for (CycleListWidget *list : std::as_const(m_columns))
        list->setScrollButtonRepeatEnabled(enabled);
}

void PickerPanel::setSelectedBackgroundColor(const QColor &light, const QColor &dark)
{
    m_itemMask->setCustomBackgroundColor(light, dark);
}

void PickerPanel::setPanelRole(const QString &role)
{
    LumoraStyleSheet::setRole(this, role);
}

void PickerPanel::setViewRole(const QString &role)
{
    LumoraStyleSheet::setRole(m_view, role);
}

// Keeps the mask over the middle row: with a top margin of 8 it lies at y 8 + 148 = 156. It is
// raised each time so the view does not cover it.
void PickerPanel::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (!m_itemMask || !m_view)
        return;
    const QMargins margins = m_mainLayout->contentsMargins();
    m_itemMask->resize(std::max(m_view->width() - 3, 0), pickerRowHeight);
    m_itemMask->move(margins.left() + 2, margins.top() + pickerMiddleRowTop);
    m_itemMask->raise();
}

// Moves the panel left by its margin, so that the view's edge and not the shadow's lands on the
// wanted x, then keeps it on the screen. With a right edge of 1919 and a width of 300, x is at
// most 1614. The outer max lets the left and top edges win when the panel is too large. A point on
// no screen uses the primary one.
QPoint PickerPanel::clampedPosition(const QPoint &position) const
{
    QScreen *screen = QGuiApplication::screenAt(position);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return position;
    const QRect area = screen->availableGeometry();
    const int left = m_mainLayout->contentsMargins().left();
    const int x = std::max(area.left(), std::min(position.x() - left, area.right() - width() - 5));
    const int y = std::max(area.top(), std::min(position.y() - 4, area.bottom() - height() + 5));
    return QPoint(x, y);
}

// Returns at once despite its name; the outcome arrives through the signals. The size is settled
// first because clampedPosition() works from the width and height.
void PickerPanel::exec(const QPoint &position, bool animated)
{
    adjustSize();
    move(clampedPosition(position));
    show();
    raise();
    if (!animated)
        return;
    // Set before the animation starts, since updateAnimationMask() reads it to choose between
    // unfolding and folding.
    m_closing = false;
    // The view's window opacity shows nothing on a child; the animation only drives the mask.
    auto *animation = new QPropertyAnimation(m_view, "windowOpacity", this);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(pickerAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { updateAnimationMask(value.toDouble()); });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void PickerPanel::fadeOut()
{
    // Set first: it blocks further clicks on the buttons and switches the mask to its closing
    // shape.
    m_closing = true;
    auto *animation = new QPropertyAnimation(this, "windowOpacity", this);
    animation->setStartValue(1.0);
    animation->setEndValue(0.0);
    animation->setDuration(pickerAnimationMs);
    animation->setEasingCurve(QEasingCurve::OutQuad);
    connect(animation, &QVariantAnimation::valueChanged, this,
            [this](const QVariant &value) { updateAnimationMask(value.toDouble()); });
    connect(animation, &QAbstractAnimation::finished, this, &QObject::deleteLater);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Shows a horizontal band centred on the panel. For a full height of 412, opening starts at offset
// 206 with a band 1 high and reaches offset 103 with a height of 206 halfway; closing shrinks only
// to offset 137 with a height of 138. The minimum of 1 matters because an empty region would
// remove the mask and show the whole panel.
void PickerPanel::updateAnimationMask(double value)
{
    if (!layout() || !m_view)
        return;
    const QMargins margins = layout()->contentsMargins();
    const int bandWidth = std::max(1, m_view->width() + margins.left() + margins.right() + 120);
    const int fullHeight = std::max(1, m_view->height() + margins.top() + margins.bottom() + 12);
    const int offset = m_closing ? int(fullHeight / 3.0 * (1.0 - value)) : int(fullHeight * 0.5 * (1.0 - value));
    setMask(QRegion(0, std::max(offset, 0), bandWidth, std::max(fullHeight - 2 * offset, 1)));
}

namespace Private {

// Has to run before layOutPickerColumns() on a picker that already has a layout, as a widget
// accepts only one. takeAt() hands over each item, so it is deleted here, while the widgets are
// detached now and deleted once control is back in the event loop.
void clearPickerLayout(QWidget *picker)
{
    QLayout *old = picker->layout();
    if (!old)
        return;
    while (QLayoutItem *item = old->takeAt(0)) {
        if (QWidget *widget = item->widget()) {
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
    delete old;
}

void layOutPickerColumns(QWidget *picker, const QList<PickerColumnButton *> &buttons)
{
    auto *row = new QHBoxLayout(picker);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setSizeConstraint(QLayout::SetFixedSize);
    for (int i = 0; i < buttons.size(); ++i) {
        PickerColumnButton *button = buttons.at(i);
        // Marks each button but the last as having a border, so three columns get two dividing
        // lines.
        button->setProperty("hasBorder", i + 1 < buttons.size());
        LumoraStyleSheet::polish(button);
        row->addWidget(button, 0, Qt::AlignLeft);
    }
    // Applies the layout now, without waiting for the event loop, so the picker's fixed size
    // follows its columns before anyone measures it.
    row->activate();
}

// Meant to be called with the type of each event the frame receives; it acts after those that can
// restyle the frame. The column row has no margins of its own, so with the frame's at zero the
// buttons reach its edge.
void zeroPickerMargins(QFrame *frame, QEvent::Type type)
{
    if (type != QEvent::Polish && type != QEvent::StyleChange && type != QEvent::ParentChange)
        return;
    if (!frame->contentsMargins().isNull())
        frame->setContentsMargins(0, 0, 0, 0);
}

namespace {

bool selectsPressed(const QString &sheet)
{
    // Matches an attribute selector such as [pressed=true] or [ pressed ], but neither the
    // :pressed state nor a longer name such as [pressedLook]. Being static, the pattern is built
    // once.
    static const QRegularExpression attribute(QStringLiteral("\\[\\s*pressed\\b"));
    return !sheet.isEmpty() && sheet.contains(attribute);
}

// Whether the kit's picker sheet is the only one that selects the face's buttons on "pressed":
// a custom text on the picker, a sheet of a button, one above the picker or the application's
// may give them a pressed look of their own.
bool onlyKitSheetSelectsPressed(QWidget *picker, const QList<PickerColumnButton *> &buttons)
{
    if (selectsPressed(StyleSheetManager::instance()->customStyleSheet(picker, Theme::Auto))
        || selectsPressed(qApp->styleSheet()))
        return false;
    // A sheet set on an ancestor also applies to its descendants, so the whole parent chain is
    // searched.
    for (const QWidget *above = picker->parentWidget(); above; above = above->parentWidget()) {
        if (selectsPressed(above->styleSheet()))
            return false;
    }
    return std::none_of(buttons.cbegin(), buttons.cend(),
                        [](const PickerColumnButton *button) { return selectsPressed(button->styleSheet()); });
}

} // namespace

void setPickerColumnProperty(QWidget *picker, const QList<PickerColumnButton *> &buttons, const char *name, bool on)
{
    // Only "pressed" is also set on the picker itself; other names reach just the buttons, and
    // those are polished each time.
    const bool pressed = qstrcmp(name, "pressed") == 0;
    if (pressed) {
        picker->setProperty(name, on);
        LumoraStyleSheet::polish(picker);
    }
    // Under the kit's sheet an enabled button looks the same pressed or not (its value, the hover
    // or the plain rule decide its colour); only a disabled one looks pressed, so only that one is
    // polished for it. A button disabled later is polished then.
    const bool lookMayChange = !pressed || !onlyKitSheetSelectsPressed(picker, buttons);
    for (PickerColumnButton *button : buttons) {
        // Set even where the polish is skipped, so a later polish finds the current state.
        button->setProperty(name, on);
        if (lookMayChange || !button->isEnabled())
            LumoraStyleSheet::polish(button);
    }
}

// Both ends are included: 1 to 31 gives 31 values, and a first above last gives an empty list.
QVariantList pickerRangeValues(int first, int last)
{
    QVariantList values;
    for (int value = first; value <= last; ++value)
        values.append(value);
    return values;
}

// Replaces a panel that is still alive, so a picker has one at a time. The new panel is filled but
// not shown: the caller still has to set its values and connect its signals before
// execPickerPanel(). Columns are added in button order, so a column's index equals its button's
// position.
PickerPanel *newPickerPanel(QWidget *picker, QPointer<PickerPanel> &current, const QString &role,
                            const QList<PickerColumnButton *> &buttons)
{
    if (current) {
        current->deleteLater();
        current = nullptr;
    }
    auto *panel = new PickerPanel(role, picker->window());
    // The QPointer forgets the panel when it goes.
    current = panel;
    for (PickerColumnButton *button : buttons)
        panel->addColumn(button->items(), button->width(), button->alignment());
    return panel;
}

// Centres the panel on the picker with the middle row about over it: a view 240 wide on a picker
// 200 wide starts 20 to the left. Vertically, 148 up, 4 more in clampedPosition() and the mask's
// 156 down put the highlight 4 pixels below the picker's top, unless the screen edge moves the
// panel.
void execPickerPanel(QWidget *picker, PickerPanel *panel)
{
    panel->adjustSize();
    const int panelWidth = panel->viewLayout()->sizeHint().width();
    panel->exec(picker->mapToGlobal(QPoint(-((panelWidth - picker->width()) / 2), -148)), true);
}

} // namespace Private

} // namespace LumoraQt
