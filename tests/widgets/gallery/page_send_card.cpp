#include "gallery_pages.h"

#include "core/document/project.h"
#include "kit/edit/line_edit.h"
#include "runtime/runtime_context.h"
#include "widgets/cards/data_send_card.h"
#include "widgets/data/log_box.h"
#include "widgets/widget_factory.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>

namespace tmsl::gallery {

namespace {

// A context whose project has one HEX send template "t" with two writable fields.
RuntimeContext *templateContext(QWidget *page)
{
    auto *context = new RuntimeContext(page);
    Project project;
    project.frameTemplates = QJsonObject{
        {"t", QJsonObject{{"name", "状态帧"},
                          {"parser", "hex"},
                          {"parserConfig", QJsonObject{{"header", "AA"},
                                                       {"footer", ""},
                                                       {"fixedLength", 6},
                                                       {"fields", QJsonArray{QJsonArray{"温度", 1, 2, "uint16"},
                                                                             QJsonArray{"mode", 3, 1, "uint8"}}}}}}}};
    context->configureData(project);
    return context;
}

HmiWidget *cardAt(QGridLayout *grid, int row, int column, const char *type, const QJsonObject &properties,
                  RuntimeContext *context, QSize size)
{
    HmiWidget *widget = buildHmiWidget(QString::fromLatin1(type), properties, grid->parentWidget(), {});
    widget->setFixedSize(size);
    if (context)
        widget->attach(context);
    grid->addWidget(widget, row, column, Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

} // namespace

QWidget *sendCardPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    RuntimeContext *context = templateContext(page);
    cardAt(grid, 0, 0, "DataSendCard", {{"title", "文本发送 · Text"}}, nullptr, QSize(420, 150));
    auto *hex = qobject_cast<DataSendCardWidget *>(cardAt(
        grid, 0, 1, "DataSendCard", {{"commandMode", "HEX"}, {"sendFrameTemplateId", "t"}, {"commandTargetId", "tcp1"}},
        context, QSize(420, 150)));
    hex->inputLine()->setText("01 02 03");
    cardAt(grid, 1, 0, "DataSendCard", {{"commandMode", "CAN"}, {"commandTargetId", "can"}, {"commandEndpoint", "CAN0"}},
           nullptr, QSize(420, 150));
    auto *log = qobject_cast<LogBoxWidget *>(cardAt(grid, 1, 1, "LogBox", {}, context, QSize(420, 200)));
    log->appendLog(QStringLiteral("[tcp1] 已连接: 192.168.1.20:502"), QStringLiteral("ok"));
    log->appendLog(QStringLiteral("[tcp1] 警告: 响应超时 Reply timed out"), QStringLiteral("warn"));
    log->appendLog(QStringLiteral("[tcp1] 错误: 连接被拒绝"), QStringLiteral("error"));
    log->appendLog(QStringLiteral("[tcp1/192.168.1.20:502] temp=25.0, ok=True"), QStringLiteral("info"));
    log->appendLog(QStringLiteral("[slave] 写 HR100 = 7 <b>literal</b>"), QStringLiteral("sent"));
    log->appendLog(QStringLiteral("系统 System\nsecond line"), QStringLiteral("system"));
    page->resize(880, 400);
    return page;
}

} // namespace tmsl::gallery
