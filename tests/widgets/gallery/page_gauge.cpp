/*
 * Builds three gallery pages: dials, bars and rings at chosen readings, image displays that are
 * scaled, turned and mirrored, and the widget icons at two sizes. The pages share newPage(), which
 * creates page and grid together, and the first two fill the grid through put(). The image page
 * draws its own test picture into a temporary folder that lasts until the program ends, and gives
 * that folder to every widget. The icon page uses small cells that paint the icon themselves.
 */
#include "gallery_pages.h"

#include "core/logic/binding.h"
#include "runtime/hmi_widget.h"
#include "widgets/controls/widget_icon.h"
#include "widgets/widget_factory.h"

#include <QGridLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

namespace tmsl::gallery {

namespace {

// The first range has no lower bound, and the others start at 60 and 80. A reading of 70 is past
// the first start only, while 86.4 is past both.
QJsonArray gaugeRanges()
{
    return QJsonArray{QJsonObject{{"color", "#00AA00"}}, QJsonObject{{"min", 60}, {"color", "#F7B900"}},
                      QJsonObject{{"min", 80}, {"color", "#D13438"}}};
}

// The parent comes from the grid, so the grid must already be installed on its page. The result is
// used without a test, so type must be one the factory builds.
HmiWidget *put(QGridLayout *grid, int row, int column, const char *type, const QJsonObject &properties, QSize size)
{
    HmiWidget *widget = buildHmiWidget(QString::fromLatin1(type), properties, grid->parentWidget(), {});
    widget->setFixedSize(size);
    grid->addWidget(widget, row, column, Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

// Hands the grid back through the reference. The page owns it, so the caller's pointer is good
// only as long as the page lives.
QWidget *newPage(QGridLayout *&grid)
{
    auto *page = new QWidget;
    page->setAutoFillBackground(true);
    grid = new QGridLayout(page);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    return page;
}

// An icon painted at every paint, so it shows the theme in force when the picture is taken.
class IconCell : public QWidget {
public:
    IconCell(const QIcon &icon, int size, QWidget *parent) : QWidget(parent), m_icon(icon), m_size(size)
    {
        // Leaves 4 pixels on each side of the icon: a size of 16 gives a cell of 24, with the icon
        // drawn from (4, 4).
        setFixedSize(size + 8, size + 8);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        m_icon.paint(&painter, QRect(4, 4, m_size, m_size));
    }

private:
    QIcon m_icon;
    int m_size;
};

// A picture with an arrow pointing right and up, so turns and mirrors show: made once per run.
const QString &galleryImageFolder()
{
    // Being static, the folder is removed with its contents only at program exit, so image widgets
    // can load from it at any time before that. It must be declared before the initializer below,
    // which writes into it.
    static QTemporaryDir folder;
    // The initializer of a static local runs on the first call only, so later calls return the
    // path without drawing again.
    static const bool written = [] {
        QImage image(120, 60, QImage::Format_RGB32);
        image.fill(QColor(0x2D, 0x7D, 0xD2));
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The left half is yellow and the right half stays blue, so a mirrored picture can also be
        // told by its colours.
        painter.fillRect(0, 0, 60, 60, QColor(0xF7, 0xB9, 0x00));
        painter.setPen(QPen(Qt::white, 6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawLine(20, 45, 100, 45);
        // Each arrow head has a single stroke, above the shaft here and to the left of the upright
        // one. A mirrored picture therefore cannot be mistaken for a turned one.
        painter.drawLine(100, 45, 88, 33);
        painter.drawLine(20, 45, 20, 12);
        painter.drawLine(20, 12, 10, 22);
        // Ends painting before the image is saved, so the file holds every stroke.
        painter.end();
        return image.save(folder.filePath(QStringLiteral("arrow.png")));
    }();
    Q_UNUSED(written);
    static const QString path = folder.path();
    return path;
}

} // namespace

QWidget *gaugePage()
{
    QGridLayout *grid = nullptr;
    QWidget *page = newPage(grid);
    const QSize dial(180, 180);
    put(grid, 0, 0, "GaugeMeter", {{"title", "转速"}, {"unit", "rpm"}, {"value", 42.5}}, dial);
    put(grid, 0, 1, "GaugeMeter", {{"title", "温度"}, {"unit", "℃"}, {"value", 86.4}, {"colorRanges", gaugeRanges()}}, dial);
    HmiWidget *expired = put(grid, 0, 2, "GaugeMeter",
                             {{"title", "压力"}, {"unit", "bar"}, {"value", 64}, {"colorRanges", gaugeRanges()}}, dial);
    // The status is set after the build, so the dial still has its value of 64 and shows how a
    // known reading looks once it has expired.
    expired->setBindingStatus(HmiWidget::BindingStatus::Expired);
    // A long reading under ranges shrinks to fit; a small dial keeps its minimum pen.
    HmiWidget *counter = put(grid, 0, 3, "GaugeMeter",
                             {{"title", "计数"}, {"minimum", 0}, {"maximum", 1e9}, {"colorRanges", gaugeRanges()}},
                             QSize(120, 120));
    // The reading arrives as a bound value with an empty binding entry, not through the value
    // property. It lies inside the scale up to 1e9 and far above the range starts of 60 and 80.
    counter->applyBoundValue(723456789.25, BindingEntry());

    const QSize bar(250, 20);
    put(grid, 1, 0, "ProgressBar", {{"value", 0}}, bar);
    put(grid, 1, 1, "ProgressBar", {{"value", 35}}, bar);
    put(grid, 1, 2, "ProgressBar", {{"value", 70}, {"colorRanges", gaugeRanges()}}, bar);
    HmiWidget *grey = put(grid, 2, 0, "ProgressBar", {{"value", 90}, {"colorRanges", gaugeRanges()}}, bar);
    grey->setBindingStatus(HmiWidget::BindingStatus::Expired);
    put(grid, 2, 1, "ProgressBar", {{"value", 100}}, bar);

    put(grid, 3, 0, "ProgressRingDisplay", {{"value", 0}}, QSize(120, 130));
    put(grid, 3, 1, "ProgressRingDisplay", {{"label", "液位"}, {"value", 40}}, QSize(120, 130));
    put(grid, 3, 2, "ProgressRingDisplay", {{"label", "完成"}, {"value", 100}}, QSize(120, 130));
    put(grid, 3, 3, "ProgressRingDisplay", {{"label", "小"}, {"value", 75}}, QSize(80, 80));
    grid->setColumnStretch(4, 1);
    grid->setRowStretch(4, 1);
    page->resize(900, 560);
    return page;
}

QWidget *imagePage()
{
    QGridLayout *grid = nullptr;
    QWidget *page = newPage(grid);
    const QString folder = galleryImageFolder();
    const QSize box(200, 110);
    // No file called missing.png is ever written, so that face shows what the widget does when the
    // picture cannot be found.
    const QList<QJsonObject> faces{
        {{"imagePath", "arrow.png"}, {"scaleMode", "适应"}},
        {{"imagePath", "arrow.png"}, {"scaleMode", "拉伸"}},
        {{"imagePath", "arrow.png"}, {"scaleMode", "原始大小"}},
        {{"imagePath", "arrow.png"}, {"scaleMode", "适应"}, {"rotation", 30}},
        {{"imagePath", "arrow.png"}, {"scaleMode", "拉伸"}, {"rotation", 90}},
        {{"imagePath", "arrow.png"}, {"scaleMode", "适应"}, {"mirrorH", true}},
        {{"imagePath", "arrow.png"}, {"scaleMode", "原始大小"}, {"mirrorV", true}, {"rotation", 180}},
        {{"imagePath", "missing.png"}},
        {{"imagePath", ""}},
    };
    // Three faces to a row: index 7 goes to row 2, column 1. The nine faces fill rows 0 to 2,
    // which leaves row 3 and column 3 free for the stretch.
    for (int i = 0; i < faces.size(); ++i) {
        HmiWidget *widget = put(grid, i / 3, i % 3, "ImageDisplay", faces.at(i), box);
        // The image paths are bare file names, so each widget needs the folder to find them. It is
        // set after the build because it is not among the properties.
        widget->setAssetBaseDir(folder);
    }
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(3, 1);
    page->resize(700, 420);
    return page;
}

QWidget *widgetIconPage()
{
    QGridLayout *grid = nullptr;
    QWidget *page = newPage(grid);
    grid->setSpacing(4);
    const QStringList names{"button",     "text_field",  "dropdown",      "toggle",        "slider",    "spin_box",
                            "columns",    "rows",        "group_box",     "tabs",          "card",      "led",
                            "seven_segment", "progress_bar", "progress_ring", "table",       "serial_port", "panel_left",
                            "panel_left_on", "panel_right", "panel_right_on", "font",        "speed_high", "photo",
                            "layout",     "market",      "unknown"};
    int column = 0;
    for (const QString &name : names) {
        auto *caption = new QLabel(name, page);
        caption->setAlignment(Qt::AlignCenter);
        QFont small = caption->font();
        // A size in pixels keeps the captions the same whatever the screen resolution says about
        // points.
        small.setPixelSize(9);
        caption->setFont(small);
        // Each name takes three grid rows: the small icon, the large icon and the caption. The
        // counter runs over all names, so name 10 gives (10 / 9) * 3 = row 3 and column 1.
        const int row = (column / 9) * 3;
        const int at = column % 9;
        grid->addWidget(new IconCell(widgetIcon(name), 16, page), row, at, Qt::AlignCenter);
        grid->addWidget(new IconCell(widgetIcon(name), 24, page), row + 1, at, Qt::AlignCenter);
        grid->addWidget(caption, row + 2, at, Qt::AlignCenter);
        ++column;
    }
    // The 27 names fill three groups of nine, which is rows 0 to 8. A further name would start at
    // row 9, and the stretch would have to move down.
    grid->setRowStretch(9, 1);
    page->resize(760, 300);
    return page;
}

} // namespace tmsl::gallery
