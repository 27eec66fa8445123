/*
 * Fills a grid with kit buttons, one row per class, across columns of states or statuses.
 * buttonPage() hands buttonPageRow() a factory for a class, and that helper builds a separate
 * button for each state; the local statusRow does the same for the five statuses. Both kinds of
 * row share one running row number, which has to move on after each row or the next one lands in
 * the same cells. The page is returned without a parent, so the caller owns it and, through it,
 * the buttons.
 */
#include "gallery_pages.h"

#include "kit/button/button.h"
#include "kit/button/chip.h"
#include "kit/button/drop_down_button.h"
#include "kit/button/split_button.h"
#include "kit/button/status_button.h"
#include "kit/icon.h"
#include "kit/menu/round_menu.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>

#include <functional>

namespace LumoraQt::gallery {

namespace {

// Two colours, so a recoloured silhouette is easy to tell from the original.
QIcon buttonPageColouredIcon()
{
    // A new QPixmap has undefined content, so it is made transparent before the shapes are drawn.
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(QStringLiteral("#e81123")));
    painter.drawEllipse(QRectF(2, 2, 28, 28));
    // The square is drawn after the circle and lies inside it: it covers 10 to 22 and the circle 2
    // to 30, both centred on 16. In the opposite order the circle would hide it.
    painter.setBrush(QColor(QStringLiteral("#107c10")));
    painter.drawRect(QRectF(10, 10, 12, 12));
    return QIcon(pixmap);
}

QIcon buttonPageKitIcon()
{
    return icon(LumoraIcon::Send);
}

using ButtonFactory = std::function<QAbstractButton *(QWidget *)>;

// One row: the variant normal, disabled, checked (when checkable) and held down.
void buttonPageRow(QGridLayout *grid, int row, const QString &name, const ButtonFactory &make)
{
    // The label needs no parent here: addWidget() hands it to the widget the grid is installed on.
    auto *label = new QLabel(name);
    grid->addWidget(label, row, 0);
    // Column 0 of the grid holds the name, so state 0 (normal) goes to grid column 1 and state 3
    // (held down) to grid column 4.
    for (int column = 0; column < 4; ++column) {
        // Each state gets a fresh button, so disabling or checking one leaves its neighbours
        // alone. grid->parentWidget() is null until the grid is installed on a widget, so the
        // caller has to do that first.
        QAbstractButton *button = make(grid->parentWidget());
        if (column == 1)
            button->setEnabled(false);
        if (column == 2) {
            // Whether a class is checkable is only known once a button exists. A button that is
            // not gets deleted, since it is already a child of the page and would otherwise stay
            // there outside the grid; its cell remains empty and the held-down button keeps its
            // column.
            if (!button->isCheckable()) {
                delete button;
                continue;
            }
            button->setChecked(true);
        }
        // setDown() changes the look alone: it emits neither pressed() nor clicked(), so no action
        // or menu is triggered while the page is built.
        if (column == 3)
            button->setDown(true);
        grid->addWidget(button, row, column + 1);
    }
}

} // namespace

QWidget *buttonPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setHorizontalSpacing(12);
    int row = 0;
    int column = 0;
    // Five titles for grid columns 0 to 4: the first sits above the class names, and "held down"
    // ends up in column 4, where buttonPageRow() puts that state.
    for (const char *title : {"", "normal", "disabled", "checked", "held down"})
        grid->addWidget(new QLabel(QString::fromLatin1(title)), row, column++);
    ++row;
    const QString text = QStringLiteral("发送 Send");
    // The two-colour icon goes to the primary classes and to TogglePushButton and
    // ToggleToolButton; the remaining rows with icons use the kit icon.
    const QIcon coloured = buttonPageColouredIcon();
    const QIcon kit = buttonPageKitIcon();
    // One menu serves both the DropDownPushButton row and the first split button. As a child of
    // the page it outlives any single button that buttonPageRow() deletes.
    auto *menu = new RoundMenu(page);
    menu->addAction(QStringLiteral("Option"));

    // row++ passes the current row and leaves the counter on the next one. The factories capture
    // locals by reference, which holds because buttonPageRow() calls them before it returns and
    // does not keep them.
    buttonPageRow(grid, row++, QStringLiteral("PushButton"), [&](QWidget *p) { return new PushButton(kit, text, p); });
    buttonPageRow(grid, row++, QStringLiteral("ToolButton"), [&](QWidget *p) { return new ToolButton(kit, p); });
    buttonPageRow(grid, row++, QStringLiteral("PrimaryPushButton"),
                  [&](QWidget *p) { return new PrimaryPushButton(coloured, text, p); });
    buttonPageRow(grid, row++, QStringLiteral("PrimaryToolButton"), [&](QWidget *p) { return new PrimaryToolButton(coloured, p); });
    buttonPageRow(grid, row++, QStringLiteral("TransparentPushButton"),
                  [&](QWidget *p) { return new TransparentPushButton(kit, text, p); });
    buttonPageRow(grid, row++, QStringLiteral("TransparentToolButton"),
                  [&](QWidget *p) { return new TransparentToolButton(kit, p); });
    buttonPageRow(grid, row++, QStringLiteral("TogglePushButton"),
                  [&](QWidget *p) { return new TogglePushButton(coloured, text, p); });
    buttonPageRow(grid, row++, QStringLiteral("ToggleToolButton"), [&](QWidget *p) { return new ToggleToolButton(coloured, p); });
    buttonPageRow(grid, row++, QStringLiteral("TransparentTogglePushButton"),
                  [&](QWidget *p) { return new TransparentTogglePushButton(kit, text, p); });
    buttonPageRow(grid, row++, QStringLiteral("TransparentToggleToolButton"),
                  [&](QWidget *p) { return new TransparentToggleToolButton(kit, p); });
    buttonPageRow(grid, row++, QStringLiteral("PillPushButton"), [&](QWidget *p) { return new PillPushButton(kit, text, p); });
    buttonPageRow(grid, row++, QStringLiteral("PillToolButton"), [&](QWidget *p) { return new PillToolButton(kit, p); });
    buttonPageRow(grid, row++, QStringLiteral("DropDownPushButton"), [&](QWidget *p) {
        auto *button = new DropDownPushButton(kit, text, p);
        button->setMenu(menu);
        return button;
    });
    // This and the following drop-down rows set no menu; they show just the closed button.
    buttonPageRow(grid, row++, QStringLiteral("DropDownToolButton"), [&](QWidget *p) { return new DropDownToolButton(kit, p); });
    buttonPageRow(grid, row++, QStringLiteral("TransparentDropDownPushButton"),
                  [&](QWidget *p) { return new TransparentDropDownPushButton(kit, text, p); });
    buttonPageRow(grid, row++, QStringLiteral("PrimaryDropDownPushButton"),
                  [&](QWidget *p) { return new PrimaryDropDownPushButton(coloured, text, p); });
    buttonPageRow(grid, row++, QStringLiteral("PrimaryDropDownToolButton"),
                  [&](QWidget *p) { return new PrimaryDropDownToolButton(coloured, p); });

    // The four split classes stand side by side in columns 1 to 4 of a single row, so the state
    // titles at the top do not apply to them. The row is used by several addWidget() calls and is
    // therefore advanced by hand afterwards.
    auto *splits = new QLabel(QStringLiteral("Split buttons"));
    grid->addWidget(splits, row, 0);
    auto *split = new SplitPushButton(kit, text, page);
    split->setFlyout(menu);
    grid->addWidget(split, row, 1);
    grid->addWidget(new SplitToolButton(kit, page), row, 2);
    grid->addWidget(new PrimarySplitPushButton(coloured, text, page), row, 3);
    grid->addWidget(new PrimarySplitToolButton(coloured, page), row, 4);
    ++row;

    // statuses and words are matched by index, so both lists must keep the same length and order:
    // index 2 pairs Attention with "注意" and goes to grid column 3. A status without a word would
    // make words.at() run past the end.
    const QList<ButtonStatus> statuses{ButtonStatus::Information, ButtonStatus::Success, ButtonStatus::Attention,
                                       ButtonStatus::Warning, ButtonStatus::Error};
    const QStringList words{QStringLiteral("信息"), QStringLiteral("成功"), QStringLiteral("注意"), QStringLiteral("警告"),
                            QStringLiteral("错误")};
    // Captures row by reference and advances it itself, so its callers pass no row number. Five
    // statuses fill columns 1 to 5, one column more than the state titles cover.
    const auto statusRow = [&](const QString &name, const std::function<QWidget *(ButtonStatus, const QString &)> &make) {
        grid->addWidget(new QLabel(name), row, 0);
        for (int index = 0; index < statuses.size(); ++index)
            grid->addWidget(make(statuses.at(index), words.at(index)), row, index + 1);
        ++row;
    };
    statusRow(QStringLiteral("FilledPushButton"), [&](ButtonStatus status, const QString &word) {
        auto *button = new FilledPushButton(kit, word, page);
        button->setStatus(status);
        return button;
    });
    statusRow(QStringLiteral("OutlinedPushButton (checked)"), [&](ButtonStatus status, const QString &word) {
        auto *button = new OutlinedPushButton(kit, word, page);
        button->setStatus(status);
        button->setChecked(true);
        return button;
    });
    statusRow(QStringLiteral("TextPushButton"), [&](ButtonStatus status, const QString &word) {
        auto *button = new TextPushButton(kit, word, page);
        button->setStatus(status);
        return button;
    });
    statusRow(QStringLiteral("LuminaPushButton"), [&](ButtonStatus status, const QString &word) {
        auto *button = new LuminaPushButton(kit, word, page);
        button->setStatus(status);
        return button;
    });
    // A grid cell takes one widget per status here, so the three tool buttons are wrapped in a
    // box. Its layout margins are zero to keep the buttons in line with the cells of the other
    // rows. The status word is ignored, because these buttons carry an icon alone.
    statusRow(QStringLiteral("Filled / Outlined / Text tool"), [&](ButtonStatus status, const QString &) -> QWidget * {
        auto *box = new QWidget(page);
        auto *layout = new QHBoxLayout(box);
        layout->setContentsMargins(0, 0, 0, 0);
        auto *filled = new FilledToolButton(kit, box);
        filled->setStatus(status);
        auto *outlined = new OutlinedToolButton(kit, box);
        outlined->setStatus(status);
        auto *textTool = new TextToolButton(kit, box);
        textTool->setStatus(status);
        layout->addWidget(filled);
        layout->addWidget(outlined);
        layout->addWidget(textTool);
        return box;
    });
    statusRow(QStringLiteral("Chip"), [&](ButtonStatus status, const QString &word) {
        auto *chip = new Chip(kit, word, page);
        chip->setStatus(status);
        return chip;
    });
    statusRow(QStringLiteral("Tag"), [&](ButtonStatus status, const QString &word) {
        auto *tag = new Tag(word, page);
        tag->setStatus(status);
        return tag;
    });
    // statusRow has moved the shared counter on, so row++ continues directly below the Tag row.
    buttonPageRow(grid, row++, QStringLiteral("RoundPushButton"), [&](QWidget *p) { return new RoundPushButton(kit, text, p); });
    buttonPageRow(grid, row++, QStringLiteral("HyperlinkButton"), [&](QWidget *p) {
        return new HyperlinkButton(kit, QStringLiteral("https://example.com"), QStringLiteral("帮助 Help"), p);
    });
    buttonPageRow(grid, row++, QStringLiteral("HyperlinkToolButton / RoundToolButton"), [&](QWidget *p) -> QAbstractButton * {
        return new HyperlinkToolButton(kit, QStringLiteral("https://example.com"), p);
    });
    return page;
}

} // namespace LumoraQt::gallery
