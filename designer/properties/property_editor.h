#pragma once
// The designer's property panel: a scrollable form for the whole project, one canvas item, or only
// the data binding of an item that stands for a device point. Forms are built whole and retired
// whole; the members of the data-source and command rows live in their own source files.
#include "core/catalog/widget_meta.h"
#include "core/pointmap/modbus_map.h"
#include "core/protocol/data_route.h"
#include "core/protocol/parser.h"
#include "designer/commands/project_edits.h"
#include "designer/properties/item_action_dialogs.h"
#include "kit/scroll/scroll_area.h"
#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

class QFormLayout;
class QLineEdit;
class QVBoxLayout;
class QWidget;
namespace LumoraQt {
class ComboBox;
class SpinBox;
class TransparentToolButton;
} // namespace LumoraQt

namespace tmsl {

class CanvasItem;
class DesignScene;
class Project;
struct FrameSource;
struct ReceivedField;

class PropertyEditor : public LumoraQt::ScrollArea {
    Q_OBJECT
public:
    // Marks a nested event loop (dialog, menu) run from a row of the form: while one is open, a
    // rebuild parks the old form instead of deleting it.
    class InteractionScope {
    public:
        explicit InteractionScope(PropertyEditor *editor);
        ~InteractionScope();
        InteractionScope(const InteractionScope &) = delete;
        InteractionScope &operator=(const InteractionScope &) = delete;

    private:
        QPointer<PropertyEditor> m_editor;
    };

    // Whose receive format a receive row edits.
    enum class ReceiveTarget : qint32 { ProjectDefault = 0, Card = 1, Binding = 2, Curve = 3, Observer = 4 };

    // The reply-wait keys of a command, in form order.
    static const QStringList replyFields;

    using Commit = std::function<void(const QJsonValue &)>;

    explicit PropertyEditor(QWidget *parent = nullptr);
    ~PropertyEditor() override;

    void setProject(Project *project);
    // Shows the project form of a project opened or made anew, whatever form was shown. For a caller
    // outside the form: the old form is deleted at once instead of being detached for a later
    // deletion, as detaching restyles every one of its rows.
    void replaceProject(Project *project);
    // The same item twice keeps the form (and the user's focus); null shows the project form.
    void showItem(CanvasItem *canvasItem);
    // Lets the shown item go without building another form, for a caller that is about to delete
    // items and then shows a form itself (showItem, showProjectForm). Until then the rows commit
    // nothing.
    void releaseItem();
    // releaseItem, keeping the form for reuseReleasedForm.
    void releaseItemKeepingForm();
    // Shows the item in the form kept by releaseItemKeepingForm when the item is the released one
    // rebuilt and differs from it only in properties whose rows take a value in place, as a commit
    // of them through their rows leaves the form; false, with the form kept no longer, otherwise.
    bool reuseReleasedForm(CanvasItem *canvasItem);
    // True while the form shown is the project form built from the project as it is now (all but
    // the widget tree, which that form does not show): showing no item would build the same form.
    bool showsCurrentProjectForm() const;
    // Shows the project form. One already shown that differs from the project only in its frame
    // templates and enumeration tables (a paste brings both) refills its template rows in place,
    // which ends as a new build would; any other difference, or a shown item, builds it anew.
    void showProjectForm();
    void rebuild();
    // A rebuild that keeps the focused binding field, its cursor and the scroll position.
    void refreshForm();
    QFormLayout *addSection(const QString &title);
    void addRow(QFormLayout *layout, const QString &key, const QString &label, QWidget *field,
                const QString &helpKey = QString());
    // Shows or hides a row's label and field; during updateVisibility the last call for a row wins
    // and is applied when the pass ends.
    void setRowVisible(const QString &key, bool visible);
    // Writes the shown item's position and size into the geometry boxes without committing.
    void refreshGeometry();
    // "_curve_<i>_<field>" for chart curve keys, "_tabLayout_<page>" for a page container's
    // layout; the key itself otherwise and while no item is shown.
    QString storageKey(const QString &key) const;
    // The stored value with its defaults; null and missing values count as unset.
    QJsonValue itemValue(const PropDef &def) const;

    // The field widget of a row; never null. Values set while building commit nothing.
    QWidget *createEditor(const PropDef &def, const QJsonValue &value, const Commit &commit);

    void retireContent(QWidget *widget);
    void scheduleRetireFlush();
    void flushRetiredContent();

    // ---- Forms and rows of the other parts of the editor ----
    void buildProjectForm();
    void buildItemForm();
    void buildBindingForm(QFormLayout *layout);
    void updateVisibility();
    // The groups of the visibility pass, in their order; rows are decided, not yet shown or hidden.
    void updateRowRules();
    // The sections of the shown item's own properties, and the rows of one list of them.
    void buildItemProperties();
    void addItemProperties(QFormLayout *layout, const QList<PropDef> &definitions);
    // Moves the focus to the binding editor of key, or to the parse mode when that one is hidden.
    void focusBindingField(const QString &key);
    // Rewrites the shown item's binding from the binding editors after an edit of key; an invalid
    // scale or offset marks its row and writes nothing. Ignored while rebuilding.
    void commitBinding(const QString &key);
    // Switches a byte-stream connection to a Modbus parser, one project-level step.
    void editModbusConnection(const QString &cardId);
    // Shows the bit, data type and register order rows only where they mean something.
    void setModbusReadFields(const QJsonObject &binding, const QString &bitRow, const QString &typeRow,
                             const QString &orderRow);
    // Fills the point map picker from the map of the route's Modbus connection; the file is read
    // only when its path differs from the cached one. widgetsRevision is the scene's revision of
    // widgets, 0 when unknown; with a known one the route resolved last for the same revision,
    // route and project parser and folder is reused instead of resolved again.
    void updateModbusMapPicker(const QJsonArray &widgets, const DataRoute &route, bool modbus,
                               quint64 widgetsRevision = 0);
    // Writes point index of the cached map into the binding, then rebuilds the form.
    void selectModbusMapPoint(int index);
    // Stores one edited value of the shown item (undefined removes it) and reports the change.
    void commitProperty(const QString &key, const QJsonValue &value, const QString &detail = QString());

    // Commits a card's channel or target list only while the card still stores expected (the
    // value its dialog started from), letting the routes that used the old list follow.
    void commitCardRoutes(const QString &key, const QJsonArray &value, const QJsonValue &expected);
    // Takes over an edited copy of the project (logic, serial settings, widgets, frame templates)
    // and brings the scene's items in line with it without the scene reporting a change.
    void applyProjectDraft(const Project &draft);
    // A send template still at the default of the previous properties follows the current ones.
    void updateDefaultFrameTemplate(const QJsonObject &previous);

    // Rows and actions that other parts of the editor complete.
    // The minimum, maximum and value rows follow the widget's value range; commits nothing.
    void refreshNumericRows();
    void buildBitProfilesForm();
    void addPageRows(QFormLayout *layout);
    void editPropertyRows(const PropDef &def);
    void runItemFormAction(const QString &action);
    void addTemplateChoiceRow(QFormLayout *layout, const QString &key, const QString &label,
                              const std::function<void(const QString &)> &choose, const std::function<void()> &manage,
                              const std::function<void()> &multiSelect = {});
    // The receive source of a receive row; reads only. All but the project default need a shown item.
    // Within a visibility pass each target is resolved once.
    FrameSource receiveSource(ReceiveTarget target) const;
    // The same, always resolved anew.
    FrameSource resolveReceiveSource(ReceiveTarget target) const;
    // Receive template choices of the project default or a card; each a project-level step. true
    // when the choice is in force afterwards, also when it was already.
    void setReceiveTemplate(ReceiveTarget target, const QString &id);
    bool setReceiveTemplates(ReceiveTarget target, const QStringList &ids);
    // The template check list of the connection that feeds the target.
    void editSourceReceiveTemplates(ReceiveTarget target);
    // The visual receive editor on the owner of the target's format (project, card or template).
    void openReceiveEditor(ReceiveTarget target, QWidget *anchor);
    // The template field picker under key; true when it is shown in the key-value mode.
    bool updateTemplateFieldPicker(const QString &key, ReceiveTarget target, LumoraQt::ComboBox *modeBox,
                                   const QString &mode, const QString &currentKey);
    void bindReceiveField(ReceiveTarget target, const ReceivedField &field, const QString &cardId);
    // The parse preview of the shown card's (or the project's) receive format.
    void previewReceiveFormat();
    // The binding form's "存为工程数据点": the shown binding under a name taken from it.
    void saveBindingAsDataPoint();
    // Turns a binding into a new project data point, rebinding item to it when given.
    void addDataPoint(QJsonObject binding, const QString &suggestedName, CanvasItem *canvasItem);
    // A rebuild after the current event that puts the scroll position back.
    void queueRebuildKeepingScroll();
    // Rebuilds the form now and lays it out before putting the scroll position back.
    void rebuildKeepingScroll(int scroll);
    // Lays the rebuilt form out now and puts the scroll position back.
    void restoreScroll(int scroll);
    // Where the field of a row sits in the form, or nothing for a row the form lacks.
    std::optional<int> rowOffset(const QString &rowKey) const;
    // After the form changed around the row the user acted on, which sat at viewportTop: lays the
    // form out now and scrolls so the row is there again. Rows gone below it would clamp the
    // scroll and pull the form down under the pointer, so the form keeps its height meanwhile.
    void keepRowInPlace(const QString &rowKey, int viewportTop, int scroll);
    // Shows the rows a rebuild added and lays the form out now, so the scroll range is current.
    void settleContent();
    void addReceiveEditorRow(QFormLayout *layout, const QString &key, ReceiveTarget target);
    void addReceiveTemplateRow(QFormLayout *layout, const QString &key, ReceiveTarget target);
    void addReceivePreviewRow(QFormLayout *layout, const QString &key);
    void addFrameRows(QFormLayout *layout, const QString &key, const std::function<QJsonObject()> &getter,
                      const std::function<void(const QJsonObject &, const QString &)> &setter);
    QJsonObject cardFrameConfig() const;
    void addCanBindingRow(QFormLayout *layout, bool chartCurve);
    void addCanChannelsRow(QFormLayout *layout, const PropDef &def);
    void addS7Rows(QFormLayout *layout, const PropDef &def);
    void editFrameTemplate();
    void editTransmitFormat();
    void showSendPreview();
    void updateRouteEndpoint(const QString &cardKey, const QString &endpointKey, bool enabled);
    bool updateReceiveTemplateRow(const QString &key, ReceiveTarget target, bool enabled);
    void setFrameRowsVisible(const QString &prefix, const QString &parser);
    // Visibility groups of the send, receive, card, curve and binding rows.
    void updateCommandHelpButton();
    void updateCardRows();
    void updateSendRows();
    void updateCommandRouteEndpoint();
    void updateSourceEndpoint();
    void updateCanConfigRows();
    void updateCurveRows();
    void updateOwnReceiveFormat();
    void updateBindingRows();
    // Whether the binding stored now and everything else the last binding pass read is as it was.
    bool bindingPassCurrent(const QJsonObject &binding) const;
    // Notes what the binding pass just read, with the widget tree as it is now.
    void noteBindingPass(const QString &mode, const QString &card, bool captionShown);
    // The caption of the receive format row after an edit of the expression alone.
    void updateExpressionRows();
    // The binding form's problem row: shown with the text, hidden when it is empty.
    void showBindingProblem(const QString &problem);
    // The project form's application icon button, placed in front of the name edit, and the
    // project data button's slot.
    QWidget *createIconButton(QLineEdit *edit);
    void editProjectLogic();
    void chooseAppIcon();
    void applyAppIcon(const QString &path);
    // Hands the bit profiles to the scene and announces "bitProfiles:<current>:<action>".
    void publishBitProfiles(const QString &action);

    // ---- Chart curve, CAN, template and S7 rows ----
    // The CAN signal row of the binding or of the edited curve for the binding in force.
    void updateCanBindingRow(const QJsonObject &binding, bool chartCurve);
    // The picker or bit-field dialog of that row, opened from button.
    void pickCanBindingSignal(QWidget *button, bool chartCurve);
    // Named CAN signals into the chart's lowest free curves.
    void addCanSignalsToChart(QWidget *button);
    // The channel preset of a CAN card as its stored list says, and the list's read problem.
    void updateCanChannelsRow();
    void editCanChannels();
    // The project's frame templates: in the studio's workspace when it listens, else in the library
    // dialog over a working copy.
    void manageFrameTemplates(const LinkParser::Format &format, const QString &templateId);

    QPointer<CanvasItem> item;
    DesignScene *scene = nullptr;
    Project *project = nullptr;
    ProjectEdits edits;
    // The other parts' dialogs that the item form's buttons open; tests answer them here.
    ItemActionDialogs actionDialogs;
    std::optional<ModbusMap> modbusMapCache;
    // How the point map picker reads a map file; a failed read gives none.
    std::function<std::optional<ModbusMap>(const QString &)> loadModbusMap = [](const QString &path) {
        return ModbusMap::load(path);
    };
    QString modbusMapPath;
    // What the last visibility pass of a widget's binding form read. An edit of the expression
    // alone, made while all of it is as it was, changes only the caption that shows the
    // expression, so the commit refreshes that caption instead of running the pass.
    struct BindingPassInputs {
        // Declared, so clang sees it default-constructible inside the incomplete editor.
        BindingPassInputs() {}
        const CanvasItem *item = nullptr;
        const WidgetMeta *meta = nullptr;
        const DesignScene *scene = nullptr;
        const Project *projectPointer = nullptr;
        quint64 widgetsRevision = 0;
        Project project;
        QJsonObject properties;
        QJsonObject binding;
        QString mode;
        QString card;
        bool captionShown = false;
        // What the pass found wrong apart from the conversion, and whether that row shows.
        QString routeProblem;
        bool expressionShown = false;
    };
    std::optional<BindingPassInputs> bindingPassInputs;
    // What an expression commit read from the other binding editors and the binding it stored,
    // noted while those editors wrote nothing: the writes follow from the stored binding and what
    // they read alone, so an expression keystroke that finds both as they were writes nothing else.
    struct ExpressionCommitInputs {
        // Declared, so clang sees it default-constructible inside the incomplete editor.
        ExpressionCommitInputs() {}
        QPointer<CanvasItem> item;
        quint64 bindingEdits = 0;
        // The stored binding but for its expression.
        QJsonObject base;
        QStringList texts;
        QList<int> numbers;
    };
    std::optional<ExpressionCommitInputs> expressionCommitInputs;
    // The map file path the picker's route led to, and what it was resolved from.
    struct ModbusMapRoute {
        quint64 widgetsRevision = 0;
        DataRoute route;
        QString parser;
        QString assetBaseDir;
        QString path;
    };
    std::optional<ModbusMapRoute> modbusMapRoute;
    QString bitProfile = QStringLiteral("default");
    // The area's widget for good; the shown form (content) and retired ones awaiting deletion are
    // its children.
    QWidget *formHolder = nullptr;
    QVBoxLayout *holderLayout = nullptr;
    QWidget *content = nullptr;
    // The card of the section being filled: editors are made in it, since a widget moved into a
    // styled card later is restyled with all its parts.
    QWidget *sectionCard = nullptr;
    int interactionDepth = 0;
    bool retireFlushPending = false;
    QList<QPointer<QWidget>> retiredWidgets;
    QVBoxLayout *contentLayout = nullptr;
    QHash<QString, QPair<QWidget *, QWidget *>> rows;
    // While the visibility pass runs: the rows' decisions in the order made; the last one of each
    // row is applied once the pass ends.
    struct RowDecision {
        QWidget *label = nullptr;
        QWidget *field = nullptr;
        bool visible = false;
    };
    std::vector<RowDecision> *pendingRowVisibility = nullptr;
    // While the visibility pass runs: the receive sources its groups asked for, each resolved once.
    QList<std::pair<ReceiveTarget, FrameSource>> *passReceiveSources = nullptr;
    // The curve the form edits (editorCurve); within a visibility pass, which changes no property,
    // read once.
    int shownCurve() const;
    // The members of the shown curve that say where it receives from (chartCurveMember with their
    // curve defaults); within a visibility pass read once, as several rules ask.
    struct CurveRoute {
        QJsonValue parseMode;
        QString sourceCardId;
        QString sourceEndpoint;
    };
    CurveRoute shownCurveRoute() const;
    QHash<QString, LumoraQt::TransparentToolButton *> helpButtons;
    QHash<QString, QWidget *> bindingFields;
    LumoraQt::SpinBox *xBox = nullptr;
    LumoraQt::SpinBox *yBox = nullptr;
    LumoraQt::SpinBox *widthBox = nullptr;
    LumoraQt::SpinBox *heightBox = nullptr;
    bool rebuilding = false;
    bool bindingOnly = false;
    // Set by replaceProject and by rebuilds that the event loop delivers (queued_rebuild.h): no code
    // of the shown form is running, so it is deleted at once when no scope or dialog holds it.
    bool discardingForm = false;

    // A row of the shown form under a key of one of the rules' fixed key sets.
    struct KeyedRow {
        const QString *key = nullptr;
        QWidget *label = nullptr;
        QWidget *field = nullptr;
    };
    // The rows of the shown form under the keys of a set that lives as long as the process, each
    // once; looked up once per form, as the rules decide such sets on every pass.
    const QList<KeyedRow> &rowsOfKeys(const QSet<QString> &keys);
    // setRowVisible for a row found by rowsOfKeys.
    void setKeyedRowVisible(const KeyedRow &row, bool visible);
    // The rows of the shown form whose property definition carries a catalogue condition, in
    // catalogue order, with the index of their condition key among keys; found once per form.
    struct ConditionRow {
        const PropDef *definition = nullptr;
        KeyedRow row;
        qsizetype keyIndex = 0;
    };
    struct ConditionRows {
        const WidgetMeta *meta = nullptr;
        QList<QString> keys;
        QList<ConditionRow> rows;
    };
    const ConditionRows &conditionRowsOf(const WidgetMeta &meta);

Q_SIGNALS:
    void workspaceRequested(const QString &tab, const QString &id);
    void projectSettingsChanged(const QString &label);
    void modified(const QString &label);
    void message(const QString &title, const QString &text, bool isError);

private:
    // rowsOfKeys by the address of the set, found in keyedRowsSource; dropped once rows is no
    // longer that hash (any change of rows detaches it).
    QHash<const void *, QList<KeyedRow>> keyedRows;
    QHash<QString, QPair<QWidget *, QWidget *>> keyedRowsSource;
    std::optional<ConditionRows> conditionRows;
    // What the line input problem of the shown form was computed from (the four values
    // LineInputRules reads and the translation in force) and the problem text.
    struct LineInputRead {
        QJsonValue inputType;
        QJsonValue outOfRange;
        QJsonValue inputMin;
        QJsonValue inputMax;
        quint64 translation = 0;
        QString problem;
    };
    std::optional<LineInputRead> lineInputRead;
    // The "preferredConnection" each companion button of the shown form was last given: reading
    // the dynamic property back searches every property of the button's classes first.
    QHash<const QWidget *, QString> configurePreferences;
    // LineInputRules(item properties).error, computed anew only when what it reads changed.
    QString lineInputProblem();
    // While the visibility pass runs: the curve of shownCurve, once read.
    mutable std::optional<int> passCurve;
    // While the visibility pass runs: the members of shownCurveRoute, once read.
    mutable std::optional<CurveRoute> passCurveRoute;

    // The project the shown project form was built from, without its widget tree; none while
    // another form is shown.
    std::optional<Project> projectFormSource;
    // The bit profile that form showed.
    QString projectFormProfile;

    // The item let go by releaseItemKeepingForm: its node without "properties", its properties,
    // and how its form was shown.
    struct ReleasedForm {
        ReleasedForm() {}
        const WidgetMeta *meta = nullptr;
        QJsonObject node;
        QJsonObject properties;
        int editorPage = 0;
        bool bindingOnly = false;
    };
    std::optional<ReleasedForm> releasedForm;
    // How the rows of the kind editors take a stored value anew (as when built with it), by key.
    QHash<QString, std::function<void(const QJsonValue &)>> valueSetters;
    // Set while a generic row of the item form makes its editor: only those rows keep setters.
    bool keepingValueSetters = false;
    void keepValueSetter(const QString &key, std::function<void(const QJsonValue &)> setter)
    {
        if (keepingValueSetters)
            valueSetters.insert(key, std::move(setter));
    }

    // The editors chosen by the property's kind alone.
    QWidget *createKindEditor(const PropDef &def, const QJsonValue &value, const Commit &commit);
    void clearContent();
    // Leaves the rows that the visibility pass of a new form hid unpolished until they are shown.
    void deferHiddenRowsPolish();
    // What a commit that keeps the form refreshes besides the visibility pass: geometry and numeric rows.
    void refreshAfterValueCommit();
    void queueRebuild();
    void geometryBoxChanged(int index, int value);
    void renameFromIdEdit(QLineEdit *edit);
    void addGenericItemRow(QFormLayout *layout, const PropDef &def);
    void addEnumTableRow(QFormLayout *layout, const PropDef &def);
    void addFollowUpRows(QFormLayout *layout, const PropDef &def);
    // The visibility rules of the display and input widget types.
    void updateTypeRows();
    void updateProjectRows();
    // A CAN send whose identifier names a signal fills no frame-template or send fields.
    void clearCanSignalSendFields();
};

} // namespace tmsl
