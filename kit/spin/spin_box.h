// The kit's ten spin boxes: the Qt integer, floating-point, time, date and date-time boxes in a
// normal form (two arrow buttons inside the right end) and a compact form (one narrow button
// opening a flyout with the arrows). Values, ranges, formats, keys and wheel are Qt's, unchanged;
// SpinBoxHelper adds the look, the error state, the focus underline and the edit menu.
//
// setReadOnly and setAccelerated hide the Qt functions of the same name, which are not virtual:
// called through a QAbstractSpinBox pointer they change only Qt's flag, and the kit buttons stay
// as they were.
#pragma once

#include "kit/spin/spin_box_helper.h"

#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QTimeEdit>

class QContextMenuEvent;
class QEvent;
class QFocusEvent;
class QPaintEvent;

// What every kit spin box adds to its Qt base. setError emits errorChanged only on a change.
#define LUMORA_SPIN_BOX_COMMON_API                                                               \
public:                                                                                          \
    bool isError() const { return m_helper->isError(); }                                         \
    void setError(bool error);                                                                   \
    bool isSymbolVisible() const { return m_helper->isSymbolVisible(); }                         \
    void setSymbolVisible(bool visible) { m_helper->setSymbolVisible(visible); }                 \
    void setReadOnly(bool readOnly) { m_helper->setReadOnly(readOnly); }                         \
    void setAccelerated(bool on) { m_helper->setAccelerated(on); }                               \
    void setCustomFocusedBorderColor(const QColor &light, const QColor &dark)                    \
    {                                                                                            \
        m_helper->setCustomFocusedBorderColor(light, dark);                                      \
    }                                                                                            \
    QColor focusedBorderColor() const { return m_helper->focusedBorderColor(); }                 \
    QHBoxLayout *hBoxLayout() const { return m_helper->hBoxLayout(); }                           \
                                                                                                 \
protected:                                                                                       \
    /* Waits with the first style change for the first polish (Private::deferStyleChange). */    \
    bool event(QEvent *event) override;                                                          \
    void paintEvent(QPaintEvent *event) override;                                                \
    void contextMenuEvent(QContextMenuEvent *event) override;                                    \
                                                                                                 \
private:                                                                                         \
    LumoraQt::SpinBoxHelper *m_helper;                                                           \
    bool m_styleChangeDue = false;

#define LUMORA_SPIN_BOX_NORMAL_API                                                               \
public:                                                                                          \
    LumoraQt::SpinButton *upButton() const { return m_helper->upButton(); }                      \
    LumoraQt::SpinButton *downButton() const { return m_helper->downButton(); }                  \
    LUMORA_SPIN_BOX_COMMON_API

#define LUMORA_SPIN_BOX_COMPACT_API                                                              \
public:                                                                                          \
    LumoraQt::CompactSpinButton *compactSpinButton() const { return m_helper->compactSpinButton(); } \
    LumoraQt::SpinFlyoutView *spinFlyoutView() const { return m_helper->spinFlyoutView(); }      \
    LumoraQt::Flyout *spinFlyout() const { return m_helper->spinFlyout(); }                      \
                                                                                                 \
protected:                                                                                       \
    /* The base handles the event first, then the flyout opens. */                              \
    void focusInEvent(QFocusEvent *event) override;                                              \
    LUMORA_SPIN_BOX_COMMON_API

namespace LumoraQt {

class SpinBox : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit SpinBox(QWidget *parent = nullptr);
    ~SpinBox() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_NORMAL_API
};

class DoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit DoubleSpinBox(QWidget *parent = nullptr);
    ~DoubleSpinBox() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_NORMAL_API
};

class TimeEdit : public QTimeEdit {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit TimeEdit(QWidget *parent = nullptr);
    ~TimeEdit() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_NORMAL_API
};

class DateEdit : public QDateEdit {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit DateEdit(QWidget *parent = nullptr);
    ~DateEdit() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_NORMAL_API
};

class DateTimeEdit : public QDateTimeEdit {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit DateTimeEdit(QWidget *parent = nullptr);
    ~DateTimeEdit() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_NORMAL_API
};

class CompactSpinBox : public QSpinBox {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit CompactSpinBox(QWidget *parent = nullptr);
    ~CompactSpinBox() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_COMPACT_API
};

class CompactDoubleSpinBox : public QDoubleSpinBox {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit CompactDoubleSpinBox(QWidget *parent = nullptr);
    ~CompactDoubleSpinBox() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_COMPACT_API
};

class CompactTimeEdit : public QTimeEdit {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit CompactTimeEdit(QWidget *parent = nullptr);
    ~CompactTimeEdit() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_COMPACT_API
};

class CompactDateEdit : public QDateEdit {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit CompactDateEdit(QWidget *parent = nullptr);
    ~CompactDateEdit() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_COMPACT_API
};

class CompactDateTimeEdit : public QDateTimeEdit {
    Q_OBJECT
    Q_PROPERTY(bool isError READ isError WRITE setError NOTIFY errorChanged)
    Q_PROPERTY(bool symbolVisible READ isSymbolVisible WRITE setSymbolVisible)
public:
    explicit CompactDateTimeEdit(QWidget *parent = nullptr);
    ~CompactDateTimeEdit() override;
Q_SIGNALS:
    void errorChanged(bool error);
    LUMORA_SPIN_BOX_COMPACT_API
};

} // namespace LumoraQt

#undef LUMORA_SPIN_BOX_COMPACT_API
#undef LUMORA_SPIN_BOX_NORMAL_API
#undef LUMORA_SPIN_BOX_COMMON_API
