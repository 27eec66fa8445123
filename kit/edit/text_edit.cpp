/*
 * Gives three Qt text widgets the same behaviour through shared templates. Each constructor runs
 * one set-up helper that assigns the sheet role and font and attaches the overlay and scroll
 * delegate. Wheel events are offered to the zoom helper first and reach the Qt base class only if
 * it declines, while change events go to the base class first and the zoom is laid on top
 * afterwards. Zooming alters the document's default font and leaves the widget's own font as the
 * unzoomed base.
 */
#include "kit/edit/text_edit.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/edit/edit_menu.h"
#include "kit/style_sheet.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextDocument>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace LumoraQt {

// ---- EditLayer ----

EditLayer::EditLayer(QWidget *edit)
    : QWidget(edit)
    , m_edit(edit)
{
    setObjectName(QStringLiteral("editLayer"));
    // Not registered with the sheet manager: the layer paints itself and carries no sheet.
    setProperty("lqw", QStringLiteral("EditLayer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    if (edit) {
        setGeometry(0, 0, edit->width(), edit->height());
        // The scroll area's viewport is a child of the edit too, so the layer has to sit above it
        // to be seen.
        raise();
        edit->installEventFilter(this);
    }
}

// Keeps the layer the size of its edit, since a child widget is not resized with its parent by
// itself. The event still goes on to the edit.
bool EditLayer::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_edit.data()) {
        switch (event->type()) {
        case QEvent::Resize:
            setGeometry(0, 0, m_edit->width(), m_edit->height());
            break;
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            update();
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void EditLayer::paintEvent(QPaintEvent *)
{
    if (!m_edit || !m_edit->hasFocus())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QMargins margins = contentsMargins();
    const qreal x = margins.left();
    const qreal w = width() - margins.left() - margins.right();
    const qreal y = height() - 10;
    // Subtracting the top 7.5 px of a 10 px strip leaves its bottom 2.5 px, with the ends still
    // following the 5 px corner curve.
    QPainterPath strip;
    strip.addRoundedRect(QRectF(x, y, w, 10), 5, 5);
    QPainterPath cover;
    cover.addRect(QRectF(x, y, w, 7.5));
    painter.fillPath(strip.subtracted(cover), themeColor());
}

// ---- shared set-up and zoom ----

QFont Private::zoomedFont(QFont font, int delta)
{
    // QFont reports a pixel size of -1 when the size was set in points, so the two units need
    // separate branches.
    if (font.pixelSize() > 0) {
        font.setPixelSize(std::max(1, font.pixelSize() + delta));
    } else if (font.pointSizeF() > 0) {
        const qreal size = font.pointSizeF() + delta;
        font.setPointSizeF(size > 1 ? size : 1.0);
    }
    return font;
}

namespace {

template <typename Edit>
void initMultilineTextEdit(Edit *edit, const QString &role, QWidget **layerOut, SmoothScrollDelegate **delegateOut)
{
    LumoraStyleSheet::setRole(edit, role);
    QFont font;
    font.setFamilies(Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    edit->setFont(font);
    *layerOut = new EditLayer(edit);
    *delegateOut = new SmoothScrollDelegate(edit, false);
}

} // namespace

// The wheel, font-change and menu handling the three edits share; a friend of each.
template <typename Edit>
struct TextEditZoom {

    // True when the event was taken as zoom; false leaves it to the base class.
    static bool wheel(Edit *edit, QWheelEvent *event)
    {
        if (!(event->modifiers() & Qt::ControlModifier) || !edit->isReadOnly())
            return false;
        // A device may report less than a full 120-unit step, so the rest is carried over: two
        // deltas of 80 give sum 80 and no step, then sum 160, one step and a remainder of 40.
        // Division truncates toward zero, so negative deltas add up the same way.
        const int sum = edit->m_wheelRemainder + event->angleDelta().y();
        edit->m_wheelRemainder = sum % 120;
        const int steps = sum / 120;
        if (steps != 0) {
            const QFont font = edit->font();
            const int baseSize = font.pixelSize() > 0 ? font.pixelSize() : int(std::lround(font.pointSizeF()));
            // The floor keeps base plus zoom at 1 or more: with a 14 px font the zoom stops at
            // -13, so turning the wheel back takes effect at once.
            edit->m_zoom = std::max(edit->m_zoom + steps, 1 - baseSize);
            edit->document()->setDefaultFont(Private::zoomedFont(font, edit->m_zoom));
        }
        // Taken even when no full step came together, or small deltas would scroll the view while
        // Control is held.
        event->accept();
        return true;
    }

    static void fontChanged(Edit *edit, QEvent *event)
    {
        // The Qt handler has just put the unzoomed widget font on the document, so the zoom must
        // be applied again after it.
        if (event->type() == QEvent::FontChange && edit->m_zoom != 0)
            edit->document()->setDefaultFont(Private::zoomedFont(edit->font(), edit->m_zoom));
    }
};

template <typename Menu, typename Edit>
void openTextEditMenu(Edit *edit, QContextMenuEvent *event)
{
    // The cast hands the menu the Qt base type; TextBrowser goes in as a QTextEdit.
    auto *menu = new TextEditMenu(static_cast<Menu *>(edit));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->exec(event->globalPos(), true, MenuAnimationType::FadeInDropDown);
}

// ---- TextEdit ----

TextEdit::TextEdit(QWidget *parent)
    : QTextEdit(parent)
{
    initMultilineTextEdit(this, QStringLiteral("TextEdit"), &m_layer, &m_scrollDelegate);
}

void TextEdit::wheelEvent(QWheelEvent *event)
{
    if (!TextEditZoom<TextEdit>::wheel(this, event))
        QTextEdit::wheelEvent(event);
}

void TextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    openTextEditMenu<QTextEdit>(this, event);
}

void TextEdit::changeEvent(QEvent *event)
{
    QTextEdit::changeEvent(event);
    TextEditZoom<TextEdit>::fontChanged(this, event);
}

// ---- PlainTextEdit ----

PlainTextEdit::PlainTextEdit(QWidget *parent)
    : QPlainTextEdit(parent)
{
    initMultilineTextEdit(this, QStringLiteral("PlainTextEdit"), &m_layer, &m_scrollDelegate);
}

void PlainTextEdit::wheelEvent(QWheelEvent *event)
{
    if (!TextEditZoom<PlainTextEdit>::wheel(this, event))
        QPlainTextEdit::wheelEvent(event);
}

void PlainTextEdit::contextMenuEvent(QContextMenuEvent *event)
{
    openTextEditMenu<QPlainTextEdit>(this, event);
}

void PlainTextEdit::changeEvent(QEvent *event)
{
    QPlainTextEdit::changeEvent(event);
    TextEditZoom<PlainTextEdit>::fontChanged(this, event);
}

// ---- TextBrowser ----

TextBrowser::TextBrowser(QWidget *parent)
    : QTextBrowser(parent)
{
    initMultilineTextEdit(this, QStringLiteral("TextBrowser"), &m_layer, &m_scrollDelegate);
}

void TextBrowser::wheelEvent(QWheelEvent *event)
{
    if (!TextEditZoom<TextBrowser>::wheel(this, event))
        QTextBrowser::wheelEvent(event);
}

void TextBrowser::contextMenuEvent(QContextMenuEvent *event)
{
    openTextEditMenu<QTextEdit>(this, event);
}

void TextBrowser::changeEvent(QEvent *event)
{
    QTextBrowser::changeEvent(event);
    TextEditZoom<TextBrowser>::fontChanged(this, event);
}

} // namespace LumoraQt
