// A theme switch in a window of 1,000 registered kit widgets on four pages, one page shown:
// the theme manager's switch (lazy restyle of the hidden pages) beside an eager restyle of all.
// Goal: at most 100 ms per switch.
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>

using namespace LumoraQt;

namespace {

constexpr int widgetCount = 1000;
constexpr int pageCount = 4;

// Labels and buttons with the roles their kit classes take; later kit classes replace them as
// they land.
std::unique_ptr<QWidget> themedWindow()
{
    auto window = std::make_unique<QWidget>();
    LumoraStyleSheet::setRole(window.get(), QStringLiteral("LumoraWindow"));
    auto *pages = new QStackedWidget(window.get());
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(pages);
    const QStringList roles{QStringLiteral("BodyLabel"), QStringLiteral("PushButton"), QStringLiteral("CaptionLabel"),
                            QStringLiteral("TransparentToolButton"), QStringLiteral("LineEdit")};
    QList<QVBoxLayout *> pageLayouts;
    for (int page = 0; page < pageCount; ++page) {
        auto *widget = new QWidget(pages);
        pageLayouts.append(new QVBoxLayout(widget));
        pages->addWidget(widget);
    }
    for (int index = 0; index < widgetCount; ++index) {
        QWidget *parent = pages->widget(index % pageCount);
        QWidget *widget = index % 2 ? static_cast<QWidget *>(new QPushButton(QStringLiteral("Button"), parent))
                                    : static_cast<QWidget *>(new QLabel(QStringLiteral("Label"), parent));
        LumoraStyleSheet::setRole(widget, roles.at(index % roles.size()));
        pageLayouts.at(index % pageCount)->addWidget(widget);
    }
    window->resize(800, 600);
    window->show();
    QApplication::processEvents();
    return window;
}

void BM_ThemeSwitch(benchmark::State &state)
{
    ThemeManager::instance()->setTheme(Theme::Light);
    const auto window = themedWindow();
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QApplication::processEvents();
    }
    ThemeManager::instance()->setTheme(Theme::Light);
}
BENCHMARK(BM_ThemeSwitch)->Unit(benchmark::kMillisecond);

// Every widget restyled at once, hidden pages too: what the lazy restyle saves.
void BM_ThemeSwitchEagerRestyle(benchmark::State &state)
{
    ThemeManager::instance()->setTheme(Theme::Light);
    const auto window = themedWindow();
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        StyleSheetManager::instance()->updateAll(dark ? Theme::Dark : Theme::Light, false);
        QApplication::processEvents();
    }
    StyleSheetManager::instance()->updateAll(Theme::Light, false);
}
BENCHMARK(BM_ThemeSwitchEagerRestyle)->Unit(benchmark::kMillisecond);

} // namespace
