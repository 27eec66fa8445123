// The settings page: appearance stored in a real kit settings file, the AI form against a loopback
// service and an in-memory credential store, and the about group's update controls.

#include "studio/settings_page.h"

#include "designer/ai/ai_service.h"
#include "designer/update/update_controller.h"
#include "tests/designer/support/shown_bar.h"
#include "tests/designer/ai/ai_settings_scope.h"
#include "tests/support/fake_http_server.h"
#include "tests/support/test_main.h"

#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/config.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/notice/info_bar.h"
#include "kit/scroll/scroll_area.h"
#include "kit/settings/color_setting_card.h"
#include "kit/settings/setting_card.h"
#include "kit/theme.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLayout>
#include <QNetworkProxy>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QStandardPaths>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;
using LumoraQt::InfoBar;
using LumoraQt::InfoBarIcon;
using LumoraQt::InfoBarPosition;

namespace {

// Serves as a colour and as text: one test compares it letter by letter with the ThemeColor string
// in the kit file, so its lower case matters.
const QString kAccentDefault = QStringLiteral("#009faa");
// Unusual enough that a byte search through the settings files cannot hit it by chance; see
// keyOnDisk().
const QString kKey = QStringLiteral("sk-page-SECRET-4711");
// Full request paths as the loopback server routes them. The tests enter an address ending in /v1,
// and the rest of the path is added to it by the service.
const QByteArray kChatPath = "/v1/chat/completions";
const QByteArray kModelsPath = "/v1/models";

// The kit's process-wide settings pointed at lumora.json in a temporary folder, optionally filled
// first; every setting and the theme go back to their defaults afterwards.
class KitSettingsFile {
public:
    // With a prepare function the values make a full round through the file, so the page later
    // shows what was stored, not what was left in memory. Without one the constructor saves
    // nothing.
    explicit KitSettingsFile(const std::function<void(LumoraQt::LumoraConfig *)> &prepare = {})
    {
        LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();
        config->reset();
        config->setFileName(path());
        if (prepare) {
            prepare(config);
            // Saving, resetting and loading belong together in this order: the reset drops the
            // values held in memory, so whatever the load brings back really stood in the file.
            config->save();
            config->reset();
            config->load();
        }
    }
    // The configuration and the theme manager are process-wide and outlive this object, so a dark
    // theme or a foreign accent would otherwise leak into the next test. The body runs before
    // m_dir is destroyed, so the folder still exists during the reset.
    ~KitSettingsFile()
    {
        LumoraQt::LumoraConfig::instance()->reset();
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
        LumoraQt::ThemeManager::instance()->setAccentColor(QColor(kAccentDefault));
    }
    // A copy's destructor would reset the shared settings while the first object is still in use.
    KitSettingsFile(const KitSettingsFile &) = delete;
    KitSettingsFile &operator=(const KitSettingsFile &) = delete;

    QString path() const { return m_dir.filePath(QStringLiteral("lumora.json")); }
    QString folder() const { return m_dir.path(); }
    // Opens the file anew on each call, so it shows what is on disk at that moment. A missing or
    // unreadable file gives an empty array, not an error.
    QByteArray bytes() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The kit's own section of the file.
    QJsonObject own() const
    {
        // A missing file, broken JSON or an absent section all end in an empty object, so a lookup
        // in the result gives an undefined value and the comparison in the test fails normally.
        return QJsonDocument::fromJson(bytes()).object().value(QLatin1String("LumoraQtWidgets")).toObject();
    }

private:
    // Owns the folder and removes it on destruction. Members are initialised before the
    // constructor body, so path() is already valid there.
    QTemporaryDir m_dir;
};

// A shown window holding the page, with the AI settings, credential store and kit settings of
// the test.
struct PageRun {
    // The order of the members matters. They are destroyed in reverse, so the window and its page
    // go first, while the test's AI settings and kit file are still in place; a late write by the
    // page cannot reach other settings.
    AiSettingsScope ai;
    KitSettingsFile kit;
    QWidget window;
    // Owned by the window as its child. A test may delete it early, but must not use the lookups
    // below afterwards, because they go through this pointer.
    SettingsPage *page = nullptr;

    // Both prepare functions run before the page is created, because the page fills its controls
    // from the stored values when it is built. The kit values are written while the kit member is
    // constructed, the AI values in the body.
    explicit PageRun(const std::function<void(LumoraQt::LumoraConfig *)> &prepareKit = {},
                     const std::function<void(AiSettingsScope &)> &prepareSettings = {})
        : kit(prepareKit)
    {
        if (prepareSettings)
            prepareSettings(ai);
        window.resize(1000, 760);
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page = new SettingsPage(&window);
        layout->addWidget(page);
        window.show();
    }

    // Looks a control up by object name and type and gives null if no child has both. Renaming an
    // object in the page therefore shows up here at run time, not when compiling.
    template <typename T>
    T *find(const QString &name) const
    {
        return page->findChild<T *>(name);
    }
    LumoraQt::ComboBox *providerCombo() const { return find<LumoraQt::ComboBox>(QStringLiteral("aiProviderCombo")); }
    LumoraQt::LineEdit *baseUrlEdit() const { return find<LumoraQt::LineEdit>(QStringLiteral("aiBaseUrlEdit")); }
    LumoraQt::PasswordLineEdit *keyEdit() const
    {
        return find<LumoraQt::PasswordLineEdit>(QStringLiteral("aiApiKeyEdit"));
    }
    LumoraQt::EditableComboBox *modelEdit() const
    {
        return find<LumoraQt::EditableComboBox>(QStringLiteral("aiModelEdit"));
    }
    QAbstractButton *refreshButton() const { return find<QAbstractButton>(QStringLiteral("aiRefreshModelsButton")); }
    QPushButton *testButton() const { return find<QPushButton>(QStringLiteral("aiTestConnectionButton")); }
    QPushButton *checkUpdateButton() const { return find<QPushButton>(QStringLiteral("checkUpdateButton")); }

    // Selects by the provider id kept as item data, so neither the label nor the position of an
    // entry matters.
    void chooseProvider(const QString &id) const { providerCombo()->setCurrentIndex(providerCombo()->findData(id)); }

    // Provider, address of the loopback server and key as a user would enter them.
    void fillForm(const QString &provider, const QString &baseUrl, const QString &key) const
    {
        // The provider has to come first: switching it refills address, key and model from what is
        // stored and would overwrite texts entered before. For the same reason tests set the model
        // after calling fillForm().
        chooseProvider(provider);
        baseUrlEdit()->setText(baseUrl);
        keyEdit()->setText(key);
    }

    QList<ShownBar> bars() const { return shownBars(window); }
    // The bar widgets themselves, for checks on parent, position and orientation.
    QList<InfoBar *> infoBars() const { return window.findChildren<InfoBar *>(); }

    // Reads the settings directly and not through the page, so openai is looked up as
    // ai/openai/model.
    static QString storedModel(const QString &provider)
    {
        return AiSettingsScope::get(QStringLiteral("ai/%1/model").arg(provider)).toString();
    }

    // The key must not be found in any file the page writes.
    bool keyOnDisk(const QString &key) const
    {
        // Raw bytes are searched, so the key is found under any setting name. The first part of a
        // key works too and then covers every longer key that starts with it.
        const QByteArray bytes = key.toUtf8();
        return AiSettingsScope::fileBytes().contains(bytes) || kit.bytes().contains(bytes);
    }
};

// A chat answer written whole only after delayMs.
HttpAnswer heldAnswer(int delayMs)
{
    // The length sent in the header is counted from this text, here 42 bytes, so the client knows
    // when the answer is complete.
    const QByteArray body = R"({"choices":[{"message":{"content":"OK"}}]})";
    HttpAnswer answer;
    // A single piece holds header and body together, so nothing at all arrives before the delay
    // has passed and the request counts as running until then.
    answer.raw = {{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                       QByteArray::number(body.size()) + "\r\n\r\n" + body,
                   delayMs}};
    return answer;
}

// QIcon has no comparison of its own, so icons are compared by the pixels they draw at one fixed
// size.
QImage smallIconImage(const QIcon &icon)
{
    return icon.pixmap(QSize(16, 16)).toImage();
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows for the test of the
// same name. Tests that show the page build their own PageRun, so no form text or stored value
// carries over from one to the next.
class TestSettingsPage : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the other slots. Test mode moves the standard paths away from the user's
    // own folders, and switching the proxy off keeps requests to the loopback servers from being
    // sent through a system proxy.
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    }

    void thePageStacksTitleGroupsAndStretch()
    {
        PageRun run;
        SettingsPage *page = run.page;
        QCOMPARE(page->objectName(), QStringLiteral("settingsPage"));
        // A default QMargins is zero on all four sides: the page itself adds no border, the
        // content widget inside the scroll area does.
        QCOMPARE(page->layout()->contentsMargins(), QMargins());
        QVERIFY(page->scrollArea()->widgetResizable());
        QCOMPARE(page->scrollArea()->frameShape(), QFrame::NoFrame);

        QWidget *content = page->scrollArea()->widget();
        QVERIFY(content->testAttribute(Qt::WA_TranslucentBackground));
        QLayout *layout = content->layout();
        QCOMPARE(layout->contentsMargins(), QMargins(36, 16, 36, 24));
        QCOMPARE(layout->spacing(), 12);
        // One title, three groups and the closing stretch. The indexes used below rest on this
        // count, so it is checked before any item is read.
        QCOMPARE(layout->count(), 5);
        auto *title = qobject_cast<LumoraQt::TitleLabel *>(layout->itemAt(0)->widget());
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("设置"));
        QStringList groups;
        QStringList names;
        // Items 1 to 3 are the groups; item 0 is the title and item 4 the stretch that takes up
        // the spare height.
        for (int i = 1; i < 4; ++i) {
            auto *group = qobject_cast<LumoraQt::SettingCardGroup *>(layout->itemAt(i)->widget());
            QVERIFY(group);
            groups.append(group->title());
            names.append(group->objectName());
        }
        QCOMPARE(groups, QStringList({"外观", "AI 助手", "关于"}));
        // mid(1) drops the first name, so the object name of the appearance group is left open
        // while its title is fixed above.
        QCOMPARE(names.mid(1), QStringList({"aiSettingGroup", "aboutGroup"}));
        QVERIFY(layout->itemAt(4)->spacerItem());

        // Returns the object names in the order the group holds its cards, so the comparisons
        // below also fix the order on screen.
        const auto cardNames = [page](const QString &group) {
            QStringList found;
            for (QWidget *card : page->findChild<LumoraQt::SettingCardGroup *>(group)->cards())
                found.append(card->objectName());
            return found;
        };
        QCOMPARE(cardNames(QStringLiteral("aiSettingGroup")),
                 QStringList({"aiProviderCard", "aiBaseUrlCard", "aiApiKeyCard", "aiModelCard"}));
        // The first two cards are fixed by name and place, the group as a whole by its size of
        // three.
        QCOMPARE(cardNames(QStringLiteral("aboutGroup")).mid(0, 2), QStringList({"projectInfoCard", "checkUpdateCard"}));
        QCOMPARE(cardNames(QStringLiteral("aboutGroup")).size(), 3);
        // Compares pointers: the page's accessors must hand out the very cards that stand in the
        // group, in this order.
        QCOMPARE(qobject_cast<LumoraQt::SettingCardGroup *>(layout->itemAt(1)->widget())->cards(),
                 QList<QWidget *>({page->themeCard(), page->accentCard(), page->languageCard()}));
        QCOMPARE(page->languageCard()->objectName(), QStringLiteral("languageCard"));
    }

    void cardsShowTheirIconTitleAndText_data()
    {
        QTest::addColumn<QString>("card");
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("content");
        // The row name doubles as the object name by which the test finds the card, so the two
        // cannot drift apart. The icon is carried as a number and cast back in the test.
        const auto row = [](const char *name, LumoraQt::LumoraIcon icon, const QString &title, const QString &content) {
            QTest::newRow(name) << QString::fromLatin1(name) << int(icon) << title << content;
        };
        row("themeCard", LumoraQt::LumoraIcon::Brush, "主题", "设计画布、预览和导出的应用都跟随这里的选择");
        row("accentColorCard", LumoraQt::LumoraIcon::Palette, "主题色", "选择 Lumora 控件的强调色");
        row("languageCard", LumoraQt::LumoraIcon::Language, "语言", "界面和导出应用的语言，重启后生效");
        row("aiProviderCard", LumoraQt::LumoraIcon::Robot, "服务提供商", "选择云端 OpenAI 兼容服务或本地离线 Ollama 模型");
        // An empty text here means that the test asks for some content but does not fix its
        // wording. What the address text has to mention is checked in a test of its own.
        row("aiBaseUrlCard", LumoraQt::LumoraIcon::Cloud, "接口地址 (Base URL)", QString());
        row("aiApiKeyCard", LumoraQt::LumoraIcon::Certificate, "API 密钥",
            "仅保存在本机配置中，不会写入 .qdsn 工程文件（本地 Ollama 可留空）");
        row("aiModelCard", LumoraQt::LumoraIcon::Code, "模型名称", "可从下拉列表选择常用模型，也可直接输入自定义模型标识");
        row("projectInfoCard", LumoraQt::LumoraIcon::Application, "Tamsel Studio", QString());
        // The version comes from the build, so the row follows the project version: with a macro
        // value of 1.2.3 the card must read v1.2.3 at its end.
        row("checkUpdateCard", LumoraQt::LumoraIcon::Info, "版本",
            QStringLiteral("当前版本 v%1").arg(QStringLiteral(TMSL_TEST_PROJECT_VERSION)));
        row("checkAtStartupCard", LumoraQt::LumoraIcon::Update, "启动时检查更新", "启动后在后台检查 GitHub 上是否有新版本");
    }

    void cardsShowTheirIconTitleAndText()
    {
        QFETCH(QString, card);
        QFETCH(int, icon);
        QFETCH(QString, title);
        QFETCH(QString, content);
        PageRun run;
        auto *found = run.page->findChild<LumoraQt::SettingCard *>(card);
        // The colour card expands: its header row carries icon and texts.
        if (auto *expanding = run.page->findChild<LumoraQt::ExpandSettingCard *>(card))
            found = expanding->card();
        QVERIFY(found);
        QCOMPARE(found->title(), title);
        // Both icons are drawn at the same size and under the same theme, so equal pixels mean the
        // card carries the expected symbol.
        QCOMPARE(smallIconImage(found->icon()), smallIconImage(LumoraQt::icon(LumoraQt::LumoraIcon(icon))));
        // Texts the page may word freely only need to be there.
        if (content.isEmpty())
            QVERIFY(!found->content().isEmpty());
        else
            QCOMPARE(found->content(), content);
    }

    void theBaseUrlExplanationNamesACloudAndTheLoopbackExample()
    {
        PageRun run;
        // The wording is free as long as both kinds of address appear in it. On failure the whole
        // text is printed, which shows what the card really said.
        const QString content = run.page->findChild<LumoraQt::SettingCard *>(QStringLiteral("aiBaseUrlCard"))->content();
        QVERIFY2(content.contains(QStringLiteral("https://")), qPrintable(content));
        QVERIFY2(content.contains(QStringLiteral("http://127.0.0.1:11434/v1")), qPrintable(content));
    }

    void theAiControlsHaveTheirSizesAndTexts()
    {
        PageRun run;
        QCOMPARE(run.providerCombo()->minimumWidth(), 220);
        QStringList ids;
        QStringList labels;
        for (int i = 0; i < run.providerCombo()->count(); ++i) {
            ids.append(run.providerCombo()->itemData(i).toString());
            labels.append(run.providerCombo()->itemText(i));
        }
        // Compares the whole list, so a missing, extra or reordered provider fails here. After it
        // passes, ids and labels are known to have one entry for each provider, which makes the
        // index access in the next loop valid.
        QCOMPARE(ids, AiConfig::providerIds());
        for (int i = 0; i < ids.size(); ++i)
            QCOMPARE(labels.at(i), AiConfig::providerDisplayName(ids.at(i)));
        // Nothing stored: the default provider with its presets.
        QCOMPARE(run.providerCombo()->currentData().toString(), QStringLiteral("deepseek"));
        QCOMPARE(run.baseUrlEdit()->minimumWidth(), 300);
        QVERIFY(run.baseUrlEdit()->isClearButtonEnabled());
        // The placeholder shows the preset address, so a user who empties the field still sees
        // what belongs there.
        QCOMPARE(run.baseUrlEdit()->placeholderText(), AiConfig::presetBaseUrl(QStringLiteral("deepseek")));
        QCOMPARE(run.keyEdit()->minimumWidth(), 300);
        QVERIFY(run.keyEdit()->isClearButtonEnabled());
        QCOMPARE(run.keyEdit()->echoMode(), QLineEdit::Password);
        // Only the ellipsis is fixed; the rest of the hint may be worded freely. The local
        // provider shows a different text, checked in the test for switching providers.
        QVERIFY(run.keyEdit()->placeholderText().contains(QStringLiteral("…")));
        QCOMPARE(run.modelEdit()->minimumWidth(), 240);
        QCOMPARE(run.modelEdit()->maxVisibleItems(), 10);
        QCOMPARE(run.modelEdit()->placeholderText(), AiConfig::presetModel(QStringLiteral("deepseek")));
        // The preset model is real text in the box as well as its placeholder, so the form is
        // usable without typing a model.
        QCOMPARE(run.modelEdit()->currentText(), AiConfig::presetModel(QStringLiteral("deepseek")));
        QCOMPARE(run.modelEdit()->count(), AiConfig::presetModels(QStringLiteral("deepseek")).size());
        QCOMPARE(run.refreshButton()->size(), QSize(32, 32));
        QCOMPARE(run.refreshButton()->toolTip(), QStringLiteral("从接口在线拉取可用模型列表"));
        auto *refresh = qobject_cast<LumoraQt::ToolButton *>(run.refreshButton());
        QVERIFY(refresh);
        QCOMPARE(smallIconImage(refresh->icon()), smallIconImage(LumoraQt::icon(LumoraQt::LumoraIcon::Sync)));
        QCOMPARE(run.testButton()->text(), QStringLiteral("测试连接"));
        QVERIFY(run.testButton()->isEnabled());

        // The model box, the refresh button and the test button stand in this order, 4 and 6 px apart.
        QLayout *actions = run.page->findChild<LumoraQt::SettingCard *>(QStringLiteral("aiModelCard"))->actionLayout();
        // Widgets and gaps are gathered in two lists, each in layout order. The width of a gap is
        // read from its spacer's size hint, and an item that is neither widget nor spacer is
        // passed over.
        QList<int> spacings;
        QList<QWidget *> widgets;
        for (int i = 0; i < actions->count(); ++i) {
            QLayoutItem *item = actions->itemAt(i);
            if (item->widget())
                widgets.append(item->widget());
            else if (item->spacerItem())
                spacings.append(item->spacerItem()->sizeHint().width());
        }
        QCOMPARE(widgets, QList<QWidget *>({run.modelEdit(), run.refreshButton(), run.testButton()}));
        QCOMPARE(spacings, QList<int>({4, 6}));
    }

    void theFormStartsFromTheStoredConfiguration()
    {
        // The empty first argument leaves the kit settings at their defaults. The key goes into
        // the in-memory credential store, while provider, address and model go into the settings,
        // just where the page expects each of them.
        PageRun run({}, [](AiSettingsScope &scope) {
            AiSettingsScope::put(QStringLiteral("ai/provider"), QStringLiteral("openai"));
            AiSettingsScope::put(QStringLiteral("ai/openai/baseUrl"), QStringLiteral("http://127.0.0.1:9/v1"));
            AiSettingsScope::put(QStringLiteral("ai/openai/model"), QStringLiteral("my-model"));
            scope.memory()->write(QStringLiteral("openai"), kKey);
        });
        QCOMPARE(run.providerCombo()->currentData().toString(), QStringLiteral("openai"));
        QCOMPARE(run.baseUrlEdit()->text(), QStringLiteral("http://127.0.0.1:9/v1"));
        QCOMPARE(run.keyEdit()->text(), kKey);
        // The stored model is not one of the presets. The box shows it as text, and the unchanged
        // count on the next line proves that it was not added to the list.
        QCOMPARE(run.modelEdit()->currentText(), QStringLiteral("my-model"));
        QCOMPARE(run.modelEdit()->count(), AiConfig::presetModels(QStringLiteral("openai")).size());
        // formConfig() is built from the controls, so this checks the way back from the form to a
        // configuration.
        QCOMPARE(run.page->formConfig().model, QStringLiteral("my-model"));
        // Showing the page writes nothing back.
        QVERIFY(!run.keyOnDisk(kKey));
        // The key must not turn up as a setting either; the credential store is its only place.
        QVERIFY(!AiSettingsScope::has(QStringLiteral("ai/openai/apiKey")));
    }

    void anUnknownStoredProviderShowsCustom()
    {
        PageRun run({}, [](AiSettingsScope &) {
            // An id the page does not know is treated differently from a missing one: nothing
            // stored gives deepseek, an unknown id gives custom.
            AiSettingsScope::put(QStringLiteral("ai/provider"), QStringLiteral("nonesuch"));
        });
        QCOMPARE(run.providerCombo()->currentData().toString(), QStringLiteral("custom"));
    }

    void theThemeChoiceIsStoredAndAppliedAtOnce()
    {
        PageRun run;
        LumoraQt::ComboBox *combo = run.page->themeCard()->comboBox();
        QCOMPARE(combo->itemText(0), QStringLiteral("浅色"));
        QCOMPARE(combo->itemText(1), QStringLiteral("深色"));
        QCOMPARE(combo->itemText(2), QStringLiteral("跟随系统"));
        QCOMPARE(combo->currentIndex(), 0);

        // No event loop runs between this change and the checks, so both the write to the file and
        // the switch of the theme have to happen within the call.
        combo->setCurrentIndex(1);
        QCOMPARE(run.kit.own().value(QLatin1String("ThemeMode")).toString(), QStringLiteral("Dark"));
        QCOMPARE(LumoraQt::LumoraConfig::instance()->themeMode(), LumoraQt::Theme::Dark);
        QCOMPARE(LumoraQt::ThemeManager::instance()->theme(), LumoraQt::Theme::Dark);
        QCOMPARE(LumoraQt::ThemeManager::instance()->effectiveTheme(), LumoraQt::Theme::Dark);

        // The effective theme is not compared for this entry, because it depends on the system the
        // test runs on.
        combo->setCurrentIndex(2);
        QCOMPARE(run.kit.own().value(QLatin1String("ThemeMode")).toString(), QStringLiteral("Auto"));
        QCOMPARE(LumoraQt::ThemeManager::instance()->theme(), LumoraQt::Theme::Auto);
        // Saving that works is silent; a bar here would mean that a write was reported as failed.
        QVERIFY(run.bars().isEmpty());
    }

    void theStoredThemeIsShown()
    {
        // The dark theme is written to the file and read back before the page exists, so entry 1
        // can only come from the stored value.
        PageRun run([](LumoraQt::LumoraConfig *config) { config->setThemeMode(LumoraQt::Theme::Dark); });
        QCOMPARE(run.page->themeCard()->comboBox()->currentIndex(), 1);
    }

    void theAccentColourIsStoredAppliedAndFollowed()
    {
        PageRun run([](LumoraQt::LumoraConfig *config) { config->setThemeColor(QColor(QStringLiteral("#336699"))); });
        LumoraQt::CustomColorSettingCard *card = run.page->accentCard();
        // The default colour stays fixed although another colour is stored; it is what the card
        // returns to when the custom colour is given up.
        QCOMPARE(card->defaultColor(), QColor(kAccentDefault));
        QCOMPARE(card->color(), QColor(QStringLiteral("#336699")));
        QVERIFY(!card->isAlphaEnabled());

        // Setting the colour on the card takes the path of a user's choice: it is written to the
        // file and handed to the theme manager.
        card->setColor(QColor(QStringLiteral("#ff8800")));
        QCOMPARE(run.kit.own().value(QLatin1String("ThemeColor")).toString(), QStringLiteral("#ff8800"));
        QCOMPARE(LumoraQt::ThemeManager::instance()->accentColor(), QColor(QStringLiteral("#ff8800")));

        // A colour applied elsewhere is taken over, and the page does not write it.
        const QByteArray before = run.kit.bytes();
        // This goes the other way, from the theme manager to the card. Comparing the whole file
        // before and after shows that the card's change did not set off a save of its own.
        LumoraQt::ThemeManager::instance()->setAccentColor(QColor(QStringLiteral("#123456")));
        QCOMPARE(card->color(), QColor(QStringLiteral("#123456")));
        QCOMPARE(run.kit.bytes(), before);

        // Choosing the default colour turns the custom colour off, yet the value is still written,
        // so the file does not keep the earlier orange.
        card->setColor(QColor(kAccentDefault));
        QVERIFY(!card->isCustomColorEnabled());
        QCOMPARE(run.kit.own().value(QLatin1String("ThemeColor")).toString(), kAccentDefault);
    }

    void choosingALanguageStoresItAndSaysWhenItApplies_data()
    {
        QTest::addColumn<int>("entry");
        QTest::addColumn<QString>("code");
        // The number is the entry in the combo box, where 0 follows the system. A fresh page
        // starts at 0, so both rows are real changes; choosing 0 again would change nothing.
        QTest::newRow("English") << 2 << QStringLiteral("en_US");
        QTest::newRow("Chinese") << 1 << QStringLiteral("zh_CN");
    }

    void choosingALanguageStoresItAndSaysWhenItApplies()
    {
        QFETCH(int, entry);
        QFETCH(QString, code);
        PageRun run;
        LumoraQt::ComboBox *combo = run.page->languageCard()->comboBox();
        QCOMPARE(combo->itemText(0), QStringLiteral("跟随系统"));
        QCOMPARE(combo->itemText(1), QStringLiteral("简体中文"));
        QCOMPARE(combo->itemText(2), QStringLiteral("English"));
        QCOMPARE(combo->currentIndex(), 0);

        combo->setCurrentIndex(entry);
        QCOMPARE(run.kit.own().value(QLatin1String("LocaleName")).toString(), code);
        // The whole list is compared, so a second bar, or a report of a failed save, would fail
        // the test as well.
        QCOMPARE(run.bars(), QList<ShownBar>({{"语言已更改", "重启软件后生效", InfoBarIcon::Success, 3000}}));
        InfoBar *bar = run.infoBars().first();
        // The bar belongs to the window and not to the page, which is why the tests collect bars
        // from the window.
        QCOMPARE(bar->parentWidget(), &run.window);
        QCOMPARE(bar->position(), InfoBarPosition::Top);
        QCOMPARE(bar->orient(), Qt::Horizontal);
        QVERIFY(bar->isClosable());
    }

    void anUnknownStoredLanguageShowsAutoAndStaysInTheFile()
    {
        QByteArray before;
        {
            // This locale is not among the three entries of the combo box, so the page has nothing
            // to select for it.
            PageRun run([](LumoraQt::LumoraConfig *config) { config->setLocaleName(QStringLiteral("de_DE")); });
            before = run.kit.bytes();
            QVERIFY(before.contains("de_DE"));
            QCOMPARE(run.page->languageCard()->comboBox()->currentIndex(), 0);
            QCOMPARE(run.page->languageCard()->comboBox()->currentText(), QStringLiteral("跟随系统"));
            // Deleting the page early brings any write done during its teardown before the next
            // check. The window drops a deleted child by itself, so it is not deleted twice, and
            // bars() still works because it reads from the window.
            delete run.page;
            QCOMPARE(run.kit.bytes(), before);
            QVERIFY(run.bars().isEmpty());
        }
    }

    void aKitSettingsFileThatCannotBeWrittenIsReported()
    {
        PageRun run;
        // A regular file where the settings folder should be.
        QFile blocker(run.kit.folder() + QStringLiteral("/blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // No folder can be created below a regular file, whatever rights the test runs with, so
        // the save fails reliably where a read-only folder might not stop an administrator.
        LumoraQt::LumoraConfig::instance()->setFileName(blocker.fileName() + QStringLiteral("/lumora.json"));
        // The page was built with a working file; this change is the first save against the
        // blocked path.
        run.page->themeCard()->comboBox()->setCurrentIndex(1);
        const QList<ShownBar> bars = run.bars();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first().title, QStringLiteral("设置未保存"));
        QCOMPARE(bars.first().icon, InfoBarIcon::Error);
        // The reason depends on the kit and the system, so it only has to be there.
        QVERIFY(!bars.first().content.isEmpty());
        // The choice itself still applies to the open studio.
        QCOMPARE(LumoraQt::ThemeManager::instance()->theme(), LumoraQt::Theme::Dark);
    }

    void aiRequestsEndInTheirBars_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<HttpAnswer>("answer");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("typedModel");
        QTest::addColumn<ShownBar>("bar");
        // The text expected in the model box afterwards. The test also compares it with the stored
        // model, so a model put in by the page must be saved too.
        QTest::addColumn<QString>("modelText");
        QTest::addColumn<QStringList>("modelItems");

        // The list the box is expected to keep when a request tests the connection or fails; only
        // a usable answer to a list request replaces it.
        const QStringList presets = AiConfig::presetModels(QStringLiteral("openai"));
        const QStringList listed{"m1", "m2"};
        const QByteArray twoModels = R"({"object":"list","data":[{"id":"m1"},{"id":"m2"}]})";
        // The success bar names the model from the form, which shows that the typed model and not
        // the preset was used.
        QTest::newRow("test answered")
            << false << kChatPath
            << HttpAnswer::json(200, R"({"choices":[{"message":{"role":"assistant","content":"OK"}}]})") << kKey
            << "m-test" << ShownBar{"AI 连接成功", "连接成功（模型：m-test）", InfoBarIcon::Success, 3000} << "m-test"
            << presets;
        // The service's own message is taken from the nested error object and shown after the
        // status code.
        QTest::newRow("test refused")
            << false << kChatPath << HttpAnswer::json(401, R"({"error":{"message":"bad key"}})") << kKey << "m-test"
            << ShownBar{"AI 连接失败", "认证失败 (HTTP 401): bad key", InfoBarIcon::Error, 5000} << "m-test" << presets;
        // The expected bar is about the missing key, so the answer placed on the route does not
        // appear in it. The end of the test can be reported within the click here, which the wait
        // in the test allows for.
        QTest::newRow("test without key")
            << false << kChatPath << HttpAnswer::json(200, "{}") << QString() << "m-test"
            << ShownBar{"AI 连接失败", "请先填写 API 密钥", InfoBarIcon::Error, 5000} << "m-test" << presets;
        // The typed model is in the fetched list and therefore stays selected; the presets make
        // way for the two fetched names.
        QTest::newRow("list holds the typed model")
            << true << kModelsPath << HttpAnswer::json(200, twoModels) << kKey << "m2"
            << ShownBar{"模型列表已更新", "已获取 2 个模型", InfoBarIcon::Success, 3000} << "m2" << listed;
        // The typed x is not in the list, so the box moves to the first fetched model, m1, and
        // that one is stored in its place.
        QTest::newRow("list without the typed model")
            << true << kModelsPath << HttpAnswer::json(200, twoModels) << kKey << "x"
            << ShownBar{"模型列表已更新", "已获取 2 个模型", InfoBarIcon::Success, 3000} << "m1" << listed;
        // M2 and m2 differ in case and count as different models, so the box falls back to m1 just
        // as it does for an unknown name.
        QTest::newRow("list compares case")
            << true << kModelsPath << HttpAnswer::json(200, twoModels) << kKey << "M2"
            << ShownBar{"模型列表已更新", "已获取 2 个模型", InfoBarIcon::Success, 3000} << "m1" << listed;
        // A well-formed answer without any model counts as a failure. Taking it over would leave
        // an empty list, so the presets and the typed text stay.
        QTest::newRow("empty list")
            << true << kModelsPath << HttpAnswer::json(200, R"({"data":[]})") << kKey << "x"
            << ShownBar{"获取模型列表失败", "服务端未返回可用模型列表", InfoBarIcon::Error, 4000} << "x" << presets;
        // Here the message stands at the top level of the answer and not inside an error object;
        // both forms have to be understood.
        QTest::newRow("list refused")
            << true << kModelsPath << HttpAnswer::json(500, R"({"message":"boom"})") << kKey << "x"
            << ShownBar{"获取模型列表失败", "HTTP 500: boom", InfoBarIcon::Error, 4000} << "x" << presets;
    }

    void aiRequestsEndInTheirBars()
    {
        QFETCH(bool, refresh);
        QFETCH(QByteArray, path);
        QFETCH(HttpAnswer, answer);
        QFETCH(QString, key);
        QFETCH(QString, typedModel);
        QFETCH(ShownBar, bar);
        QFETCH(QString, modelText);
        QFETCH(QStringList, modelItems);

        FakeHttpServer server;
        QVERIFY(server.isListening());
        server.route(path, answer);
        PageRun run;
        run.fillForm(QStringLiteral("openai"), server.baseUrl() + QStringLiteral("/v1"), key);
        // Set after fillForm(), because choosing the provider puts that provider's own model into
        // the box.
        run.modelEdit()->setText(typedModel);

        if (refresh) {
            // The spy is created before the click so that a signal sent within the click is
            // counted too.
            QSignalSpy fetched(run.page->modelService(), &AiService::modelsFetched);
            run.refreshButton()->click();
            // Checked straight after the click, before any reply can be handled: the button is
            // blocked for as long as the request runs.
            QVERIFY(!run.refreshButton()->isEnabled());
            QVERIFY(fetched.wait(10000) || fetched.size() == 1);
        } else {
            QSignalSpy finished(run.page->testService(), &AiService::testFinished);
            run.testButton()->click();
            // The count is checked first. When the test ends within the click, as it can without a
            // key, the signal has already passed and wait() would sit out its full time for
            // nothing.
            QVERIFY(finished.size() == 1 || finished.wait(10000));
        }
        // Exactly one bar: the address is on loopback, so the warning about an unencrypted key
        // must not join it.
        QCOMPARE(run.bars(), QList<ShownBar>{bar});
        QCOMPARE(run.infoBars().first()->position(), InfoBarPosition::Top);
        QVERIFY(run.testButton()->isEnabled());
        QCOMPARE(run.testButton()->text(), QStringLiteral("测试连接"));
        QVERIFY(run.refreshButton()->isEnabled());
        QCOMPARE(run.modelEdit()->currentText(), modelText);
        QStringList items;
        for (int i = 0; i < run.modelEdit()->count(); ++i)
            items.append(run.modelEdit()->itemText(i));
        // Compares names and order, so a failed request must leave the presets untouched and not
        // merely the same in number.
        QCOMPARE(items, modelItems);
        // The model is stored even when the request fails; saving the form does not wait for a
        // working connection.
        QCOMPARE(PageRun::storedModel(QStringLiteral("openai")), modelText);
        // The form keeps what the user typed.
        QCOMPARE(run.baseUrlEdit()->text(), server.baseUrl() + QStringLiteral("/v1"));
        QCOMPARE(run.keyEdit()->text(), key);
        QVERIFY(!run.keyOnDisk(kKey));
    }

    void refusedRequestsAreToldAndTheFormKeepsItsText_data()
    {
        QTest::addColumn<bool>("refresh");
        QTest::addColumn<QString>("baseUrl");
        QTest::addColumn<QString>("key");
        QTest::addColumn<ShownBar>("bar");
        // Three blanks are no address once they are trimmed, so the bar speaks of an invalid
        // address and not of a failed connection.
        QTest::newRow("test, blank address") << false << QStringLiteral("   ") << kKey
                                             << ShownBar{"AI 连接失败", "AI 接口地址无效", InfoBarIcon::Error, 5000};
        // The same reason is told for a list request under another title and with the shorter
        // duration: 4000 here, 5000 for a test.
        QTest::newRow("list, blank address") << true << QStringLiteral("   ") << kKey
                                             << ShownBar{"获取模型列表失败", "AI 接口地址无效", InfoBarIcon::Error, 4000};
        // A key made of blanks counts as missing. The address is valid here, so the key alone is
        // the cause of the refusal.
        QTest::newRow("list, no key") << true << QStringLiteral("http://127.0.0.1:9/v1") << QStringLiteral("  ")
                                      << ShownBar{"获取模型列表失败", "请先填写 API 密钥", InfoBarIcon::Error, 4000};
    }

    void refusedRequestsAreToldAndTheFormKeepsItsText()
    {
        QFETCH(bool, refresh);
        QFETCH(QString, baseUrl);
        QFETCH(QString, key);
        QFETCH(ShownBar, bar);
        PageRun run;
        run.fillForm(QStringLiteral("openai"), baseUrl, key);
        run.modelEdit()->setText(QStringLiteral("typed"));
        if (refresh)
            run.refreshButton()->click();
        else
            run.testButton()->click();
        // Nothing is awaited between click and check, so a refusal has to be told within the
        // click, and the buttons must be free again at once.
        QCOMPARE(run.bars(), QList<ShownBar>{bar});
        QVERIFY(run.testButton()->isEnabled());
        QCOMPARE(run.testButton()->text(), QStringLiteral("测试连接"));
        QVERIFY(run.refreshButton()->isEnabled());
        // Trimming applies to what is used and saved, not to what is displayed: the blanks stay in
        // the field as typed.
        QCOMPARE(run.baseUrlEdit()->text(), baseUrl);
        QCOMPARE(run.keyEdit()->text(), key);
        QCOMPARE(run.modelEdit()->currentText(), QStringLiteral("typed"));
    }

    void editingTheAddressAbortsARunningTestSilently()
    {
        FakeHttpServer server;
        // Held long enough for the address to be edited while both requests are still open. The
        // wait at the end is twice as long, so a reply that was not cut off would have shown up by
        // then.
        const HttpAnswer late = heldAnswer(600);
        server.route(kChatPath, late);
        // The chat answer would be no model list, but this request is aborted before its content
        // could matter.
        server.route(kModelsPath, late);
        PageRun run;
        run.fillForm(QStringLiteral("openai"), server.baseUrl() + QStringLiteral("/v1"), kKey);
        QSignalSpy finished(run.page->testService(), &AiService::testFinished);
        QSignalSpy fetched(run.page->modelService(), &AiService::modelsFetched);
        QSignalSpy received(&server, &FakeHttpServer::requestReceived);

        // Test and list use separate services, so both can run at once and one edit has to stop
        // both.
        run.testButton()->click();
        run.refreshButton()->click();
        QCOMPARE(run.testButton()->text(), QStringLiteral("测试中…"));
        QVERIFY(!run.testButton()->isEnabled());
        QVERIFY(!run.refreshButton()->isEnabled());
        // Waits until the server has received both requests; otherwise the edit might only stop
        // requests that had not been sent yet.
        QTRY_COMPARE(received.size(), 2);

        // One added slash is enough: the page reacts to the changed text and does not ask whether
        // the address means the same. The checks that follow run without an event loop in between,
        // so the abort has to be complete when setText() returns.
        run.baseUrlEdit()->setText(server.baseUrl() + QStringLiteral("/v1/"));
        QVERIFY(run.testButton()->isEnabled());
        QCOMPARE(run.testButton()->text(), QStringLiteral("测试连接"));
        QVERIFY(run.refreshButton()->isEnabled());
        QVERIFY(!run.page->testService()->isBusy());
        QVERIFY(!run.page->modelService()->isBusy());

        // Past the moment the held replies are written.
        QTest::qWait(1200);
        // An aborted request must not be reported as finished at all, not even as failed, or the
        // user would get an error for their own edit.
        QCOMPARE(finished.size(), 0);
        QCOMPARE(fetched.size(), 0);
        QVERIFY(run.bars().isEmpty());
        QVERIFY(!run.keyOnDisk(kKey));
    }

    void editingTheModelLeavesARunningTestAlone()
    {
        FakeHttpServer server;
        const HttpAnswer late = heldAnswer(300);
        server.route(kChatPath, late);
        PageRun run;
        run.fillForm(QStringLiteral("openai"), server.baseUrl() + QStringLiteral("/v1"), kKey);
        QSignalSpy finished(run.page->testService(), &AiService::testFinished);
        run.testButton()->click();
        // Unlike the address, the model does not abort a running test. The button still being
        // disabled on the next line shows that the request goes on.
        run.modelEdit()->setText(QStringLiteral("other-model"));
        QVERIFY(!run.testButton()->isEnabled());
        // No event loop has run since the click, and the reply is held, so the signal cannot have
        // come before this wait.
        QVERIFY(finished.wait(10000));
        QCOMPARE(run.bars().size(), 1);
        QCOMPARE(run.bars().first().title, QStringLiteral("AI 连接成功"));
        // The edit is saved although a test was running, and the end of that test does not put the
        // earlier model back.
        QCOMPARE(PageRun::storedModel(QStringLiteral("openai")), QStringLiteral("other-model"));
    }

    void switchingProvidersRefillsTheFormFromWhatIsStored()
    {
        // The page opens with deepseek because no provider is stored; only the model and key of
        // openai are prepared, for the second switch.
        PageRun run({}, [](AiSettingsScope &scope) {
            AiSettingsScope::put(QStringLiteral("ai/openai/model"), QStringLiteral("gpt-own"));
            scope.memory()->write(QStringLiteral("openai"), kKey);
        });
        // Watches the key field through both switches. Its text does change, so an empty spy at
        // the end proves that the fields are filled with their signals blocked.
        QSignalSpy keyEdits(run.keyEdit(), &QLineEdit::textChanged);

        run.chooseProvider(QStringLiteral("ollama"));
        QCOMPARE(run.keyEdit()->placeholderText(), QStringLiteral("本地模型服务无需密钥"));
        // No key is stored for this provider, so the field has to be empty and must not go on
        // showing another provider's key.
        QCOMPARE(run.keyEdit()->text(), QString());
        QCOMPARE(run.baseUrlEdit()->text(), AiConfig::presetBaseUrl(QStringLiteral("ollama")));
        QCOMPARE(run.baseUrlEdit()->placeholderText(), AiConfig::presetBaseUrl(QStringLiteral("ollama")));
        QCOMPARE(run.modelEdit()->currentText(), AiConfig::presetModel(QStringLiteral("ollama")));
        QCOMPARE(run.modelEdit()->placeholderText(), AiConfig::presetModel(QStringLiteral("ollama")));
        QCOMPARE(run.modelEdit()->count(), AiConfig::presetModels(QStringLiteral("ollama")).size());
        // The chosen provider is saved by the switch itself, without a further edit.
        QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/provider")).toString(), QStringLiteral("ollama"));

        run.chooseProvider(QStringLiteral("openai"));
        QCOMPARE(run.keyEdit()->text(), kKey);
        QVERIFY(run.keyEdit()->placeholderText() != QStringLiteral("本地模型服务无需密钥"));
        QCOMPARE(run.modelEdit()->currentText(), QStringLiteral("gpt-own"));
        // gpt-own is no entry of the list, so the box shows it as free text with no entry
        // selected.
        QCOMPARE(run.modelEdit()->currentIndex(), -1);
        QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/provider")).toString(), QStringLiteral("openai"));
        // Guards the order within the switch: loading the presets into the box must not save the
        // first of them over the stored model.
        QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/openai/model")).toString(), QStringLiteral("gpt-own"));
        // The fields were filled with their signals blocked, so the switch saved only once each.
        QCOMPARE(keyEdits.size(), 0);
        QCOMPARE(run.ai.memory()->entries().value(QStringLiteral("openai")), kKey);
        QVERIFY(!run.keyOnDisk(kKey));
    }

    void aClearedModelSavesThePresetModel()
    {
        PageRun run;
        run.chooseProvider(QStringLiteral("qwen"));
        run.modelEdit()->setText(QStringLiteral("typed-model"));
        QCOMPARE(PageRun::storedModel(QStringLiteral("qwen")), QStringLiteral("typed-model"));
        run.modelEdit()->clear();
        // Clearing by code moves no focus, so the signal that ends an edit is sent by hand.
        Q_EMIT run.modelEdit()->editingFinished();
        QCOMPARE(PageRun::storedModel(QStringLiteral("qwen")), AiConfig::presetModel(QStringLiteral("qwen")));
        // The preset stands in for the empty text in storage and in formConfig(), but is not
        // written into the box, where it shows as the placeholder.
        QCOMPARE(run.modelEdit()->currentText(), QString());
        QCOMPARE(run.page->formConfig().model, AiConfig::presetModel(QStringLiteral("qwen")));
    }

    void theFormIsSavedTrimmed()
    {
        PageRun run;
        // Address, key and model each carry blanks that must be gone from the saved values.
        run.fillForm(QStringLiteral("custom"), QStringLiteral("  http://127.0.0.1:9/v1  "), QStringLiteral("  ") + kKey);
        run.modelEdit()->setText(QStringLiteral(" mine "));
        // Loads through the same path the application uses, so settings and credential store are
        // both read back.
        const AiConfig saved = AiConfig::load();
        QCOMPARE(saved.provider, QStringLiteral("custom"));
        QCOMPARE(saved.baseUrl, QStringLiteral("http://127.0.0.1:9/v1"));
        QCOMPARE(saved.apiKey, kKey);
        QCOMPARE(saved.model, QStringLiteral("mine"));
        QVERIFY(!run.keyOnDisk(kKey));
    }

    void theVersionButtonFollowsTheUpdateCheck()
    {
        PageRun run;
        QPushButton *button = run.checkUpdateButton();
        // The button found by name must be the one the card hands out, since the page connects and
        // relabels that one.
        QCOMPARE(button, run.page->versionCard()->button());
        QCOMPARE(button->text(), QStringLiteral("检查更新"));
        QVERIFY(button->isEnabled());

        // The state is set directly, so no update check runs and no network is involved.
        run.page->setUpdateChecking(true);
        QCOMPARE(button->text(), QStringLiteral("检查中…"));
        QVERIFY(!button->isEnabled());
        run.page->setUpdateChecking(false);
        QCOMPARE(button->text(), QStringLiteral("检查更新"));
        QVERIFY(button->isEnabled());

        // The button keeps the accent look of the primary card under its own name.
        const QImage look = button->grab().toImage();
        // The sample lies 6 pixels in from the left at half height, on the button's fill and
        // beside its text. The default accent #009faa has no red, so its HSV saturation is 255,
        // while a grey has 0; the limits of 120 here and 40 below leave room for shading.
        QVERIFY2(look.pixelColor(6, look.height() / 2).hsvSaturation() > 120, "the version button is not accented");
        run.page->setUpdateChecking(true);
        const QImage checking = button->grab().toImage();
        QVERIFY2(checking.pixelColor(6, checking.height() / 2).hsvSaturation() < 40, "a disabled button looks active");
        // Has to come before the click below, because click() on a disabled button does nothing.
        run.page->setUpdateChecking(false);

        QSignalSpy requested(run.page, &SettingsPage::checkUpdateRequested);
        button->click();
        // The page only asks for the check through its signal; carrying it out is left to whoever
        // is connected.
        QCOMPARE(requested.size(), 1);
    }

    void theStartUpSwitchShowsAndWritesTheSetting_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<bool>("shown");
        // An invalid QVariant stands for no stored value. The switch must then show on, so the
        // check at startup is the default.
        QTest::newRow("nothing stored") << QVariant() << true;
        QTest::newRow("off") << QVariant(false) << false;
        QTest::newRow("on") << QVariant(true) << true;
    }

    void theStartUpSwitchShowsAndWritesTheSetting()
    {
        QFETCH(QVariant, stored);
        QFETCH(bool, shown);
        PageRun run({}, [stored](AiSettingsScope &) {
            if (stored.isValid())
                AiSettingsScope::put(QLatin1String(UpdateController::CheckAtStartupKey), stored);
        });
        LumoraQt::SwitchSettingCard *card = run.page->startupCheckCard();
        QCOMPARE(card->isChecked(), shown);
        // Switched to the opposite and back, so that both values are seen to be written whichever
        // one the row starts with.
        card->setChecked(!shown);
        QCOMPARE(UpdateController::checkAtStartup(), !shown);
        card->setChecked(shown);
        QCOMPARE(UpdateController::checkAtStartup(), shown);
        // In the first row the switch ends on the default value, and the setting must still be
        // written, not left out for being equal to it.
        QVERIFY(AiSettingsScope::has(QLatin1String(UpdateController::CheckAtStartupKey)));
    }

    void aRefusedCredentialStoreIsToldOnceWhileTyping()
    {
        PageRun run;
        run.chooseProvider(QStringLiteral("openai"));
        // Set after the provider has been chosen, so the first refused save is the one caused by
        // typing.
        run.ai.memory()->setRefusal(QStringLiteral("no keyring daemon"));
        const ShownBar refused{"AI 设置未保存", "无法保存 API 密钥：系统凭据存储不可用（no keyring daemon）",
                               InfoBarIcon::Error, 5000};

        // Six keystrokes change the text six times, and each save is refused, but a single bar may
        // appear.
        QTest::keyClicks(run.keyEdit(), QStringLiteral("sk-abc"));
        QCOMPARE(run.bars(), QList<ShownBar>{refused});
        QCOMPARE(run.keyEdit()->text(), QStringLiteral("sk-abc"));
        // A refused key is kept in the field for the user and nowhere else.
        QVERIFY(run.ai.memory()->entries().isEmpty());

        // Once a save goes through, the next refusal is told again.
        run.ai.memory()->setRefusal(QString());
        // The store accepts again, and one more letter is enough to save the whole text, sk-abcd,
        // not just the part typed since. This success also makes the page ready to tell the next
        // refusal.
        QTest::keyClicks(run.keyEdit(), QStringLiteral("d"));
        QCOMPARE(run.ai.memory()->entries().value(QStringLiteral("openai")), QStringLiteral("sk-abcd"));
        run.ai.memory()->setRefusal(QStringLiteral("no keyring daemon"));
        // Two more refused saves add one bar, which makes two in all.
        QTest::keyClicks(run.keyEdit(), QStringLiteral("ef"));
        QCOMPARE(run.bars(), QList<ShownBar>({refused, refused}));
        // This is the start of each longer key typed above, so one search covers them all. A
        // refused store must not make the page fall back to a settings file.
        QVERIFY(!run.keyOnDisk(QStringLiteral("sk-abc")));
    }

    void anUnwritableSettingsFileIsToldOnce()
    {
        PageRun run;
        QTemporaryDir folder;
        // A folder that cannot exist: its parent is a file.
        QFile blocker(folder.filePath(QStringLiteral("blocker")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // Affects QSettings objects created from now on. The page has already read its form, so
        // the trouble begins with the next save.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName() + QStringLiteral("/config"));
        // Three keystrokes make three failing saves and still one bar.
        QTest::keyClicks(run.baseUrlEdit(), QStringLiteral("/v9"));
        const QList<ShownBar> bars = run.bars();
        QCOMPARE(bars.size(), 1);
        QCOMPARE(bars.first().title, QStringLiteral("AI 设置未保存"));
        // Only the start of the message is fixed, as what follows varies with the system and the
        // temporary folder.
        QVERIFY2(bars.first().content.startsWith(QStringLiteral("无法保存 AI 设置：无法写入 ")), qPrintable(bars.first().content));
        QCOMPARE(bars.first().icon, InfoBarIcon::Error);
        QCOMPARE(bars.first().duration, 5000);
    }

    void aKeyOverPlainHttpOffLoopbackIsWarnedAboutOncePerHost()
    {
        // The far host is reached only through a proxy on loopback, so nothing leaves the machine.
        FakeHttpServer proxy;
        QVERIFY(proxy.isListening());
        QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
        // A failed check returns from the test at once, so the guard is what makes sure that later
        // tests do not inherit this proxy.
        const auto restoreProxy = qScopeGuard([] { QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy); });

        PageRun run;
        // The port is part of the address but not of the warning, which names the host alone.
        run.fillForm(QStringLiteral("custom"), QStringLiteral("http://10.0.0.1:1/v1"), kKey);
        QSignalSpy finished(run.page->testService(), &AiService::testFinished);
        const ShownBar warning{"未加密的连接", "API 密钥将通过未加密的 HTTP 发送到 10.0.0.1", InfoBarIcon::Warning, 5000};
        // Each finished request adds a bar of its own, so the warnings are counted apart from the
        // rest.
        const auto warnings = [&run] {
            int count = 0;
            for (const ShownBar &bar : run.bars())
                count += bar.icon == InfoBarIcon::Warning ? 1 : 0;
            return count;
        };

        run.testButton()->click();
        // Checked before any reply is awaited: the warning has to appear within the click.
        QVERIFY(run.bars().contains(warning));
        QVERIFY(finished.wait(10000));
        QVERIFY(!proxy.requests().isEmpty());
        // A client that uses an HTTP proxy puts the full address into the request line, so the
        // path seen here begins with the far host. It proves that the request came to the proxy.
        QVERIFY(proxy.requests().first().path.startsWith("http://10.0.0.1:1/"));

        run.testButton()->click();
        QVERIFY(finished.wait(10000));
        // The second test goes to the same host, so the count stays at one.
        QCOMPARE(warnings(), 1);
        run.refreshButton()->click();
        // The list request runs on the other service but must share the memory of hosts already
        // warned about.
        QCOMPARE(warnings(), 1);
        // Creating the spy after the click is enough here, because the reply can only be handled
        // once wait() runs the event loop.
        QSignalSpy fetched(run.page->modelService(), &AiService::modelsFetched);
        QVERIFY(fetched.wait(10000));
        QVERIFY(!run.keyOnDisk(kKey));
    }

    void aKeyToLoopbackIsNotWarnedAbout_data()
    {
        QTest::addColumn<QString>("baseUrl");
        // The empty text stands for the server's own address, as the port is not known until the
        // server runs.
        QTest::newRow("loopback address") << QString();
        QTest::newRow("localhost") << QStringLiteral("http://localhost:%1/v1");
    }

    void aKeyToLoopbackIsNotWarnedAbout()
    {
        QFETCH(QString, baseUrl);
        FakeHttpServer server;
        server.route(kChatPath, HttpAnswer::json(200, R"({"choices":[{"message":{"content":"OK"}}]})"));
        PageRun run;
        const QString address = baseUrl.isEmpty() ? server.baseUrl() + QStringLiteral("/v1") : baseUrl.arg(server.port());
        run.fillForm(QStringLiteral("openai"), address, kKey);
        QSignalSpy finished(run.page->testService(), &AiService::testFinished);
        run.testButton()->click();
        QVERIFY(finished.size() == 1 || finished.wait(10000));
        // The bar reporting the result is expected; only the warning must stay away, although the
        // key travels over plain HTTP in both rows.
        for (const ShownBar &bar : run.bars())
            QVERIFY2(bar.icon != InfoBarIcon::Warning, qPrintable(bar.title));
    }

    void thePageIsDrawnInBothThemes_data()
    {
        QTest::addColumn<int>("theme");
        QTest::newRow("light") << int(LumoraQt::Theme::Light);
        QTest::newRow("dark") << int(LumoraQt::Theme::Dark);
    }

    void thePageIsDrawnInBothThemes()
    {
        QFETCH(int, theme);
        PageRun run;
        // Uses the theme's number as the entry index, which works because the combo box lists
        // light first and dark second. In the light row nothing changes, as a fresh page is
        // already light.
        run.page->themeCard()->comboBox()->setCurrentIndex(theme);
        // Makes the window paint its own background, so the grabbed picture has a theme colour
        // behind the transparent page.
        run.window.setAutoFillBackground(true);
        run.window.resize(1040, 1240);
        QTest::qWait(50);
        const QImage picture = run.window.grab().toImage();
        // Writes settings_page-light.png and settings_page-dark.png to the working folder for a
        // look by eye; the test fails if a picture cannot be saved.
        QVERIFY(picture.save(QDir::current().filePath(QStringLiteral("settings_page-%1.png").arg(QTest::currentDataTag()))));
        // The page is transparent: the window's theme colour shows through it.
        const QColor corner = picture.pixelColor(picture.width() - 4, picture.height() - 4);
        // Lightness runs from 0 to 255 and 128 splits it in half. The sampled corner lies 4 pixels
        // from the edges, inside the content margins of 36 and 24, so no card covers it. Comparing
        // two truth values checks both rows with one line.
        QCOMPARE(corner.lightness() < 128, theme == int(LumoraQt::Theme::Dark));
    }
};

// The test class carries Q_OBJECT inside a source file, so the moc output has to be included after
// it, as done below.
TMSL_TEST_MAIN(TestSettingsPage)
#include "tst_settings_page.moc"
