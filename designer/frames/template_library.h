#pragma once

// The project's frame template library: a table of the shared templates with buttons to create,
// edit and delete them, as a panel of the data workspace and as a modal dialog.

#include "core/protocol/parser.h"
#include "designer/commands/project_edits.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace tmsl {

class Project;

// Every change is one edit through the handle; the panel keeps no copy of the project.
class FrameTemplateLibrary : public QWidget {
    Q_OBJECT
public:
    FrameTemplateLibrary(ProjectEdits edits, QWidget *parent, const LinkParser::Format &defaultFormat);
    ~FrameTemplateLibrary() override;

    // Reloads the rows from a fresh snapshot and selects id; an empty id keeps the current row's
    // template.
    void refresh(const QString &id);

private:
    std::function<void(const QString &)> m_refresh;
};

FrameTemplateLibrary *createFrameTemplateLibrary(ProjectEdits edits, QWidget *parent,
                                                 const LinkParser::Format &defaultFormat);

// The library as a modal dialog over a copy of *project; true when the copy replaced *project
// (OK after a change).
bool editFrameTemplateLibrary(Project *project, QWidget *parent, const LinkParser::Format &defaultFormat,
                              const QString &selectedId);

// Template ids in display order: by name, locale-aware.
QList<QString> sortedFrameTemplateIds(const QJsonObject &frameTemplates);

// The kind column: "HEX" for the parser "hex" only, else "文本 / JSON".
QString frameTemplateKindLabel(const QString &parser);

} // namespace tmsl
