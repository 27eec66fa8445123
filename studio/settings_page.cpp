/*
 * Builds the settings as one scrolling column of three card groups, appearance, AI assistant and
 * about, and has no apply step: a change is stored as soon as it is made. Theme and accent go into
 * the kit's shared configuration, then to the file, then to the live theme manager; the language
 * goes only into the configuration and the file. The AI fields are read back by one function,
 * formConfig, which feeds the saving, the connection test and the model list fetch alike. Widgets
 * are filled before their signals are connected, or with those signals blocked, so that showing
 * stored values never counts as an edit.
 */
#include "studio/settings_page.h"

#include "core/text/program_version.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/ai/ai_service.h"
#include "designer/update/update_controller.h"
#include "widgets/ui_helpers.h"

#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/config.h"
#include "kit/config_item.h"
#include "kit/edit/line_edit.h"
#include "kit/icon.h"
#include "kit/label/label.h"
#include "kit/notice/info_bar.h"
#include "kit/scroll/scroll_area.h"
#include "kit/settings/color_setting_card.h"
#include "kit/settings/setting_card.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include <algorithm>

namespace tmsl {

namespace {

const QString kSettingsGroup = QStringLiteral("Studio");
// Serves twice: as the card's default colour, and as the colour shown when the configuration holds
// no valid one.
const QColor kDefaultAccent(QStringLiteral("#009faa"));

// The stored locale name when it is one of the three codes; anything else is shown as automatic
// and left in the file until the user picks an entry.
QString settingsLanguageCode(const QString &stored)
{
    // The automatic code needs no test of its own: it falls through to the same result as an
    // unknown name.
    if (stored == kLanguageChinese || stored == kLanguageEnglish)
        return stored;
    return kLanguageAuto;
}

// Only a hint: a provider without a key leaves the field editable, and whatever is typed there is
// still saved.
QString keyPlaceholderFor(const QString &provider)
{
    return AiConfig::requiresApiKey(provider) ? QStringLiteral("sk-…") : translated("本地模型服务无需密钥");
}

// The kit styles a primary card's button by its object name; the version button carries a name
// of its own, so it gets the same accent rules under that name, plus a disabled look for the check.
QString versionButtonSheet(bool dark)
{
    // The normal state puts black text on the accent in the dark theme and white text in the light
    // one. The other states override only what they name, so hover keeps the text colour and
    // border set here.
    const QString base = dark ? QStringLiteral("color: black; border: 1px solid --ThemeColorLight1; "
                                               "border-bottom: 1px solid --ThemeColorLight2;")
                              : QStringLiteral("color: white; border: 1px solid --ThemeColorLight1; "
                                               "border-bottom: 1px solid --ThemeColorDark1;");
    const QString hover = dark ? QStringLiteral("background-color: --ThemeColorDark1;")
                               : QStringLiteral("background-color: --ThemeColorLight1;");
    const QString pressed = dark ? QStringLiteral("color: rgba(0, 0, 0, 0.63); background-color: --ThemeColorDark2; "
                                                  "border: 1px solid --ThemeColorDark2;")
                                 : QStringLiteral("color: rgba(255, 255, 255, 0.63); background-color: "
                                                  "--ThemeColorLight3; border: 1px solid --ThemeColorLight3;");
    const QString disabled = dark ? QStringLiteral("color: rgba(255, 255, 255, 0.43); background-color: rgba(255, 255, "
                                                   "255, 0.16); border: 1px solid rgba(255, 255, 255, 0.053);")
                                  : QStringLiteral("color: rgba(255, 255, 255, 0.9); background-color: rgba(0, 0, 0, "
                                                   "0.22); border: 1px solid rgba(0, 0, 0, 0.06);");
    // The four parts are filled in by one arg call, %1 to %4 in the order normal, hover, pressed,
    // disabled. Each rule selects by the object name checkUpdateButton, which buildAboutGroup must
    // therefore give the button.
    return QStringLiteral("#checkUpdateButton { background-color: --ThemeColorPrimary; padding: 5px 12px; outline: "
                          "none; %1 }\n#checkUpdateButton:hover { %2 }\n#checkUpdateButton:pressed { %3 }\n"
                          "#checkUpdateButton:disabled { %4 }\n")
        .arg(base, hover, pressed, disabled);
}

} // namespace

SettingsPage::SettingsPage(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("settingsPage"));

    m_scrollArea = new LumoraQt::ScrollArea(this);
    // The content follows the width of the viewport, so the cards stretch with the page and only
    // the height scrolls.
    m_scrollArea->setWidgetResizable(true);
    m_scrollArea->setFrameShape(QFrame::NoFrame);
    m_scrollArea->enableTransparentBackground(true);

    // Created without a parent; the scroll area takes it over in setWidget below.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    content->setAttribute(Qt::WA_TranslucentBackground);
    auto *contentLayout = new QVBoxLayout(content);
    contentLayout->setContentsMargins(36, 16, 36, 24);
    contentLayout->setSpacing(12);
    contentLayout->addWidget(new LumoraQt::TitleLabel(translated("设置"), content));
    contentLayout->addWidget(buildAppearanceGroup(content));
    contentLayout->addWidget(buildAiGroup(content));
    contentLayout->addWidget(buildAboutGroup(content));
    contentLayout->addStretch(1);
    m_scrollArea->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scrollArea);
}

// The services are children of the page and are deleted only after this body has run. Their
// requests are dropped here, while the page and the widgets its result slots touch are still
// whole.
SettingsPage::~SettingsPage()
{
    m_testService->abort();
    m_modelService->abort();
}

// Each card starts from the kit's configuration and is connected afterwards, so building the group
// saves nothing.
LumoraQt::SettingCardGroup *SettingsPage::buildAppearanceGroup(QWidget *parent)
{
    auto *group = new LumoraQt::SettingCardGroup(translated("外观"), parent);
    group->setObjectName(QStringLiteral("appearanceGroup"));
    LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();

    // The values 0, 1 and 2 stand in the order of the card's texts, light, dark and follow the
    // system, and applyTheme casts them straight to the kit's theme type. Reordering one list
    // without the other would apply a different theme from the one chosen.
    m_themeItem = new LumoraQt::OptionsConfigItem(kSettingsGroup, QStringLiteral("ThemeMode"),
                                                  int(config->themeMode()), {0, 1, 2}, this);
    m_themeCard = new LumoraQt::ComboBoxSettingCard(
        m_themeItem, LumoraQt::LumoraIcon::Brush, translated("主题"),
        translated("设计画布、预览和导出的应用都跟随这里的选择"),
        {translated("浅色"), translated("深色"), translated("跟随系统")}, group);
    m_themeCard->setObjectName(QStringLiteral("themeCard"));
    connect(m_themeItem, &LumoraQt::ConfigItem::valueChanged, this, &SettingsPage::applyTheme);

    const QColor stored = config->themeColor();
    m_accentCard = new LumoraQt::CustomColorSettingCard(kDefaultAccent, stored.isValid() ? stored : kDefaultAccent,
                                                        LumoraQt::LumoraIcon::Palette, translated("主题色"),
                                                        translated("选择 Lumora 控件的强调色"), group, false);
    m_accentCard->setObjectName(QStringLiteral("accentColorCard"));
    connect(m_accentCard, &LumoraQt::CustomColorSettingCard::colorChanged, this, &SettingsPage::applyAccentColor);
    // A colour set elsewhere is shown without being written back: whoever set it keeps it.
    connect(LumoraQt::ThemeManager::instance(), &LumoraQt::ThemeManager::accentColorChanged, m_accentCard,
            [card = m_accentCard](const QColor &color) {
                // A colour picked on the card itself can come back here by way of applyAccentColor
                // and the theme manager; it ends here because the card already shows it.
                if (color == card->color())
                    return;
                // Without the blocker setColor could emit colorChanged, and applyAccentColor would
                // save a colour the user did not choose on this page.
                const QSignalBlocker blocker(card);
                card->setColor(color);
            });

    // The stored name is reduced to one of the item's three options first, so the item never
    // starts with a value its card has no entry for.
    m_languageItem = new LumoraQt::OptionsConfigItem(
        kSettingsGroup, QStringLiteral("Language"), settingsLanguageCode(config->localeName()),
        {QString(kLanguageAuto), QString(kLanguageChinese), QString(kLanguageEnglish)}, this);
    // The two language names are not translated: a user who cannot read the current interface
    // language still finds their own.
    m_languageCard = new LumoraQt::ComboBoxSettingCard(
        m_languageItem, LumoraQt::LumoraIcon::Language, translated("语言"),
        translated("界面和导出应用的语言，重启后生效"),
        {translated("跟随系统"), QStringLiteral("简体中文"), QStringLiteral("English")}, group);
    m_languageCard->setObjectName(QStringLiteral("languageCard"));
    connect(m_languageItem, &LumoraQt::ConfigItem::valueChanged, this, &SettingsPage::applyLanguage);

    group->addSettingCard(m_themeCard);
    group->addSettingCard(m_accentCard);
    group->addSettingCard(m_languageCard);
    return group;
}

// The configuration is set before it is saved, and the theme manager comes last. A failed save
// therefore shows an error bar but the chosen theme still applies to the running program.
void SettingsPage::applyTheme(const QVariant &value)
{
    const auto theme = LumoraQt::Theme(value.toInt());
    LumoraQt::LumoraConfig::instance()->setThemeMode(theme);
    saveKitSettings();
    LumoraQt::ThemeManager::instance()->setTheme(theme);
}

// Same order as applyTheme. The manager's signal then reaches the accent card as well, where the
// comparison of colours stops it.
void SettingsPage::applyAccentColor(const QColor &color)
{
    LumoraQt::LumoraConfig::instance()->setThemeColor(color);
    saveKitSettings();
    LumoraQt::ThemeManager::instance()->setAccentColor(color);
}

// Nothing is handed to a live object here, unlike the theme and the accent: texts already built
// keep their language, which is why the bar asks for a restart.
void SettingsPage::applyLanguage(const QVariant &value)
{
    LumoraQt::LumoraConfig::instance()->setLocaleName(value.toString());
    saveKitSettings();
    showBar(LumoraQt::InfoBarIcon::Success, translated("语言已更改"), translated("重启软件后生效"), 3000);
}

// Writes the whole kit configuration, so the apply slots must have set their value in it before
// the call. On failure the value stays set in memory and the reason is shown.
void SettingsPage::saveKitSettings()
{
    QString error;
    if (!LumoraQt::LumoraConfig::instance()->save(QString(), &error))
        showBar(LumoraQt::InfoBarIcon::Error, translated("设置未保存"), error, 5000);
}

// The top-level window is looked up at each call, so the bar belongs to whichever window holds the
// page at that moment, not to the scrolling content.
void SettingsPage::showBar(LumoraQt::InfoBarIcon level, const QString &title, const QString &content, int durationMs)
{
    LumoraQt::InfoBar::newInfoBar(level, title, content, Qt::Horizontal, true, durationMs, LumoraQt::InfoBarPosition::Top,
                                  window());
}

// The order matters: fields first, services next, connections last. Were the address field
// connected early, its first setText would run onConnectionFieldEdited, which aborts services and
// reads key and model fields that do not exist yet.
LumoraQt::SettingCardGroup *SettingsPage::buildAiGroup(QWidget *parent)
{
    auto *group = new LumoraQt::SettingCardGroup(translated("AI 助手"), parent);
    group->setObjectName(QStringLiteral("aiSettingGroup"));
    const AiConfig stored = AiConfig::load();

    auto *providerCard = new LumoraQt::SettingCard(LumoraQt::LumoraIcon::Robot, translated("服务提供商"),
                                                   translated("选择云端 OpenAI 兼容服务或本地离线 Ollama 模型"), group);
    providerCard->setObjectName(QStringLiteral("aiProviderCard"));
    m_providerCombo = new LumoraQt::ComboBox(providerCard);
    m_providerCombo->setObjectName(QStringLiteral("aiProviderCombo"));
    m_providerCombo->setMinimumWidth(220);
    for (const QString &id : AiConfig::providerIds())
        m_providerCombo->addItem(AiConfig::providerDisplayName(id), QIcon(), id);
    // An unknown stored provider gives -1 from findData, which max turns into 0, the first entry.
    m_providerCombo->setCurrentIndex(std::max(0, m_providerCombo->findData(stored.provider)));
    providerCard->actionLayout()->addWidget(m_providerCombo);
    // Read back from the box instead of from the stored configuration, so the hints and the model
    // list fit the provider shown even after that fallback.
    const QString provider = m_providerCombo->currentData().toString();

    auto *baseUrlCard = new LumoraQt::SettingCard(
        LumoraQt::LumoraIcon::Cloud, translated("接口地址 (Base URL)"),
        translated("OpenAI 兼容接口的地址，例如 https://api.deepseek.com/v1 或本机 Ollama 的 http://127.0.0.1:11434/v1"),
        group);
    baseUrlCard->setObjectName(QStringLiteral("aiBaseUrlCard"));
    m_baseUrlEdit = new LumoraQt::LineEdit(baseUrlCard);
    m_baseUrlEdit->setObjectName(QStringLiteral("aiBaseUrlEdit"));
    m_baseUrlEdit->setMinimumWidth(300);
    m_baseUrlEdit->setClearButtonEnabled(true);
    m_baseUrlEdit->setText(stored.baseUrl);
    // The preset address is only shown while the field is empty; formConfig does not put it in for
    // an empty address, as it does for the model.
    m_baseUrlEdit->setPlaceholderText(AiConfig::presetBaseUrl(provider));
    baseUrlCard->actionLayout()->addWidget(m_baseUrlEdit);

    auto *apiKeyCard = new LumoraQt::SettingCard(
        LumoraQt::LumoraIcon::Certificate, translated("API 密钥"),
        translated("仅保存在本机配置中，不会写入 .qdsn 工程文件（本地 Ollama 可留空）"), group);
    apiKeyCard->setObjectName(QStringLiteral("aiApiKeyCard"));
    m_apiKeyEdit = new LumoraQt::PasswordLineEdit(apiKeyCard);
    m_apiKeyEdit->setObjectName(QStringLiteral("aiApiKeyEdit"));
    m_apiKeyEdit->setMinimumWidth(300);
    m_apiKeyEdit->setClearButtonEnabled(true);
    m_apiKeyEdit->setText(stored.apiKey);
    updateKeyPlaceholder(provider);
    apiKeyCard->actionLayout()->addWidget(m_apiKeyEdit);

    auto *modelCard = new LumoraQt::SettingCard(LumoraQt::LumoraIcon::Code, translated("模型名称"),
                                                translated("可从下拉列表选择常用模型，也可直接输入自定义模型标识"),
                                                group);
    modelCard->setObjectName(QStringLiteral("aiModelCard"));
    m_modelEdit = new LumoraQt::EditableComboBox(modelCard);
    m_modelEdit->setObjectName(QStringLiteral("aiModelEdit"));
    m_modelEdit->setMinimumWidth(240);
    m_modelEdit->setMaxVisibleItems(10);
    fillModelBox(provider, stored.model);
    m_refreshButton = new LumoraQt::TransparentToolButton(LumoraQt::icon(LumoraQt::LumoraIcon::Sync), modelCard);
    m_refreshButton->setObjectName(QStringLiteral("aiRefreshModelsButton"));
    m_refreshButton->setFixedSize(32, 32);
    lumoraToolTip(m_refreshButton, translated("从接口在线拉取可用模型列表"));
    m_testButton = new LumoraQt::PushButton(translated("测试连接"), modelCard);
    m_testButton->setObjectName(QStringLiteral("aiTestConnectionButton"));
    modelCard->actionLayout()->addWidget(m_modelEdit);
    modelCard->actionLayout()->addSpacing(4);
    modelCard->actionLayout()->addWidget(m_refreshButton);
    modelCard->actionLayout()->addSpacing(6);
    modelCard->actionLayout()->addWidget(m_testButton);

    // The test and the model list each have a service of their own, so both can be under way at
    // once and each answer reaches the slot that restores its own button.
    m_testService = new AiService(this);
    m_modelService = new AiService(this);

    group->addSettingCard(providerCard);
    group->addSettingCard(baseUrlCard);
    group->addSettingCard(apiKeyCard);
    group->addSettingCard(modelCard);

    connect(m_providerCombo, &LumoraQt::ComboBox::currentIndexChanged, this, &SettingsPage::onProviderChosen);
    connect(m_baseUrlEdit, &QLineEdit::textChanged, this, &SettingsPage::onConnectionFieldEdited);
    connect(m_apiKeyEdit, &QLineEdit::textChanged, this, &SettingsPage::onConnectionFieldEdited);
    // The model goes straight to saveAiConfig: editing it leaves a running test or fetch alone,
    // while a change of provider, address or key aborts both.
    connect(m_modelEdit, &QLineEdit::textChanged, this, &SettingsPage::saveAiConfig);
    connect(m_modelEdit, &QLineEdit::editingFinished, this, &SettingsPage::saveAiConfig);
    connect(m_testButton, &QAbstractButton::clicked, this, &SettingsPage::testConnection);
    connect(m_refreshButton, &QAbstractButton::clicked, this, &SettingsPage::refreshModels);
    connect(m_testService, &AiService::testFinished, this, &SettingsPage::onTestFinished);
    connect(m_modelService, &AiService::modelsFetched, this, &SettingsPage::onModelsFetched);
    return group;
}

// The one place that turns the fields into a configuration, so what is saved is also what is
// tested. Blanks around the typed values are cut off, and the provider is the entry's id, not its
// display name.
AiConfig SettingsPage::formConfig() const
{
    AiConfig config;
    config.provider = m_providerCombo->currentData().toString();
    config.baseUrl = m_baseUrlEdit->text().trimmed();
    config.apiKey = m_apiKeyEdit->text().trimmed();
    config.model = m_modelEdit->currentText().trimmed();
    // An empty field means the provider's preset model, the same one fillModelBox shows as the
    // placeholder.
    if (config.model.isEmpty())
        config.model = AiConfig::presetModel(config.provider);
    return config;
}

// Clearing and filling change the text, so once the model field is connected the caller must block
// its signals, or half-filled states would be saved.
void SettingsPage::fillModelBox(const QString &provider, const QString &model)
{
    m_modelEdit->clear();
    m_modelEdit->addItems(AiConfig::presetModels(provider));
    // The first item selects itself; a model that is no item must not leave it current.
    const int index = m_modelEdit->findText(model);
    // A model from the presets is selected as an entry. For any other, findText gives -1: the
    // selection is dropped first and the text set after it, so a custom model name is shown as
    // stored.
    if (index >= 0) {
        m_modelEdit->setCurrentIndex(index);
    } else {
        m_modelEdit->setCurrentIndex(-1);
        m_modelEdit->setText(model);
    }
    m_modelEdit->setPlaceholderText(AiConfig::presetModel(provider));
}

void SettingsPage::updateKeyPlaceholder(const QString &provider)
{
    m_apiKeyEdit->setPlaceholderText(keyPlaceholderFor(provider));
}

// Each provider has settings of its own: the fields are replaced by those stored for the new one,
// and the single save at the end records it with them.
void SettingsPage::onProviderChosen()
{
    // A request still running was made for the previous provider; its answer would be shown as if
    // it concerned the new one.
    resetAiButtons();
    const QString provider = m_providerCombo->currentData().toString();
    const AiConfig stored = AiConfig::loadProvider(provider);
    {
        // Without the blockers the first setText would save at once, putting the previous
        // provider's key and model under the new provider's id.
        const QSignalBlocker baseUrlBlocker(m_baseUrlEdit);
        const QSignalBlocker keyBlocker(m_apiKeyEdit);
        const QSignalBlocker modelBlocker(m_modelEdit);
        m_baseUrlEdit->setText(stored.baseUrl);
        m_baseUrlEdit->setPlaceholderText(AiConfig::presetBaseUrl(provider));
        fillModelBox(provider, stored.model);
        m_apiKeyEdit->setText(stored.apiKey);
        updateKeyPlaceholder(provider);
    }
    saveAiConfig();
}

// Runs on every change of the address or the key, so a request that was started with the old
// values is dropped at the first keystroke.
void SettingsPage::onConnectionFieldEdited()
{
    resetAiButtons();
    saveAiConfig();
}

// The buttons are restored here and do not wait for onTestFinished or onModelsFetched, which do it
// only for a request that reports back.
void SettingsPage::resetAiButtons()
{
    m_testService->abort();
    m_modelService->abort();
    m_testButton->setEnabled(true);
    m_testButton->setText(translated("测试连接"));
    m_refreshButton->setEnabled(true);
}

// Called from edits as well as before each request, so it has to cope with failing many times in a
// row.
void SettingsPage::saveAiConfig()
{
    QString error;
    if (AiConfig::save(formConfig(), &error)) {
        // A successful save arms the notice again: of the results failure, failure, success,
        // failure, the first and the last show a bar.
        m_aiSaveFailureShown = false;
        return;
    }
    // Told once: the key is saved on every keystroke, and the field keeps what was typed.
    if (m_aiSaveFailureShown)
        return;
    m_aiSaveFailureShown = true;
    showBar(LumoraQt::InfoBarIcon::Error, translated("AI 设置未保存"), error, 5000);
}

// Informs and returns; the caller starts its request either way. Each host is named once in the
// life of the page.
void SettingsPage::warnKeyInClear(const AiConfig &config)
{
    if (!AiConfig::sendsKeyInClear(config))
        return;
    // The host alone is the key, without port or path: after one warning, another path or port on
    // the same host gives no second one.
    const QString host = AiConfig::chatCompletionsUrl(config.baseUrl).host();
    if (m_warnedHosts.contains(host))
        return;
    m_warnedHosts.insert(host);
    showBar(LumoraQt::InfoBarIcon::Warning, translated("未加密的连接"), translated("API 密钥将通过未加密的 HTTP 发送到 %1").arg(host), 5000);
}

// The button stays disabled until onTestFinished or resetAiButtons, so a second click cannot start
// another test meanwhile.
void SettingsPage::testConnection()
{
    // Also stores a form nobody has edited, and tries again after an earlier save that failed.
    saveAiConfig();
    // Disabled before the service is called, so that even an answer given during the call would
    // leave the button enabled at the end.
    m_testButton->setEnabled(false);
    m_testButton->setText(translated("测试中…"));
    const AiConfig config = formConfig();
    warnKeyInClear(config);
    m_testService->testConnection(config);
}

// Follows the steps of testConnection with the other service; the button has only an icon, so
// being disabled is its only sign of work.
void SettingsPage::refreshModels()
{
    saveAiConfig();
    m_refreshButton->setEnabled(false);
    const AiConfig config = formConfig();
    warnKeyInClear(config);
    m_modelService->fetchModels(config);
}

void SettingsPage::onTestFinished(bool ok, const QString &message)
{
    m_testButton->setEnabled(true);
    m_testButton->setText(translated("测试连接"));
    if (ok)
        showBar(LumoraQt::InfoBarIcon::Success, translated("AI 连接成功"), message, 3000);
    else
        showBar(LumoraQt::InfoBarIcon::Error, translated("AI 连接失败"), message, 5000);
}

void SettingsPage::onModelsFetched(bool ok, const QStringList &models, const QString &message)
{
    m_refreshButton->setEnabled(true);
    // An empty list counts as a failure even when the request succeeded: the entries in the box
    // stay, and models.first() below needs at least one.
    if (!ok || models.isEmpty()) {
        showBar(LumoraQt::InfoBarIcon::Error, translated("获取模型列表失败"), message, 4000);
        return;
    }
    // Read before the box is cleared, since clearing takes the text with it.
    const QString typed = m_modelEdit->currentText().trimmed();
    {
        // Keeps the cleared and refilled box from being saved at each step; the one save after the
        // block stores the final choice.
        const QSignalBlocker blocker(m_modelEdit);
        m_modelEdit->clear();
        m_modelEdit->addItems(models);
        // With the models a and b, a typed b is kept, while a typed c or an empty field becomes a.
        // This differs from fillModelBox, which keeps a model outside its list.
        m_modelEdit->setCurrentText(models.contains(typed) ? typed : models.first());
    }
    saveAiConfig();
    showBar(LumoraQt::InfoBarIcon::Success, translated("模型列表已更新"), message, 3000);
}

LumoraQt::SettingCardGroup *SettingsPage::buildAboutGroup(QWidget *parent)
{
    auto *group = new LumoraQt::SettingCardGroup(translated("关于"), parent);
    group->setObjectName(QStringLiteral("aboutGroup"));

    auto *productCard = new LumoraQt::SettingCard(LumoraQt::LumoraIcon::Application, QStringLiteral("Tamsel Studio"),
                                                  translated("为实验室和工业设备设计操作面板，并导出可独立运行的应用"),
                                                  group);
    productCard->setObjectName(QStringLiteral("projectInfoCard"));

    m_versionCard = new LumoraQt::PrimaryPushSettingCard(translated("检查更新"), LumoraQt::LumoraIcon::Info,
                                                         translated("版本"),
                                                         translated("当前版本 v%1").arg(programVersion()), group);
    m_versionCard->setObjectName(QStringLiteral("checkUpdateCard"));
    m_versionCard->button()->setObjectName(QStringLiteral("checkUpdateButton"));
    // The light sheet comes first and the dark one second. Both are set on the card and reach the
    // button through the object name given just above.
    LumoraQt::LumoraStyleSheet::setCustomStyleSheet(m_versionCard, versionButtonSheet(false), versionButtonSheet(true));
    // The page runs no check itself: the click is passed on as its own signal, and
    // setUpdateChecking shows the state.
    connect(m_versionCard, &LumoraQt::PushSettingCard::clicked, this, &SettingsPage::checkUpdateRequested);

    m_startupCheckCard = new LumoraQt::SwitchSettingCard(LumoraQt::LumoraIcon::Update, translated("启动时检查更新"),
                                                         translated("启动后在后台检查 GitHub 上是否有新版本"), group);
    m_startupCheckCard->setObjectName(QStringLiteral("checkAtStartupCard"));
    // Set before the connection below, so showing the stored choice does not write it again.
    m_startupCheckCard->setChecked(UpdateController::checkAtStartup());
    connect(m_startupCheckCard, &LumoraQt::SwitchSettingCard::checkedChanged, this,
            [](bool checked) { UpdateController::setCheckAtStartup(checked); });

    group->addSettingCard(productCard);
    group->addSettingCard(m_versionCard);
    group->addSettingCard(m_startupCheckCard);
    return group;
}

// Can be called repeatedly with the same value, as it sets both properties outright. The idle text
// must stay the same as the one given to the card in buildAboutGroup, and disabling brings in the
// :disabled rule of versionButtonSheet.
void SettingsPage::setUpdateChecking(bool checking)
{
    QPushButton *button = m_versionCard->button();
    button->setEnabled(!checking);
    button->setText(checking ? translated("检查中…") : translated("检查更新"));
}

} // namespace tmsl
