#pragma once

// The designer's "settings" page: the appearance kept in the kit's settings file (theme, accent
// colour, language), the AI assistant's service (provider, address, key, model, with a model list
// and a connection test) and the about group with the version, the manual update check and the
// start-up check switch.

#include "designer/ai/ai_config.h"

#include <QSet>
#include <QString>
#include <QWidget>

class QPushButton;

namespace LumoraQt {
class ComboBox;
class ComboBoxSettingCard;
class CustomColorSettingCard;
class EditableComboBox;
enum class InfoBarIcon;
class LineEdit;
class OptionsConfigItem;
class PasswordLineEdit;
class PrimaryPushSettingCard;
class PushButton;
class ScrollArea;
class SettingCardGroup;
class SwitchSettingCard;
class TransparentToolButton;
} // namespace LumoraQt

namespace tmsl {

class AiService;

class SettingsPage : public QWidget {
    Q_OBJECT
public:
    explicit SettingsPage(QWidget *parent = nullptr);
    // Ends both AI requests silently, so no reply reaches a page being taken down.
    ~SettingsPage() override;

    // The AI form as the user filled it in, the way it is saved and sent.
    AiConfig formConfig() const;

    LumoraQt::ScrollArea *scrollArea() const { return m_scrollArea; }
    LumoraQt::ComboBoxSettingCard *themeCard() const { return m_themeCard; }
    LumoraQt::CustomColorSettingCard *accentCard() const { return m_accentCard; }
    LumoraQt::ComboBoxSettingCard *languageCard() const { return m_languageCard; }
    LumoraQt::PrimaryPushSettingCard *versionCard() const { return m_versionCard; }
    LumoraQt::SwitchSettingCard *startupCheckCard() const { return m_startupCheckCard; }
    AiService *testService() const { return m_testService; }
    AiService *modelService() const { return m_modelService; }

public Q_SLOTS:
    // While checking the version card's button reads "检查中…" and is disabled.
    void setUpdateChecking(bool checking);

Q_SIGNALS:
    void checkUpdateRequested();

private:
    LumoraQt::SettingCardGroup *buildAppearanceGroup(QWidget *parent);
    LumoraQt::SettingCardGroup *buildAiGroup(QWidget *parent);
    LumoraQt::SettingCardGroup *buildAboutGroup(QWidget *parent);

    void applyTheme(const QVariant &value);
    void applyAccentColor(const QColor &color);
    void applyLanguage(const QVariant &value);
    // Writes the kit settings file; a failed write is told in an error bar.
    void saveKitSettings();

    void onProviderChosen();
    void onConnectionFieldEdited();
    void testConnection();
    void refreshModels();
    void onTestFinished(bool ok, const QString &message);
    void onModelsFetched(bool ok, const QStringList &models, const QString &message);

    void saveAiConfig();
    void resetAiButtons();
    void updateKeyPlaceholder(const QString &provider);
    // The provider's suggestions with model as the text (selected when listed).
    void fillModelBox(const QString &provider, const QString &model);
    // The one warning per host before a key goes out over plain http.
    void warnKeyInClear(const AiConfig &config);
    // A closable bar at the top of the page's window.
    void showBar(LumoraQt::InfoBarIcon level, const QString &title, const QString &content, int durationMs);

    LumoraQt::ScrollArea *m_scrollArea = nullptr;
    LumoraQt::OptionsConfigItem *m_themeItem = nullptr;
    LumoraQt::OptionsConfigItem *m_languageItem = nullptr;
    LumoraQt::ComboBoxSettingCard *m_themeCard = nullptr;
    LumoraQt::CustomColorSettingCard *m_accentCard = nullptr;
    LumoraQt::ComboBoxSettingCard *m_languageCard = nullptr;

    LumoraQt::ComboBox *m_providerCombo = nullptr;
    LumoraQt::LineEdit *m_baseUrlEdit = nullptr;
    LumoraQt::PasswordLineEdit *m_apiKeyEdit = nullptr;
    LumoraQt::EditableComboBox *m_modelEdit = nullptr;
    LumoraQt::TransparentToolButton *m_refreshButton = nullptr;
    LumoraQt::PushButton *m_testButton = nullptr;
    AiService *m_testService = nullptr;
    AiService *m_modelService = nullptr;
    // A refused save is told once until a save goes through again.
    bool m_aiSaveFailureShown = false;
    QSet<QString> m_warnedHosts;

    LumoraQt::PrimaryPushSettingCard *m_versionCard = nullptr;
    LumoraQt::SwitchSettingCard *m_startupCheckCard = nullptr;
};

} // namespace tmsl
