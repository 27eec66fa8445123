#pragma once

// The walk the fit tests share: a main window of 1440 x 900 in a language, the checks of every
// visible widget, a picture of each walked form in the build folder
// (form_fit/<language>-<form>.png) and the dialogs its openers show.

#include "comm/comm_hub.h"
#include "core/catalog/widget_meta.h"
#include "core/encoder/command_encoder.h"
#include "core/text/translation.h"
#include "designer/can/project_can_signals.h"
#include "designer/properties/property_editor.h"
#include "kit/combo/combo_box.h"
#include "kit/dialog/mask_dialog_base.h"
#include "kit/dialog/message_box.h"
#include "kit/menu/round_menu.h"
#include "kit/theme.h"
#include "runtime/periodic_sender.h"
#include "studio/designer_page.h"
#include "studio/main_window.h"
#include "studio/project_data_page.h"
#include "studio/settings_page.h"
#include "tests/comm/support/script_link.h"
#include "tests/studio/designer_page_fixture.h"
#include "tests/studio/form_fit.h"
#include "tests/studio/main_window_fixture.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"
#include "widgets/language.h"
#include "widgets/views/periodic_task_view.h"
#include "widgets/widget_factory.h"

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QLabel>
#include <QJsonArray>
#include <QJsonDocument>
#include <QListWidget>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <functional>
#include <memory>

namespace tmsl::test {

inline QString pictureFolder()
{
    return QStringLiteral(TMSL_FORM_FIT_FOLDER);
}

// Saved with zlib's fastest level (PNG quality 80): the pictures are for a person to look at, and
// compressing them at the default level took a tenth of a walk's time under the sanitizers.
inline void savePicture(QWidget *widget, const QString &path)
{
    widget->grab().save(path, "PNG", 80);
}

// One widget of every catalogue type, a point with an alarm and a rule that reads it.
inline Project everyWidget()
{
    QJsonArray widgets;
    int index = 0;
    for (const WidgetMeta &meta : builtinWidgets()) {
        widgets.append(widgetNode(meta.type, QStringLiteral("w%1").arg(index),
                                  {}, {{"x", 20 + (index % 10) * 130}, {"y", 20 + (index / 10) * 90}, {"w", 120}, {"h", 80}}));
        ++index;
    }
    // A display bound to a received key offers to save its binding as a data point.
    widgets.append(QJsonObject{{"id", "bound"},
                               {"type", "NumericDisplay"},
                               {"geometry", QJsonObject{{"x", 20}, {"y", 1100}, {"w", 120}, {"h", 60}}},
                               {"properties", QJsonObject{}},
                               {"binding", QJsonObject{{"parseMode", "键值匹配"}, {"key", "flow"}}}});
    Project project = projectWith(widgets);
    project.canvasWidth = 1400;
    project.canvasHeight = 1200;
    project.logic.insert(QStringLiteral("points"), arrayFromJson(R"([
        {"name": "T1", "initialValue": 0, "unit": "°C", "group": "Boiler"},
        {"name": "Pressure", "initialValue": 1}])"));
    project.logic.insert(QStringLiteral("alarms"), arrayFromJson(R"([
        {"id": "Alarm1", "condition": "T[\u0022T1\u0022] > 80", "level": 1, "ackRequired": true, "text": "Overheated"}])"));
    project.logic.insert(QStringLiteral("rules"), arrayFromJson(R"([
        {"name": "start", "enabled": true, "trigger": "startup"}])"));
    return project;
}

// States that show openers the catalogue's defaults hide: an S7 write command (its address
// builder), a Modbus binding in a project whose only card reads lines (the offer to configure a
// Modbus connection), the same card in the data page's topology (its migration menu), a CAN bit
// field binding (its bit editor), a switch writing a CAN signal (its on and off values), a TCP card
// in the slave role (its initial registers, once it speaks Modbus TCP: while no card does, the
// Modbus binding offers a connection), a TCP card in a project with two HEX templates (the
// template group), a table recording rows (its record columns), a line edit sending to one card
// (a send preview that is not blocked) and Modbus points of two slaves (the export's choice of
// slave).
inline Project openerStates()
{
    Project project = projectWith(arrayFromJson(R"([
        {"id": "serial", "type": "SerialConfigCard", "geometry": {"x": 20, "y": 20, "w": 320, "h": 200},
         "properties": {}},
        {"id": "modbusDisplay", "type": "NumericDisplay", "geometry": {"x": 360, "y": 80, "w": 120, "h": 60},
         "properties": {}, "binding": {"parseMode": "Modbus", "sourceId": "serial"}},
        {"id": "s7card", "type": "S7ConfigCard", "geometry": {"x": 20, "y": 240, "w": 320, "h": 200},
         "properties": {}},
        {"id": "s7Display", "type": "NumericDisplay", "geometry": {"x": 360, "y": 160, "w": 120, "h": 60},
         "properties": {}, "binding": {"parseMode": "S7", "sourceId": "s7card"}},
        {"id": "canDisplay", "type": "NumericDisplay", "geometry": {"x": 360, "y": 240, "w": 120, "h": 60},
         "properties": {}, "binding": {"parseMode": "CAN信号", "canId": "123"}},
        {"id": "tcpSlave", "type": "TcpConfigCard", "geometry": {"x": 20, "y": 460, "w": 320, "h": 200},
         "properties": {"modbusRole": "从站"}},
        {"id": "tcp1", "type": "TcpConfigCard", "geometry": {"x": 20, "y": 680, "w": 320, "h": 200},
         "properties": {"defaultParser": "hex"}}])"));
    // New widgets' properties, as the designer places them, sending and reading S7 or CAN, and a line
    // edit sending text to the serial card (its send preview with an example value).
    const auto placed = [&project](const QString &type, const QString &id, const QJsonObject &changed, int y) {
        QJsonObject properties = WidgetRegistry::instance().find(type)->newWidgetProperties();
        for (auto it = changed.begin(); it != changed.end(); ++it)
            properties.insert(it.key(), it.value());
        project.widgets.append(widgetNode(type, id, properties, {{"x", 520}, {"y", y}, {"w", 200}, {"h", 120}}));
    };
    placed(QStringLiteral("PushButton"), QStringLiteral("s7Button"), {{"commandMode", "S7"}}, 20);
    placed(QStringLiteral("RealtimeChart"), QStringLiteral("s7Chart"), {{"curveParseMode", "S7"}}, 160);
    placed(QStringLiteral("ToggleSwitch"), QStringLiteral("canToggle"), {{"commandMode", "CAN"}}, 300);
    placed(QStringLiteral("DataTable"), QStringLiteral("rowTable"), {{"recordMode", "逐行记录"}}, 440);
    placed(QStringLiteral("LineEdit"), QStringLiteral("sendLine"), {{"commandMode", "文本"}, {"commandTargetId", "serial"}}, 580);
    project.frameTemplates = QJsonDocument::fromJson(R"json({
        "h1": {"name": "Boiler", "parser": "hex", "parserConfig": {"header": "A1", "fields": [["temp", 0, 2, "uint16", "大端(BE)"]]}},
        "h2": {"name": "Pump", "parser": "hex", "parserConfig": {"header": "B2", "fixedLength": 4, "fields": [["flow", 0, 2, "uint16", "大端(BE)"]]}}})json")
                                 .object();
    project.logic.insert(QStringLiteral("points"), arrayFromJson(R"([
        {"name": "T1", "initialValue": 0, "group": "Boiler", "binding": {"parseMode": "键值匹配", "key": "t1", "sourceId": "serial"}},
        {"name": "Flow", "binding": {"parseMode": "Modbus", "sourceCardId": "serial", "mbSlaveFilter": 1,
         "mbRegIndex": 0}},
        {"name": "Level", "binding": {"parseMode": "Modbus", "sourceCardId": "serial", "mbSlaveFilter": 2,
         "mbRegIndex": 1}}])"));
    return project;
}

// The point table the Modbus import reads from the clipboard, with a column it cannot place.
inline const char *modbusClipboardTable()
{
    return "名称,地址,类型,备注\n温度,0,uint16,boiler\n压力,1,int16,\n";
}

// The window at the size it opens with on a large screen, in the language given.
struct FitWindow {
    std::unique_ptr<MainWindow> window;

    explicit FitWindow(const QString &language)
    {
        installLanguage(qApp, language);
        window = std::make_unique<MainWindow>();
        window->resize(1440, 900);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
        window->designPage()->load(everyWidget());
    }
    ~FitWindow()
    {
        window.reset();
        installLanguage(qApp, QStringLiteral("zh_CN"));
    }

    void settle() const
    {
        QCoreApplication::processEvents();
        QTest::qWait(1);
        QCoreApplication::processEvents();
    }

    // Also waits out the slide that brings a page in when the navigation switches to it, so that
    // the checks and the picture see the page where the user does, not on its way up.
    void settlePage(const QWidget *page) const
    {
        QTRY_COMPARE(page->pos(), QPoint(0, 0));
        settle();
    }
};

// The kit's dark theme for the scope's life, the light one after.
struct ThemeScope {
    explicit ThemeScope(bool dark)
    {
        tmsl::test::setKitTheme(dark);
    }
    ~ThemeScope() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }
    ThemeScope(const ThemeScope &) = delete;
    ThemeScope &operator=(const ThemeScope &) = delete;
};

// Hands every modal dialog that opens while it lives to its step, once its layout has settled,
// and rejects it; the innermost first when dialogs nest. A menu that pops up is closed, and a file
// dialog rejected unseen (Qt's own, not the studio's). The outer dialog, when given, is left alone.
class DialogWatcher : public QObject {
public:
    explicit DialogWatcher(std::function<void(QDialog *)> step, QDialog *outer = nullptr) : m_step(std::move(step))
    {
        if (outer)
            m_done.append(outer);
        m_timer.setInterval(5);
        connect(&m_timer, &QTimer::timeout, this, [this] { poll(); });
        m_timer.start();
    }
    int seen() const { return m_seen; }
    // The next menu that pops up chooses its index-th action that opens a dialog (its text ends in
    // "…") as a user would, with the keyboard, instead of closing.
    void chooseInNextMenu(int index)
    {
        m_menuChoice = index;
        m_menuOpeners = -1;
    }
    // How many dialog openers the last chosen menu had; -1 while none popped up.
    int menuOpeners() const { return m_menuOpeners; }
    // How many menu entries were chosen, counted once the entry's handler has returned.
    int chosen() const { return m_chosen; }

private:
    void poll()
    {
        if (QWidget *popup = QApplication::activePopupWidget()) {
            if (m_choosing)
                return;
            auto *menu = qobject_cast<LumoraQt::RoundMenu *>(popup);
            if (menu && m_menuChoice >= 0) {
                QList<QAction *> openers;
                for (QAction *action : menu->menuActions()) {
                    if (action->isVisible() && action->isEnabled() && action->text().endsWith(u'…'))
                        openers.append(action);
                }
                m_menuOpeners = int(openers.size());
                const QPointer<LumoraQt::RoundMenu> shown = menu;
                const QPointer<QAction> chosen = openers.value(m_menuChoice);
                m_menuChoice = -1;
                m_choosing = true;
                // Outside this poll: the chosen dialog runs its own loop, in which polls go on.
                QMetaObject::invokeMethod(
                    this,
                    [this, shown, chosen] {
                        m_choosing = false;
                        if (!shown || !chosen) {
                            if (shown)
                                shown->close();
                            ++m_chosen;
                            return;
                        }
                        // A click on the action's row, as the user chooses it.
                        QListWidget *view = shown->view();
                        for (int row = 0; row < view->count(); ++row) {
                            QListWidgetItem *item = view->item(row);
                            if (item->data(Qt::UserRole).value<QAction *>() != chosen.data())
                                continue;
                            view->scrollToItem(item);
                            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(item).center());
                            break;
                        }
                        ++m_chosen;
                    },
                    Qt::QueuedConnection);
                return;
            }
            if (m_menuChoice < 0)
                popup->close();
            return;
        }
        QDialog *dialog = activeModalDialog();
        // A rejected dialog stays visible while it fades out.
        if (!dialog || m_stepping || m_done.contains(dialog))
            return;
        if (dialog != m_pending) {
            m_pending = dialog;
            m_ticks = 0;
            return;
        }
        // A few ticks for fills queued at show and the fade-in.
        if (++m_ticks < 4)
            return;
        m_stepping = true;
        if (!qobject_cast<QFileDialog *>(dialog)) {
            ++m_seen;
            m_step(dialog);
        }
        m_pending = nullptr;
        m_done.append(dialog);
        dialog->reject();
        m_stepping = false;
    }

    std::function<void(QDialog *)> m_step;
    QTimer m_timer;
    QPointer<QDialog> m_pending;
    QList<QPointer<QDialog>> m_done;
    int m_ticks = 0;
    int m_seen = 0;
    int m_menuChoice = -1;
    int m_menuOpeners = -1;
    bool m_choosing = false;
    int m_chosen = 0;
    bool m_stepping = false;
};

inline QString dialogName(const QDialog *dialog)
{
    return dialog->objectName().isEmpty() ? QString::fromLatin1(dialog->metaObject()->className()) : dialog->objectName();
}

// The text of the label of the form row the widget sits in (a label or a box holding one), or empty
// outside form rows.
inline QString rowLabelOf(const QWidget *widget)
{
    for (const QWidget *field = widget; field && !field->isWindow(); field = field->parentWidget()) {
        const QWidget *parent = field->parentWidget();
        if (!parent)
            break;
        for (const QFormLayout *form : parent->findChildren<QFormLayout *>()) {
            if (form->parentWidget() != parent)
                continue;
            const QWidget *label = form->labelForField(const_cast<QWidget *>(field));
            if (!label)
                continue;
            if (const auto *text = qobject_cast<const QLabel *>(label))
                return text->text();
            if (const auto *inner = label->findChild<QLabel *>())
                return inner->text();
            return {};
        }
    }
    return {};
}

// The button's name, its text without counts and the label of its row, so that "Edit (3
// entries)…" and "Edit (4 entries)…" of one row open one look between them, while the row
// tables of different rows each open theirs.
inline QString openerKey(const QAbstractButton *button)
{
    QString text = button->text();
    text.remove(QRegularExpression(QStringLiteral("[\\d（(].*")));
    return button->objectName() + u'|' + text + u'|' + rowLabelOf(button);
}

// The buttons of the root that open a dialog: by the convention of a closing "…", the "Edit (n
// entries)" buttons of the table rows, and the few whose text does not say so. Buttons in folded
// groups count: the user unfolds them.
inline QList<QPointer<QAbstractButton>> dialogOpeners(const QWidget *root)
{
    static const QStringList plainOpeners = {QStringLiteral("projectParserSettings"), QStringLiteral("editEnumMapping"),
                                             QStringLiteral("editTcpTargets"), QStringLiteral("saveBindingAsDataPoint"),
                                             QStringLiteral("newPointGroup"), QStringLiteral("renamePointGroup"),
                                             QStringLiteral("editFrameTemplate"), QStringLiteral("sendPreview")};
    static const QRegularExpression entries(QStringLiteral("^(编辑|Edit) ?[（(]"));
    QList<QPointer<QAbstractButton>> openers;
    for (QAbstractButton *button : root->findChildren<QAbstractButton *>()) {
        if (!button->isVisible() || !button->isEnabled() || button->inherits("LumoraQt::ComboBox"))
            continue;
        const QString text = button->text();
        // The S7 address builder opens from an icon beside the address.
        if (text.endsWith(u'…') || entries.match(text).hasMatch() || plainOpeners.contains(button->objectName())
            || button->objectName().startsWith(QLatin1String("s7AddressBuilderButton")))
            openers.append(button);
    }
    return openers;
}

// One row of themedLanguages_data(): the window in its language, under its theme.
struct ThemedFitWindow {
    ThemeScope theme;
    FitWindow fit;
    ThemedFitWindow(const QString &language, bool dark) : theme(dark), fit(language) {}
};

// The looks, problems and dialogs seen of one test function of a fit test.
class FitWalk : public QObject {
protected:
    QStringList m_problems;
    QString m_language;
    int m_dialogLooks = 0;
    QSet<QString> m_dialogsSeen;
    // Steps that give a dialog, by its name, the input a user would before its inner openers
    // show (a pasted table); the walk looks at the dialog before and after.
    QHash<QString, std::function<void(QDialog *)>> m_fills;

    // The problems of the root's visible widgets, and its picture.
    void look(QWidget *root, const QString &form, QWidget *picture = nullptr)
    {
        m_problems += formFitProblems(root, QStringLiteral("%1 %2").arg(m_language, form));
        QString name = form;
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_]+")), QStringLiteral("_"));
        savePicture(picture ? picture : root, QStringLiteral("%1/%2-%3.png").arg(pictureFolder(), m_language, name));
    }

    // Fails with the count and the first problems; all of them go to "<test>-<language>.txt"
    // beside the pictures.
    void report()
    {
        QFile list(QStringLiteral("%1/%2-%3.txt").arg(pictureFolder(), QString::fromLatin1(QTest::currentTestFunction()), m_language));
        if (list.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            list.write(m_problems.join(u'\n').toUtf8());
        // And the names of the dialogs it looked at, to compare with what the studio has.
        QStringList seen(m_dialogsSeen.cbegin(), m_dialogsSeen.cend());
        seen.sort();
        QFile dialogs(QStringLiteral("%1/%2-%3-dialogs.txt").arg(pictureFolder(), QString::fromLatin1(QTest::currentTestFunction()), m_language));
        if (!seen.isEmpty() && dialogs.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
            dialogs.write(seen.join(u'\n').toUtf8());
        const QString summary =
            QStringLiteral("%1 problems, the first:\n%2").arg(m_problems.size()).arg(m_problems.mid(0, 20).join(u'\n'));
        QVERIFY2(m_problems.isEmpty(), qPrintable(summary));
    }

    // A dialog as the user meets it; the picture is its panel's (the dialog fades in, the panel
    // is drawn without the dialog's opacity).
    void lookAtDialog(QDialog *dialog, const QString &form)
    {
        auto *box = qobject_cast<LumoraQt::MaskDialogBase *>(dialog);
        look(dialog, form, box ? box->widget() : nullptr);
    }

    // Clicks every dialog opener of the root whose key was not opened yet and looks at what opens,
    // nested dialogs included. An opener that shows another page instead is answered by restore.
    // The prefix starts the names of the looks. The openers of each dialog that opens are clicked
    // too, one level deep.
    void openDialogsOf(QWidget *rootWidget, QSet<QString> &opened, const std::function<void()> &restore,
                       const QString &prefix = QStringLiteral("dialog"))
    {
        const QPointer<QWidget> root = rootWidget;
        auto *outer = qobject_cast<QDialog *>(rootWidget);
        QString opener;
        DialogWatcher watcher(
            [&](QDialog *dialog) {
                const QString name = dialogName(dialog);
                // Numbered: Chinese openers leave little of their text in a file name.
                const QString form = QStringLiteral("%1 %2 %3 %4")
                                         .arg(prefix)
                                         .arg(++m_dialogLooks, 2, 10, QLatin1Char('0'))
                                         .arg(name, opener);
                lookAtDialog(dialog, form);
                m_dialogsSeen.insert(name);
                if (const auto fill = m_fills.constFind(name); fill != m_fills.cend()) {
                    (*fill)(dialog);
                    QCoreApplication::processEvents();
                    lookAtDialog(dialog, form + QStringLiteral(" filled"));
                }
                // A frame diagram shows its bit map too, one row title per byte.
                if (auto *mode = dialog->findChild<QWidget *>(QStringLiteral("frameDiagramMode"))) {
                    for (QAbstractButton *item : mode->findChildren<QAbstractButton *>()) {
                        if (item->text() == translated("位图")) {
                            item->click();
                            QCoreApplication::processEvents();
                            lookAtDialog(dialog, form + QStringLiteral(" bits"));
                        }
                    }
                }
                if (!outer)
                    openDialogsOf(dialog, opened, {}, form + QStringLiteral(" >"));
            },
            outer);
        for (const QPointer<QAbstractButton> &button : dialogOpeners(rootWidget)) {
            if (!button || !button->isVisible() || !button->isEnabled())
                continue;
            const QString key = openerKey(button);
            if (opened.contains(key))
                continue;
            opened.insert(key);
            opener = button->text();
            const int before = watcher.seen();
            // click() rather than a mouse click: the form may rebuild under the button while its
            // dialog runs.
            button->click();
            // Not every opener opens a dialog, so either wait may run out; the looks count what did.
            (void)QTest::qWaitFor([&] { return watcher.seen() > before; }, 400);
            (void)QTest::qWaitFor([outer] { return activeModalDialog() == outer; }, 3000);
            if (!root)
                return;
            if (!root->isVisible() && restore)
                restore();
        }
    }

    // Pops the menu up with open once for each of its entries that opens a dialog, chooses that
    // entry and looks at the dialog. Returns how many dialogs were looked at.
    int openMenuDialogs(const std::function<void()> &open, const QString &menu)
    {
        int looks = 0;
        int index = 0;
        DialogWatcher watcher([&](QDialog *dialog) {
            const QString name = dialogName(dialog);
            lookAtDialog(dialog, QStringLiteral("menu %1 %2 %3").arg(menu).arg(index).arg(name));
            m_dialogsSeen.insert(name);
            ++looks;
        });
        for (;; ++index) {
            const int before = watcher.chosen();
            watcher.chooseInNextMenu(index);
            open();
            // Chosen, and whatever it opened answered; a menu without openers is closed unchosen.
            (void)QTest::qWaitFor([&] { return watcher.chosen() > before && !activeModalDialog(); }, 5000);
            (void)QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 1000);
            if (index + 1 >= watcher.menuOpeners())
                break;
        }
        return looks;
    }

    // Every dialog the property forms open: one look per opener and row across all widget types.
    void walkPropertyDialogs(FitWindow &fit)
    {
        DesignerPage *page = fit.window->designPage();
        PropertyEditor *panel = page->propertyPanel();
        QSet<QString> opened;
        const auto restore = [&] {
            fit.window->switchTo(page);
            fit.settle();
        };
        panel->showItem(nullptr);
        fit.settle();
        openDialogsOf(panel, opened, restore);
        QStringList ids;
        // The catalogue is assembled anew on each call.
        const qsizetype types = builtinWidgets().size();
        for (int index = 0; index < types; ++index)
            ids.append(QStringLiteral("w%1").arg(index));
        ids.append(QStringLiteral("bound"));
        for (const QString &id : std::as_const(ids)) {
            // A dialog may have rebuilt the form: look the item up each time.
            CanvasItem *item = page->designScene()->findItem(id);
            QVERIFY(item);
            panel->showItem(item);
            fit.settle();
            openDialogsOf(panel, opened, restore);
        }
        expectDialogs({QStringLiteral("receiveFrameFormatEditor"), QStringLiteral("receiveTextPreview"),
                       QStringLiteral("canChannelsEditor"),
                       QStringLiteral("canChannelParametersEditor"), QStringLiteral("canSignalEditor"),
                       QStringLiteral("canSignalPicker"), QStringLiteral("enumMappingEditor"),
                       QStringLiteral("projectDataSourceDialog"), QStringLiteral("tcpBatchEndpointDialog"),
                       QStringLiteral("commandPreviewDialog")});
        expectRowsOpened(opened, {"区间颜色", "选项与发送值", "目标设备"});
        report();
    }

    void startWalk()
    {
        m_settings = std::make_unique<MainWindowSettings>();
        QDir().mkpath(pictureFolder());
    }
    void endWalk() { m_settings.reset(); }
    void resetWalk()
    {
        m_problems.clear();
        m_dialogLooks = 0;
        m_dialogsSeen.clear();
        m_fills.clear();
    }

    // Fails unless every named dialog was looked at: a walk that stops reaching one says so.
    void expectDialogs(const QStringList &names)
    {
        for (const QString &name : names)
            QVERIFY2(m_dialogsSeen.contains(name), qPrintable(QStringLiteral("%1 was not opened").arg(name)));
    }

    // Fails unless an opener was clicked in each row named (Chinese labels, shown translated): the
    // row tables of different rows each open their own dialog.
    void expectRowsOpened(const QSet<QString> &opened, const QList<const char *> &labels)
    {
        for (const char *label : labels) {
            const QString row = u'|' + translated(label);
            const bool found = std::any_of(opened.cbegin(), opened.cend(), [&row](const QString &key) { return key.endsWith(row); });
            QVERIFY2(found, qPrintable(QStringLiteral("no opener of the row %1 was clicked").arg(translated(label))));
        }
    }

    void languages_data()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("en_US") << QStringLiteral("en_US");
        QTest::newRow("zh_CN") << QStringLiteral("zh_CN");
    }

    // The pages in both themes: the dark sheets must not change what fits.
    void themedLanguages_data(const QStringList &languages = {QStringLiteral("en_US"), QStringLiteral("zh_CN")})
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<bool>("dark");
        for (const QString &language : languages) {
            QTest::newRow(qPrintable(language + QStringLiteral(" light"))) << language << false;
            QTest::newRow(qPrintable(language + QStringLiteral(" dark"))) << language << true;
        }
    }

    // The row of themedLanguages_data() being run: its theme and window; its pictures are named
    // after its language and theme.
    std::unique_ptr<ThemedFitWindow> themedRow()
    {
        QFETCH(QString, language);
        QFETCH(bool, dark);
        m_language = dark ? language + QStringLiteral("-dark") : language;
        return std::make_unique<ThemedFitWindow>(language, dark);
    }

private:
    std::unique_ptr<MainWindowSettings> m_settings;
};

} // namespace tmsl::test
