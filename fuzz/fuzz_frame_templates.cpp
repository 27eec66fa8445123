// A project's "frameTemplates" and a card or widget object, as a project file gives them.
#include "core/protocol/frame_templates.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>

#include <cstdint>

using namespace tmsl;

// Reads templates and a widget from one JSON document and checks what the template functions
// promise about them: send ids without blanks or repeats, entries that survive a round trip, the
// parser chosen for a group, and a rewrite that changes nothing.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)));
    const QJsonObject root = document.object();
    const QJsonObject templates = root.value(QLatin1String("frameTemplates")).toObject();
    QJsonObject widget = root.value(QLatin1String("widget")).toObject();

    const QStringList receive = FrameTemplates::receiveIds(widget);
    const QStringList send = FrameTemplates::sendIds(widget);
    // A set drops repeats, so a smaller set means an id was listed twice.
    if (QSet<QString>(send.cbegin(), send.cend()).size() != send.size() || send.contains(QString()))
        __builtin_trap();
    for (const QString &id : templates.keys()) {
        if (const auto entry = FrameTemplates::find(templates, id)) {
            // The entry is written under its own id in a fresh object and read again; finding
            // nothing there fails as well as finding something different.
            if (FrameTemplates::find(QJsonObject{{id, entry->toJson()}}, id) != entry)
                __builtin_trap();
        }
    }
    const LinkParser::Format format = FrameTemplates::linkFormat(
        templates, receive, widget.value(QLatin1String("defaultParser")).toString(),
        widget.value(QLatin1String("parserConfig")).toObject(), {QStringLiteral("line"), QJsonObject()});
    // Two or more receive templates need the group parser, whatever the widget's own parser or the
    // "line" fallback says.
    if (receive.size() >= 2 && format.parser != LinkParser::HexGroup)
        __builtin_trap();
    FrameTemplates::receiveGroupProblem(templates, widget.value(FrameTemplates::ReceiveIds));

    const QJsonObject before = widget;
    FrameTemplates::mapSendFrames(widget, [](QJsonObject &) {});
    // The callback does nothing, so a widget without a send sequence must come back equal. One
    // with a sequence may be rewritten.
    if (!before.contains(FrameTemplates::SendSequence) && widget != before)
        __builtin_trap();
    return 0;
}
