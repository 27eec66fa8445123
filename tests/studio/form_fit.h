#pragma once

// Finds what a user would see cut in a shown form: controls whose right edge lies beyond the
// widget that holds them (a scroll area's viewport without a horizontal scroll bar, a card, the
// window), label, button and line edit texts wider than the room they are painted in, a single "&"
// shown as a mnemonic, and table header sections (column and row titles) smaller than their texts. Each problem is one
// line that starts with the place and names the widget and its text.

#include "kit/config.h"
#include "kit/style_sheet.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QString>
#include <QStringList>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QStyleOptionHeader>
#include <QTextDocument>
#include <QTextLayout>
#include <QToolButton>

#include <algorithm>

namespace tmsl::test {

namespace fit {

inline QString describe(const QWidget *widget, const QString &text)
{
    QString name = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty())
        name += u'#' + widget->objectName();
    return text.isEmpty() ? name : QStringLiteral("%1 \"%2\"").arg(name, text.left(60));
}

// The text of a control as the user reads it.
inline QString shownText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return edit->text().isEmpty() ? edit->placeholderText() : edit->text();
    if (const auto *spin = qobject_cast<const QAbstractSpinBox *>(widget))
        return spin->text();
    return {};
}

// A single "&" (not "&&") turns the next letter into an underlined mnemonic.
inline bool hasMnemonic(const QString &text)
{
    for (qsizetype index = 0; index + 1 < text.size(); ++index) {
        if (text.at(index) != u'&')
            continue;
        if (text.at(index + 1) == u'&') {
            ++index;
            continue;
        }
        if (!text.at(index + 1).isSpace())
            return true;
    }
    return false;
}

inline QString withoutMnemonics(QString text)
{
    text.replace(QLatin1String("&&"), QLatin1String("\x01"));
    text.remove(u'&');
    text.replace(u'\x01', u'&');
    return text;
}

// The first ancestor that cuts the widget's right edge, or null. A viewport that can scroll
// sideways and the cells of an item view do not count: the user reaches what lies beyond them.
inline const QWidget *cuttingAncestor(const QWidget *widget)
{
    for (const QWidget *ancestor = widget->parentWidget(); ancestor; ancestor = ancestor->parentWidget()) {
        const QWidget *holder = ancestor->parentWidget();
        if (const auto *area = holder ? qobject_cast<const QAbstractScrollArea *>(holder) : nullptr;
            area && area->viewport() == ancestor) {
            if (qobject_cast<const QAbstractItemView *>(area) || area->horizontalScrollBar()->isVisible())
                return nullptr;
        }
        const int right = widget->mapTo(ancestor, QPoint(widget->width(), 0)).x();
        const int left = widget->mapTo(ancestor, QPoint(0, 0)).x();
        // A widget wholly outside (a page scrolled or slid away) is not shown cut.
        if (left < ancestor->width() && right > ancestor->width() + 1)
            return ancestor;
        if (ancestor->isWindow())
            return nullptr;
    }
    return nullptr;
}

// True when an ancestor below the nearest scroll viewport hides the widget entirely (a collapsed
// group): the user does not see it at all.
inline bool foldedAway(const QWidget *widget)
{
    for (const QWidget *ancestor = widget->parentWidget(); ancestor && !ancestor->isWindow();
         ancestor = ancestor->parentWidget()) {
        const QWidget *holder = ancestor->parentWidget();
        const auto *area = holder ? qobject_cast<const QAbstractScrollArea *>(holder) : nullptr;
        // A scroll area that never scrolls down only clips (an expanding card's body).
        if (area && area->viewport() == ancestor && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            return false;
        const int top = widget->mapTo(ancestor, QPoint(0, 0)).y();
        if (top >= ancestor->height() || top + widget->height() <= 0)
            return true;
    }
    return false;
}

// The widest line and the height the label's text needs inside the label's text room.
inline QSize labelTextNeed(const QLabel *label, int room)
{
    const QString text = label->text();
    const bool rich = label->textFormat() == Qt::RichText
                      || (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
    if (rich) {
        QTextDocument document;
        document.setDefaultFont(label->font());
        document.setDocumentMargin(0);
        document.setHtml(text);
        if (label->wordWrap())
            document.setTextWidth(room);
        return QSize(qCeil(document.idealWidth()), qCeil(document.size().height()));
    }
    const QString plain = label->buddy() ? withoutMnemonics(text) : text;
    QTextOption option;
    option.setWrapMode(label->wordWrap() ? QTextOption::WordWrap : QTextOption::NoWrap);
    qreal width = 0;
    qreal height = 0;
    const QFontMetricsF metrics(label->font());
    for (const QString &paragraph : plain.split(u'\n')) {
        QTextLayout layout(paragraph, label->font());
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(label->wordWrap() ? room : 1e6);
            width = std::max(width, line.naturalTextWidth());
            height += metrics.height();
        }
        layout.endLayout();
    }
    return QSize(qCeil(width), qCeil(height));
}

inline QString labelProblem(const QLabel *label)
{
    if (label->text().isEmpty() || label->toolTip() == label->text())
        return {};
    const int margin = label->margin();
    const QRect room = label->contentsRect().adjusted(margin, margin, -margin, -margin);
    const QSize need = labelTextNeed(label, room.width());
    if (need.width() > room.width() + 1)
        return QStringLiteral("text %1 px wide in %2 px").arg(need.width()).arg(room.width());
    if (label->wordWrap() && need.height() > room.height() + 2)
        return QStringLiteral("wrapped text %1 px high in %2 px").arg(need.height()).arg(room.height());
    return {};
}

inline QString buttonProblem(const QAbstractButton *button)
{
    const QString text = withoutMnemonics(button->text());
    if (text.isEmpty())
        return {};
    // The kit's push buttons end a squeezed text in "…"; that is fine when the tool tip has it whole.
    if (button->inherits("LumoraQt::PushButton") && button->toolTip() == button->text())
        return {};
    if (const auto *push = qobject_cast<const QPushButton *>(button)) {
        QStyleOptionButton option;
        option.initFrom(push);
        option.text = push->text();
        option.features = push->isFlat() ? QStyleOptionButton::Flat : QStyleOptionButton::None;
        QRect room = push->style()->subElementRect(QStyle::SE_PushButtonContents, &option, push);
        // The kit's buttons paint their icons themselves, in the sheet's padding; Qt's beside the text.
        if (!push->property("hasIcon").toBool() && !push->icon().isNull())
            room.setWidth(room.width() - push->iconSize().width() - 8);
        const int need = push->fontMetrics().horizontalAdvance(text);
        if (need > room.width() + 1)
            return QStringLiteral("text %1 px wide in %2 px of %3").arg(need).arg(room.width()).arg(push->width());
        return {};
    }
    if (const auto *tool = qobject_cast<const QToolButton *>(button); tool && tool->toolButtonStyle() == Qt::ToolButtonIconOnly)
        return {};
    if (button->sizeHint().width() > button->width() + 1)
        return QStringLiteral("needs %1 px, has %2 px").arg(button->sizeHint().width()).arg(button->width());
    return {};
}

// Reaches the option QLineEdit paints its frame with.
class LineEditOptions : public QLineEdit {
public:
    using QLineEdit::initStyleOption;
};

// A line edit's text against the room QLineEdit paints it in: the style's contents rectangle less
// the text margins (the kit's buttons sit in them) and Qt's 2 px on each side.
inline QString lineEditProblem(const QLineEdit *edit)
{
    const QString text = edit->displayText();
    if (text.isEmpty() || edit->toolTip() == edit->text())
        return {};
    QStyleOptionFrame option;
    (edit->*&LineEditOptions::initStyleOption)(&option);
    const QMargins margins = edit->textMargins();
    const int room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).width() - margins.left()
                     - margins.right() - 4;
    const int need = edit->fontMetrics().horizontalAdvance(text);
    if (need > room + 1)
        return QStringLiteral("text %1 px wide in %2 px").arg(need).arg(room);
    return {};
}

// Reaches the option QHeaderView paints a section with.
class HeaderOptions : public QHeaderView {
public:
    using QHeaderView::initStyleOptionForIndex;
};

// The font the kit's sheet paints header sections in: the kit's families at 13 px.
inline QFont sheetHeaderFont(const QHeaderView *header)
{
    QFont font = header->font();
    font.setFamilies(LumoraQt::Private::resolvedFontFamilies(LumoraQt::LumoraConfig::instance()->fontFamilies()));
    font.setPixelSize(13);
    return font;
}

// Row titles: each text's height against its row and its width against the header's room.
inline void verticalHeaderProblems(const QHeaderView *header, const QString &where, QStringList &problems)
{
    const QAbstractItemModel *model = header->model();
    const auto *view = qobject_cast<const QAbstractItemView *>(header->parentWidget());
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = model->headerData(section, Qt::Vertical, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // The kit's sheet paints row titles in its 13 px header font between 1 px borders and the
        // style's header margins, 5 px paddings on the sides.
        const QFontMetrics metrics(sheetHeaderFont(header));
        const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
        const QSize need(metrics.horizontalAdvance(text) + 2 * 5 + 2, metrics.height() + 2 * margin + 2);
        const QSize has(header->width(), header->sectionSize(section));
        if (need.height() > has.height() || need.width() > has.width() + 1)
            problems.append(QStringLiteral("%1: row title \"%2\" of %3 needs %4 x %5 px, has %6 x %7 px")
                                .arg(where, text, describe(view ? static_cast<const QWidget *>(view) : header, {}))
                                .arg(need.width())
                                .arg(need.height())
                                .arg(has.width())
                                .arg(has.height()));
    }
}

inline void headerProblems(const QHeaderView *header, const QString &where, QStringList &problems)
{
    const QAbstractItemModel *model = header->model();
    if (!model)
        return;
    if (header->orientation() == Qt::Vertical) {
        verticalHeaderProblems(header, where, problems);
        return;
    }
    const auto *view = qobject_cast<const QAbstractItemView *>(header->parentWidget());
    for (int section = 0; section < header->count(); ++section) {
        if (header->isSectionHidden(section))
            continue;
        const QString text = model->headerData(section, Qt::Horizontal, Qt::DisplayRole).toString();
        if (text.isEmpty())
            continue;
        // The kit's sheet paints header texts in a 13 px font inside the style's label room.
        QStyleOptionHeaderV2 option;
        (header->*&HeaderOptions::initStyleOptionForIndex)(&option, section);
        option.rect = QRect(0, 0, header->sectionSize(section), header->height());
        const int room = header->style()->subElementRect(QStyle::SE_HeaderLabel, &option, header).width();
        const QFont font = sheetHeaderFont(header);
        // The sheet's label ends about 24 px before the style's room (measured on the pictures).
        const int need = header->sectionSize(section) - room + QFontMetrics(font).horizontalAdvance(text) + 24;
        if (need > header->sectionSize(section) + 1)
            problems.append(QStringLiteral("%1: header \"%2\" of %3 needs %4 px, has %5 px")
                                .arg(where, text, describe(view ? static_cast<const QWidget *>(view) : header, {}))
                                .arg(need)
                                .arg(header->sectionSize(section)));
    }
    if (view && view->horizontalScrollBar()->isVisible() && header->stretchLastSection())
        problems.append(QStringLiteral("%1: the columns of %2 are wider than the table")
                            .arg(where, describe(view, {})));
}

} // namespace fit

inline QStringList formFitProblems(QWidget *root, const QString &where)
{
    QStringList problems;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisible() || widget->width() <= 0 || fit::foldedAway(widget))
            continue;
        if (const auto *header = qobject_cast<const QHeaderView *>(widget)) {
            fit::headerProblems(header, where, problems);
            continue;
        }
        const auto *label = qobject_cast<const QLabel *>(widget);
        const auto *button = qobject_cast<const QAbstractButton *>(widget);
        const bool control = label || button || qobject_cast<const QLineEdit *>(widget)
                             || qobject_cast<const QComboBox *>(widget) || qobject_cast<const QAbstractSpinBox *>(widget);
        if (!control)
            continue;
        // The line edit inside a combo or spin box is the outer control's business.
        if (qobject_cast<const QLineEdit *>(widget)
            && (qobject_cast<const QComboBox *>(widget->parentWidget()) || qobject_cast<const QAbstractSpinBox *>(widget->parentWidget())))
            continue;
        const QString text = fit::shownText(widget);
        if (const QWidget *cutter = fit::cuttingAncestor(widget)) {
            problems.append(QStringLiteral("%1: %2 reaches %3 px beyond %4")
                                .arg(where, fit::describe(widget, text))
                                .arg(widget->mapTo(cutter, QPoint(widget->width(), 0)).x() - cutter->width())
                                .arg(fit::describe(cutter, {})));
            continue;
        }
        QString problem;
        if (label)
            problem = fit::labelProblem(label);
        // The kit's combo boxes elide their text when squeezed.
        else if (button && !widget->inherits("LumoraQt::ComboBox") && !widget->inherits("LumoraQt::ModelComboBox"))
            problem = fit::buttonProblem(button);
        else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            problem = fit::lineEditProblem(edit);
        if ((button || (label && label->buddy() && label->textFormat() != Qt::RichText)) && fit::hasMnemonic(text))
            problems.append(QStringLiteral("%1: %2 shows a mnemonic").arg(where, fit::describe(widget, text)));
        if (!problem.isEmpty())
            problems.append(QStringLiteral("%1: %2 %3").arg(where, fit::describe(widget, text), problem));
    }
    return problems;
}

} // namespace tmsl::test
