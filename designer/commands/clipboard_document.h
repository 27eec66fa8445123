#pragma once

// Widgets on the clipboard: the document that copying writes and pasting reads, and the JSON steps
// around it that carry enumeration tables, re-express asset paths for another folder and pin the
// receive template a card inherits. Plain functions on JSON values: none touches the canvas, the
// clipboard or the undo history, and none fails; what they cannot read they leave alone.

#include <QDir>
#include <QJsonArray>
#include <QJsonObject>

#include <optional>

class QByteArray;

namespace tmsl {

class Project;

// The clipboard format of copied widgets; the same bytes also go on the clipboard as plain text.
inline constexpr char kWidgetsMimeType[] = "application/x-tamsel-widgets";

// Keys of the clipboard document.
inline constexpr char kClipboardVersion[] = "version";
inline constexpr char kClipboardWidgets[] = "widgets";
inline constexpr char kClipboardAssetBaseDir[] = "assetBaseDir";
inline constexpr char kClipboardFrameTemplates[] = "frameTemplates";
inline constexpr char kClipboardEnumTables[] = "enumTables";

// The document held by bytes: an object whose "widgets" is an array; with acceptPlainWidgets (text
// from the clipboard) also a bare array of widget nodes or one node (an object holding "type").
// The result has "widgets", "version" (the source's, whatever its type, else the lowest format
// version of the widgets and the source's "enumTables") and the source's "frameTemplates",
// "enumTables" and "assetBaseDir" when present; other keys are dropped. Nothing for invalid JSON
// or any other shape.
std::optional<QJsonObject> clipboardDocument(const QByteArray &bytes, bool acceptPlainWidgets);

// The tables of sourceTables that a widget at any depth names in its "enumTable" property, by name.
QJsonObject referencedEnums(const QJsonObject &sourceTables, const QJsonArray &widgets);

// The templates of library that a widget at any depth uses to receive or send with, by id.
QJsonObject referencedFrameTemplates(const QJsonObject &library, const QJsonArray &widgets);

// Copies every table of sourceTables that a widget names into targetTables, under the first free
// or identical name ("Mode", "Mode (2)", …), and points the widget at the name used. Children are
// handled the same way; length and order of every array stay as they were.
QJsonArray importEnumReferences(QJsonArray widgets, const QJsonObject &sourceTables, QJsonObject &targetTables);

// One widget's properties with every relative asset path rewritten from `from` to `to`, so that it
// names the same file: "imagePath" of "ImageDisplay"; "dbcFile" and that of every "canChannels"
// entry of "CanConfigCard"; "modbusMapFile" of the serial, UDP, MQTT and TCP cards and that of
// every "tcpTargets" entry of "TcpConfigCard". Empty, absolute and non-text values, other keys and
// other types are left as they are.
QJsonObject rebasedAssetProperties(const QString &type, QJsonObject properties, const QDir &from, const QDir &to);

// rebasedAssetProperties on every widget at any depth; a node is rewritten only when something
// changed.
QJsonArray rebasedAssets(QJsonArray widgets, const QDir &from, const QDir &to);

// Writes into "receiveFrameTemplateId" of every serial, TCP, UDP and MQTT card (at any depth) that
// names no receive template of its own the single template it inherits from the project's receive
// settings, so that the template travels with a copy. Cards inheriting none are left as they are.
QJsonArray copyTemplateReferences(const Project &project, QJsonArray widgets);

// The widgets without the "defaultPassword" of any MQTT card, at any depth: the plain-text copy is
// readable by every program, while the private clipboard record keeps the password.
QJsonArray withoutMqttPasswords(QJsonArray widgets);

} // namespace tmsl
