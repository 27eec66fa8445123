#pragma once

#include "core/protocol/frame_templates.h"
#include "core/protocol/message.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace tmsl {

class ProjectJsonCache;
class WidgetTreeFeatures;

// How strictly a document is checked before it becomes a Project.
enum class ValidationMode {
    Load,    // a document that is to run: every reference and route is checked
    Strict,  // as Load, plus data point sources and per-channel timing curves (save, export, assistant)
    Editing, // an unfinished design: types and structure only
};

// What a document is: a whole project, or a fragment pasted into one, which may name cards and
// points it does not hold and skips the checks that need the whole project.
enum class DocumentScope { Whole, Pasted };

// The logic with trimmed declared groups and trimmed (or removed, when blank) point groups.
QJsonObject normalizedGroups(QJsonObject logic);

// One QDSN document in memory. A plain, implicitly shared value.
class Project {
public:
    QString appName = QStringLiteral("上位机");
    QString icon;
    qint32 canvasWidth = 1200;
    qint32 canvasHeight = 800;
    qint32 gridSize = 10;
    QJsonArray widgets;
    QJsonObject serial = defaultSerial();
    QJsonObject bitProfiles;
    QJsonObject logic;
    QJsonObject frameTemplates;
    QJsonObject enumTables;
    // Not stored: where the project was loaded from, and hints the studio collects while previewing.
    QString filePath;
    QHash<QString, QStringList> seenEndpoints;
    QHash<QString, Message> textSamples;

    static QJsonObject defaultSerial();

    // Folder that relative paths resolve against: the file's folder, else the current folder.
    QString assetBaseDir() const;
    // Absolute icon file, or a null text without an icon.
    QString iconPath() const;

    LinkParser::Format receiveFormat() const;
    QString parserType() const;
    QJsonObject parserConfig() const;
    // Effective receive format of one connection card (its properties).
    LinkParser::Format linkReceiveFormat(const QJsonObject &cardProperties) const;
    QStringList linkReceiveTemplateIds(const QJsonObject &cardProperties) const;
    // The one receive template of the card, or a null text for none or a group.
    QString linkReceiveTemplateId(const QJsonObject &cardProperties) const;

    // The document; empty logic, templates, enum tables, bit profiles and icon are omitted.
    QJsonObject toJson() const;
    // The same document, byte for byte, worked out with what the cache remembers of the widgets of
    // the project it converted last (and then remembering this one's); a null cache is toJson().
    QJsonObject toJson(ProjectJsonCache *cache) const;
    // Builds a project from a prepared document without checking it.
    static Project fromTrustedJson(const QJsonObject &document);
    // The lowest format version that holds these contents.
    static QString formatVersion(const QJsonArray &widgets, const QJsonObject &logic, const QJsonObject &frameTemplates,
                                 const QJsonObject &enumTables);
    // The same with the questions about the widget tree answered by tree.
    static QString formatVersion(WidgetTreeFeatures &tree, const QJsonObject &logic, const QJsonObject &frameTemplates,
                                 const QJsonObject &enumTables);

    // Loading and saving run the whole preparation; they are defined beside it
    // (core/validation/project_file.cpp).
    // Reads a file in Load mode. On failure the target is unchanged and error says why; a file over
    // 256 MiB is refused before it is read. On success the target's filePath is the file's absolute
    // path. A null target only checks.
    static bool load(const QString &path, Project *target, QString *error = nullptr);
    // The same in Editing mode.
    static bool loadForEditing(const QString &path, Project *target, QString *error = nullptr);
    // Prepares a copy of the document in Load mode and replaces the target with it (filePath and
    // hints become empty). A null target only checks.
    static bool fromJson(const QJsonObject &document, Project *target, QString *error = nullptr,
                         DocumentScope scope = DocumentScope::Whole);
    // The same in Editing mode; a null target only checks.
    static bool fromJsonForEditing(const QJsonObject &document, Project *target, QString *error = nullptr);
    // The same in Strict mode; a null target only checks.
    static bool validate(const QJsonObject &document, Project *target = nullptr, QString *error = nullptr,
                         DocumentScope scope = DocumentScope::Whole);

    // Writes the project atomically after a Strict check; a failure leaves the old file untouched.
    bool save(const QString &path, QString *error = nullptr) const;
    // The same after an Editing check.
    bool saveForEditing(const QString &path, QString *error = nullptr) const;
};

} // namespace tmsl

Q_DECLARE_METATYPE(tmsl::Project)
