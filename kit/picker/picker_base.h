// The pop-up panel of the date and time pickers: a row of cycling columns, an accent band over the
// middle row and confirm, reset and cancel buttons; with the column buttons of a picker's face and
// the formatters that turn a column's raw values into the texts it shows.
#pragma once

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace LumoraQt {

class CycleListWidget;
class TransparentToolButton;

// Value to shown text and back. The base passes values through as text.
class PickerColumnFormatter : public QObject {
    Q_OBJECT
public:
    explicit PickerColumnFormatter(QObject *parent = nullptr);

    Q_INVOKABLE virtual QString encode(const QVariant &value) const;
    Q_INVOKABLE virtual QVariant decode(const QString &text) const;
};

// Decimal integers without padding; a text that is no number or leaves 32 bits decodes to 0.
class DigitFormatter : public PickerColumnFormatter {
    Q_OBJECT
public:
    explicit DigitFormatter(QObject *parent = nullptr);

    QString encode(const QVariant &value) const override;
    QVariant decode(const QString &text) const override;
};

// The text as a base-10 32-bit integer, 0 when it is none. Shared by the formatters.
int pickerDecodeInt(const QString &text);

// A 1 px line between columns and above the button row.
class SeparatorWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(Qt::Orientation orientation READ orientation)
public:
    explicit SeparatorWidget(Qt::Orientation orientation, QWidget *parent = nullptr);
    Qt::Orientation orientation() const { return m_orientation; }

private:
    Qt::Orientation m_orientation;
};

// The accent band over the middle row. It redraws the texts of the rows beneath it in a
// contrasting colour, so they stay readable while a column scrolls. Mouse input over the band
// is not passed to the columns.
class ItemMaskWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor lightBackgroundColor READ lightBackgroundColor WRITE setLightBackgroundColor)
    Q_PROPERTY(QColor darkBackgroundColor READ darkBackgroundColor WRITE setDarkBackgroundColor)
public:
    explicit ItemMaskWidget(const QList<CycleListWidget *> &columns, QWidget *parent = nullptr);

    QList<CycleListWidget *> listWidgets() const;
    QColor lightBackgroundColor() const { return m_lightBackgroundColor; }
    QColor darkBackgroundColor() const { return m_darkBackgroundColor; }
    // The colour of the effective theme; the accent colour when that one is invalid.
    QColor backgroundColor() const;

public Q_SLOTS:
    void setListWidgets(const QList<LumoraQt::CycleListWidget *> &widgets);
    void setLightBackgroundColor(const QColor &color);
    void setDarkBackgroundColor(const QColor &color);
    void setCustomBackgroundColor(const QColor &light, const QColor &dark);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    // Columns are the panel's children, so they may go before the mask does.
    QList<QPointer<CycleListWidget>> m_columns;
    QColor m_lightBackgroundColor;
    QColor m_darkBackgroundColor;
};

// One part of a picker's face: the column's value through its formatter, or its name while there
// is no value. Transparent for the mouse: the picker frame beneath handles clicks for the face.
class PickerColumnButton : public QPushButton {
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName)
    Q_PROPERTY(QVariant value READ value WRITE setValue)
    Q_PROPERTY(QVariant initialValue READ initialValue WRITE setInitialValue)
    Q_PROPERTY(Qt::Alignment alignment READ alignment WRITE setAlignment)
public:
    // A null formatter means the button's own plain one.
    PickerColumnButton(const QString &name, const QVariantList &items, int width,
                       Qt::Alignment alignment = Qt::AlignLeft, PickerColumnFormatter *formatter = nullptr,
                       QWidget *parent = nullptr);

    QString name() const { return m_name; }
    QVariantList rawItems() const { return m_items; }
    QVariant value() const { return m_value; }
    QVariant initialValue() const { return m_initialValue; }
    Qt::Alignment alignment() const { return m_alignment; }
    // Never null.
    PickerColumnFormatter *formatter() const;
    // The raw items as the column shows them.
    QStringList items() const;
    // Empty without a value.
    QString displayValue() const;

public Q_SLOTS:
    // Replaces the text too while the old name is showing.
    void setName(const QString &name);
    void setItems(const QVariantList &items);
    void setValue(const QVariant &value);
    void setInitialValue(const QVariant &value);
    void setAlignment(Qt::Alignment alignment);
    void setFormatter(LumoraQt::PickerColumnFormatter *formatter);

protected:
    // A press left unpolished on an enabled button shows once the button is disabled.
    void changeEvent(QEvent *event) override;

private:
    void syncDisplayText();

    QString m_name;
    QVariantList m_items;
    QVariant m_value;
    QVariant m_initialValue;
    Qt::Alignment m_alignment = Qt::AlignLeft;
    QPointer<PickerColumnFormatter> m_formatter;
    PickerColumnFormatter *m_defaultFormatter = nullptr;
};

// A frameless pop-up of columns. It reports the chosen texts (`confirmed`) or a reset, then folds
// away and deletes itself; cancel reports nothing. Holders keep it in a QPointer. A click outside
// hides it without deleting it.
class PickerPanel : public QWidget {
    Q_OBJECT
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)
    Q_PROPERTY(bool scrollButtonRepeatEnabled READ isScrollButtonRepeatEnabled WRITE setScrollButtonRepeatEnabled)
public:
    explicit PickerPanel(QWidget *parent = nullptr);
    // A panel whose own role and its view's role are the given one from the start, as
    // setPanelRole and setViewRole give them later; Qt then never parses the default roles'
    // sheets for it. An empty role keeps the defaults.
    PickerPanel(const QString &role, QWidget *parent);

    // Null or empty for an index out of range.
    CycleListWidget *column(int index) const;
    QStringList columnItems(int index) const;
    // The text of the column's current row; empty without one.
    QString columnValue(int index) const;
    QStringList value() const;

    bool isResetEnabled() const;
    bool isScrollButtonRepeatEnabled() const { return m_scrollButtonRepeatEnabled; }
    // True once a button started the fold-away; further button clicks do nothing.
    bool isClosing() const { return m_closing; }

    QFrame *view() const { return m_view; }
    ItemMaskWidget *itemMaskWidget() const { return m_itemMask; }
    SeparatorWidget *horizontalSeparatorWidget() const { return m_separator; }
    QHBoxLayout *listLayout() const { return m_listLayout; }
    QHBoxLayout *buttonLayout() const { return m_buttonLayout; }
    QVBoxLayout *viewLayout() const { return m_viewLayout; }
    QList<CycleListWidget *> listWidgets() const { return m_columns; }
    TransparentToolButton *yesButton() const { return m_yesButton; }
    // Built when first asked for here or enabled.
    TransparentToolButton *resetButton() const;
    TransparentToolButton *cancelButton() const { return m_cancelButton; }

    // Where exec places the panel for a requested global point: the view's left edge on x, the
    // panel 4 px above y, kept inside the available area of the point's screen.
    QPoint clampedPosition(const QPoint &position) const;
    // Shows the panel and returns at once; animated, it unfolds from its middle row.
    void exec(const QPoint &position, bool animated = true);
    // Folds the panel to its middle third while fading it out, then deletes it.
    void fadeOut();
    // The reveal mask for an animation value from 0 to 1.
    void updateAnimationMask(double value);

public Q_SLOTS:
    void addColumn(const QStringList &items, int width, Qt::Alignment alignment = Qt::AlignCenter);
    void setPanelRole(const QString &role);
    void setViewRole(const QString &role);
    // Only a list with one text per column is taken.
    void setValue(const QStringList &value);
    // Keeps the chosen text when the new items still hold it, else takes the last item.
    void setColumnItems(int index, const QStringList &items);
    void setColumnValue(int index, const QString &value);
    void setResetEnabled(bool enabled);
    void setScrollButtonRepeatEnabled(bool enabled);
    void setSelectedBackgroundColor(const QColor &light, const QColor &dark);

Q_SIGNALS:
    void confirmed(const QStringList &value);
    void resetted();
    void columnValueChanged(int index, const QString &value);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    TransparentToolButton *ensureResetButton();

    QFrame *m_view = nullptr;
    ItemMaskWidget *m_itemMask = nullptr;
    SeparatorWidget *m_separator = nullptr;
    QHBoxLayout *m_mainLayout = nullptr;
    QHBoxLayout *m_listLayout = nullptr;
    QHBoxLayout *m_buttonLayout = nullptr;
    QVBoxLayout *m_viewLayout = nullptr;
    QList<CycleListWidget *> m_columns;
    TransparentToolButton *m_yesButton = nullptr;
    TransparentToolButton *m_resetButton = nullptr;
    TransparentToolButton *m_cancelButton = nullptr;
    bool m_scrollButtonRepeatEnabled = true;
    bool m_closing = false;
};

} // namespace LumoraQt
