// The frame template choice row shared by the send and receive template rows, and the way "管理…"
// reaches the project's template library: the studio's workspace when it hosts one, else the
// library dialog over a working copy of the project.
#include "designer/properties/property_editor.h"

#include "core/document/project.h"
#include "core/text/translation.h"
#include "designer/frames/template_library.h"
#include "designer/properties/connection_source_edit.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QMetaMethod>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

namespace tmsl {

void PropertyEditor::manageFrameTemplates(const LinkParser::Format &format, const QString &templateId)
{
    if (isSignalConnected(QMetaMethod::fromSignal(&PropertyEditor::workspaceRequested))) {
        Q_EMIT workspaceRequested(QStringLiteral("frames"), templateId);
        return;
    }
    if (!project)
        return;
    Project workingCopy = *project;
    workingCopy.widgets = currentWidgets(project, scene);
    bool changed = false;
    {
        const InteractionScope scope(this);
        changed = editFrameTemplateLibrary(&workingCopy, window(), format, templateId);
    }
    if (!changed)
        return;
    applyProjectDraft(workingCopy);
    Q_EMIT projectSettingsChanged(QString());
    queueRebuildKeepingScroll();
}

// The caller fills the choice box, which it finds by the row key as object name.
void PropertyEditor::addTemplateChoiceRow(QFormLayout *layout, const QString &key, const QString &label,
                                          const std::function<void(const QString &)> &choose,
                                          const std::function<void()> &manage, const std::function<void()> &multiSelect)
{
    auto *container = new QWidget(layout->parentWidget() ? layout->parentWidget() : content);
    auto *templates = new LumoraQt::ComboBox(container);
    templates->setObjectName(key);
    templates->setAccessibleName(label);
    templates->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    // Narrow enough to sit beside its button in Chinese; a longer English row goes under its label
    // instead of squeezing the box to its arrow.
    templates->setMinimumWidth(64);
    auto *manageButton = new LumoraQt::PushButton(translated("管理…"), container);
    manageButton->setObjectName(key + QLatin1String(".manage"));
    auto *buttons = new QHBoxLayout();
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(6);
    if (multiSelect) {
        auto *column = new QVBoxLayout(container);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(6);
        column->addWidget(templates);
        column->addLayout(buttons);
        auto *multiButton = new LumoraQt::PushButton(translated("多选…"), container);
        multiButton->setObjectName(QStringLiteral("chooseReceiveTemplateGroup"));
        multiButton->setAccessibleName(translated("选择接收模板组"));
        connect(multiButton, &QAbstractButton::clicked, this, [multiSelect] { multiSelect(); });
        buttons->addWidget(multiButton);
    } else {
        container->setLayout(buttons);
        buttons->addWidget(templates, 1);
    }
    buttons->addWidget(manageButton, 0);
    addRow(layout, key, label, container);
    connect(templates, &LumoraQt::ComboBox::currentIndexChanged, this, [templates, choose] {
        if (choose)
            choose(selectedValue(templates));
    });
    connect(manageButton, &QAbstractButton::clicked, this, [manage] {
        if (manage)
            manage();
    });
}

} // namespace tmsl
