/*
 * Builds a page that sets push buttons and toggle switches side by side in one grid, so their
 * styles and states can be compared. Each widget comes from the widget factory through a local
 * helper, which turns a type name and a property object into a fixed-size widget in a grid cell.
 * Rows 0 and 1 hold the buttons, enabled and disabled, and rows 2 to 4 hold the switches as
 * unchecked, checked and disabled.
 */
#include "gallery_pages.h"

#include "runtime/hmi_widget.h"
#include "widgets/controls/button_widgets.h"
#include "widgets/widget_factory.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QJsonObject>
#include <QMouseEvent>
#include <QPushButton>
#include <QWidget>

namespace tmsl::gallery {

namespace {

// The grid must already be installed on a page, because its parent widget becomes the parent and
// owner of the new widget. The returned pointer lets a caller change the state after the build.
HmiWidget *placed(QGridLayout *grid, int row, int column, const char *type, const QJsonObject &properties,
                  QSize size)
{
    HmiWidget *widget = buildHmiWidget(QString::fromLatin1(type), properties, grid->parentWidget(), {});
    widget->setFixedSize(size);
    grid->addWidget(widget, row, column, Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

} // namespace

QWidget *buttonsPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    const QSize buttonSize(130, 36);
    const QStringList buttonStyles{QStringLiteral("标准"), QStringLiteral("强调"), QStringLiteral("轻量"),
                                   QStringLiteral("描边")};
    for (int i = 0; i < buttonStyles.size(); ++i) {
        const QString &style = buttonStyles.at(i);
        const QString caption = style + QStringLiteral("按钮");
        placed(grid, 0, i, "PushButton", QJsonObject{{"buttonStyle", style}, {"text", caption}}, buttonSize);
        placed(grid, 1, i, "PushButton",
               QJsonObject{{"buttonStyle", style}, {"text", QStringLiteral("已禁用")}, {"enabled", false}}, buttonSize);
    }
    // A hold-to-jog button while the operator holds it.
    auto *held = static_cast<PushButtonWidget *>(
        placed(grid, 0, 4, "PushButton", {{"text", QStringLiteral("点动 (按住)")}, {"triggerMode", "按住点动"}}, buttonSize));
    // Pressed as the mouse presses it, so the kit paints its pressed look; the button is not attached
    // and sends nothing.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(10, 10), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    // sendEvent delivers the press synchronously, so the event may live on the stack. No release
    // follows, which leaves the button down for the picture.
    QCoreApplication::sendEvent(held->button(), &press);

    const QSize switchSize(170, 36);
    const QStringList switchStyles{QStringLiteral("开关"), QStringLiteral("复选框"), QStringLiteral("自锁按钮"),
                                   QStringLiteral("胶囊自锁")};
    for (int i = 0; i < switchStyles.size(); ++i) {
        const QString &style = switchStyles.at(i);
        const QJsonObject base{{"switchStyle", style}, {"label", QStringLiteral("水泵")},
                               {"checkedLabel", QStringLiteral("水泵运行中")}};
        // Working on a copy keeps "checked" out of base, which the unchecked switch in row 2 uses.
        QJsonObject on = base;
        on.insert("checked", true);
        placed(grid, 2, i, "ToggleSwitch", base, switchSize);
        placed(grid, 3, i, "ToggleSwitch", on, switchSize);
        HmiWidget *disabled = placed(grid, 4, i, "ToggleSwitch", on, switchSize);
        disabled->setEnabled(false);
    }
    // Column 5 and row 5 hold no widget and take up the spare space, so the cells stay packed at
    // the top left.
    grid->setColumnStretch(5, 1);
    grid->setRowStretch(5, 1);
    page->resize(940, 300);
    return page;
}

} // namespace tmsl::gallery
