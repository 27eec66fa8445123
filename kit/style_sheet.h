// The kit's style-sheet engine: style roles, the 39 sheets per theme, token substitution and the
// manager that restyles every registered widget when the theme or the accent colour changes.
#pragma once

#include "kit/theme.h"

#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QSize>
#include <QString>

class QColor;
class QEvent;
class QPushButton;
class QStyleOptionButton;
class QWidget;

namespace LumoraQt {

// The kit's sheets, each present once for the light and once for the dark theme.
enum class LumoraStyleSheetSource {
    Global = 0,
    Button = 1,
    Label = 2,
    LineEdit = 3,
    CardWidget = 4,
    Menu = 5,
    ComboBox = 6,
    CheckBox = 7,
    Slider = 8,
    SpinBox = 9,
    SwitchButton = 10,
    ScrollBar = 11,
    TabView = 12,
    PipsPager = 13,
    ListView = 14,
    TableView = 15,
    TreeView = 16,
    InfoBar = 17,
    InfoBadge = 18,
    ToolTip = 19,
    StateToolTip = 20,
    Flyout = 21,
    TeachingTip = 22,
    SettingCard = 23,
    SettingCardGroup = 24,
    ColorDialog = 25,
    Dialog = 26,
    MessageDialog = 27,
    FolderListDialog = 28,
    NavigationInterface = 29,
    LumoraWindow = 30,
    Pivot = 31,
    IconWidget = 32,
    CalendarPicker = 33,
    DatePicker = 34,
    TimePicker = 35,
    FlipView = 36,
    MediaPlayer = 37,
    ExpandSettingCard = 38,
};

// "light", "dark", "auto"; any other value gives "light".
QString themeName(Theme theme);
// The sheet's file stem, for example "lumora_window"; a value outside the enumeration gives "global".
QString styleSheetSourceName(LumoraStyleSheetSource source);
// The sheet that styles a role (exact, case-sensitive); an unknown or empty role gives Global.
LumoraStyleSheetSource styleSheetSourceForRole(const QString &role);

namespace Private {
// The kit font families: the requested ones that are installed (trimmed, first spelling kept),
// else the first installed of "Noto Sans", "Ubuntu", "Arial", "DejaVu Sans", else the
// application font's family, else "sans-serif". Never empty.
QList<QString> resolvedFontFamilies(const QList<QString> &requested);
// Lets each visible window repaint once, not twice, after a restyle or a new palette; called
// before anything of the window is marked for repaint.
void prepareWindowRepaints();
void prepareWindowRepaint(QWidget *window);
// The sheet with each rgb()/rgba() colour of a declaration written as "#aarrggbb", which Qt reads
// into the same colour without a parser of its own. Colours inside another function, outside
// declarations, and any form Qt might read otherwise stay as written; without any, the sheet
// comes back as it is.
QString withHexColours(const QString &sheet);
// A widget's first sheet sends it a style change before Qt's first polish, and a class that
// measures itself against its style then (QPushButton its layout margins, QFrame its frame width)
// makes Qt parse the sheet for rules that polish drops and parses again. True when the widget is
// to skip its class's handling of the event; the style change is then due once polished.
bool deferStyleChange(const QWidget *widget, bool &styleChangeDue, const QEvent *event);
// True once, on the polish after a deferred style change: the widget then hands its class a
// style change of its own, measured against the rules the polish computed.
bool styleChangeDue(bool &styleChangeDue, const QEvent *event);
// QPushButton's size hint of the button, with the option its initStyleOption gave, measured as
// QPushButton measures itself but by the style of styled (LumoraStyleSheet::styledAs). Polishes
// the button first, as QPushButton does.
QSize pushButtonSizeHint(const QPushButton *button, const QStyleOptionButton &option, const QWidget *styled);
// The option states that a size measured by the style of styled can depend on: all but the
// window's activity, which counts only where a sheet over styled selects on it (":active").
// A button measured before its window was active is then not measured again once it is.
int measuredStateMask(const QWidget *styled);
// pushButtonSizeHint, kept until anything it was measured from changes, as QPushButton keeps its
// own hint: layouts ask for it many times. One per button.
class SharedPushButtonHint {
public:
    QSize measure(const QPushButton *button, const QStyleOptionButton &option, const QWidget *styled);

private:
    const QWidget *m_styled = nullptr;
    QString m_sheet;
    QString m_text;
    QFont m_font;
    QSize m_iconSize;
    bool m_iconless = true;
    int m_state = 0;
    int m_stateMask = 0;
    int m_features = 0;
    QSize m_hint;
};
} // namespace Private

// Static entry points of the engine. Every operation ignores a null widget.
class LumoraStyleSheet {
public:
    // Sets the "lqw" property and registers the widget under the role's sheet.
    static void setRole(QWidget *widget, const QString &role);
    // As setRole, but while the widget's parent carries the role's rules (carriesRole) and the
    // widget has no custom sheet, the widget takes them from the parent's sheet and has none of
    // its own; moved elsewhere, or when the parent stops carrying them, it gets its own again.
    static void setRoleFromParent(QWidget *widget, const QString &role);
    // As setRole for a label of one of the typography roles ("BodyLabel" ...), whose role rules
    // only colour its text over a transparent background. While no sheet is set above it (the
    // application's or an ancestor's), its custom text comes only from setTextColours and no other
    // code set it a sheet, it goes without a sheet of its own and takes the same colour from its
    // palette: Qt gives every widget with a sheet a style object and a parse of its own. Anywhere
    // else it carries its role's sheet, as setRole gives it, so ancestors' rules rank as before.
    static void setTextRole(QWidget *widget, const QString &role);
    // setTextRole and setTextColours at once, rendered once: a label made in colours of its own is
    // not first given its role's black or white.
    static void setTextRole(QWidget *widget, const QString &role, const QColor &light, const QColor &dark);
    // As setRole for a push or tool button whose class paints and measures it through styledAs, or
    // for a widget whose class paints itself and takes from its rules only what Qt's polish writes
    // into it (colours, font). While no sheet is set above it (the application's or an ancestor's),
    // it has no custom text, no other code set it a sheet or a style and its object name is none
    // its role's rules ask for, it goes without a sheet of its own: the rules of its role come from
    // a hidden stand-in that carries them once for every widget of the same kind, role, theme and
    // values of the attributes they select on. Qt gives every widget with a sheet a parse of its
    // own, and every widget inside it the sheet-driven style; a form of many buttons parsed the
    // same text for each. Anywhere else it carries its role's sheet, as setRole gives it.
    static void setSharedRole(QWidget *widget, const QString &role);
    // The widget whose style and rules paint and measure the widget: the stand-in of a button of
    // setSharedRole without a sheet of its own, else the widget itself. Null only for null.
    static const QWidget *styledAs(const QWidget *widget);
    // The custom text "QLabel[lqw=\"role\"]{color:rgba(r, g, b, a)}" per theme for the widget's
    // role at the time of the call, with the colours kept for a widget styled by its palette.
    static void setTextColours(QWidget *widget, const QColor &light, const QColor &dark);
    // Registers a widget that carries a sheet without a role of its own.
    static void apply(QWidget *widget, LumoraStyleSheetSource source, Theme theme = Theme::Auto);
    static void apply(QWidget *widget, Theme theme = Theme::Auto);
    // Extra sheet text per theme, appended to the widget's sheet; may hold the tokens.
    static void setCustomStyleSheet(QWidget *widget, const QString &lightQss, const QString &darkQss);
    static void updateAll(Theme theme = Theme::Auto, bool lazy = false);
    // Re-polishes after a change of a dynamic property that a sheet selects on.
    static void polish(QWidget *widget);
    // While set, a widget that is not visible is only marked, as a lazy updateAll marks it, and
    // gets its sheet or palette when it is first shown or painted: for a process that builds
    // widgets it never shows. Clearing it renders nothing by itself.
    static void setStylingDeferred(bool deferred);
    // The raw sheet text of the theme (Auto resolved now); empty when the resource is missing.
    static QString loadSource(LumoraStyleSheetSource source, Theme theme);
    // The rendered global sheet.
    static QString load(Theme theme);
    // Sheet plus the widget's custom text, rendered; empty when both are empty. For a widget, the
    // sheet holds only the rules that can style it or its descendants: its own role's. A shown
    // widget without child widgets may also go without the rules asking for other object names
    // than its own, unless it carries the text with them already.
    static QString compose(QWidget *widget, LumoraStyleSheetSource source, Theme theme);
    // Replaces every accent token and "--FontFamilies"; other text is left as it is.
    static QString render(const QString &qss, Theme theme);
    // True when a widget of the role placed directly in parent can do without a sheet of its own,
    // because parent's sheet holds the role's rules: a combo box's drop-down carries its list's.
    // Never true for a parent with a custom sheet, whose text would then decide over the role's
    // rules at the same rank. False for a null parent.
    static bool carriesRole(const QWidget *parent, const QString &role);
};

// While one lives, the resource behind each family's sheet is looked up once, as within a
// restyle, instead of once for every widget styled: finding a compiled resource by its path asks
// every registered resource root. For code that builds a batch of widgets and registers or
// withdraws no resource meanwhile; a restyle, a new accent or new fonts inside it still count.
class SheetLookupBatch {
public:
    SheetLookupBatch();
    ~SheetLookupBatch();
    SheetLookupBatch(const SheetLookupBatch &) = delete;
    SheetLookupBatch &operator=(const SheetLookupBatch &) = delete;
};

// The process-wide register of styled widgets. Holds them weakly: a destroyed widget simply
// drops out. Filters their events to render lazily and to re-polish on property changes.
class StyleSheetManager : public QObject {
    Q_OBJECT
public:
    static StyleSheetManager *instance();

    // Stores the source on the widget, registers it once and renders it at once.
    void registerWidget(QWidget *widget, LumoraStyleSheetSource source, Theme theme = Theme::Auto);
    // Forgets the widget; its properties and sheet stay as they are.
    void deregisterWidget(QWidget *widget);
    bool isRegistered(QWidget *widget) const;
    LumoraStyleSheetSource sourceForWidget(QWidget *widget) const;
    int registeredWidgetCount() const;
    QString customStyleSheet(QWidget *widget, Theme theme) const;
    void setCustomStyleSheet(QWidget *widget, const QString &lightQss, const QString &darkQss);
    // Renders the widget and its descendants that a lazy update left behind.
    void ensureUpdated(QWidget *widget);
    void compact();

    bool eventFilter(QObject *watched, QEvent *event) override;

public Q_SLOTS:
    // Renders the widget's sheet now. A sheet that other code set survives an empty result.
    void updateWidget(QWidget *widget, LumoraQt::Theme theme = LumoraQt::Theme::Auto);
    // Restyles every registered widget inside frozen windows; with lazy set, hidden widgets are
    // only marked and rendered when they are next shown or painted.
    void updateAll(LumoraQt::Theme theme = LumoraQt::Theme::Auto, bool lazy = false);

private:
    StyleSheetManager() = default;
    bool isDirty(const QWidget *widget) const;
    // Styles a widget of setTextRole through its palette and drops the sheet this manager gave it;
    // false, with nothing done, where it needs its sheet.
    bool updateTextPalette(QWidget *widget, Theme theme);
    // Lets a button of setSharedRole go without a sheet of its own and drops the one this manager
    // gave it; false, with nothing done, where it needs its sheet.
    bool updateStandIn(QWidget *widget, Theme theme);
    // Renders a widget whose sheet went without the rules for other object names again when its
    // object name changed or it got a child widget (see compose).
    void followShape(QWidget *widget);
    // Follows the object name of a widget whose look may depend on it from now on.
    void watchName(QWidget *widget);

    QList<QPointer<QWidget>> m_widgets;
    QSet<const QObject *> m_registered;
    // Entries of m_widgets whose widget died since the last compaction.
    qsizetype m_deadEntries = 0;
};

} // namespace LumoraQt
