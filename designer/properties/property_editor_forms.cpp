// The first forms and rows of the property editor that later work completes: the project and
// binding forms, the data-source and command rows and the item form's dialog actions.
#include "designer/properties/property_editor.h"

#include "core/catalog/widget_tree.h"
#include "core/text/translation.h"
#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/properties/property_commit_rules.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/notice/info_bar.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVariant>

namespace tmsl {


} // namespace tmsl
