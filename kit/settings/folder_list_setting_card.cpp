#include "kit/settings/folder_list_setting_card.h"

#include "kit/button/button.h"
#include "kit/icon.h"
#include "kit/style_sheet.h"

#include <QHBoxLayout>
#include <QLabel>

namespace LumoraQt {

FolderItem::FolderItem(const QString &path, QWidget *parent)
    : QWidget(parent)
{
    setFixedHeight(53);
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(48, 0, 60, 0);
    layout->setSpacing(0);
    layout->setAlignment(Qt::AlignVCenter);
    m_pathLabel = new QLabel(this);
    m_pathLabel->setObjectName(QStringLiteral("titleLabel"));
    m_pathLabel->setTextFormat(Qt::PlainText);
    m_pathLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_removeButton = new ToolButton(icon(LumoraIcon::Close, Theme::Auto), this);
    LumoraStyleSheet::setRole(m_removeButton, QStringLiteral("FolderRemoveButton"));
    m_removeButton->setFixedSize(39, 29);
    m_removeButton->setIconSize(QSize(12, 12));
    m_removeButton->setToolTip(tr("Remove"));
    layout->addWidget(m_pathLabel, 0, Qt::AlignLeft | Qt::AlignVCenter);
    layout->addSpacing(16);
    layout->addStretch(1);
    layout->addWidget(m_removeButton, 0, Qt::AlignRight | Qt::AlignVCenter);
    LumoraStyleSheet::setRole(this, QStringLiteral("FolderItem"));
    setPath(path);
    connect(m_removeButton, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(m_path); });
}

void FolderItem::setPath(const QString &path)
{
    if (path == m_path)
        return;
    m_path = path;
    m_pathLabel->setText(path);
    Q_EMIT pathChanged(path);
}

} // namespace LumoraQt
