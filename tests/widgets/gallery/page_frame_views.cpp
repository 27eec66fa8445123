/*
 * Shows one 21-byte sample frame in a byte view, two diagrams and two checksum previews, with a
 * strip of byte markers below and a picture of the manual send dialog beside them. The layout, the
 * bytes and the spans are written separately but describe the same frame, so a change to one has
 * to be carried into the others. The dialog picture is taken from a queued callback, because the
 * call that opens the dialog returns only after the dialog has closed.
 */
#include "gallery_pages.h"

#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/pivot/segmented_widget.h"
#include "runtime/app_dialog.h"
#include "widgets/frames/frame_bytes_view.h"
#include "widgets/frames/send_frame_fields.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QJsonArray>
#include <QLabel>
#include <QPalette>
#include <QTimer>
#include <QVBoxLayout>

namespace tmsl::gallery {

namespace {

// Header 2, a length byte at 2, a CRC16 over bytes 3.. and a footer byte.
HexFrameLayout envelopeLayout()
{
    HexFrameLayout layout;
    layout.headerSize = 2;
    layout.lengthOffset = 2;
    layout.lengthSize = 1;
    layout.checksumSize = 2;
    layout.checksumStart = 3;
    layout.footerSize = 1;
    layout.checksum = HexChecksum::Crc16Modbus;
    return layout;
}

// Every kind, six field tints, a selected field, a marked range and both coverage lines.
QByteArray sampleFrame()
{
    // The checksum stands just before the footer: 21 - 1 - 2 = 18, so bytes 18 and 19 hold E0 B7
    // and byte 20 is the footer 0D.
    return QByteArray::fromHex("AA551110010203040506070809FF00EE0077E0B70D");
}

QList<FrameByteSpan> sampleSpans(const QByteArray &frame)
{
    // The header, length, checksum and footer spans are derived from the layout and the frame
    // size; the spans added below cover bytes 3 to 16.
    QList<FrameByteSpan> spans = frameEnvelopeSpans(envelopeLayout(), frame.size());
    spans.append({QStringLiteral("identifier"), QStringLiteral("命令字"), 3, 1, FrameByteKind::Identifier, 0});
    const QStringList names{"温度 temperature", "压力", "流量", "状态", "报警", "计数"};
    // Each field takes two bytes: tint 0 covers bytes 4 and 5, tint 5 covers 14 and 15, and the
    // padding follows at 16.
    for (int tint = 0; tint < 6; ++tint)
        spans.append({names[tint], names[tint], 4 + 2 * tint, 2, FrameByteKind::Field, tint});
    spans.append({QString(), QStringLiteral("补齐"), 16, 1, FrameByteKind::Padding, 0});
    return spans;
}

// The label is returned even if the dialog was never found; it then has no picture.
QLabel *sendDialogPicture(QWidget *page)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(900, 720);
    // A palette, not a sheet: a sheet would cascade into the dialog's transparent page.
    QPalette palette = window.palette();
    palette.setColor(QPalette::Window, QColor(0x7a, 0xa6, 0xc2));
    window.setPalette(palette);
    window.setAutoFillBackground(true);
    window.show();
    // The field name with tags in it shows whether the dialog prints names as plain text or reads
    // them as markup.
    const QJsonObject config{
        {"header", "AA 55"},
        {"footer", "0D"},
        {"lengthOffset", 2},
        {"checksum", "CRC16-Modbus"},
        {"checksumStart", 2},
        {"matchBytes", "10"},
        {"matchOffset", 3},
        {"fields", QJsonArray{QJsonArray{"addr", 2, 1, "uint8"}, QJsonArray{"setpoint", 3, 2, "uint16"},
                              QJsonArray{"<b>mode</b>", 5, 1, "uint8"}}},
        {"sendRequiredFields", QJsonArray{"addr"}},
        {"sendDefaults", QJsonObject{{"addr", "1"}}}};
    const QJsonObject templates{
        {"t", QJsonObject{{"name", "变频器 设定"}, {"parser", "hex"}, {"parserConfig", config}}}};
    // The template id must be the key used in templates.
    const QJsonObject widget{{"commandMode", "HEX"}, {"sendFrameTemplateId", "t"}};
    auto *picture = new QLabel(page);
    // Queued before the dialog opens and run by the event loop the dialog waits in. The window is
    // the context object, so the callback is dropped if the window is gone first, and the captured
    // reference cannot dangle.
    QTimer::singleShot(0, &window, [&window, picture] {
        auto *dialog = window.findChild<AppDialog *>(QStringLiteral("manualSendFieldsDialog"));
        if (!dialog)
            return;
        LumoraQt::test::processEventsUntil([&] { return !dialog->graphicsEffect(); }, 1000);
        // Typing a value highlights its bytes.
        const auto edits = dialog->findChildren<LumoraQt::LineEdit *>();
        // 1500 is 0x05DC and needs two bytes, so the second edit is expected to be the one of the
        // uint16 field setpoint. With fewer than two edits the picture is taken with nothing
        // typed.
        if (edits.size() > 1)
            edits.at(1)->setText(QStringLiteral("1500"));
        // Lets pending updates from the typed value run before the window is grabbed.
        QCoreApplication::processEvents();
        picture->setPixmap(window.grab());
        // Closes the dialog so that editSendFrameFields() can return; without it the page would
        // never be finished.
        dialog->reject();
    });
    editSendFrameFields(widget, templates, QJsonObject(), &window, SendFrameAction::SendOnce);
    return picture;
}

} // namespace

QWidget *frameViewsPage()
{
    auto *page = new QWidget;
    page->resize(1400, 900);
    auto *grid = new QGridLayout(page);

    auto *column = new QVBoxLayout;
    const QByteArray frame = sampleFrame();
    auto *view = new FrameBytesView(page);
    view->setMinimumWidth(560);
    view->setFrame(frame, sampleSpans(frame), envelopeLayout());
    // The name has to be one of those in sampleSpans(); this one is the field on bytes 6 and 7.
    view->selectPart(QStringLiteral("压力"));
    view->markRange(9, 3);
    column->addWidget(view);

    auto *bytesDiagram = new FrameDiagram(page);
    bytesDiagram->bytesView()->setFrame(frame, sampleSpans(frame), envelopeLayout());
    bytesDiagram->bytesView()->selectPart(QStringLiteral("温度 temperature"));
    column->addWidget(bytesDiagram);

    auto *bitsDiagram = new FrameDiagram(page);
    bitsDiagram->bytesView()->setFrame(frame, sampleSpans(frame), envelopeLayout());
    bitsDiagram->bytesView()->selectPart(QStringLiteral("流量"));
    bitsDiagram->modeSwitch()->setCurrentItem(QStringLiteral("bits"));
    column->addWidget(bitsDiagram);

    auto *correct = new FrameCoveragePreview(page);
    // E0B7 equals the two checksum bytes in the frame, while the 1234 given to the next preview
    // does not.
    correct->setFrame(frame, envelopeLayout(), QByteArray::fromHex("E0B7"));
    column->addWidget(correct);
    auto *mismatch = new FrameCoveragePreview(page);
    mismatch->setFrame(frame, envelopeLayout(), QByteArray::fromHex("1234"));
    column->addWidget(mismatch);

    auto *markers = new QHBoxLayout;
    // The cast relies on 0 to 7 all being values of FrameByteKind, so a change to that enum must
    // be followed here.
    for (int kind = 0; kind < 8; ++kind)
        markers->addWidget(frameByteMarker(page, FrameByteKind(kind), 0));
    // Starts at 1 because the loop above already draws its markers with tint 0.
    for (int tint = 1; tint < 6; ++tint)
        markers->addWidget(frameByteMarker(page, FrameByteKind::Field, tint));
    markers->addStretch(1);
    column->addLayout(markers);
    column->addStretch(1);
    grid->addLayout(column, 0, 0);
    grid->addWidget(sendDialogPicture(page), 0, 1, Qt::AlignTop);
    return page;
}

} // namespace tmsl::gallery
