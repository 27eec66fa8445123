/*
 * Builds a page of settings cards in one group, with some cards disabled, preset or opened, so
 * that their states can be looked at side by side. The cards are created first, handed to the
 * group in one call and only then expanded. Expanding starts animations, which are moved straight
 * to their end so the page is returned in its final look. Sizes come last, since the height of the
 * page is taken from the group.
 */
#include "gallery_pages.h"

#include "kit/config_item.h"
#include "kit/icon.h"
#include "kit/settings/color_setting_card.h"
#include "kit/settings/expand_setting_card.h"
#include "kit/settings/folder_list_setting_card.h"
#include "kit/settings/options_setting_card.h"
#include "kit/settings/setting_card.h"

#include <QLabel>
#include <QPushButton>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QVBoxLayout>
#include <QWidget>

namespace LumoraQt::gallery {

// The page is returned without a parent, so the caller has to own it or place it in a window.
QWidget *settingsPage()
{
    auto *page = new QWidget;
    // Paints the palette's window colour behind the cards even when the page is embedded, where a
    // plain QWidget would let its parent show through.
    page->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(24, 16, 24, 16);

    auto *group = new SettingCardGroup(QStringLiteral("Personalization 个性化"), page);
    // A working width before the cards go in. The height of 0 is provisional, as adjustSize() runs
    // once the cards are there.
    group->resize(700, 0);
    auto *plain = new SettingCard(QStringLiteral("Card without icon 无图标"));
    auto *described = new SettingCard(LumoraIcon(40), QStringLiteral("Card with icon and content"),
                                      QStringLiteral("The description line 说明文字"));
    auto *disabled = new SettingCard(LumoraIcon(125), QStringLiteral("Disabled card 禁用"),
                                     QStringLiteral("Icon and labels dimmed"));
    // The button is a child of the card, so disabling the card on the next line disables the
    // button with it.
    disabled->actionLayout()->addWidget(new QPushButton(QStringLiteral("Action"), disabled));
    disabled->setEnabled(false);
    auto *push = new PushSettingCard(QStringLiteral("Choose folder"), LumoraIcon(125),
                                     QStringLiteral("Download folder 下载目录"), QStringLiteral("/home/operator"));
    auto *primary = new PrimaryPushSettingCard(QStringLiteral("Check now"), LumoraIcon(61),
                                               QStringLiteral("Updates 更新"));
    auto *link = new HyperlinkCard(QStringLiteral("https://example.com/help"), QStringLiteral("Open help"),
                                   LumoraIcon(1), QStringLiteral("Help 帮助"), QStringLiteral("Manual and FAQ"));
    auto *toggle = new SwitchSettingCard(LumoraIcon(93), QStringLiteral("Start minimised 最小化启动"));
    toggle->setChecked(true);
    auto *range = new RangeSettingCard(0, 100, 40, LumoraIcon(138), QStringLiteral("Zoom 缩放"),
                                       QStringLiteral("Percent of the window"));
    auto *collapsed = new ExpandSettingCard(LumoraIcon(137), QStringLiteral("Expandable, collapsed 折叠"),
                                            QStringLiteral("Opens downward"));
    collapsed->viewLayout()->addWidget(new QLabel(QStringLiteral("Hidden content")));
    auto *groups = new ExpandGroupSettingCard(LumoraIcon(93), QStringLiteral("Expandable groups, open 展开"),
                                              QStringLiteral("Three rows with lines between them"));
    groups->addGroup(LumoraIcon::Folder, QStringLiteral("Row one 第一行"), QStringLiteral("With a description"),
                     new QPushButton(QStringLiteral("Open")));
    groups->addGroup(LumoraIcon::Palette, QStringLiteral("Row two 第二行"), QString());
    // The returned row is kept so that it alone can be disabled while the card and its other two
    // rows stay enabled.
    GroupWidget *dimmed = groups->addGroup(LumoraIcon::Setting, QStringLiteral("Row three, disabled 禁用"),
                                           QStringLiteral("Icon drawn at 36 %"));
    dimmed->setEnabled(false);
    groups->card()->addWidget(new QPushButton(QStringLiteral("Reset")));
    auto *options = new OptionsSettingCard({QStringLiteral("Light 浅色"), QStringLiteral("Dark 深色"),
                                            QStringLiteral("Follow system 跟随系统")},
                                           {0, 1, 2}, LumoraIcon(40), QStringLiteral("Theme 主题"),
                                           QStringLiteral("Options card, open"));
    // The texts and the values {0, 1, 2} stand in the same order, so 2 selects the third text,
    // "Follow system".
    options->setValue(2);
    auto *folders = new FolderListSettingCard({QStringLiteral("/srv/recipes"), QStringLiteral("/home/operator/日志 logs")},
                                              LumoraIcon(125), QStringLiteral("Watched folders 监视文件夹"));
    // Both combo cards below are bound to this one item. It is a child of the page, so it lives as
    // long as the page that shows them.
    auto *languageItem = new OptionsConfigItem(QStringLiteral("Gallery"), QStringLiteral("Language"), 1, {0, 1, 2}, page);
    auto *combo = new ComboBoxSettingCard(languageItem, LumoraIcon::Language, QStringLiteral("Language 语言"),
                                          QStringLiteral("Combo card"),
                                          {QStringLiteral("English"), QStringLiteral("简体中文"), QStringLiteral("繁體中文")});
    auto *acrylicCombo = new AcrylicComboBoxSettingCard(languageItem, LumoraIcon::Language,
                                                        QStringLiteral("Language, acrylic 亚克力"),
                                                        QString(), {QStringLiteral("English"), QStringLiteral("简体中文")});
    auto *color = new ColorSettingCard(QColor(0, 159, 170), LumoraIcon::Palette, QStringLiteral("Pen colour 画笔颜色"),
                                       QStringLiteral("Colour card with its swatch"));
    // Passing the same colour twice gives the default mode. customColor below passes a second
    // colour that differs and so shows the custom mode.
    auto *defaultColor = new CustomColorSettingCard(QColor(0, 120, 212), QColor(0, 120, 212), LumoraIcon::Palette,
                                                    QStringLiteral("Accent, default mode 默认颜色"),
                                                    QStringLiteral("Custom colour card, open"));
    auto *customColor = new CustomColorSettingCard(QColor(0, 120, 212), QColor(196, 43, 28), LumoraIcon::Palette,
                                                   QStringLiteral("Accent, custom mode 自定义颜色"));
    // The list sets the order on the page, which differs from the order of creation: the
    // expandable cards come last.
    group->addSettingCards({plain, described, disabled, push, primary, link, toggle, range, combo, acrylicCombo, color,
                            collapsed, groups, options, defaultColor, customColor, folders});
    groups->setExpanded(true);
    options->setExpanded(true);
    folders->setExpanded(true);
    defaultColor->setExpanded(true);
    // An animation set to its total duration takes its end value at once, so the open height does
    // not depend on a running event loop or on when the page is drawn. Each setExpanded(true)
    // above has its own such calls here; a newly opened card needs them too.
    defaultColor->expandAnimation()->setCurrentTime(defaultColor->expandAnimation()->totalDuration());
    // The arrow on the button turns in a separate animation. Without this step the card would be
    // open while its arrow still pointed as before.
    defaultColor->expandButton()->angleAnimation()->setCurrentTime(
        defaultColor->expandButton()->angleAnimation()->totalDuration());
    folders->expandAnimation()->setCurrentTime(folders->expandAnimation()->totalDuration());
    folders->expandButton()->angleAnimation()->setCurrentTime(folders->expandButton()->angleAnimation()->totalDuration());
    options->expandAnimation()->setCurrentTime(options->expandAnimation()->totalDuration());
    options->expandButton()->angleAnimation()->setCurrentTime(options->expandButton()->angleAnimation()->totalDuration());
    groups->expandAnimation()->setCurrentTime(groups->expandAnimation()->totalDuration());
    groups->expandButton()->angleAnimation()->setCurrentTime(groups->expandButton()->angleAnimation()->totalDuration());
    // Has to follow the animations, so that the opened cards count with their full height.
    group->adjustSize();
    layout->addWidget(group);
    layout->addStretch(1);
    // Of the 40 extra pixels 32 are the top and bottom margins, the other 8 are slack for the
    // stretch. In width, 760 less two margins of 24 leaves 712 for the group.
    page->resize(760, group->height() + 40);
    return page;
}

} // namespace LumoraQt::gallery
