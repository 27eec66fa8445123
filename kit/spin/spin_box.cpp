#include "kit/spin/spin_box.h"

#include "kit/style_change_p.h"
#include "kit/style_sheet.h"

#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QPainter>

namespace LumoraQt {

// The helper is deleted before the Qt base dies: the base's destructor still sends events that
// the helper's widgets must not see half-destroyed.
#define LUMORA_SPIN_BOX_DEFINE(Class, QtBase, PaintBase, helperMode, role)                      \
    Class::Class(QWidget *parent)                                                              \
        : QtBase(parent)                                                                       \
        , m_helper(new SpinBoxHelper)                                                          \
    {                                                                                          \
        m_helper->init(this, SpinBoxHelper::helperMode, QStringLiteral(role));                 \
    }                                                                                          \
    Class::~Class()                                                                            \
    {                                                                                          \
        delete m_helper;                                                                       \
        m_helper = nullptr;                                                                    \
    }                                                                                          \
    void Class::setError(bool error)                                                           \
    {                                                                                          \
        if (error == m_helper->isError())                                                      \
            return;                                                                            \
        m_helper->setError(error);                                                             \
        Q_EMIT errorChanged(error);                                                            \
    }                                                                                          \
    bool Class::event(QEvent *event)                                                           \
    {                                                                                          \
        return Private::handleDeferringStyleChange(                                            \
            this, m_styleChangeDue, event, [this](QEvent *each) { return QtBase::event(each); }, \
            [](QEvent *) { return true; });                                                    \
    }                                                                                          \
    void Class::paintEvent(QPaintEvent *event)                                                 \
    {                                                                                          \
        PaintBase::paintEvent(event);                                                          \
        QPainter painter(this);                                                                \
        m_helper->drawBorderBottom(painter);                                                   \
    }                                                                                          \
    void Class::contextMenuEvent(QContextMenuEvent *event)                                     \
    {                                                                                          \
        m_helper->showContextMenu(event->pos());                                               \
        event->accept();                                                                       \
    }

#define LUMORA_COMPACT_SPIN_BOX_DEFINE(Class, QtBase, PaintBase, role)                          \
    LUMORA_SPIN_BOX_DEFINE(Class, QtBase, PaintBase, Compact, role)                            \
    void Class::focusInEvent(QFocusEvent *event)                                               \
    {                                                                                          \
        QtBase::focusInEvent(event);                                                           \
        m_helper->onFocusIn();                                                                 \
    }

LUMORA_SPIN_BOX_DEFINE(SpinBox, QSpinBox, QAbstractSpinBox, Normal, "SpinBox")
LUMORA_SPIN_BOX_DEFINE(DoubleSpinBox, QDoubleSpinBox, QAbstractSpinBox, Normal, "DoubleSpinBox")
LUMORA_SPIN_BOX_DEFINE(TimeEdit, QTimeEdit, QDateTimeEdit, Normal, "TimeEdit")
LUMORA_SPIN_BOX_DEFINE(DateEdit, QDateEdit, QDateTimeEdit, Normal, "DateEdit")
LUMORA_SPIN_BOX_DEFINE(DateTimeEdit, QDateTimeEdit, QDateTimeEdit, Normal, "DateTimeEdit")
LUMORA_COMPACT_SPIN_BOX_DEFINE(CompactSpinBox, QSpinBox, QAbstractSpinBox, "CompactSpinBox")
LUMORA_COMPACT_SPIN_BOX_DEFINE(CompactDoubleSpinBox, QDoubleSpinBox, QAbstractSpinBox, "CompactDoubleSpinBox")
LUMORA_COMPACT_SPIN_BOX_DEFINE(CompactTimeEdit, QTimeEdit, QDateTimeEdit, "CompactTimeEdit")
LUMORA_COMPACT_SPIN_BOX_DEFINE(CompactDateEdit, QDateEdit, QDateTimeEdit, "CompactDateEdit")
LUMORA_COMPACT_SPIN_BOX_DEFINE(CompactDateTimeEdit, QDateTimeEdit, QDateTimeEdit, "CompactDateTimeEdit")

#undef LUMORA_COMPACT_SPIN_BOX_DEFINE
#undef LUMORA_SPIN_BOX_DEFINE

} // namespace LumoraQt
