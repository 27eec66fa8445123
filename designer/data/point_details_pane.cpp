/*
 * Shows the selection as a title and, for exactly one point, a name field. display picks between
 * two stack pages, 0 blank and 1 the name form, and focusField acts just while page 1 is shown. No
 * handler is connected to the field here, so typing alone changes nothing in the project.
 */
#include "designer/data/point_details_pane.h"

#include "core/text/translation.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"

#include <QFormLayout>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <utility>

namespace tmsl {

PointDetails::PointDetails(ProjectEdits edits, QWidget *parent) : QWidget(parent), m_edits(std::move(edits))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 0, 0, 0);
    m_title = new LumoraQt::StrongBodyLabel(this);
    layout->addWidget(m_title);
    m_pages = new QStackedWidget(this);
    m_pages->addWidget(new QWidget(m_pages));
    auto *single = new QWidget(m_pages);
    auto *form = new QFormLayout(single);
    form->setContentsMargins(0, 0, 0, 0);
    m_name = new LumoraQt::LineEdit(single);
    m_name->setObjectName(QStringLiteral("pointName"));
    form->addRow(translated("名称"), m_name);
    m_pages->addWidget(single);
    layout->addWidget(m_pages, 1);
}

PointDetails::~PointDetails() = default;

void PointDetails::display(const Project &, const QList<QString> &names, const QList<ProjectReference> &)
{
    m_names = names;
    if (names.size() == 1) {
        m_title->setText(names.constFirst());
        // setText would move the cursor and drop the selection, so a refresh with an unchanged
        // name leaves the field alone.
        if (m_name->text() != names.constFirst())
            m_name->setText(names.constFirst());
        m_pages->setCurrentIndex(1);
    } else {
        m_title->setText(names.isEmpty() ? translated("选择一个数据点查看详情")
                                         : translated("已选择 %1 个数据点").arg(names.size()));
        m_pages->setCurrentIndex(0);
    }
}

void PointDetails::focusField(const QString &key)
{
    // On the blank page the name field is hidden, so focus is not moved there.
    if (key == QLatin1String("name") && m_pages->currentIndex() == 1) {
        m_name->setFocus(Qt::OtherFocusReason);
        m_name->selectAll();
    }
}

} // namespace tmsl
