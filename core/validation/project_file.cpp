// Reading, checking and writing a project file. These members of Project live beside the
// preparation they run, so the document folder never reaches up to the checks.

#include "core/document/project.h"

#include "core/document/safe_path_name.h"
#include "core/io/save_file.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"
#include "core/validation/project_prepare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

#include <algorithm>

namespace tmsl {

namespace {

// A project holds a few megabytes at most; a larger file is refused before it is read, like the
// other whole-file readers, so a hostile file cannot take the memory of a whole disk.
constexpr qint64 kMaxProjectFileBytes = qint64(256) * 1024 * 1024;
// What a file that grows while it is read is read on by at a time.
constexpr qint64 kReadChunkBytes = qint64(1) * 1024 * 1024;

bool readProject(const QString &path, Project *target, QString *error, bool editing)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(error, translated("无法读取 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString()));
    const QString tooLarge = translated("无法读取 %1: %2").arg(QDir::toNativeSeparators(path), translated("文件太大"));
    if (file.size() > kMaxProjectFileBytes)
        return fail(error, tooLarge);
    // One byte more than the file holds, then on while it grew since the size check, up to one
    // byte more than allowed so that such a file is refused too. A read of the whole allowance at
    // once reserves that much memory for every file, however small.
    QByteArray bytes = file.read(file.size() + 1);
    while (bytes.size() <= kMaxProjectFileBytes && !file.atEnd()) {
        const QByteArray more = file.read(std::min(kMaxProjectFileBytes + 1 - bytes.size(), kReadChunkBytes));
        if (more.isEmpty())
            break;
        bytes += more;
    }
    if (bytes.size() > kMaxProjectFileBytes)
        return fail(error, tooLarge);
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        if (error)
            *error = translated("JSON 格式错误: %1").arg(parseError.errorString());
        return false;
    }
    if (!document.isObject()) {
        if (error)
            *error = translated("项目根节点必须是对象");
        return false;
    }
    Project fresh;
    const bool prepared = editing ? Project::fromJsonForEditing(document.object(), &fresh, error)
                                  : Project::fromJson(document.object(), &fresh, error);
    if (!prepared)
        return false;
    fresh.filePath = QFileInfo(path).absoluteFilePath();
    if (target)
        *target = std::move(fresh);
    return true;
}

bool writeProject(const QString &path, const QJsonObject &document, QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        if (error)
            *error = translated("无法写入 %1: %2").arg(QDir::toNativeSeparators(path), file.errorString());
        return false;
    }
    const QByteArray bytes = QJsonDocument(document).toJson(QJsonDocument::Indented);
    QString reason;
    if (!writeSaveFile(file, bytes, &reason))
        return fail(error, translated("保存失败: %1").arg(reason));
    return true;
}

bool prepareInto(const QJsonObject &document, Project *target, QString *error, ValidationMode mode,
                 DocumentScope scope = DocumentScope::Whole)
{
    QJsonObject copy = document;
    if (!prepareProject(copy, mode, scope, error))
        return false;
    if (target) {
        // The preparation left the widgets in the memory form, where the send conversion of
        // fromTrustedJson finds nothing to change: they are taken over as they are.
        const QJsonArray widgets = copy.take(QLatin1String("widgets")).toArray();
        *target = Project::fromTrustedJson(copy);
        target->widgets = widgets;
    }
    return true;
}

} // namespace

bool Project::load(const QString &path, Project *target, QString *error)
{
    return readProject(path, target, error, false);
}

bool Project::loadForEditing(const QString &path, Project *target, QString *error)
{
    return readProject(path, target, error, true);
}

bool Project::fromJson(const QJsonObject &document, Project *target, QString *error, DocumentScope scope)
{
    return prepareInto(document, target, error, ValidationMode::Load, scope);
}

bool Project::fromJsonForEditing(const QJsonObject &document, Project *target, QString *error)
{
    return prepareInto(document, target, error, ValidationMode::Editing);
}

bool Project::validate(const QJsonObject &document, Project *target, QString *error, DocumentScope scope)
{
    return prepareInto(document, target, error, ValidationMode::Strict, scope);
}

bool Project::save(const QString &path, QString *error) const
{
    const QJsonObject document = toJson();
    if (!validate(document, nullptr, error))
        return false;
    return writeProject(path, document, error);
}

bool Project::saveForEditing(const QString &path, QString *error) const
{
    const QJsonObject document = toJson();
    if (!fromJsonForEditing(document, nullptr, error))
        return false;
    // An unfinished design opens with any name, but is not stored with one no export can use.
    const QString nameProblem = appNameProblem(appName);
    if (!nameProblem.isEmpty())
        return fail(error, nameProblem);
    return writeProject(path, document, error);
}

} // namespace tmsl
