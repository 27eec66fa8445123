// Settings pages: building a page of 40 setting cards of mixed kinds (goal: at most 150 ms) and
// one animation step of an expandable card in a page of 30 cards, the page's layout included
// (goal: at most 2 ms).
#include "kit/config_item.h"
#include "kit/settings/color_setting_card.h"
#include "kit/settings/expand_setting_card.h"
#include "kit/settings/setting_card.h"

#include <QApplication>
#include <QLabel>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <benchmark/benchmark.h>

#include <memory>

using namespace LumoraQt;

namespace {

QWidget *settingsBenchCard(int index)
{
    const QString title = QStringLiteral("Setting %1 设置").arg(index);
    const QString content = QStringLiteral("Description of setting %1").arg(index);
    switch (index % 8) {
    case 0:
        return new SettingCard(LumoraIcon::ArrowDown, title, content);
    case 1:
        return new PushSettingCard(QStringLiteral("Choose"), LumoraIcon::FolderAdd, title, content);
    case 2:
        return new PrimaryPushSettingCard(QStringLiteral("Apply"), LumoraIcon::FolderAdd, title);
    case 3:
        return new SwitchSettingCard(LumoraIcon::ArrowDown, title, content);
    case 4:
        return new RangeSettingCard(0, 100, index, LumoraIcon::ArrowDown, title, content);
    case 6: {
        auto *item = new OptionsConfigItem(QStringLiteral("Bench"), title, 1, {0, 1, 2});
        auto *card = new ComboBoxSettingCard(item, LumoraIcon::Language, title, content,
                                             {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        // The card does not own its item; here the item goes with the card.
        item->setParent(card);
        return card;
    }
    case 7:
        return new ColorSettingCard(QColor(0, 159, 170), LumoraIcon::Palette, title, content);
    default: {
        auto *card = new ExpandSettingCard(LumoraIcon::ArrowDown, title, content);
        card->viewLayout()->addWidget(new QLabel(QStringLiteral("Content")));
        return card;
    }
    }
}

std::unique_ptr<QWidget> settingsBenchPage(int cards, ExpandSettingCard **expandable)
{
    auto page = std::make_unique<QWidget>();
    page->setAttribute(Qt::WA_DontShowOnScreen);
    auto *layout = new QVBoxLayout(page.get());
    auto *group = new SettingCardGroup(QStringLiteral("Group 分组"), page.get());
    group->resize(800, 0);
    for (int i = 0; i < cards; ++i) {
        QWidget *card = settingsBenchCard(i);
        if (expandable && !*expandable)
            *expandable = qobject_cast<ExpandSettingCard *>(card);
        group->addSettingCard(card);
    }
    layout->addWidget(group);
    page->resize(800, group->height() + 20);
    return page;
}

void BM_BuildSettingsPage(benchmark::State &state)
{
    for (auto _ : state) {
        std::unique_ptr<QWidget> page = settingsBenchPage(40, nullptr);
        page->show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(page.get());
    }
}
BENCHMARK(BM_BuildSettingsPage)->Unit(benchmark::kMillisecond);

void BM_ExpandAnimationStep(benchmark::State &state)
{
    ExpandSettingCard *card = nullptr;
    std::unique_ptr<QWidget> page = settingsBenchPage(30, &card);
    page->show();
    QApplication::processEvents();
    card->setExpanded(true);
    QVariantAnimation *animation = card->expandAnimation();
    int time = 0;
    for (auto _ : state) {
        // Steps of 16 ms through the 200 ms animation; the event loop then lays the page out and
        // paints what changed, as on screen.
        time = (time + 16) % 200;
        animation->setCurrentTime(time);
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ExpandAnimationStep)->Unit(benchmark::kMillisecond);

} // namespace
