#include "kit/style_sheet.h"

#include "kit/color.h"
#include "kit/config.h"
#include "kit/style_change_p.h"

#include <QApplication>
#include <QChildEvent>
#include <QColor>
#include <QDialogButtonBox>
#include <QDynamicPropertyChangeEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFrame>
#include <QHash>
#include <QLabel>
#include <QMetaProperty>
#include <QPalette>
#include <QPushButton>
#include <QResource>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QWidget>

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

namespace LumoraQt {

namespace {

constexpr char kRoleProperty[] = "lqw";
constexpr char kSourceProperty[] = "lqw-style-source";
constexpr char kThemeProperty[] = "lqwTheme";
constexpr char kAppliedProperty[] = "lqw-applied-qss";
constexpr char kDirtyProperty[] = "lqw-dirty-qss";
constexpr char kLightProperty[] = "lqw-light-qss";
constexpr char kDarkProperty[] = "lqw-dark-qss";
constexpr char kFromParentProperty[] = "lqw-from-parent";
constexpr char kTextRoleProperty[] = "lqw-text-role";
constexpr char kLightColourProperty[] = "lqw-light-colour";
constexpr char kDarkColourProperty[] = "lqw-dark-colour";
// Dead entries always tolerated before a compaction, so small forms never compact per widget.
constexpr qsizetype kCompactionBatch = 64;

// The engine's own dynamic properties.
enum class Own { Role, Source, Theme, Applied, Dirty, Light, Dark, FromParent, TextRole, LightColour, DarkColour, Count };
constexpr std::array<const char *, size_t(Own::Count)> kOwnNames = {
    kRoleProperty, kSourceProperty, kThemeProperty, kAppliedProperty, kDirtyProperty, kLightProperty,
    kDarkProperty, kFromParentProperty, kTextRoleProperty, kLightColourProperty, kDarkColourProperty,
};

// The values of the engine's own properties of each registered widget, as last read or written.
// QObject::property() looks a name up through every class of the widget before its dynamic
// properties; a theme switch read some ten per widget, and every paint one. The manager filters
// the events of every registered widget, and a changed property forgets its value here, so a
// value read from here is the property's.
using OwnValues = std::array<std::optional<QVariant>, size_t(Own::Count)>;
QHash<const QObject *, OwnValues> &ownValues()
{
    static QHash<const QObject *, OwnValues> values;
    return values;
}

// Marks that no sheet selects on and no code outside the engine reads: kept only here while the
// widget is registered, not as dynamic properties, whose every write looks its name up through
// every class of the widget and sends an event. A widget let go keeps them as properties.
constexpr bool isPrivateMark(Own name)
{
    return name == Own::FromParent || name == Own::TextRole || name == Own::LightColour || name == Own::DarkColour;
}

// What the engine wrote to a widget it is about to register, in the same call: a constructor
// names its role (and a label its colours) right before the one registration, whose render then
// reads each of them back. Nothing outside the engine runs in between, so these are the values
// the properties hold; the registration keeps them with the widget.
struct WidgetSetup {
    const QObject *widget = nullptr;
    OwnValues values;
};

WidgetSetup &currentSetup()
{
    static WidgetSetup setup;
    return setup;
}

// The setup of one widget for the length of an entry point; a nested setup of another widget (a
// stand-in made while the first renders) puts the former one back when it ends.
class SetupScope {
public:
    explicit SetupScope(const QObject *widget)
    {
        if (currentSetup().widget == widget)
            return;
        m_outer = std::move(currentSetup());
        m_nested = true;
        currentSetup() = WidgetSetup{widget, {}};
    }
    ~SetupScope()
    {
        if (m_nested)
            currentSetup() = std::move(m_outer);
    }
    SetupScope(const SetupScope &) = delete;
    SetupScope &operator=(const SetupScope &) = delete;

private:
    WidgetSetup m_outer;
    bool m_nested = false;
};

QVariant ownProperty(const QObject *widget, Own name)
{
    const auto found = ownValues().find(widget);
    if (found == ownValues().end()) {
        if (const WidgetSetup &setup = currentSetup(); setup.widget == widget && setup.values[size_t(name)])
            return *setup.values[size_t(name)];
        return widget->property(kOwnNames[size_t(name)]);
    }
    std::optional<QVariant> &value = (*found)[size_t(name)];
    if (!value)
        value = widget->property(kOwnNames[size_t(name)]);
    return *value;
}

void setOwnProperty(QObject *widget, Own name, const QVariant &value)
{
    const auto found = ownValues().find(widget);
    // Qt drops a write of the value a dynamic property holds already, after looking its name up
    // through every class of the widget; the value kept here answers that at once.
    if (found != ownValues().end()) {
        std::optional<QVariant> &known = (*found)[size_t(name)];
        if (known && known->metaType() == value.metaType() && *known == value)
            return;
        if (isPrivateMark(name)) {
            known = value;
            return;
        }
    } else if (WidgetSetup &setup = currentSetup(); setup.widget == widget) {
        setup.values[size_t(name)] = value;
        if (isPrivateMark(name))
            return;
    }
    widget->setProperty(kOwnNames[size_t(name)], value);
    if (found != ownValues().end())
        (*found)[size_t(name)] = value;
}

// The values to keep for a widget just registered: a property it does not hold yet is known to
// be unset, so its first read does not look the name up through every class of the widget.
OwnValues ownValuesOf(const QObject *widget)
{
    OwnValues values;
    const QList<QByteArray> names = widget->dynamicPropertyNames();
    for (size_t index = 0; index < kOwnNames.size(); ++index) {
        if (!names.contains(QByteArrayView(kOwnNames[index])))
            values[index] = QVariant();
    }
    if (const WidgetSetup &setup = currentSetup(); setup.widget == widget) {
        for (size_t index = 0; index < kOwnNames.size(); ++index) {
            if (setup.values[index])
                values[index] = setup.values[index];
        }
    }
    return values;
}

// A widget the manager lets go keeps its private marks as dynamic properties, where a later
// registration finds them.
void keepPrivateMarks(QObject *widget, const OwnValues &values)
{
    for (size_t index = 0; index < kOwnNames.size(); ++index) {
        if (isPrivateMark(Own(index)) && values[index] && values[index]->isValid())
            widget->setProperty(kOwnNames[index], *values[index]);
    }
}

// Forgets the value of a property that just changed, when it is one of the engine's own.
void forgetOwnProperty(const QObject *widget, const QByteArray &name)
{
    for (size_t index = 0; index < kOwnNames.size(); ++index) {
        if (name == kOwnNames[index]) {
            const auto found = ownValues().find(widget);
            if (found != ownValues().end())
                (*found)[index].reset();
            return;
        }
    }
}

constexpr std::array<const char *, 39> kSourceNames = {
    "global", "button", "label", "line_edit", "card_widget", "menu", "combo_box", "check_box",
    "slider", "spin_box", "switch_button", "scroll_bar", "tab_view", "pips_pager", "list_view",
    "table_view", "tree_view", "info_bar", "info_badge", "tool_tip", "state_tool_tip", "flyout",
    "teaching_tip", "setting_card", "setting_card_group", "color_dialog", "dialog",
    "message_dialog", "folder_list_dialog", "navigation_interface", "lumora_window", "pivot",
    "icon_widget", "calendar_picker", "date_picker", "time_picker", "flip_view", "media_player",
    "expand_setting_card",
};

using S = LumoraStyleSheetSource;
struct RoleEntry {
    const char *role;
    S source;
};

constexpr RoleEntry kRoles[] = {
    {"PushButton", S::Button}, {"PrimaryPushButton", S::Button}, {"TransparentPushButton", S::Button},
    {"TogglePushButton", S::Button}, {"TransparentTogglePushButton", S::Button},
    {"DropDownPushButton", S::Button}, {"TransparentDropDownPushButton", S::Button},
    {"PrimaryDropDownPushButton", S::Button}, {"ToolButton", S::Button}, {"PrimaryToolButton", S::Button},
    {"TransparentToolButton", S::Button}, {"ToggleToolButton", S::Button},
    {"TransparentToggleToolButton", S::Button}, {"DropDownToolButton", S::Button},
    {"TransparentDropDownToolButton", S::Button}, {"PrimaryDropDownToolButton", S::Button},
    {"HyperlinkButton", S::Button}, {"PillPushButton", S::Button}, {"PillToolButton", S::Button},
    {"FolderRemoveButton", S::Button}, {"SplitDropButton", S::Button}, {"PrimarySplitDropButton", S::Button},
    {"CommandButton", S::Button}, {"MoreActionsButton", S::Button}, {"FilledPushButton", S::Button},
    {"FilledToolButton", S::Button}, {"OutlinedPushButton", S::Button}, {"OutlinedToolButton", S::Button},
    {"TextPushButton", S::Button}, {"TextToolButton", S::Button}, {"LuminaPushButton", S::Button},
    {"RoundPushButton", S::Button}, {"RoundToolButton", S::Button}, {"HyperlinkToolButton", S::Button},
    {"Chip", S::Button}, {"Tag", S::Button}, {"CommandBar", S::Button}, {"CommandBarView", S::Button},
    {"RadioButton", S::Button}, {"ExpandButton", S::Button},

    {"CaptionLabel", S::Label}, {"BodyLabel", S::Label}, {"StrongBodyLabel", S::Label},
    {"SubtitleLabel", S::Label}, {"TitleLabel", S::Label}, {"LargeTitleLabel", S::Label},
    {"DisplayLabel", S::Label}, {"ImageLabel", S::Label}, {"AvatarWidget", S::Label},
    {"HyperlinkLabel", S::Label},

    {"LineEdit", S::LineEdit}, {"AcrylicLineEdit", S::LineEdit}, {"SearchLineEdit", S::LineEdit},
    {"AcrylicSearchLineEdit", S::LineEdit}, {"PasswordLineEdit", S::LineEdit}, {"TextEdit", S::LineEdit},
    {"PlainTextEdit", S::LineEdit}, {"TextBrowser", S::LineEdit}, {"EditableComboBox", S::LineEdit},
    {"AcrylicEditableComboBox", S::LineEdit}, {"EditableModelComboBox", S::LineEdit},

    {"CardWidget", S::CardWidget}, {"SimpleCardWidget", S::CardWidget}, {"HeaderCardWidget", S::CardWidget},

    {"RoundMenu", S::Menu}, {"CheckableMenu", S::Menu}, {"SystemTrayMenu", S::Menu},
    {"MenuActionListWidget", S::Menu}, {"AcrylicMenu", S::Menu}, {"AcrylicCheckableMenu", S::Menu},
    {"AcrylicSystemTrayMenu", S::Menu}, {"AcrylicCheckableSystemTrayMenu", S::Menu},
    {"AcrylicLineEditMenu", S::Menu}, {"AcrylicCompleterMenu", S::Menu}, {"ComboBoxMenu", S::Menu},
    {"AcrylicComboBoxMenu", S::Menu},

    {"ComboBox", S::ComboBox}, {"AcrylicComboBox", S::ComboBox}, {"ModelComboBox", S::ComboBox},

    {"CheckBox", S::CheckBox},

    {"SpinBox", S::SpinBox}, {"DoubleSpinBox", S::SpinBox}, {"TimeEdit", S::SpinBox}, {"DateEdit", S::SpinBox},
    {"DateTimeEdit", S::SpinBox}, {"CompactSpinBox", S::SpinBox}, {"CompactDoubleSpinBox", S::SpinBox},
    {"CompactTimeEdit", S::SpinBox}, {"CompactDateEdit", S::SpinBox}, {"CompactDateTimeEdit", S::SpinBox},
    {"SpinButton", S::SpinBox}, {"CompactSpinButton", S::SpinBox},

    {"SwitchButton", S::SwitchButton},

    {"ScrollBar", S::ScrollBar}, {"SmoothScrollBar", S::ScrollBar}, {"ScrollArea", S::ScrollBar},
    {"SingleDirectionScrollArea", S::ScrollBar}, {"SmoothScrollArea", S::ScrollBar},

    {"TabBar", S::TabView}, {"TabWidget", S::TabView}, {"TabItem", S::TabView},

    {"PipsPager", S::PipsPager}, {"PipsPagerScrollButton", S::PipsPager}, {"PipsPagerDot", S::PipsPager},

    {"ListView", S::ListView}, {"ListWidget", S::ListView},
    {"TableView", S::TableView}, {"TableWidget", S::TableView},
    {"TreeView", S::TreeView}, {"TreeWidget", S::TreeView},

    {"InfoBar", S::InfoBar}, {"InfoBarCloseButton", S::InfoBar},

    {"InfoBadge", S::InfoBadge}, {"DotInfoBadge", S::InfoBadge}, {"IconInfoBadge", S::InfoBadge},

    {"ToolTip", S::ToolTip}, {"AcrylicToolTip", S::ToolTip},

    {"StateToolTip", S::StateToolTip},

    {"Flyout", S::Flyout}, {"FlyoutViewBase", S::Flyout}, {"FlyoutView", S::Flyout}, {"AcrylicFlyout", S::Flyout},
    {"AcrylicFlyoutViewBase", S::Flyout}, {"AcrylicFlyoutView", S::Flyout},

    {"TeachingTip", S::TeachingTip}, {"TeachingTipView", S::TeachingTip},

    {"SettingCard", S::SettingCard}, {"PushSettingCard", S::SettingCard}, {"PrimaryPushSettingCard", S::SettingCard},
    {"HyperlinkCard", S::SettingCard}, {"SwitchSettingCard", S::SettingCard}, {"RangeSettingCard", S::SettingCard},
    {"ComboBoxSettingCard", S::SettingCard}, {"ColorSettingCard", S::SettingCard},
    {"HeaderSettingCard", S::SettingCard}, {"FolderItem", S::SettingCard}, {"GroupSeparator", S::SettingCard},
    {"GroupWidget", S::SettingCard}, {"ColorPickerButton", S::SettingCard},

    {"SettingCardGroup", S::SettingCardGroup},

    {"ColorDialogPopup", S::ColorDialog}, {"ColorDialog", S::ColorDialog}, {"ColorDialogScrollArea", S::ColorDialog},

    {"DialogPopup", S::Dialog}, {"Dialog", S::Dialog}, {"MessageBoxPopup", S::Dialog}, {"MessageBox", S::Dialog},

    {"MessageDialog", S::MessageDialog},

    {"FolderListDialog", S::FolderListDialog},

    {"NavigationInterface", S::NavigationInterface}, {"NavigationBar", S::NavigationInterface},
    {"NavigationBarPushButton", S::NavigationInterface}, {"NavigationPanel", S::NavigationInterface},
    {"NavigationScrollWidget", S::NavigationInterface}, {"NavigationSeparator", S::NavigationInterface},

    {"NavigationStack", S::LumoraWindow}, {"LumoraWidget", S::LumoraWindow}, {"LumoraWindow", S::LumoraWindow},
    {"MSLumoraWindow", S::LumoraWindow}, {"LumoraTitleBar", S::LumoraWindow},

    {"Pivot", S::Pivot}, {"PivotItem", S::Pivot}, {"SegmentedWidget", S::Pivot}, {"SegmentedItem", S::Pivot},
    {"SegmentedToolWidget", S::Pivot}, {"SegmentedToolItem", S::Pivot}, {"BreadcrumbBar", S::Pivot},

    {"IconWidget", S::IconWidget},

    {"CalendarPicker", S::CalendarPicker}, {"CalendarView", S::CalendarPicker},
    {"FastCalendarView", S::CalendarPicker}, {"FastCalendarPage", S::CalendarPicker},

    {"DatePicker", S::DatePicker}, {"DatePickerPanel", S::DatePicker},

    {"PickerPanel", S::TimePicker}, {"SeparatorWidget", S::TimePicker}, {"ItemMaskWidget", S::TimePicker},
    {"ScrollButton", S::TimePicker}, {"CycleListWidget", S::TimePicker}, {"TimePicker", S::TimePicker},
    {"TimePickerPanel", S::TimePicker},

    {"FlipView", S::FlipView},

    {"MediaPlayer", S::MediaPlayer},

    {"ExpandGroupSettingCard", S::ExpandSettingCard}, {"SimpleExpandGroupSettingCard", S::ExpandSettingCard},
    {"OptionsSettingCard", S::ExpandSettingCard}, {"FolderListSettingCard", S::ExpandSettingCard},
    {"CustomColorSettingCard", S::ExpandSettingCard}, {"ExpandSettingCard", S::ExpandSettingCard},
};
static_assert(std::size(kRoles) == 189, "every role of the kit has one entry");

// Accent tokens in substitution order, with the shade each stands for.
constexpr std::pair<const char *, ThemeColor> kAccentTokens[] = {
    {"--ThemeColorPrimary", ThemeColor::Primary}, {"--ThemeColorDark1", ThemeColor::Dark1},
    {"--ThemeColorDark2", ThemeColor::Dark2},     {"--ThemeColorDark3", ThemeColor::Dark3},
    {"--ThemeColorLight1", ThemeColor::Light1},   {"--ThemeColorLight2", ThemeColor::Light2},
    {"--ThemeColorLight3", ThemeColor::Light3},
};
constexpr char kFontToken[] = "--FontFamilies";

constexpr const char *kFallbackFamilies[] = {"Noto Sans", "Ubuntu", "Arial", "DejaVu Sans"};

bool &stylingDeferred()
{
    static bool deferred = false;
    return deferred;
}

QSet<QWidget *> &polishing()
{
    static QSet<QWidget *> widgets;
    return widgets;
}

// The registered widgets whose sheet goes without the rules for other object names; only their
// sheet changes with a new name or a first child.
QSet<const QObject *> &childlessCuts()
{
    static QSet<const QObject *> widgets;
    return widgets;
}

// The widgets of setTextRole that go without a sheet and take their text colour from their palette.
QSet<const QObject *> &paletteStyled()
{
    static QSet<const QObject *> widgets;
    return widgets;
}

// The widgets of setSharedRole, and those of them that go without a sheet of their own.
QSet<const QObject *> &sharedRoles()
{
    static QSet<const QObject *> widgets;
    return widgets;
}

QSet<const QObject *> &standInStyled()
{
    static QSet<const QObject *> widgets;
    return widgets;
}

// The registered widgets whose new object names the manager follows (see watchName).
QSet<const QObject *> &nameWatched()
{
    static QSet<const QObject *> widgets;
    return widgets;
}

// The stand-in carrying the rules a button of standInStyled is painted and measured with;
// remembered, when the rules select only on dynamic properties, until one of those changes.
QHash<const QObject *, QPointer<const QWidget>> &standInOf()
{
    static QHash<const QObject *, QPointer<const QWidget>> standIns;
    return standIns;
}
const QWidget *standInFor(const QWidget *widget, bool *lasting = nullptr);
void takeStandInPalette(QWidget *widget, const QWidget *standIn);

// The palette Qt makes of a typography role's rules, from the palette the label has: the colour
// in every state, the disabled one too, for the text roles (a placeholder at half its opacity),
// and a transparent background, which a label shown as a window of its own paints. Labels side by
// side start from one shared palette, so the last few results are kept beside the palette they
// came from. A shared palette is never changed in place: one that shares the kept one's data is
// the same palette.
QPalette textPalette(const QPalette &base, QPalette::ColorRole foreground, QPalette::ColorRole background,
                     const QColor &colour)
{
    struct Made {
        QPalette base;
        QPalette::ColorRole foreground;
        QPalette::ColorRole background;
        QColor colour;
        QPalette palette;
    };
    static QList<Made> made;
    for (const Made &each : std::as_const(made)) {
        // Every label resolves a palette of its own, with the same brushes: equal, not a copy.
        const bool sameBase =
            each.base.isCopyOf(base) || (each.base.resolveMask() == base.resolveMask() && each.base == base);
        if (sameBase && each.foreground == foreground && each.background == background && each.colour == colour)
            return each.palette;
    }
    QPalette palette = base;
    for (const QPalette::ColorRole role : {QPalette::ButtonText, foreground, QPalette::WindowText, QPalette::Text})
        palette.setColor(role, colour);
    QColor placeholder = colour;
    placeholder.setAlpha((colour.alpha() + 1) / 2);
    palette.setColor(QPalette::PlaceholderText, placeholder);
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button, background, QPalette::Window})
        palette.setColor(role, Qt::transparent);
    // Two themes, a few text colours and the palettes of a few parents.
    if (made.size() >= 16)
        made.removeFirst();
    made.append({base, foreground, background, colour, palette});
    return palette;
}

// The typography roles, whose role rules in both themes are a text colour (black, white) over a
// transparent background, which a label without a sheet has already.
constexpr QLatin1StringView kTextRoles[] = {
    QLatin1StringView("CaptionLabel"), QLatin1StringView("BodyLabel"),  QLatin1StringView("StrongBodyLabel"),
    QLatin1StringView("SubtitleLabel"), QLatin1StringView("TitleLabel"), QLatin1StringView("LargeTitleLabel"),
    QLatin1StringView("DisplayLabel"),
};

bool isTextRole(QStringView role)
{
    return std::any_of(std::cbegin(kTextRoles), std::cend(kTextRoles), [&](QLatin1StringView name) { return name == role; });
}

QString textColourSheet(const QString &role, const QColor &colour)
{
    // A theme switch compares each coloured label's custom text with this one; the few colours of
    // a window are written once, and the same text is handed out again.
    static QHash<std::pair<QString, QRgb>, QString> sheets;
    const std::pair<QString, QRgb> key(role, qRgba(colour.red(), colour.green(), colour.blue(), colour.alpha()));
    if (const auto found = sheets.constFind(key); found != sheets.constEnd())
        return *found;
    if (sheets.size() >= 256)
        sheets.clear();
    return *sheets.insert(key, QStringLiteral("QLabel[lqw=\"%1\"]{color:rgba(%2, %3, %4, %5)}")
                                   .arg(role)
                                   .arg(colour.red())
                                   .arg(colour.green())
                                   .arg(colour.blue())
                                   .arg(colour.alpha()));
}

// Whether a sheet above the widget takes part in its rules: Qt ranks a widget's own sheet above
// every inherited one, so only without any does a palette colour look as the role's sheet did.
bool sheetAbove(const QWidget *widget)
{
    if (!qApp->styleSheet().isEmpty())
        return true;
    for (const QWidget *node = widget->parentWidget(); node; node = node->parentWidget()) {
        if (!node->styleSheet().isEmpty())
            return true;
    }
    return false;
}

bool sameText(const QString &left, const QString &right)
{
    return left.constData() == right.constData() ? left.size() == right.size() : left == right;
}

// Whether a widget's sheet may leave out the rules that ask for other object names than its own:
// only without child widgets, where a subject can only be the widget itself, and only where that
// costs no parse of its own. A kit widget registers in its constructor and builds its children
// after, and Qt parses its sheet as soon as anything asks the style about it, so a cut that a
// first child undid would cost each container a second parse: the cut waits until the widget is
// shown. A sheet with every rule that would stay the same text (the window sheets are one text
// in both themes) stays, where a new text would make Qt parse it again.
bool mayLeaveOutOtherNames(const QWidget *widget, const QString &whole)
{
    return widget->isVisible() && !widget->findChild<QWidget *>(QString(), Qt::FindDirectChildrenOnly)
        && !sameText(widget->styleSheet(), whole);
}

// What Qt's rules for a widget were last computed from, by a polish of the engine.
QHash<const QObject *, QVariantList> &polishedStates()
{
    static QHash<const QObject *, QVariantList> states;
    return states;
}

// Drops a widget's record when Qt restyles the widget on its own (a new sheet over it, a new
// style, a new parent), so a record only ever stands for the rules Qt holds.
class PolishWatcher : public QObject {
public:
    static void watch(QWidget *widget)
    {
        static PolishWatcher watcher;
        if (watcher.m_watched.contains(widget))
            return;
        watcher.m_watched.insert(widget);
        widget->installEventFilter(&watcher);
        connect(widget, &QObject::destroyed, &watcher, [](QObject *object) {
            watcher.m_watched.remove(object);
            polishedStates().remove(object);
        });
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::ParentChange)
            polishedStates().remove(watched);
        return QObject::eventFilter(watched, event);
    }

private:
    QSet<const QObject *> m_watched;
};

// The attribute names a sheet selects on ("[name" ...), once per distinct text.
QList<QByteArray> selectedAttributes(const QString &sheet)
{
    // Most asks are for the few role texts the engine keeps, each asked once per widget: hashing
    // a text of some kilobytes cost more than the rest of choosing a button's stand-in. The texts
    // kept here hold their data, so an equal data pointer is the same text.
    static std::array<std::pair<QString, QList<QByteArray>>, 8> recent;
    static size_t nextRecent = 0;
    for (const auto &[text, attributes] : recent) {
        if (!sheet.isEmpty() && text.constData() == sheet.constData() && text.size() == sheet.size())
            return attributes;
    }
    const auto remember = [&sheet](const QList<QByteArray> &attributes) {
        if (sheet.isEmpty())
            return;
        recent[nextRecent] = {sheet, attributes};
        nextRecent = (nextRecent + 1) % recent.size();
    };
    static QHash<QString, QList<QByteArray>> names;
    const auto found = names.constFind(sheet);
    if (found != names.constEnd()) {
        remember(*found);
        return *found;
    }
    QList<QByteArray> result;
    qsizetype at = sheet.indexOf(QLatin1Char('['));
    while (at >= 0) {
        qsizetype end = at + 1;
        while (end < sheet.size() && sheet.at(end).isSpace())
            ++end;
        const qsizetype start = end;
        while (end < sheet.size()
               && (sheet.at(end).isLetterOrNumber() || sheet.at(end) == QLatin1Char('_') || sheet.at(end) == QLatin1Char('-')))
            ++end;
        const QByteArray name = QStringView(sheet).mid(start, end - start).toLatin1();
        if (!name.isEmpty() && !result.contains(name))
            result.append(name);
        at = sheet.indexOf(QLatin1Char('['), end);
    }
    // Accent colours and custom texts make new sheets; a bounded cache reads them again.
    if (names.size() >= 1024)
        names.clear();
    names.insert(sheet, result);
    remember(result);
    return result;
}

// The index of the property a class declares under the name, or -1; kept per class.
int declaredProperty(const QMetaObject *meta, const QByteArray &name)
{
    static QHash<std::pair<const QMetaObject *, QByteArray>, int> declared;
    const std::pair<const QMetaObject *, QByteArray> key(meta, name);
    auto index = declared.constFind(key);
    if (index == declared.constEnd())
        index = declared.insert(key, meta->indexOfProperty(name.constData()));
    return *index;
}

// The widget's property of the name, as QObject::property() reads it, given the names of its
// dynamic properties: property() looks a name up through every class of the object first, and a
// dynamic one is only read when it is set.
QVariant attributeValue(const QWidget *widget, const QByteArray &name, const QList<QByteArray> &dynamic)
{
    const QMetaObject *meta = widget->metaObject();
    if (const int index = declaredProperty(meta, name); index >= 0)
        return meta->property(index).read(widget);
    return dynamic.contains(name) ? widget->property(name.constData()) : QVariant();
}

// Everything the rules Qt computes for a widget depend on: the sheets over it, and for the widget
// and each ancestor its identity, its object name and every attribute those sheets select on.
QVariantList polishState(const QWidget *widget)
{
    QVariantList state;
    QList<QByteArray> names;
    const auto addSheet = [&](const QString &sheet) {
        state.append(sheet);
        if (sheet.isEmpty())
            return;
        for (const QByteArray &name : selectedAttributes(sheet)) {
            if (!names.contains(name))
                names.append(name);
        }
    };
    addSheet(qApp->styleSheet());
    for (const QWidget *node = widget; node; node = node->parentWidget())
        addSheet(node->styleSheet());
    for (const QWidget *node = widget; node; node = node->parentWidget()) {
        state.append(QVariant::fromValue(quintptr(node)));
        state.append(node->objectName());
        const QList<QByteArray> dynamic = node->dynamicPropertyNames();
        for (const QByteArray &name : std::as_const(names))
            state.append(attributeValue(node, name, dynamic));
    }
    return state;
}

// The installed families, read once; the font database needs a GUI application, so without one
// the list is empty and read again on the next call.
const QStringList &installedFamilies()
{
    static QStringList families;
    static bool filled = false;
    if (!filled && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        families = QFontDatabase::families();
        filled = true;
    }
    return families;
}

bool isInstalled(const QString &family)
{
    return installedFamilies().contains(family, Qt::CaseInsensitive);
}

// One rendered sheet per source and theme: a restyle renders the same 20 KB for every widget of
// a family. The entry holds what the rendering read, so a new accent, other fonts or another
// raw text (a withdrawn resource) render again.
struct RenderedSheet {
    const uchar *data = nullptr;
    QRgb accent = 0;
    QList<QString> fonts;
    QString text;
    // The text cut down per role, made on first use.
    QHash<QString, QString> byRole;
    // The object names the text's subjects ask for, read on first use.
    std::optional<QSet<QString>> ids;
    // The text cut down for a widget without child widgets, per role and the one of those names
    // it carries (empty for any other), made on first use.
    QHash<std::pair<QString, QString>, QString> byRoleAlone;
    // The restyle pass that last checked the entry against its inputs.
    quint64 checkedInPass = 0;
    // The lookup batch that last found the entry's resource.
    quint64 foundInBatch = 0;
};

// See SheetLookupBatch: inside one, each family's resource found once still stands.
struct LookupBatches {
    static inline quint64 number = 0;
    static inline int depth = 0;

    static bool found(const RenderedSheet &sheet) { return depth > 0 && sheet.foundInBatch == number; }
    static void markFound(RenderedSheet &sheet) { sheet.foundInBatch = depth > 0 ? number : 0; }
};

// A restyle pass renders every widget of a family from the same resource, accent and fonts, yet
// finding a compiled resource by its path alone costs more than cutting the widget's text; inside
// a pass each family's entry is checked once. Every pass, a nested one too, takes a new number,
// so an entry checked before a nested pass changed the accent is checked again.
struct RestylePass {
    static inline quint64 number = 0;
    static inline int depth = 0;

    RestylePass()
    {
        ++number;
        ++depth;
    }
    ~RestylePass() { --depth; }
    RestylePass(const RestylePass &) = delete;
    RestylePass &operator=(const RestylePass &) = delete;

    static bool checked(const RenderedSheet &sheet) { return depth > 0 && sheet.checkedInPass == number; }
    static void markChecked(RenderedSheet &sheet) { sheet.checkedInPass = depth > 0 ? number : 0; }
};

// The family of a role the kit registers, or nothing for a role no sheet is chosen by (a part
// such as "EditLayer" that only its owner's sheet styles).
std::optional<LumoraStyleSheetSource> registeredRoleSource(QStringView role);

// Roles whose widgets keep the rules of a child's role on their own sheet, so that the child, a
// part built with its parent, needs no sheet of its own. A combo box builds a new drop-down at
// each opening, and its list taking a sheet after Qt had styled it under the menu's restyled the
// list and every part of it once more; a spin box's two buttons made three parses of one box.
// Both roles of a pair are of one family.
struct CarriedRole {
    QLatin1StringView carrier;
    QLatin1StringView role;
};
constexpr CarriedRole kCarriedRoles[] = {
    {QLatin1StringView("ComboBoxMenu"), QLatin1StringView("MenuActionListWidget")},
    {QLatin1StringView("AcrylicComboBoxMenu"), QLatin1StringView("MenuActionListWidget")},
    {QLatin1StringView("SpinBox"), QLatin1StringView("SpinButton")},
    {QLatin1StringView("DoubleSpinBox"), QLatin1StringView("SpinButton")},
    {QLatin1StringView("TimeEdit"), QLatin1StringView("SpinButton")},
    {QLatin1StringView("DateEdit"), QLatin1StringView("SpinButton")},
    {QLatin1StringView("DateTimeEdit"), QLatin1StringView("SpinButton")},
    {QLatin1StringView("CompactSpinBox"), QLatin1StringView("CompactSpinButton")},
    {QLatin1StringView("CompactDoubleSpinBox"), QLatin1StringView("CompactSpinButton")},
    {QLatin1StringView("CompactTimeEdit"), QLatin1StringView("CompactSpinButton")},
    {QLatin1StringView("CompactDateEdit"), QLatin1StringView("CompactSpinButton")},
    {QLatin1StringView("CompactDateTimeEdit"), QLatin1StringView("CompactSpinButton")},
};

bool carriesRoleRules(QStringView carrier, QStringView role)
{
    return std::any_of(std::cbegin(kCarriedRoles), std::cend(kCarriedRoles),
                       [&](const CarriedRole &entry) { return entry.carrier == carrier && entry.role == role; });
}

bool isCarriedRole(QStringView role)
{
    return std::any_of(std::cbegin(kCarriedRoles), std::cend(kCarriedRoles),
                       [&](const CarriedRole &entry) { return entry.role == role; });
}

bool isCarrierRole(QStringView role)
{
    return std::any_of(std::cbegin(kCarriedRoles), std::cend(kCarriedRoles),
                       [&](const CarriedRole &entry) { return entry.carrier == role; });
}

// The first position of text outside quotes and attribute brackets where found(i, c) holds; -1
// when there is none.
template <typename Found>
qsizetype findOutsideQuotes(QStringView text, Found found)
{
    char quote = 0;
    int brackets = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quote) {
            if (c == QLatin1Char(quote))
                quote = 0;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = char(c.unicode());
        } else if (c == QLatin1Char('[')) {
            ++brackets;
        } else if (c == QLatin1Char(']')) {
            --brackets;
        } else if (brackets == 0 && found(i, c)) {
            return i;
        }
    }
    return -1;
}

// A selector's subject: its last compound, after the last combinator outside quotes and brackets.
QStringView subjectCompound(QStringView selector)
{
    selector = selector.trimmed();
    qsizetype start = 0;
    findOutsideQuotes(selector, [&](qsizetype i, QChar c) {
        if (c.isSpace() || c == QLatin1Char('>'))
            start = i + 1;
        return false;
    });
    return selector.mid(start);
}

// The role a selector's subject asks for with [lqw="..."], or an empty view when it asks for
// none or in a form this reader does not take apart.
QStringView subjectRole(QStringView selector)
{
    const QStringView subject = subjectCompound(selector);
    static constexpr QLatin1StringView kOpen("[lqw=\"");
    const qsizetype at = subject.indexOf(kOpen);
    if (at < 0 || subject.indexOf(kOpen, at + 1) >= 0)
        return {};
    const qsizetype from = at + kOpen.size();
    const qsizetype end = subject.indexOf(QLatin1StringView("\"]"), from);
    return end < 0 ? QStringView() : subject.mid(from, end - from);
}

// The object name a selector's subject asks for with #name: empty when it asks for none, and
// nothing when the name is written in a form this reader does not follow (an escape).
std::optional<QStringView> subjectId(QStringView selector)
{
    const QStringView subject = subjectCompound(selector);
    const qsizetype hash = findOutsideQuotes(subject, [](qsizetype, QChar c) { return c == QLatin1Char('#'); });
    if (hash < 0)
        return QStringView();
    qsizetype end = hash + 1;
    while (end < subject.size()
           && (subject.at(end).isLetterOrNumber() || subject.at(end) == QLatin1Char('_')
               || subject.at(end) == QLatin1Char('-')))
        ++end;
    const QStringView name = subject.mid(hash + 1, end - hash - 1);
    if (name.isEmpty() || (end < subject.size() && subject.at(end) == QLatin1Char('\\')))
        return std::nullopt;
    // Two names in one compound can match no widget; keeping the selector is always right.
    if (subject.indexOf(QLatin1Char('#'), end) >= 0)
        return std::nullopt;
    return name;
}

// The family sheet's rules whose selectors keep(selector) accepts, each rule with only those
// selectors, or the text itself when keep accepts them all. Comments between rules go; a comment
// inside a selector list is kept with it. Text this reader does not follow (an unclosed block or
// comment) is kept whole.
template<typename Keep>
QString keptRules(const QString &text, Keep keep)
{
    QString result;
    result.reserve(text.size() / 4);
    bool dropped = false;
    qsizetype pos = 0;
    const qsizetype size = text.size();
    while (pos < size) {
        const qsizetype open = text.indexOf(QLatin1Char('{'), pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('}'), open);
        if (close < 0)
            return text;
        QStringView selectors = QStringView(text).mid(pos, open - pos);
        while (true) {
            const QStringView trimmed = selectors.trimmed();
            if (!trimmed.startsWith(QLatin1StringView("/*")))
                break;
            const qsizetype end = trimmed.indexOf(QLatin1StringView("*/"));
            if (end < 0)
                return text;
            selectors = trimmed.mid(end + 2);
        }
        if (selectors.contains(QLatin1StringView("/*")) || selectors.contains(QLatin1Char('}')))
            return text;
        QString kept;
        qsizetype from = 0;
        char quote = 0;
        for (qsizetype i = 0; i <= selectors.size(); ++i) {
            const QChar c = i < selectors.size() ? selectors.at(i) : QLatin1Char(',');
            if (quote) {
                if (c == QLatin1Char(quote))
                    quote = 0;
                continue;
            }
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = char(c.unicode());
                continue;
            }
            if (c != QLatin1Char(','))
                continue;
            const QStringView selector = selectors.mid(from, i - from).trimmed();
            from = i + 1;
            if (selector.isEmpty())
                continue;
            if (!keep(selector)) {
                dropped = true;
                continue;
            }
            if (!kept.isEmpty())
                kept += QStringLiteral(",\n");
            kept += selector;
        }
        if (!kept.isEmpty()) {
            result += kept;
            result += QLatin1Char(' ');
            result += QStringView(text).mid(open, close - open + 1);
            result += QLatin1Char('\n');
        }
        pos = close + 1;
    }
    return dropped ? result : text;
}

// The object names that selectors' subjects of a family sheet ask for.
QSet<QString> subjectIds(const QString &text)
{
    QSet<QString> ids;
    keptRules(text, [&](QStringView selector) {
        const std::optional<QStringView> id = subjectId(selector);
        if (id && !id->isEmpty())
            ids.insert(id->toString());
        return true;
    });
    return ids;
}

// The rules of a family sheet that can style a widget of one role or anything inside it. A
// selector whose subject is another registered role of the same family is dropped: a widget of
// that role carries the same family sheet as its own, and a widget's own sheet outranks every
// inherited one, so the inherited copy never decides a property. Qt parses every widget's sheet
// on its own, so a button now parses the 1-3 KB it can use instead of its family's 19 KB.
// With ownName set the widget has no child widgets, so a subject can only be the widget itself,
// and a selector whose subject asks for another object name is dropped as well: the split
// buttons' names alone made up a third of what a plain button parsed.
QString sheetForRole(const QString &text, LumoraStyleSheetSource source, const QString &role,
                     const QString *ownName = nullptr)
{
    return keptRules(text, [&](QStringView selector) {
        const QStringView subject = subjectRole(selector);
        if (!subject.isEmpty() && subject != role) {
            const std::optional<LumoraStyleSheetSource> family = registeredRoleSource(subject);
            if (family && *family == source && !carriesRoleRules(role, subject))
                return false;
        }
        if (ownName) {
            const std::optional<QStringView> id = subjectId(selector);
            if (id && !id->isEmpty() && *id != *ownName)
                return false;
        }
        return true;
    });
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('-');
}

// A channel or alpha of rgb()/rgba() as Qt reads it, or nothing for a form whose reading is not
// certain. Qt takes a channel as an integer; an alpha of at most 1 as the fraction times 255,
// truncated, and a larger one as an integer.
std::optional<int> colourChannel(QStringView text, bool alpha)
{
    static constexpr qsizetype kMaxDigits = 8;
    if (text.isEmpty() || text.size() > kMaxDigits)
        return std::nullopt;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (i != point && !text.at(i).isDigit())
            return std::nullopt;
    }
    if (point < 0) {
        const int value = text.toInt();
        if (value > 255)
            return std::nullopt;
        return alpha && value <= 1 ? value * 255 : value;
    }
    if (!alpha || point == text.size() - 1)
        return std::nullopt;
    const double value = text.toDouble();
    if (value > 1.0)
        return std::nullopt;
    return int(value * 255.);
}

// The sheet with each rgb()/rgba() colour of a declaration written as "#aarrggbb". Qt reads such
// a function with a parser of its own, every time it first reads the declaration of a sheet it
// has just parsed, and that took half of a button's restyle; a hexadecimal colour it reads at
// once, into the same colour. Colours inside another function (a gradient's stops), in
// selectors, quotes or comments, and any form whose reading is not certain stay as written.
QString hexColoured(const QString &sheet)
{
    QString result;
    qsizetype copied = 0;
    bool inBlock = false;
    int depth = 0;
    char quote = 0;
    const qsizetype size = sheet.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = sheet.at(i);
        if (quote) {
            if (c == QLatin1Char(quote))
                quote = 0;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < size && sheet.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = sheet.indexOf(QLatin1StringView("*/"), i + 2);
            if (end < 0)
                break;
            i = end + 1;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = char(c.unicode());
        } else if (c == QLatin1Char('{')) {
            inBlock = true;
            depth = 0;
        } else if (c == QLatin1Char('}')) {
            inBlock = false;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (inBlock && depth == 0 && c == QLatin1Char('r') && (i == 0 || !isNameChar(sheet.at(i - 1)))) {
            const QStringView rest = QStringView(sheet).mid(i);
            const bool hasAlpha = rest.startsWith(QLatin1StringView("rgba("));
            if (!hasAlpha && !rest.startsWith(QLatin1StringView("rgb(")))
                continue;
            const qsizetype open = i + (hasAlpha ? 4 : 3);
            const qsizetype close = sheet.indexOf(QLatin1Char(')'), open);
            if (close < 0)
                continue;
            const QStringView arguments = QStringView(sheet).mid(open + 1, close - open - 1);
            const QList<QStringView> parts = arguments.split(QLatin1Char(','));
            if (parts.size() != (hasAlpha ? 4 : 3))
                continue;
            std::array<int, 4> values = {0, 0, 0, 255};
            bool certain = true;
            for (qsizetype part = 0; certain && part < parts.size(); ++part) {
                const std::optional<int> value = colourChannel(parts.at(part).trimmed(), part == 3);
                certain = value.has_value();
                if (certain)
                    values[size_t(part)] = *value;
            }
            if (!certain)
                continue;
            result += QStringView(sheet).mid(copied, i - copied);
            result += QColor::fromRgb(values[0], values[1], values[2], values[3]).name(QColor::HexArgb);
            copied = close + 1;
            i = close;
        }
    }
    if (copied == 0)
        return sheet;
    result += QStringView(sheet).mid(copied);
    return result;
}

// Whether every selector of the sheet that names the role ([lqw="role"]) names it in its subject.
// Qt styles the parts of a widget while the widget is built, before it has its role; rules that
// chose the parts by the role of the widget around them would need the parts styled again.
bool roleOnlyAsSubject(const QString &sheet, const QString &role)
{
    // The last few answers, by the sheets themselves: the engine hands out one shared text per
    // sheet, so a repeated question costs a pointer comparison instead of copying and hashing the
    // whole sheet at every opening of a drop-down.
    struct Answer {
        QString sheet;
        QString role;
        bool onlySubject;
    };
    static QList<Answer> answers;
    for (const Answer &answer : std::as_const(answers)) {
        const bool sameSheet = answer.sheet.constData() == sheet.constData() ? answer.sheet.size() == sheet.size()
                                                                             : answer.sheet == sheet;
        if (sameSheet && answer.role == role)
            return answer.onlySubject;
    }
    const QString marker = QStringLiteral("[lqw=\"") + role + QStringLiteral("\"]");
    bool onlySubject = true;
    for (qsizetype at = sheet.indexOf(marker); onlySubject && at >= 0; at = sheet.indexOf(marker, at + 1)) {
        bool gap = false;
        for (qsizetype i = at + marker.size(); i < sheet.size(); ++i) {
            const QChar c = sheet.at(i);
            if (c == QLatin1Char(',') || c == QLatin1Char('{'))
                break;
            if (c.isSpace()) {
                gap = true;
            } else if (gap || c == QLatin1Char('>') || c == QLatin1Char('+') || c == QLatin1Char('~')) {
                onlySubject = false;
                break;
            }
        }
    }
    // Accent colours and themes make new sheets; the oldest answer goes.
    if (answers.size() >= 8)
        answers.removeFirst();
    answers.append({sheet, role, onlySubject});
    return onlySubject;
}

// Whether the widget takes its role's rules from its parent's sheet (see carriesRole): only in
// the theme the parent was styled for, and only for the family the role belongs to.
bool isCarriedByParent(const QWidget *widget, const QString &role, LumoraStyleSheetSource source, Theme theme)
{
    if (!isCarriedRole(role) || registeredRoleSource(role) != source || !ownProperty(widget, Own::FromParent).toBool())
        return false;
    const QWidget *parent = widget->parentWidget();
    if (!parent)
        return false;
    const bool parentDark = ownProperty(parent, Own::Theme).toString() == QLatin1String("dark");
    return parentDark == (theme == Theme::Dark) && LumoraStyleSheet::carriesRole(parent, role);
}

QString sheetPath(LumoraStyleSheetSource source, Theme theme)
{
    // Asked at every render of a widget outside a restyle pass; the paths never change.
    if (theme != Theme::Light && theme != Theme::Dark)
        return QStringLiteral(":/qlumorawidgets/qss/%1/%2.qss").arg(themeName(theme), styleSheetSourceName(source));
    static std::array<QString, 2 * kSourceNames.size()> paths;
    const size_t index = size_t(int(source)) < kSourceNames.size() ? size_t(int(source)) : 0;
    QString &path = paths[index * 2 + (theme == Theme::Dark ? 1 : 0)];
    if (path.isEmpty())
        path = QStringLiteral(":/qlumorawidgets/qss/%1/%2.qss").arg(themeName(theme), styleSheetSourceName(source));
    return path;
}

RenderedSheet &renderedSheet(LumoraStyleSheetSource source, Theme theme)
{
    static std::array<RenderedSheet, 2 * kSourceNames.size()> sheets;
    const size_t index = size_t(int(source)) < kSourceNames.size() ? size_t(int(source)) : 0;
    return sheets[index * 2 + (theme == Theme::Dark ? 1 : 0)];
}

// Whether Qt may hold rules computed from the widget's sheet for one of its descendants. Qt
// parses a sheet when it first computes the rules of the widget or of a descendant, and it marks
// each widget it computes rules for until an unpolish drops them.
bool descendantStyledByQt(const QWidget *widget)
{
    const QList<QWidget *> descendants = widget->findChildren<QWidget *>();
    return std::any_of(descendants.cbegin(), descendants.cend(),
                       [](const QWidget *descendant) { return descendant->testAttribute(Qt::WA_StyleSheet); });
}

// Re-polishes now (see LumoraStyleSheet::polish), unless nothing the widget's rules depend on
// changed since the last time.
void polishWidget(QWidget *widget)
{
    if (!widget || !widget->style())
        return;
    // The style may change properties while it polishes; those changes must not polish again.
    if (polishing().contains(widget))
        return;
    // Without a sheet on the widget or above it, no rule selects on its properties.
    if (paletteStyled().contains(widget)) {
        widget->update();
        return;
    }
    // Rules that select on the changed property may colour the widget otherwise.
    if (standInStyled().contains(widget)) {
        standInOf().remove(widget);
        takeStandInPalette(widget, LumoraStyleSheet::styledAs(widget));
        widget->update();
        return;
    }
    // A polish computes every rule again and parses the widget's own sheet again; when nothing
    // the rules depend on changed since the engine last polished the widget, Qt still holds
    // those rules and the polish is skipped.
    QVariantList state = polishState(widget);
    const auto last = polishedStates().constFind(widget);
    if (last != polishedStates().constEnd() && *last == state) {
        widget->update();
        return;
    }
    polishing().insert(widget);
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    polishing().remove(widget);
    // Taken before the polish: a property the sheet sets while polishing only makes the next
    // comparison fail, which polishes once more.
    PolishWatcher::watch(widget);
    polishedStates().insert(widget, std::move(state));
    widget->update();
}

} // namespace

QString themeName(Theme theme)
{
    switch (theme) {
    case Theme::Dark:
        return QStringLiteral("dark");
    case Theme::Auto:
        return QStringLiteral("auto");
    default:
        return QStringLiteral("light");
    }
}

QString styleSheetSourceName(LumoraStyleSheetSource source)
{
    const int index = int(source);
    if (index < 0 || index >= int(kSourceNames.size()))
        return QStringLiteral("global");
    return QString::fromLatin1(kSourceNames[size_t(index)]);
}

namespace {

std::optional<LumoraStyleSheetSource> registeredRoleSource(QStringView role)
{
    static const QHash<QString, LumoraStyleSheetSource> mapping = [] {
        QHash<QString, LumoraStyleSheetSource> table;
        table.reserve(int(std::size(kRoles)));
        for (const RoleEntry &entry : kRoles)
            table.insert(QString::fromLatin1(entry.role), entry.source);
        return table;
    }();
    const auto found = mapping.constFind(role.toString());
    if (found == mapping.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace

LumoraStyleSheetSource styleSheetSourceForRole(const QString &role)
{
    return registeredRoleSource(role).value_or(LumoraStyleSheetSource::Global);
}

QString Private::withHexColours(const QString &sheet)
{
    return hexColoured(sheet);
}

QList<QString> Private::resolvedFontFamilies(const QList<QString> &requested)
{
    // Every kit widget asks for its font, and the answer only depends on the request once the
    // installed families are known; only the application font's fallback can change later.
    static QList<QString> lastRequested;
    static QList<QString> lastResult;
    static bool remembered = false;
    const bool known = !installedFamilies().isEmpty();
    if (known && remembered && requested == lastRequested)
        return lastResult;
    QList<QString> result;
    for (const QString &name : requested) {
        const QString family = name.trimmed();
        if (family.isEmpty() || result.contains(family))
            continue;
        if (isInstalled(family))
            result.append(family);
    }
    if (result.isEmpty()) {
        for (const char *fallback : kFallbackFamilies) {
            const QString family = QString::fromLatin1(fallback);
            if (isInstalled(family)) {
                result.append(family);
                break;
            }
        }
    }
    remembered = known && !result.isEmpty();
    if (remembered) {
        lastRequested = requested;
        lastResult = result;
    }
    if (result.isEmpty() && qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        const QString family = QGuiApplication::font().family().trimmed();
        if (!family.isEmpty())
            result.append(family);
    }
    if (result.isEmpty())
        result.append(QStringLiteral("sans-serif"));
    return result;
}

// Qt's repaint manager paints an opaque window that was marked for repaint before any of its
// descendants once on its own, and then once more under every descendant marked after it, so a
// restyle painted each widget twice. A transparent child marked first makes the window and
// everything in it paint together, once.
//
// A window with a backing store takes the whole of it instead: Qt adds the area of a child shown
// without a screen to the window's repaint area at once, and widgets marked inside that area are
// not listed apart. Listed apart, each marked widget was compared with every sibling above it at
// the repaint, quadratic in a canvas of overlapping widgets.
void Private::prepareWindowRepaint(QWidget *window)
{
    if (!window || !window->isVisible() || !window->updatesEnabled())
        return;
    if (window->backingStore() && !window->rect().isEmpty()) {
        QWidget mark(window);
        mark.setAttribute(Qt::WA_DontShowOnScreen);
        mark.setGeometry(window->rect());
        mark.show();
        return;
    }
    const QList<QWidget *> children = window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    for (QWidget *child : children) {
        if (child->isWindow() || !child->isVisible() || child->rect().isEmpty() || child->autoFillBackground()
            || child->testAttribute(Qt::WA_OpaquePaintEvent) || child->testAttribute(Qt::WA_PaintOnScreen)
            || child->testAttribute(Qt::WA_NativeWindow))
            continue;
        child->update();
        return;
    }
}

void Private::prepareWindowRepaints()
{
    const QList<QWidget *> windows = QApplication::topLevelWidgets();
    for (QWidget *window : windows)
        prepareWindowRepaint(window);
}

bool Private::deferStyleChange(const QWidget *widget, bool &styleChangeDue, const QEvent *event)
{
    if (event->type() != QEvent::StyleChange || widget->testAttribute(Qt::WA_WState_Polished))
        return false;
    styleChangeDue = true;
    return true;
}

bool Private::styleChangeDue(bool &styleChangeDue, const QEvent *event)
{
    if (event->type() != QEvent::Polish || !styleChangeDue)
        return false;
    styleChangeDue = false;
    return true;
}

QSize Private::pushButtonSizeHint(const QPushButton *button, const QStyleOptionButton &buttonOption,
                                  const QWidget *styled)
{
    button->ensurePolished();
    QStyle *style = styled->style();
    QStyleOptionButton option = buttonOption;
    int width = 0;
    int height = 0;
    const bool boxIcons = qobject_cast<QDialogButtonBox *>(button->parentWidget())
        && style->styleHint(QStyle::SH_DialogButtonBox_ButtonsHaveIcons, nullptr, styled);
    if (!button->icon().isNull() || boxIcons) {
        width += option.iconSize.width() + 4;
        height = std::max(height, option.iconSize.height());
    }
    const QString text = button->text();
    const bool empty = text.isEmpty();
    const QSize textSize = button->fontMetrics().size(Qt::TextShowMnemonic, empty ? QStringLiteral("XXXX") : text);
    if (!empty || !width)
        width += textSize.width();
    if (!empty || !height)
        height = std::max(height, textSize.height());
    option.rect.setSize(QSize(width, height));
    if (button->menu())
        width += style->pixelMetric(QStyle::PM_MenuButtonIndicator, &option, styled);
    return style->sizeFromContents(QStyle::CT_PushButton, &option, QSize(width, height), styled);
}

int Private::measuredStateMask(const QWidget *styled)
{
    const auto selectsOnActivity = [](const QString &sheet) {
        // Every button of a role asks about the same few texts; the one kept here holds its data,
        // so an equal data pointer is the same text.
        static QString last;
        static bool lastSelects = false;
        if (sheet.isEmpty())
            return false;
        if (sheet.constData() != last.constData() || sheet.size() != last.size()) {
            lastSelects = sheet.contains(QLatin1String("active"));
            last = sheet;
        }
        return lastSelects;
    };
    if (selectsOnActivity(qApp->styleSheet()))
        return ~0;
    for (const QWidget *node = styled; node; node = node->parentWidget()) {
        if (selectsOnActivity(node->styleSheet()))
            return ~0;
    }
    return ~int(QStyle::State_Active);
}

QSize Private::SharedPushButtonHint::measure(const QPushButton *button, const QStyleOptionButton &option,
                                             const QWidget *styled)
{
    // A menu's indicator and a dialog box's icons depend on more than the button holds.
    const bool keep = !button->menu() && !qobject_cast<QDialogButtonBox *>(button->parentWidget());
    const QString sheet = styled->styleSheet();
    const QString text = button->text();
    const QFont font = button->font();
    const bool iconless = button->icon().isNull();
    if (keep && m_hint.isValid() && m_styled == styled && ((m_state ^ int(option.state)) & m_stateMask) == 0
        && m_features == int(option.features) && m_iconless == iconless && m_iconSize == option.iconSize
        && m_text == text && m_font == font && m_sheet == sheet)
        return m_hint;
    const QSize hint = pushButtonSizeHint(button, option, styled);
    if (keep) {
        m_styled = styled;
        m_sheet = sheet;
        m_text = text;
        m_font = font;
        m_iconSize = option.iconSize;
        m_iconless = iconless;
        m_state = int(option.state);
        m_stateMask = measuredStateMask(styled);
        m_features = int(option.features);
        m_hint = hint;
    } else {
        m_hint = QSize();
    }
    return hint;
}

Private::PartStyleChangeKeeper::PartStyleChangeKeeper(QWidget *part)
    : QObject(part)
    , m_part(part)
{
    part->installEventFilter(this);
    watchParent();
}

void Private::PartStyleChangeKeeper::watchParent()
{
    QWidget *parent = m_part->parentWidget();
    if (m_parent == parent)
        return;
    if (m_parent)
        m_parent->removeEventFilter(this);
    m_parent = parent;
    if (parent)
        parent->installEventFilter(this);
}

bool Private::PartStyleChangeKeeper::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_part) {
        if (event->type() == QEvent::ParentChange)
            watchParent();
        // Without a parent nothing would say when the polish is done.
        return m_parent && deferStyleChange(m_part, m_styleChangeDue, event);
    }
    if (m_styleChangeDue && event->type() == QEvent::ChildPolished
        && static_cast<QChildEvent *>(event)->child() == m_part) {
        m_styleChangeDue = false;
        QEvent styleChange(QEvent::StyleChange);
        QCoreApplication::sendEvent(m_part, &styleChange);
    }
    return false;
}

// ---- SheetLookupBatch ----

SheetLookupBatch::SheetLookupBatch()
{
    // Nested batches share the outer one's lookups; a new outermost one looks up again.
    if (LookupBatches::depth++ == 0)
        ++LookupBatches::number;
}

SheetLookupBatch::~SheetLookupBatch()
{
    --LookupBatches::depth;
}

// ---- LumoraStyleSheet ----

void LumoraStyleSheet::setRole(QWidget *widget, const QString &role)
{
    if (!widget)
        return;
    const SetupScope setup(widget);
    sharedRoles().remove(widget);
    setOwnProperty(widget, Own::Role, role);
    StyleSheetManager::instance()->registerWidget(widget, styleSheetSourceForRole(role), Theme::Auto);
}

void LumoraStyleSheet::setSharedRole(QWidget *widget, const QString &role)
{
    if (!widget)
        return;
    const SetupScope setup(widget);
    setOwnProperty(widget, Own::Role, role);
    sharedRoles().insert(widget);
    StyleSheetManager::instance()->registerWidget(widget, styleSheetSourceForRole(role), Theme::Auto);
}

const QWidget *LumoraStyleSheet::styledAs(const QWidget *widget)
{
    if (!widget || !standInStyled().contains(widget) || !widget->styleSheet().isEmpty())
        return widget;
    if (const auto known = standInOf().constFind(widget); known != standInOf().constEnd() && *known)
        return *known;
    bool lasting = false;
    const QWidget *standIn = standInFor(widget, &lasting);
    if (lasting)
        standInOf().insert(widget, standIn);
    return standIn;
}

void LumoraStyleSheet::setRoleFromParent(QWidget *widget, const QString &role)
{
    if (!widget)
        return;
    const SetupScope setup(widget);
    setOwnProperty(widget, Own::FromParent, true);
    setRole(widget, role);
}

void LumoraStyleSheet::setTextRole(QWidget *widget, const QString &role)
{
    if (!widget)
        return;
    const SetupScope setup(widget);
    setOwnProperty(widget, Own::TextRole, true);
    setRole(widget, role);
}

void LumoraStyleSheet::setTextRole(QWidget *widget, const QString &role, const QColor &light, const QColor &dark)
{
    if (!widget)
        return;
    const SetupScope setup(widget);
    // What setTextColours stores, stored before setRole's one render.
    setOwnProperty(widget, Own::TextRole, true);
    setOwnProperty(widget, Own::LightColour, light);
    setOwnProperty(widget, Own::DarkColour, dark);
    setOwnProperty(widget, Own::Light, textColourSheet(role, light));
    setOwnProperty(widget, Own::Dark, textColourSheet(role, dark));
    setRole(widget, role);
}

void LumoraStyleSheet::setTextColours(QWidget *widget, const QColor &light, const QColor &dark)
{
    if (!widget)
        return;
    const SetupScope setup(widget);
    const QString role = ownProperty(widget, Own::Role).toString();
    setOwnProperty(widget, Own::LightColour, light);
    setOwnProperty(widget, Own::DarkColour, dark);
    setCustomStyleSheet(widget, textColourSheet(role, light), textColourSheet(role, dark));
}

void LumoraStyleSheet::apply(QWidget *widget, LumoraStyleSheetSource source, Theme theme)
{
    if (!widget)
        return;
    StyleSheetManager::instance()->registerWidget(widget, source, theme);
}

void LumoraStyleSheet::apply(QWidget *widget, Theme theme)
{
    apply(widget, LumoraStyleSheetSource::Global, theme);
}

void LumoraStyleSheet::setCustomStyleSheet(QWidget *widget, const QString &lightQss, const QString &darkQss)
{
    StyleSheetManager::instance()->setCustomStyleSheet(widget, lightQss, darkQss);
}

void LumoraStyleSheet::updateAll(Theme theme, bool lazy)
{
    StyleSheetManager::instance()->updateAll(theme, lazy);
}

void LumoraStyleSheet::setStylingDeferred(bool deferred)
{
    stylingDeferred() = deferred;
}

void LumoraStyleSheet::polish(QWidget *widget)
{
    // Qt polishes a widget with its sheet and its properties as they are then before the widget
    // is first shown or measured, and that polish computes every rule again; polishing earlier
    // after a property change only computes the same rules one more time. A widget styled by a
    // stand-in takes the stand-in's colours itself, and Qt's polish does not give them.
    if (widget && !widget->testAttribute(Qt::WA_WState_Polished) && !standInStyled().contains(widget)) {
        widget->update();
        return;
    }
    polishWidget(widget);
}

bool LumoraStyleSheet::carriesRole(const QWidget *parent, const QString &role)
{
    if (!parent || !StyleSheetManager::instance()->isRegistered(const_cast<QWidget *>(parent)))
        return false;
    if (!carriesRoleRules(ownProperty(parent, Own::Role).toString(), role))
        return false;
    if (!ownProperty(parent, Own::Light).toString().isEmpty() || !ownProperty(parent, Own::Dark).toString().isEmpty())
        return false;
    // Only the engine's own sheet is known to hold the rules; other code may have set any text.
    const QString sheet = parent->styleSheet();
    if (sheet.isEmpty() || ownProperty(parent, Own::Applied).toString() != sheet)
        return false;
    return roleOnlyAsSubject(sheet, role);
}

QString LumoraStyleSheet::loadSource(LumoraStyleSheetSource source, Theme theme)
{
    QFile file(sheetPath(source, resolvedTheme(theme)));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    return QString::fromUtf8(file.readAll());
}

QString LumoraStyleSheet::load(Theme theme)
{
    return render(loadSource(LumoraStyleSheetSource::Global, theme), theme);
}

namespace {

// The family's rendered sheet, read again when its resource, the accent or the fonts changed
// (checked once per restyle pass); its text is empty when the resource is missing.
RenderedSheet &checkedSheet(LumoraStyleSheetSource source, Theme effective)
{
    RenderedSheet &sheet = renderedSheet(source, effective);
    if (!RestylePass::checked(sheet)) {
        // Compiled resources never change in place: the same data address is the same text, so
        // the sheet is read and decompressed again only when its resource went or came back.
        const uchar *data = sheet.data;
        if (!LookupBatches::found(sheet) || !data) {
            const QResource resource(sheetPath(source, effective));
            data = resource.isValid() ? resource.data() : nullptr;
        }
        const QRgb accent = ThemeManager::instance()->accentColor().rgba();
        const QList<QString> fonts = Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies());
        if (!data || sheet.text.isEmpty() || sheet.data != data || sheet.accent != accent || sheet.fonts != fonts) {
            const QString raw = data ? LumoraStyleSheet::loadSource(source, effective) : QString();
            if (raw.isEmpty()) {
                sheet = RenderedSheet();
            } else {
                // Tokens hold no line break, so rendering the parts apart gives the text rendered whole.
                sheet.text = LumoraStyleSheet::render(raw, effective);
                sheet.data = data;
                sheet.accent = accent;
                sheet.fonts = fonts;
                sheet.byRole.clear();
                sheet.ids.reset();
                sheet.byRoleAlone.clear();
            }
        }
        if (sheet.data)
            LookupBatches::markFound(sheet);
        RestylePass::markChecked(sheet);
    }
    return sheet;
}

// The rules of the rendered family sheet that can style a widget of the role (see sheetForRole).
const QString &roleRules(RenderedSheet &sheet, LumoraStyleSheetSource source, const QString &role)
{
    auto found = sheet.byRole.constFind(role);
    if (found == sheet.byRole.constEnd())
        found = sheet.byRole.insert(role, hexColoured(sheetForRole(sheet.text, source, role)));
    return *found;
}

// The hidden widgets that carry a role's rules for the widgets of setSharedRole, by class, role,
// theme and the values of the attributes the rules select on. They live as long as the process: a
// widget cannot outlive the application, and a button may paint until the application goes.
QHash<QString, QPointer<QWidget>> &standIns()
{
    static auto *buttons = new QHash<QString, QPointer<QWidget>>;
    return *buttons;
}

// Marks a widget as styled from a sheet, as Qt's sheet style does the first time it computes the
// widget's rules. Qt forgets what it keeps for a widget (the palette it saved before its rules, its
// parsed rules) when the widget goes only if its own style made the mark; a widget marked by other
// code leaves those records behind, and the next widget placed at its address takes the dead
// one's palette. So Qt's sheet style is asked about the widget, which marks it; only inside
// another call of a sheet style, which answers with the plain style, is it marked here.
void markStyledFromSheet(QWidget *widget)
{
    if (widget->testAttribute(Qt::WA_StyleSheet))
        return;
    // Lives as long as the process, like the stand-ins.
    static QWidget *const asked = [] {
        auto *holder = new QWidget;
        holder->setAttribute(Qt::WA_DontShowOnScreen);
        holder->setStyleSheet(QStringLiteral("#lqwNoSuchWidget {}"));
        return holder;
    }();
    asked->style()->styleHint(QStyle::SH_Widget_Animation_Duration, nullptr, widget);
    if (!widget->testAttribute(Qt::WA_StyleSheet))
        widget->setAttribute(Qt::WA_StyleSheet);
}

// The Qt class a stand-in of the widget is made of: the button class its rules choose it by, else a
// frame, whose rules (see standInFits) hold only type selectors that choose it as the widget.
const QMetaObject &standInClass(const QWidget *widget)
{
    if (qobject_cast<const QToolButton *>(widget))
        return QToolButton::staticMetaObject;
    if (qobject_cast<const QPushButton *>(widget))
        return QPushButton::staticMetaObject;
    return QFrame::staticMetaObject;
}

// Whether a stand-in, a plain QPushButton, QToolButton or QFrame without a parent, is chosen by the rules
// exactly as the button is: every selector one compound whose type both are or neither is, no
// attribute the stand-in declares as a property of its own (it takes the button's values as dynamic
// ones), and no declaration that Qt's polish would write into the button itself (sizes,
// properties) other than the font, which the stand-in hands on (see updateStandIn).
bool standInFits(const QString &rules, const QWidget *widget)
{
    struct Answer {
        QString rules;
        const QMetaObject *meta;
        bool fits;
    };
    // One text per role and theme; the answers by the text's data are a pointer comparison.
    static QList<Answer> answers;
    for (const Answer &answer : std::as_const(answers)) {
        if (answer.meta == widget->metaObject() && sameText(answer.rules, rules))
            return answer.fits;
    }
    static constexpr QLatin1StringView kPolished[] = {
        QLatin1StringView("min-width"), QLatin1StringView("max-width"), QLatin1StringView("min-height"),
        QLatin1StringView("max-height"), QLatin1StringView("qproperty-"),
    };
    bool fits = std::none_of(std::cbegin(kPolished), std::cend(kPolished),
                             [&](QLatin1StringView word) { return rules.contains(word); });
    const QMetaObject &standIn = standInClass(widget);
    const auto isA = [](const QMetaObject *meta, const QString &type) {
        for (; meta; meta = meta->superClass()) {
            if (type == QLatin1String(meta->className()))
                return true;
        }
        return false;
    };
    for (const QByteArray &name : selectedAttributes(rules))
        fits = fits && standIn.indexOfProperty(name.constData()) < 0;
    if (fits) {
        keptRules(rules, [&](QStringView selector) {
            const bool combined = findOutsideQuotes(selector, [](qsizetype, QChar c) {
                return c.isSpace() || c == QLatin1Char('>') || c == QLatin1Char('+') || c == QLatin1Char('~');
            }) >= 0;
            qsizetype end = 0;
            while (end < selector.size() && (isNameChar(selector.at(end)) || selector.at(end) == QLatin1Char('*')))
                ++end;
            QString type = selector.left(end).toString();
            type.replace(QLatin1String("--"), QLatin1String("::"));
            const bool sameType = type.isEmpty() || type == QLatin1String("*")
                || isA(widget->metaObject(), type) == isA(&standIn, type);
            fits = fits && !combined && sameType;
            return true;
        });
    }
    if (answers.size() >= 16)
        answers.removeFirst();
    answers.append({rules, widget->metaObject(), fits});
    return fits;
}

const QWidget *standInFor(const QWidget *widget, bool *lasting)
{
    if (lasting)
        *lasting = false;
    const bool dark = ownProperty(widget, Own::Theme).toString() == QLatin1String("dark");
    const Theme theme = dark ? Theme::Dark : Theme::Light;
    const QString role = ownProperty(widget, Own::Role).toString();
    const QVariant sourceValue = ownProperty(widget, Own::Source);
    const auto source = sourceValue.isValid() ? LumoraStyleSheetSource(sourceValue.toInt()) : LumoraStyleSheetSource::Global;
    RenderedSheet &sheet = renderedSheet(source, theme);
    if (sheet.text.isEmpty())
        checkedSheet(source, theme);
    if (sheet.text.isEmpty())
        return widget;
    const QString rules = roleRules(sheet, source, role);
    const QMetaObject &standInType = standInClass(widget);
    QString key = QLatin1String(standInType.className()) + QLatin1Char('|') + role
        + (dark ? QStringLiteral("|dark") : QStringLiteral("|light"));
    const QList<QByteArray> names = selectedAttributes(rules);
    QVariantList values;
    // A declared property changes without an event; its rules are looked up at every use.
    bool declared = false;
    const QList<QByteArray> dynamic = widget->dynamicPropertyNames();
    for (const QByteArray &name : names) {
        declared = declared || declaredProperty(widget->metaObject(), name) >= 0;
        const QVariant value = name == kRoleProperty ? QVariant(role) : attributeValue(widget, name, dynamic);
        values.append(value);
        key += QLatin1Char('|') + QLatin1String(name) + QLatin1Char('=')
            + (value.isValid() ? value.toString() : QStringLiteral("\x01"));
    }
    QPointer<QWidget> &entry = standIns()[key];
    // Qt's polish writes the application palette of its moment into the stand-in's palette, as
    // it does into a button's; a new application palette needs a stand-in polished anew.
    static QHash<const QWidget *, qint64> polishedUnder;
    const qint64 palette = QGuiApplication::palette().cacheKey();
    if (entry && polishedUnder.value(entry) != palette) {
        polishedUnder.remove(entry);
        entry->deleteLater();
        entry = nullptr;
    }
    if (!entry) {
        QWidget *standIn = nullptr;
        if (&standInType == &QToolButton::staticMetaObject)
            standIn = new QToolButton;
        else if (&standInType == &QPushButton::staticMetaObject)
            standIn = new QPushButton;
        else
            standIn = new QFrame;
        standIn->setAttribute(Qt::WA_DontShowOnScreen);
        for (qsizetype index = 0; index < names.size(); ++index) {
            if (values.at(index).isValid())
                standIn->setProperty(names.at(index).constData(), values.at(index));
        }
        entry = standIn;
        polishedUnder.insert(standIn, palette);
    }
    if (!sameText(entry->styleSheet(), rules)) {
        entry->setStyleSheet(rules);
        entry->ensurePolished();
    }
    if (lasting)
        *lasting = !declared;
    return entry;
}

// Whether a new object name could change how a widget of standInStyled is styled: when the rules
// it was styled with ask for the name (or select on it as an attribute). Those are the rules of
// the family's sheet as last rendered, unless it has none yet.
bool nameDecidesStandIn(const QWidget *widget)
{
    const bool dark = ownProperty(widget, Own::Theme).toString() == QLatin1String("dark");
    const QVariant sourceValue = ownProperty(widget, Own::Source);
    const auto source = sourceValue.isValid() ? LumoraStyleSheetSource(sourceValue.toInt()) : LumoraStyleSheetSource::Global;
    RenderedSheet &sheet = renderedSheet(source, dark ? Theme::Dark : Theme::Light);
    if (sheet.text.isEmpty())
        return true;
    if (!sheet.ids)
        sheet.ids = subjectIds(sheet.text);
    if (sheet.ids->contains(widget->objectName()))
        return true;
    const QString &rules = roleRules(sheet, source, ownProperty(widget, Own::Role).toString());
    return selectedAttributes(rules).contains(QByteArrayLiteral("objectName"));
}

// The palette each button of standInStyled took from its stand-in, by the stand-in palette's key.
QHash<const QObject *, qint64> &takenPalettes()
{
    static QHash<const QObject *, qint64> keys;
    return keys;
}

// The stand-in each button of standInStyled was last measured with. The pointer is only compared.
QHash<const QObject *, const QWidget *> &measuredWith()
{
    static QHash<const QObject *, const QWidget *> standIns;
    return standIns;
}

// Qt's polish under a sheet resolves the font the rules declare over the widget's own and gives
// the widget the result; the stand-in, without a font of its own, holds only what they declare.
void takeStandInFont(QWidget *widget, const QWidget *standIn)
{
    if (standIn == widget)
        return;
    const QFont ruled = standIn->font();
    if (ruled.resolveMask() == 0)
        return;
    const QFont own = widget->font();
    QFont font = ruled.resolve(own);
    font.setResolveMask(own.resolveMask() | ruled.resolveMask());
    if (font != own)
        widget->setFont(font);
}

// Qt's polish under a sheet writes the colours of the rules into the widget's palette, which a
// parent's paint or a render of the widget shows; the button takes the stand-in's.
void takeStandInPalette(QWidget *widget, const QWidget *standIn)
{
    if (standIn == widget)
        return;
    const QPalette &ruled = standIn->palette();
    qint64 &taken = takenPalettes()[widget];
    if (taken == ruled.cacheKey())
        return;
    taken = ruled.cacheKey();
    const QPalette natural = QApplication::palette(standIn);
    // Every button of a stand-in takes the same colours; a palette's key stands for its contents.
    struct Made {
        qint64 ruled;
        qint64 natural;
        QPalette own;
    };
    static QList<Made> made;
    for (const Made &each : std::as_const(made)) {
        if (each.ruled == ruled.cacheKey() && each.natural == natural.cacheKey()) {
            widget->setPalette(each.own);
            return;
        }
    }
    QPalette own;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Disabled, QPalette::Inactive}) {
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const auto colourRole = QPalette::ColorRole(role);
            if (ruled.brush(group, colourRole) != natural.brush(group, colourRole))
                own.setBrush(group, colourRole, ruled.brush(group, colourRole));
        }
    }
    // A few roles in two themes, each with the values of the attributes their rules select on.
    if (made.size() >= 64)
        made.removeFirst();
    made.append({ruled.cacheKey(), natural.cacheKey(), own});
    widget->setPalette(own);
}

// LumoraStyleSheet::compose; leftOutNames, when given, tells whether the result leaves out the
// rules for other object names.
QString composeSheet(QWidget *widget, LumoraStyleSheetSource source, Theme theme, bool *leftOutNames)
{
    if (leftOutNames)
        *leftOutNames = false;
    const Theme effective = resolvedTheme(theme);
    const QString custom = widget ? StyleSheetManager::instance()->customStyleSheet(widget, effective) : QString();
    const QString role = widget ? ownProperty(widget, Own::Role).toString() : QString();
    // A part whose parent carries its rules goes without a sheet whatever the family's reads, so
    // the family's resource is not looked up for it.
    if (widget && custom.isEmpty() && isCarriedByParent(widget, role, source, effective))
        return QString();
    RenderedSheet &sheet = checkedSheet(source, effective);
    if (sheet.text.isEmpty())
        return custom.isEmpty() ? custom : LumoraStyleSheet::render(custom, effective);
    if (!widget)
        return custom.isEmpty() ? sheet.text : sheet.text + QLatin1Char('\n') + LumoraStyleSheet::render(custom, effective);
    const QString rendered = custom.isEmpty() ? custom : LumoraStyleSheet::render(custom, effective);
    const auto withCustom = [&](const QString &cut) { return rendered.isEmpty() ? cut : cut + QLatin1Char('\n') + rendered; };
    const QString whole = withCustom(roleRules(sheet, source, role));
    if (!mayLeaveOutOtherNames(widget, whole))
        return whole;
    if (!sheet.ids)
        sheet.ids = subjectIds(sheet.text);
    const QString name = widget->objectName();
    const std::pair<QString, QString> key(role, sheet.ids->contains(name) ? name : QString());
    auto alone = sheet.byRoleAlone.constFind(key);
    if (alone == sheet.byRoleAlone.constEnd())
        alone = sheet.byRoleAlone.insert(key, hexColoured(sheetForRole(sheet.text, source, role, &key.second)));
    if (leftOutNames)
        *leftOutNames = true;
    return withCustom(*alone);
}

} // namespace

QString LumoraStyleSheet::compose(QWidget *widget, LumoraStyleSheetSource source, Theme theme)
{
    return composeSheet(widget, source, theme, nullptr);
}

QString LumoraStyleSheet::render(const QString &qss, Theme theme)
{
    const Theme effective = resolvedTheme(theme);
    const QColor accent = ThemeManager::instance()->accentColor();
    QString text = qss;
    for (const auto &[token, level] : kAccentTokens)
        text.replace(QLatin1String(token), derivedThemeColor(accent, level, effective).name());
    QStringList quoted;
    for (const QString &family : Private::resolvedFontFamilies(LumoraConfig::instance()->fontFamilies()))
        quoted.append(QLatin1Char('"') + family + QLatin1Char('"'));
    text.replace(QLatin1String(kFontToken), quoted.join(QStringLiteral(", ")));
    return text;
}

// ---- StyleSheetManager ----

StyleSheetManager *StyleSheetManager::instance()
{
    static StyleSheetManager manager;
    return &manager;
}

bool StyleSheetManager::isDirty(const QWidget *widget) const
{
    return ownProperty(widget, Own::Dirty).toBool();
}

void StyleSheetManager::registerWidget(QWidget *widget, LumoraStyleSheetSource source, Theme theme)
{
    if (!widget)
        return;
    setOwnProperty(widget, Own::Source, int(source));
    if (!m_registered.contains(widget)) {
        m_widgets.append(QPointer<QWidget>(widget));
        m_registered.insert(widget);
        OwnValues known = ownValuesOf(widget);
        // Written just above, before the widget was known here.
        known[size_t(Own::Source)] = int(source);
        ownValues().insert(widget, std::move(known));
        widget->installEventFilter(this);
        connect(widget, &QObject::destroyed, this, [this](QObject *object) {
            m_registered.remove(object);
            nameWatched().remove(object);
            ownValues().remove(object);
            childlessCuts().remove(object);
            paletteStyled().remove(object);
            sharedRoles().remove(object);
            standInStyled().remove(object);
            takenPalettes().remove(object);
            measuredWith().remove(object);
            standInOf().remove(object);
            // A walk of the whole list per destruction made tearing down a large form quadratic;
            // compacting once the dead entries are as many as the live ones keeps it linear.
            // Every reader skips dead entries, so nothing visible changes.
            if (++m_deadEntries >= qMax<qsizetype>(kCompactionBatch, m_registered.size()))
                compact();
        });
    }
    updateWidget(widget, theme);
}

void StyleSheetManager::deregisterWidget(QWidget *widget)
{
    if (!widget) {
        compact();
        return;
    }
    m_registered.remove(widget);
    if (const auto found = ownValues().constFind(widget); found != ownValues().constEnd()) {
        // A copy: each write tells the filter, which forgets the entry's value.
        const OwnValues values = *found;
        keepPrivateMarks(widget, values);
    }
    ownValues().remove(widget);
    childlessCuts().remove(widget);
    paletteStyled().remove(widget);
    sharedRoles().remove(widget);
    standInStyled().remove(widget);
    takenPalettes().remove(widget);
    measuredWith().remove(widget);
    standInOf().remove(widget);
    widget->removeEventFilter(this);
    disconnect(widget, nullptr, this, nullptr);
    nameWatched().remove(widget);
    m_widgets.removeIf([widget](const QPointer<QWidget> &entry) { return entry.isNull() || entry == widget; });
}

bool StyleSheetManager::isRegistered(QWidget *widget) const
{
    return widget && m_registered.contains(widget);
}

LumoraStyleSheetSource StyleSheetManager::sourceForWidget(QWidget *widget) const
{
    if (!widget)
        return LumoraStyleSheetSource::Global;
    const QVariant value = ownProperty(widget, Own::Source);
    return value.isValid() ? LumoraStyleSheetSource(value.toInt()) : LumoraStyleSheetSource::Global;
}

int StyleSheetManager::registeredWidgetCount() const
{
    int count = 0;
    for (const QPointer<QWidget> &entry : m_widgets) {
        if (entry)
            ++count;
    }
    return count;
}

QString StyleSheetManager::customStyleSheet(QWidget *widget, Theme theme) const
{
    if (!widget)
        return QString();
    return ownProperty(widget, resolvedTheme(theme) == Theme::Dark ? Own::Dark : Own::Light).toString();
}

void StyleSheetManager::setCustomStyleSheet(QWidget *widget, const QString &lightQss, const QString &darkQss)
{
    if (!widget)
        return;
    const SetupScope setup(widget);
    if (isRegistered(widget) && ownProperty(widget, Own::Light).toString() == lightQss
        && ownProperty(widget, Own::Dark).toString() == darkQss)
        return;
    // The texts go in before the one render: rendered between, a colour already stored beside the
    // former text would give a label styled by its palette a sheet of its own, parsed for nothing.
    setOwnProperty(widget, Own::Light, lightQss);
    setOwnProperty(widget, Own::Dark, darkQss);
    registerWidget(widget, sourceForWidget(widget), Theme::Auto);
}

void StyleSheetManager::updateWidget(QWidget *widget, Theme theme)
{
    if (!widget)
        return;
    if (stylingDeferred() && !widget->isVisible()) {
        if (!isDirty(widget))
            setOwnProperty(widget, Own::Dirty, true);
        return;
    }
    const Theme effective = resolvedTheme(theme);
    setOwnProperty(widget, Own::Theme, effective == Theme::Dark ? QStringLiteral("dark") : QStringLiteral("light"));
    if (updateTextPalette(widget, effective))
        return;
    paletteStyled().remove(widget);
    if (updateStandIn(widget, effective))
        return;
    standInStyled().remove(widget);
    takenPalettes().remove(widget);
    measuredWith().remove(widget);
    standInOf().remove(widget);
    bool leftOutNames = false;
    const QString text = composeSheet(widget, sourceForWidget(widget), effective, &leftOutNames);
    if (leftOutNames) {
        childlessCuts().insert(widget);
        watchName(widget);
    } else {
        childlessCuts().remove(widget);
    }
    const QString current = widget->styleSheet();
    const bool ownSheet = ownProperty(widget, Own::Applied).toString() == current;
    // Qt's own first polish of a widget, still to come, drops every rule it computed for the
    // widget before, with their parse, and parses its sheet anew; polishing now as well would
    // parse the same text twice. Rules that a descendant computed from the former sheet are not
    // dropped that way.
    const bool firstPolishPending = ownSheet && !widget->testAttribute(Qt::WA_WState_Polished)
        && !descendantStyledByQt(widget);
    // Qt parses a widget's sheet again on every unpolish; a polished widget that gets a new sheet
    // is already repolished by Qt, so polishing it once more would parse the same text twice.
    bool repolished = false;
    // An empty result clears only a sheet that this manager set; other code's sheet survives.
    if (!text.isEmpty() || ownSheet) {
        if (text != current) {
            repolished = widget->testAttribute(Qt::WA_WState_Polished) && !text.isEmpty();
            widget->setStyleSheet(text);
        }
        setOwnProperty(widget, Own::Applied, text);
    }
    if (isDirty(widget))
        setOwnProperty(widget, Own::Dirty, false);
    // A widget that Qt has not polished yet is polished here all the same when Qt may hold what
    // it parsed of the widget's former sheet: it keeps that until a polish drops it, even when the
    // sheet changes.
    const QString role = ownProperty(widget, Own::Role).toString();
    const bool carried = text.isEmpty() && isCarriedByParent(widget, role, sourceForWidget(widget), effective);
    if (repolished) {
        widget->update();
    } else if (carried && !widget->testAttribute(Qt::WA_WState_Polished)) {
        // Qt's first polish computes the widget's rules anew, from the parent's sheet that held
        // them from the start; the rules of its parts, styled while it was built, never chose them
        // by the widget's role (see roleOnlyAsSubject), so they stand.
        polishedStates().remove(widget);
        widget->update();
    } else if (firstPolishPending && !text.isEmpty()) {
        // A Qt base constructor that asked its style under an ancestor's sheet left rules without
        // this sheet; Qt's first polish drops them. Unpolishing now would only compute them from
        // this sheet at once, parsing it, for that polish to drop them and parse it again.
        polishedStates().remove(widget);
        widget->update();
    } else {
        polishWidget(widget);
    }
    // A parent that starts or stops carrying its parts' rules (a new role, a custom sheet) hands
    // them their own sheets or takes them back.
    if (isCarrierRole(role) || sourceForWidget(widget) == LumoraStyleSheetSource::Menu) {
        const QList<QWidget *> children = widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *child : children) {
            const QString childRole = ownProperty(child, Own::Role).toString();
            if (!isRegistered(child) || !ownProperty(child, Own::FromParent).toBool() || !isCarriedRole(childRole)
                || !customStyleSheet(child, effective).isEmpty())
                continue;
            const bool carriedNow = isCarriedByParent(child, childRole, sourceForWidget(child), effective);
            if (carriedNow != child->styleSheet().isEmpty())
                updateWidget(child, effective);
        }
    }
}

bool StyleSheetManager::updateTextPalette(QWidget *widget, Theme theme)
{
    if (!ownProperty(widget, Own::TextRole).toBool() || !qobject_cast<QLabel *>(widget))
        return false;
    const QString role = ownProperty(widget, Own::Role).toString();
    if (!isTextRole(role))
        return false;
    const QString current = widget->styleSheet();
    const QString applied = ownProperty(widget, Own::Applied).toString();
    if ((!current.isEmpty() && applied != current) || sheetAbove(widget))
        return false;
    const bool dark = theme == Theme::Dark;
    QColor colour = dark ? QColor(255, 255, 255) : QColor(0, 0, 0);
    if (const QString custom = customStyleSheet(widget, theme); !custom.isEmpty()) {
        const QColor own = ownProperty(widget, dark ? Own::DarkColour : Own::LightColour).value<QColor>();
        if (!own.isValid() || !sameText(custom, textColourSheet(role, own)))
            return false;
        colour = own;
    }
    childlessCuts().remove(widget);
    if (!current.isEmpty())
        widget->setStyleSheet(QString());
    if (!applied.isEmpty())
        setOwnProperty(widget, Own::Applied, QString());
    if (isDirty(widget))
        setOwnProperty(widget, Own::Dirty, false);
    const bool styled = paletteStyled().contains(widget);
    if (!styled || widget->palette().color(QPalette::WindowText) != colour)
        widget->setPalette(textPalette(widget->palette(), widget->foregroundRole(), widget->backgroundRole(), colour));
    if (!styled)
        paletteStyled().insert(widget);
    return true;
}

bool StyleSheetManager::updateStandIn(QWidget *widget, Theme theme)
{
    if (!sharedRoles().contains(widget))
        return false;
    const QString current = widget->styleSheet();
    const QString applied = ownProperty(widget, Own::Applied).toString();
    if ((!current.isEmpty() && applied != current) || sheetAbove(widget) || !customStyleSheet(widget, theme).isEmpty())
        return false;
    // The stand-in is drawn by the application's style; a style set on the way up would not be.
    for (const QWidget *node = widget; node; node = node->parentWidget()) {
        if (node->testAttribute(Qt::WA_SetStyle))
            return false;
    }
    const LumoraStyleSheetSource source = sourceForWidget(widget);
    RenderedSheet &sheet = checkedSheet(source, theme);
    if (sheet.text.isEmpty())
        return false;
    const QString rules = roleRules(sheet, source, ownProperty(widget, Own::Role).toString());
    if (!sheet.ids)
        sheet.ids = subjectIds(sheet.text);
    if (sheet.ids->contains(widget->objectName()) || !standInFits(rules, widget))
        return false;
    childlessCuts().remove(widget);
    if (!current.isEmpty())
        widget->setStyleSheet(QString());
    if (!applied.isEmpty())
        setOwnProperty(widget, Own::Applied, QString());
    if (isDirty(widget))
        setOwnProperty(widget, Own::Dirty, false);
    // What Qt's polish under the sheet does to the widget itself: hover tracking for rules that
    // select on it, the font and the colours of the rules (see standInFits for the rest).
    if (rules.contains(QLatin1String(":hover")) && !widget->testAttribute(Qt::WA_Hover)) {
        widget->setAttribute(Qt::WA_Hover);
        widget->setMouseTracking(true);
    }
    standInStyled().insert(widget);
    watchName(widget);
    standInOf().remove(widget);
    const QWidget *standIn = LumoraStyleSheet::styledAs(widget);
    // Qt hands the colours and the font of a widget it styled from a sheet to no widget inside it,
    // which take the application's instead; a card or a frame holds other widgets.
    if (!qobject_cast<QAbstractButton *>(widget))
        markStyledFromSheet(widget);
    takeStandInFont(widget, standIn);
    takeStandInPalette(widget, standIn);
    // Qt measures a widget again for a new sheet (a style change tells its layout); other rules,
    // those of the other theme, may measure it otherwise.
    const QWidget *&measured = measuredWith()[widget];
    if (measured != standIn) {
        measured = standIn;
        widget->updateGeometry();
    }
    widget->update();
    return true;
}

void StyleSheetManager::watchName(QWidget *widget)
{
    // Only a widget styled by a stand-in or carrying a sheet cut for its name is restyled for a
    // new name, so only those follow it; most widgets never are either.
    if (!isRegistered(widget) || nameWatched().contains(widget))
        return;
    nameWatched().insert(widget);
    connect(widget, &QObject::objectNameChanged, this, [this, widget] {
        // A name the role's rules ask for needs the widget's own sheet.
        if (standInStyled().contains(widget) && nameDecidesStandIn(widget)) {
            const bool dark = ownProperty(widget, Own::Theme).toString() == QLatin1String("dark");
            updateWidget(widget, dark ? Theme::Dark : Theme::Light);
        }
        // A widget without child widgets may carry only the rules that ask for its object name.
        followShape(widget);
    });
}

void StyleSheetManager::followShape(QWidget *widget)
{
    // A sheet with every rule stays right whatever the shape. A dirty widget is rendered anew when
    // it is next shown; a sheet that other code set stays.
    if (!childlessCuts().contains(widget) || !isRegistered(widget) || isDirty(widget))
        return;
    const QString current = widget->styleSheet();
    if (ownProperty(widget, Own::Applied).toString() != current)
        return;
    const Theme theme = ownProperty(widget, Own::Theme).toString() == QLatin1String("dark") ? Theme::Dark : Theme::Light;
    const QString text = LumoraStyleSheet::compose(widget, sourceForWidget(widget), theme);
    if (!sameText(text, current))
        updateWidget(widget, theme);
}

void StyleSheetManager::updateAll(Theme theme, bool lazy)
{
    const RestylePass pass;
    compact();
    // Freeze the visible windows so that each repaints once, after the whole pass.
    QList<QPointer<QWidget>> frozen;
    for (const QPointer<QWidget> &entry : std::as_const(m_widgets)) {
        if (!entry || !entry->isVisible())
            continue;
        QWidget *window = entry->window();
        if (window->isVisible() && window->updatesEnabled() && !frozen.contains(window)) {
            Private::prepareWindowRepaint(window);
            window->setUpdatesEnabled(false);
            frozen.append(QPointer<QWidget>(window));
        }
    }
    // Updating may create or destroy widgets; walk a copy, checking each entry again.
    const QList<QPointer<QWidget>> widgets = m_widgets;
    for (const QPointer<QWidget> &entry : widgets) {
        if (!entry)
            continue;
        if (lazy && !entry->isVisible())
            setOwnProperty(entry, Own::Dirty, true);
        else
            updateWidget(entry, theme);
    }
    for (const QPointer<QWidget> &window : std::as_const(frozen)) {
        if (window) {
            window->setUpdatesEnabled(true);
            window->update();
        }
    }
}

void StyleSheetManager::ensureUpdated(QWidget *widget)
{
    if (!widget)
        return;
    const RestylePass pass;
    if (isDirty(widget))
        updateWidget(widget, Theme::Auto);
    const QList<QWidget *> descendants = widget->findChildren<QWidget *>();
    for (const QPointer<QWidget> descendant : descendants) {
        if (descendant && isDirty(descendant))
            updateWidget(descendant, Theme::Auto);
    }
}

void StyleSheetManager::compact()
{
    m_widgets.removeIf([](const QPointer<QWidget> &entry) { return entry.isNull(); });
    m_deadEntries = 0;
}

bool StyleSheetManager::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *widget = static_cast<QWidget *>(watched);
    switch (event->type()) {
    case QEvent::Show:
        if (isDirty(widget))
            updateWidget(widget, Theme::Auto);
        break;
    case QEvent::Paint:
        // Changing the sheet inside a paint event would restyle mid-paint; do it right after.
        if (isDirty(widget)) {
            QMetaObject::invokeMethod(
                this,
                [this, target = QPointer<QWidget>(widget)] {
                    if (target && isDirty(target))
                        updateWidget(target, Theme::Auto);
                },
                Qt::QueuedConnection);
        }
        break;
    case QEvent::ChildPolished:
        // A first child widget needs the rules for other object names; restyling when it was
        // added would style a child still being built, so it is restyled once polished, before
        // anything paints it.
        followShape(widget);
        break;
    case QEvent::StyleChange:
        // A sheet set above a label styled by its palette (on an ancestor, the application)
        // would rank above its colour; it takes its role's sheet again.
        if ((paletteStyled().contains(widget) || standInStyled().contains(widget)) && sheetAbove(widget)) {
            const bool dark = ownProperty(widget, Own::Theme).toString() == QLatin1String("dark");
            updateWidget(widget, dark ? Theme::Dark : Theme::Light);
        }
        break;
    case QEvent::ParentChange:
        // A part that took its rules from its parent needs them from elsewhere once moved; a
        // label styled by its palette may have come under a sheet.
        if ((ownProperty(widget, Own::FromParent).toBool() && isCarriedRole(ownProperty(widget, Own::Role).toString()))
            || ((paletteStyled().contains(widget) || standInStyled().contains(widget)) && sheetAbove(widget))) {
            const bool dark = ownProperty(widget, Own::Theme).toString() == QLatin1String("dark");
            updateWidget(widget, dark ? Theme::Dark : Theme::Light);
        }
        break;
    case QEvent::DynamicPropertyChange: {
        const QByteArray name = static_cast<QDynamicPropertyChangeEvent *>(event)->propertyName();
        forgetOwnProperty(widget, name);
        // The stand-in was chosen by the values the rules select on.
        standInOf().remove(widget);
        // A widget's sheet holds only its own role's rules, so a new role needs a new sheet.
        if (name == kRoleProperty) {
            const bool dark = ownProperty(widget, Own::Theme).toString() == QLatin1String("dark");
            updateWidget(widget, dark ? Theme::Dark : Theme::Light);
        } else if (!name.startsWith("lqw") && !name.startsWith("_q_")) {
            // A widget styled by a stand-in takes the colours of the one these values choose there.
            LumoraStyleSheet::polish(widget);
        }
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace LumoraQt
