// A theme switch in a window of 1,000 registered kit widgets on four pages, one page shown:
// the theme manager's switch (lazy restyle of the hidden pages) beside an eager restyle of all,
// and the same widgets as a page of the kit's main window beside a plain QWidget.
// Goal: at most 100 ms per switch.
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/window/lumora_window.h"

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

// Labels and buttons with the roles their kit classes take, on four stacked pages; later kit
// classes replace them as they land.
QWidget *themedContent(QWidget *parent)
{
    auto *content = new QWidget(parent);
    auto *pages = new QStackedWidget(content);
    auto *layout = new QVBoxLayout(content);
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
        QWidget *page = pages->widget(index % pageCount);
        QWidget *widget = index % 2 ? static_cast<QWidget *>(new QPushButton(QStringLiteral("Button"), page))
                                    : static_cast<QWidget *>(new QLabel(QStringLiteral("Label"), page));
        LumoraStyleSheet::setRole(widget, roles.at(index % roles.size()));
        pageLayouts.at(index % pageCount)->addWidget(widget);
    }
    return content;
}

std::unique_ptr<QWidget> themedWindow()
{
    auto window = std::make_unique<QWidget>();
    LumoraStyleSheet::setRole(window.get(), QStringLiteral("LumoraWindow"));
    auto *layout = new QVBoxLayout(window.get());
    layout->addWidget(themedContent(window.get()));
    window->resize(800, 600);
    window->show();
    QApplication::processEvents();
    return window;
}

// The same widgets as the one page of the kit's main window (title bar, navigation, stack).
std::unique_ptr<QWidget> themedLumoraWindow()
{
    auto window = std::make_unique<LumoraWindow>();
    QWidget *page = themedContent(nullptr);
    window->addSubInterface(page, QIcon(), QStringLiteral("Page"), QStringLiteral("page"));
    window->resize(1000, 700);
    window->show();
    QApplication::processEvents();
    return window;
}

void switchThemes(benchmark::State &state, const std::unique_ptr<QWidget> &window)
{
    bool dark = false;
    for (auto _ : state) {
        dark = !dark;
        ThemeManager::instance()->setTheme(dark ? Theme::Dark : Theme::Light);
        QApplication::processEvents();
    }
    ThemeManager::instance()->setTheme(Theme::Light);
    benchmark::DoNotOptimize(window.get());
}

void BM_ThemeSwitch(benchmark::State &state)
{
    ThemeManager::instance()->setTheme(Theme::Light);
    switchThemes(state, themedWindow());
}
BENCHMARK(BM_ThemeSwitch)->Unit(benchmark::kMillisecond);

void BM_ThemeSwitchInLumoraWindow(benchmark::State &state)
{
    ThemeManager::instance()->setTheme(Theme::Light);
    switchThemes(state, themedLumoraWindow());
}
BENCHMARK(BM_ThemeSwitchInLumoraWindow)->Unit(benchmark::kMillisecond);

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
