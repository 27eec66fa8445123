// Setting cards: the rows of a settings page (icon, title, one-line description and an action
// area at the right) and the group that stacks them under a title, plus the ready-made cards
// with a push button, a link, a switch or a slider.
#pragma once

#include "kit/icon.h"
#include "kit/label/icon_widget.h"

#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLayoutItem>
#include <QPointer>
#include <QUrl>

class QHBoxLayout;
class QPaintEvent;
class QPainter;
class QLineF;
class QRect;
class QRectF;
class QPushButton;
class QSpacerItem;
class QVBoxLayout;

namespace LumoraQt {

class AcrylicComboBox;
class ComboBox;
class ExpandLayout;
class HyperlinkButton;
class OptionsConfigItem;
class Slider;
class SwitchButton;

namespace Private {
// Clips painter to the rectangle that event repaints, where nothing scales between the widget and
// its device so the clip keeps every pixel painted: within a clip rectangle Qt's raster engine
// blends thin outlines and fills straight into the pixels instead of through the painted region's
// spans, several times faster, with the same pixels.
// Returns whether it clipped.
bool clipToRepaintedRect(QPainter &painter, const QPaintEvent *event);
// Strokes what painter.drawRoundedRect(rect, radius, radius) strokes with the painter's pen, whose
// brush must be none, leaving out the sides and corners wholly outside clip: Qt's thin-line stroker walks
// every pixel of an outline, clipped away or not. Each part is stroked as within the whole
// outline, so the pixels inside clip are the same; pass the rectangle the painter is clipped to.
void strokeRoundedOutline(QPainter &painter, const QRectF &rect, qreal radius, const QRect &clip);
// Draws what painter.drawLine(line) draws; a long horizontal antialiased line between whole
// pixels goes as the pixels the stroker leaves, kept from its first drawing, several times faster.
void drawThinLine(QPainter &painter, const QLineF &line);
} // namespace Private

// The label that draws a card's icon, at 0.36 opacity while disabled.
class SettingIconLabel : public QLabel {
    Q_OBJECT
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// An icon widget that draws its icon at 0.36 opacity while disabled; the group rows use it.
class SettingIconWidget : public IconWidget {
    Q_OBJECT
public:
    explicit SettingIconWidget(const QIcon &icon, QWidget *parent = nullptr);
    explicit SettingIconWidget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// Adds the 16 px right margin of a card only while its action area holds something.
class TrailingSpace : public QLayoutItem {
public:
    explicit TrailingSpace(QHBoxLayout *actionLayout);

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    QSize maximumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect &rect) override;
    QRect geometry() const override;
    bool isEmpty() const override;

private:
    QHBoxLayout *m_actionLayout;
    QRect m_geometry;
};

// Fixed 50 px high, 70 px while it has a description. Derived cards and callers put their
// controls into actionLayout().
class SettingCard : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString content READ content WRITE setContent NOTIFY contentChanged)
public:
    SettingCard(const QIcon &icon, const QString &title, const QString &content = QString(),
                QWidget *parent = nullptr);
    SettingCard(LumoraIcon icon, const QString &title, const QString &content = QString(), QWidget *parent = nullptr);
    SettingCard(const QString &title, const QString &content = QString(), QWidget *parent = nullptr);
    explicit SettingCard(QWidget *parent = nullptr);

    QString title() const;
    QString content() const;
    QIcon icon() const { return m_icon; }
    QSize iconSize() const { return m_iconSize; }

    SettingIconLabel *iconLabel() const { return m_iconLabel; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    QVBoxLayout *outerLayout() const { return m_outerLayout; }
    QHBoxLayout *mainLayout() const { return m_mainLayout; }
    QVBoxLayout *textLayout() const { return m_textLayout; }
    QHBoxLayout *actionLayout() const { return m_actionLayout; }

public Q_SLOTS:
    // Each emits only for a real change.
    void setTitle(const QString &title);
    void setContent(const QString &content);
    // An icon with the cache key of the current one changes nothing.
    void setIcon(const QIcon &icon);
    void setIcon(LumoraIcon icon);
    // Ignored when a side is negative.
    void setIconSize(const QSize &size);

Q_SIGNALS:
    void titleChanged(const QString &title);
    void contentChanged(const QString &content);

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void init();
    void refreshIcon();
    void updateContentVisibility();

    QIcon m_icon;
    QSize m_iconSize{16, 16};
    SettingIconLabel *m_iconLabel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    QSpacerItem *m_iconGap = nullptr;
    QVBoxLayout *m_outerLayout = nullptr;
    QHBoxLayout *m_mainLayout = nullptr;
    QVBoxLayout *m_textLayout = nullptr;
    QHBoxLayout *m_actionLayout = nullptr;
};

// Cards stacked 2 px apart under a 20 px title; the group's height follows its cards.
class SettingCardGroup : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
public:
    explicit SettingCardGroup(const QString &title, QWidget *parent = nullptr);

    QString title() const;
    QLabel *titleLabel() const { return m_titleLabel; }
    ExpandLayout *cardLayout() const { return m_cardLayout; }
    // The widgets of the card layout, in order.
    QList<QWidget *> cards() const;

public Q_SLOTS:
    void setTitle(const QString &title);
    // A null card is ignored; the card is re-parented to the group.
    void addSettingCard(QWidget *card);
    void addSettingCards(const QList<QWidget *> &cards);
    // Height 46 plus the cards' stacked height at the current width.
    void adjustSize();

Q_SIGNALS:
    void titleChanged(const QString &title);

private:
    QLabel *m_titleLabel = nullptr;
    ExpandLayout *m_cardLayout = nullptr;
};

class PushSettingCard : public SettingCard {
    Q_OBJECT
public:
    enum class ButtonStyle { Default = 0, Primary = 1 };
    Q_ENUM(ButtonStyle)

    PushSettingCard(ButtonStyle style, const QString &text, const QIcon &icon, const QString &title,
                    const QString &content = QString(), QWidget *parent = nullptr);
    PushSettingCard(ButtonStyle style, const QString &text, LumoraIcon icon, const QString &title,
                    const QString &content = QString(), QWidget *parent = nullptr);
    PushSettingCard(const QString &text, const QIcon &icon, const QString &title, const QString &content = QString(),
                    QWidget *parent = nullptr);
    PushSettingCard(const QString &text, LumoraIcon icon, const QString &title, const QString &content = QString(),
                    QWidget *parent = nullptr);

    QPushButton *button() const { return m_button; }

Q_SIGNALS:
    void clicked();

private:
    QPushButton *m_button = nullptr;
};

class PrimaryPushSettingCard : public PushSettingCard {
    Q_OBJECT
public:
    PrimaryPushSettingCard(const QString &text, const QIcon &icon, const QString &title,
                           const QString &content = QString(), QWidget *parent = nullptr);
    PrimaryPushSettingCard(const QString &text, LumoraIcon icon, const QString &title,
                           const QString &content = QString(), QWidget *parent = nullptr);
};

class HyperlinkCard : public SettingCard {
    Q_OBJECT
    Q_PROPERTY(QUrl url READ url WRITE setUrl)
public:
    HyperlinkCard(const QUrl &url, const QString &text, const QIcon &icon, const QString &title,
                  const QString &content = QString(), QWidget *parent = nullptr);
    HyperlinkCard(const QUrl &url, const QString &text, LumoraIcon icon, const QString &title,
                  const QString &content = QString(), QWidget *parent = nullptr);
    // The text is read in tolerant mode.
    HyperlinkCard(const QString &url, const QString &text, const QIcon &icon, const QString &title,
                  const QString &content = QString(), QWidget *parent = nullptr);
    HyperlinkCard(const QString &url, const QString &text, LumoraIcon icon, const QString &title,
                  const QString &content = QString(), QWidget *parent = nullptr);

    HyperlinkButton *linkButton() const { return m_linkButton; }
    QUrl url() const;

public Q_SLOTS:
    void setUrl(const QUrl &url);
    void setUrl(const QString &url);

private:
    HyperlinkButton *m_linkButton = nullptr;
};

class SwitchSettingCard : public SettingCard {
    Q_OBJECT
    Q_PROPERTY(bool checked READ isChecked WRITE setChecked NOTIFY checkedChanged)
public:
    SwitchSettingCard(const QIcon &icon, const QString &title, const QString &content = QString(),
                      QWidget *parent = nullptr);
    SwitchSettingCard(LumoraIcon icon, const QString &title, const QString &content = QString(),
                      QWidget *parent = nullptr);

    SwitchButton *switchButton() const { return m_switchButton; }
    bool isChecked() const;

public Q_SLOTS:
    void setChecked(bool checked);

Q_SIGNALS:
    void checkedChanged(bool checked);

private:
    SwitchButton *m_switchButton = nullptr;
};

class RangeSettingCard : public SettingCard {
    Q_OBJECT
    Q_PROPERTY(int value READ value WRITE setValue NOTIFY valueChanged)
public:
    RangeSettingCard(int minimum, int maximum, int value, const QIcon &icon, const QString &title,
                     const QString &content = QString(), QWidget *parent = nullptr);
    RangeSettingCard(int minimum, int maximum, int value, LumoraIcon icon, const QString &title,
                     const QString &content = QString(), QWidget *parent = nullptr);
    // Range 0..100 at value 0.
    RangeSettingCard(const QIcon &icon, const QString &title, const QString &content = QString(),
                     QWidget *parent = nullptr);
    RangeSettingCard(LumoraIcon icon, const QString &title, const QString &content = QString(),
                     QWidget *parent = nullptr);

    Slider *slider() const { return m_slider; }
    QLabel *valueLabel() const { return m_valueLabel; }
    int value() const;
    int minimum() const;
    int maximum() const;
    void updateValueLabel(int value);

public Q_SLOTS:
    // The slider clamps; valueChanged only when its value moves.
    void setValue(int value);
    void setRange(int minimum, int maximum);

Q_SIGNALS:
    void valueChanged(int value);

private:
    Slider *m_slider = nullptr;
    QLabel *m_valueLabel = nullptr;
};

// A combo box over an options setting: entry i shows texts[i] and stands for option i (surplus
// texts or options are dropped). Choosing an entry writes its option into the item; a change of
// the item selects its entry. The item is not owned: once it is destroyed the card writes nothing
// and configItem() answers null.
class ComboBoxSettingCard : public SettingCard {
    Q_OBJECT
public:
    ComboBoxSettingCard(OptionsConfigItem *configItem, const QIcon &icon, const QString &title,
                        const QString &content = QString(), const QStringList &texts = {}, QWidget *parent = nullptr);
    ComboBoxSettingCard(OptionsConfigItem *configItem, LumoraIcon icon, const QString &title,
                        const QString &content = QString(), const QStringList &texts = {}, QWidget *parent = nullptr);

    ComboBox *comboBox() const { return m_comboBox; }
    OptionsConfigItem *configItem() const;

public Q_SLOTS:
    // A value without entry is ignored.
    void setValue(const QVariant &value);

private:
    ComboBox *m_comboBox = nullptr;
    QPointer<OptionsConfigItem> m_configItem;
};

// The same card with an acrylic drop-down.
class AcrylicComboBoxSettingCard : public SettingCard {
    Q_OBJECT
public:
    AcrylicComboBoxSettingCard(OptionsConfigItem *configItem, const QIcon &icon, const QString &title,
                               const QString &content = QString(), const QStringList &texts = {},
                               QWidget *parent = nullptr);
    AcrylicComboBoxSettingCard(OptionsConfigItem *configItem, LumoraIcon icon, const QString &title,
                               const QString &content = QString(), const QStringList &texts = {},
                               QWidget *parent = nullptr);

    AcrylicComboBox *comboBox() const { return m_comboBox; }
    OptionsConfigItem *configItem() const;

public Q_SLOTS:
    void setValue(const QVariant &value);

private:
    AcrylicComboBox *m_comboBox = nullptr;
    QPointer<OptionsConfigItem> m_configItem;
};

} // namespace LumoraQt
