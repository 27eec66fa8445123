/*
 * Builds two gallery pages of editable fields: line edits under different input rules, and combo
 * boxes in three selection styles. Each page installs its grid first, because placed() takes the
 * parent of every widget from the grid. One extra column and one extra row take up the spare
 * space, so the fixed-size fields stay packed at the top left. The page is returned without a
 * parent, so the caller owns it, and the widgets go with it.
 */
#include "gallery_pages.h"

#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "runtime/hmi_widget.h"
#include "widgets/controls/edit_widgets.h"
#include "widgets/widget_factory.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QWidget>

namespace tmsl::gallery {

namespace {

HmiWidget *placed(QGridLayout *grid, int row, int column, const char *type, const QJsonObject &properties,
                  QSize size)
{
    // The page is the parent of the new widget. The result is used at once, so type must be a name
    // the factory can build.
    HmiWidget *widget = buildHmiWidget(QString::fromLatin1(type), properties, grid->parentWidget(), {});
    widget->setFixedSize(size);
    grid->addWidget(widget, row, column, Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

// A tool tip does not show in a still picture: its text goes under the field instead.
void showToolTipBelow(QGridLayout *grid, int row, int column, HmiWidget *widget)
{
    // The cast is unchecked, so only a widget built from the "LineEdit" type may be passed in.
    auto *edit = static_cast<LineEditWidget *>(widget)->lineEdit();
    // The tip is copied once, at this moment; a tool tip that changes later does not reach the
    // label.
    auto *tip = new LumoraQt::CaptionLabel(edit->toolTip(), grid->parentWidget());
    tip->setTextFormat(Qt::PlainText);
    grid->addWidget(tip, row, column, Qt::AlignLeft | Qt::AlignTop);
}

QJsonArray modeOptions()
{
    return QJsonArray{QJsonObject{{"label", "自动"}, {"value", "1"}}, QJsonObject{{"label", "手动"}, {"value", "2"}},
                      QJsonObject{{"label", "维护模式"}, {"value", "3"}}};
}

} // namespace

QWidget *lineEditPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    const QSize size(260, 36);
    placed(grid, 0, 0, "LineEdit", {}, size);
    placed(grid, 0, 1, "LineEdit", {{"title", "设定值"}, {"text", "42"}, {"inputType", "integer"}}, size);
    // 150 lies above inputMax 100 with outOfRange set to clamp, so this field shows how an excess
    // value is presented.
    HmiWidget *clamped = placed(grid, 1, 0, "LineEdit",
                                {{"title", "转速"}, {"text", "150"}, {"inputType", "integer"}, {"inputMax", 100},
                                 {"outOfRange", "clamp"}, {"inputHint", "范围 0 到 100"}},
                                size);
    showToolTipBelow(grid, 2, 0, clamped);
    // "abc" cannot be read as a decimal, which makes this the case of text that does not fit its
    // input type.
    HmiWidget *rejected = placed(grid, 1, 1, "LineEdit",
                                 {{"title", "比例"}, {"text", "abc"}, {"inputType", "decimal"}}, size);
    showToolTipBelow(grid, 2, 1, rejected);
    // A long title beside a narrow field.
    placed(grid, 3, 0, "LineEdit", {{"title", "工程参数一个很长的标题"}, {"placeholderText", "请输入..."}}, size);
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
    page->resize(600, 240);
    return page;
}

QWidget *comboBoxPage()
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    const char *styles[] = {"下拉框", "分段", "单选组"};
    for (int row = 0; row < 3; ++row) {
        // The second option is chosen in each style, so the three rows can be compared directly.
        const QJsonObject chosen{{"selectionStyle", styles[row]}, {"options", modeOptions()}, {"currentIndex", 1}};
        placed(grid, row, 0, "ComboBox", chosen, QSize(260, 36));
        // Without a selection: an enumeration table whose data is waiting.
        HmiWidget *waiting = placed(grid, row, 1, "ComboBox",
                                    {{"selectionStyle", styles[row]}, {"enumTable", "模式"}}, QSize(260, 36));
        // The key must equal the enumTable property above. The text holds one value=label pair per
        // line, the same three pairs as modeOptions().
        waiting->setEnumTables(QJsonObject{{"模式", "1=自动\n2=手动\n3=维护模式"}});
        waiting->setBindingStatus(HmiWidget::BindingStatus::Waiting);
    }
    // More options than fit: the choice is scrolled into view.
    QJsonArray many;
    // Gives the labels 档位1 to 档位8 with the values "1" to "8". Of these eight entries index 7 is
    // the last and index 6 the one before it.
    for (int i = 1; i <= 8; ++i)
        many.append(QJsonObject{{"label", QStringLiteral("档位%1").arg(i)}, {"value", QString::number(i)}});
    placed(grid, 3, 0, "ComboBox", {{"selectionStyle", "单选组"}, {"options", many}, {"currentIndex", 7}},
           QSize(260, 36));
    placed(grid, 3, 1, "ComboBox", {{"selectionStyle", "分段"}, {"options", many}, {"currentIndex", 6}},
           QSize(260, 36));
    grid->setColumnStretch(2, 1);
    grid->setRowStretch(4, 1);
    page->resize(600, 260);
    return page;
}

} // namespace tmsl::gallery
