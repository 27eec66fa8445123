// The style-sheet engine: a sheet with every token rendered and set on 500 widgets (goal: at
// most 50 ms), beside setting the already rendered text, which is Qt's own share; and the
// destruction of 2,000 registered widgets while 10,000 stay registered, beside the same
// destruction of unregistered widgets carrying the same sheet. The engine's own restyle of 500
// shown registered buttons (goal: at most 25 ms) runs beside its floor, the same rendered button
// sheet set on each of them by hand, beside the role's sheet set once on their parent and beside
// the same restyle of the kit's own button and combo box classes and of kit cards holding labels,
// buttons and combo boxes, as forms hold them; and the same restyle with the
// whole kit's sheet parsed once on the application, with what that sheet costs plain widgets
// outside the kit.
#include "kit/button/button.h"
#include "kit/card/card_widget.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QApplication>
#include <QColor>
#include <QLabel>
#include <QList>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace LumoraQt;

namespace {

constexpr int styledCount = 500;

// The button sheet holds every accent token; the global sheet adds the font token.
QString sheetWithEveryToken()
{
    return LumoraStyleSheet::loadSource(LumoraStyleSheetSource::Global, Theme::Light)
        + LumoraStyleSheet::loadSource(LumoraStyleSheetSource::Button, Theme::Light)
        + QStringLiteral("QLabel { color: --ThemeColorDark2; background: --ThemeColorDark3; border-color: --ThemeColorLight3; }");
}

std::vector<std::unique_ptr<QLabel>> labels(int count, QWidget *parent = nullptr)
{
    std::vector<std::unique_ptr<QLabel>> result;
    for (int index = 0; index < count; ++index)
        result.push_back(std::make_unique<QLabel>(QStringLiteral("Label"), parent));
    return result;
}

// Qt only restyles polished widgets at once, so the styled labels sit in a shown window.
std::unique_ptr<QWidget> shownWindow()
{
    auto window = std::make_unique<QWidget>();
    window->resize(400, 300);
    window->show();
    return window;
}

// Two accents taken in turn, so Qt never gets the text it already has.
const QColor accents[2] = {QColor(QStringLiteral("#009faa")), QColor(QStringLiteral("#e81123"))};

void BM_RenderAndApply(benchmark::State &state)
{
    const QString sheet = sheetWithEveryToken();
    const auto window = shownWindow();
    const auto widgets = labels(styledCount, window.get());
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ThemeManager::instance()->setAccentColor(accents[turn++ % 2]);
        state.ResumeTiming();
        for (const auto &widget : widgets)
            widget->setStyleSheet(LumoraStyleSheet::render(sheet, Theme::Light));
    }
    ThemeManager::instance()->setAccentColor(accents[0]);
}
BENCHMARK(BM_RenderAndApply)->Unit(benchmark::kMillisecond);

void BM_ApplyRenderedText(benchmark::State &state)
{
    const QString sheet = sheetWithEveryToken();
    QString rendered[2];
    for (int index = 0; index < 2; ++index) {
        ThemeManager::instance()->setAccentColor(accents[index]);
        rendered[index] = LumoraStyleSheet::render(sheet, Theme::Light);
    }
    ThemeManager::instance()->setAccentColor(accents[0]);
    const auto window = shownWindow();
    const auto widgets = labels(styledCount, window.get());
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state) {
        const QString &text = rendered[turn++ % 2];
        for (const auto &widget : widgets)
            widget->setStyleSheet(text);
    }
}
BENCHMARK(BM_ApplyRenderedText)->Unit(benchmark::kMillisecond);

std::vector<std::unique_ptr<QPushButton>> shownButtons(QWidget *window)
{
    std::vector<std::unique_ptr<QPushButton>> result;
    for (int index = 0; index < styledCount; ++index) {
        result.push_back(std::make_unique<QPushButton>(QStringLiteral("Button"), window));
        result.back()->move((index % 20) * 20, (index / 20) * 12);
        result.back()->show();
    }
    return result;
}

// Shown buttons that carry the button role the button sheet selects on, without the engine
// registering them, so a benchmark decides alone which sheet they get.
std::vector<std::unique_ptr<QPushButton>> shownRoleButtons(QWidget *window)
{
    auto buttons = shownButtons(window);
    for (const auto &button : buttons)
        button->setProperty("lqw", QStringLiteral("PushButton"));
    return buttons;
}

// Every registered button restyled in the other theme in turn, as a theme switch does it.
void BM_RestyleRegistered(benchmark::State &state)
{
    const auto window = shownWindow();
    const auto buttons = shownButtons(window.get());
    for (const auto &button : buttons)
        LumoraStyleSheet::setRole(button.get(), QStringLiteral("PushButton"));
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state)
        StyleSheetManager::instance()->updateAll(turn++ % 2 ? Theme::Light : Theme::Dark, false);
    StyleSheetManager::instance()->updateAll(Theme::Light, false);
}
BENCHMARK(BM_RestyleRegistered)->Unit(benchmark::kMillisecond);

// The same restyle of 500 shown buttons of the kit's own classes, as forms hold them: push, primary,
// tool and transparent tool buttons and combo boxes, which share their role's sheet through a
// stand-in wherever nothing else styles them.
void BM_RestyleRegisteredKitButtons(benchmark::State &state)
{
    const auto window = shownWindow();
    std::vector<std::unique_ptr<QWidget>> buttons;
    for (int index = 0; index < styledCount; ++index) {
        QWidget *button = nullptr;
        switch (index % 5) {
        case 0:
            button = new PushButton(QStringLiteral("Button"), window.get());
            break;
        case 1:
            button = new PrimaryPushButton(QStringLiteral("Button"), window.get());
            break;
        case 2:
            button = new ToolButton(window.get());
            break;
        case 3:
            button = new TransparentToolButton(window.get());
            break;
        default: {
            auto *box = new ComboBox(window.get());
            box->addItems({QStringLiteral("Modbus TCP"), QStringLiteral("CAN")});
            button = box;
            break;
        }
        }
        button->move((index % 20) * 20, (index / 20) * 12);
        button->show();
        buttons.emplace_back(button);
    }
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state)
        StyleSheetManager::instance()->updateAll(turn++ % 2 ? Theme::Light : Theme::Dark, false);
    StyleSheetManager::instance()->updateAll(Theme::Light, false);
}
BENCHMARK(BM_RestyleRegisteredKitButtons)->Unit(benchmark::kMillisecond);

// The same restyle of 100 shown kit cards, each holding a body and a caption label, a push button
// and a combo box: 500 registered widgets in all.
void BM_RestyleRegisteredKitCards(benchmark::State &state)
{
    const auto window = shownWindow();
    auto *layout = new QVBoxLayout(window.get());
    for (int index = 0; index < styledCount / 5; ++index) {
        auto *card = new SimpleCardWidget(window.get());
        auto *cardLayout = new QVBoxLayout(card);
        cardLayout->addWidget(new BodyLabel(QStringLiteral("Temperature"), card));
        cardLayout->addWidget(new CaptionLabel(QStringLiteral("Channel 1"), card));
        cardLayout->addWidget(new PushButton(QStringLiteral("Connect"), card));
        auto *box = new ComboBox(card);
        box->addItems({QStringLiteral("Modbus TCP"), QStringLiteral("CAN")});
        cardLayout->addWidget(box);
        layout->addWidget(card);
    }
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state)
        StyleSheetManager::instance()->updateAll(turn++ % 2 ? Theme::Light : Theme::Dark, false);
    StyleSheetManager::instance()->updateAll(Theme::Light, false);
}
BENCHMARK(BM_RestyleRegisteredKitCards)->Unit(benchmark::kMillisecond);

void BM_ButtonSheetOnEachWidget(benchmark::State &state)
{
    const QString rendered[2] = {
        LumoraStyleSheet::render(LumoraStyleSheet::loadSource(LumoraStyleSheetSource::Button, Theme::Dark), Theme::Dark),
        LumoraStyleSheet::render(LumoraStyleSheet::loadSource(LumoraStyleSheetSource::Button, Theme::Light), Theme::Light),
    };
    const auto window = shownWindow();
    const auto buttons = shownRoleButtons(window.get());
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state) {
        const QString &text = rendered[turn++ % 2];
        for (const auto &button : buttons)
            button->setStyleSheet(text);
    }
}
BENCHMARK(BM_ButtonSheetOnEachWidget)->Unit(benchmark::kMillisecond);

// The same restyle with one parse for all 500: each turn sets the button role's rendered sheet
// once on the buttons' common parent. Qt keeps parsed sheets per object, so this is the best any
// sharing of one parsed sheet can reach; what remains is Qt polishing each button.
void BM_ButtonSheetOnCommonParent(benchmark::State &state)
{
    const auto window = shownWindow();
    const auto buttons = shownRoleButtons(window.get());
    QPushButton *probe = buttons.front().get();
    LumoraStyleSheet::setRole(probe, QStringLiteral("PushButton"));
    const QString rendered[2] = {
        LumoraStyleSheet::compose(probe, LumoraStyleSheetSource::Button, Theme::Dark),
        LumoraStyleSheet::compose(probe, LumoraStyleSheetSource::Button, Theme::Light),
    };
    StyleSheetManager::instance()->deregisterWidget(probe);
    probe->setStyleSheet(QString());
    QApplication::processEvents();
    int turn = 0;
    for (auto _ : state)
        window->setStyleSheet(rendered[turn++ % 2]);
    state.counters["sheet_chars"] = double(rendered[0].size());
}
BENCHMARK(BM_ButtonSheetOnCommonParent)->Unit(benchmark::kMillisecond);

// The compound a selector's rule applies to: the text after the last combinator outside brackets.
qsizetype subjectStart(QStringView selector)
{
    qsizetype start = 0;
    int brackets = 0;
    for (qsizetype i = 0; i < selector.size(); ++i) {
        const QChar c = selector.at(i);
        if (c == QLatin1Char('['))
            ++brackets;
        else if (c == QLatin1Char(']'))
            --brackets;
        else if (brackets == 0 && (c.isSpace() || c == QLatin1Char('>')))
            start = i + 1;
    }
    return start;
}

// The selector with [lqwTheme="theme"] added to its subject, before any pseudo-state or part.
QString selectorForTheme(QStringView selector, const QString &theme)
{
    const QString mark = QStringLiteral("[lqwTheme=\"%1\"]").arg(theme);
    int brackets = 0;
    for (qsizetype i = subjectStart(selector); i < selector.size(); ++i) {
        const QChar c = selector.at(i);
        if (c == QLatin1Char('['))
            ++brackets;
        else if (c == QLatin1Char(']'))
            --brackets;
        else if (brackets == 0 && c == QLatin1Char(':'))
            return selector.left(i) + mark + selector.mid(i);
    }
    return selector + mark;
}

enum class ThemeMark { None, OnSubject };

// Every sheet of the themes rendered into one text, so that one parse serves every widget of the
// process; marked, each selector is kept for its theme. Keeping each family's rules to the widgets
// that carry that family would only add selectors; this is the cheapest form of such a sheet.
QString wholeKitSheet(const QList<Theme> &themes, ThemeMark mark)
{
    QString result;
    for (const Theme theme : themes) {
        for (int value = 0; value <= int(LumoraStyleSheetSource::ExpandSettingCard); ++value) {
            const QString text = LumoraStyleSheet::compose(nullptr, LumoraStyleSheetSource(value), theme);
            qsizetype pos = 0;
            while (true) {
                const qsizetype open = text.indexOf(QLatin1Char('{'), pos);
                const qsizetype close = open < 0 ? -1 : text.indexOf(QLatin1Char('}'), open);
                if (close < 0)
                    break;
                QStringView selectors = QStringView(text).mid(pos, open - pos);
                // A comment ahead of a rule would end up inside the first selector.
                while (selectors.trimmed().startsWith(QLatin1StringView("/*"))) {
                    const qsizetype end = selectors.indexOf(QLatin1StringView("*/"));
                    selectors = end < 0 ? QStringView() : selectors.mid(end + 2);
                }
                QStringList anchored;
                for (const QStringView selector : selectors.split(QLatin1Char(','))) {
                    if (selector.trimmed().isEmpty())
                        continue;
                    anchored.append(mark == ThemeMark::OnSubject ? selectorForTheme(selector.trimmed(), themeName(theme))
                                                                 : selector.trimmed().toString());
                }
                if (!anchored.isEmpty()) {
                    result += anchored.join(QStringLiteral(",\n")) + QLatin1Char(' ')
                        + QStringView(text).mid(open, close - open + 1) + QLatin1Char('\n');
                }
                pos = close + 1;
            }
        }
    }
    return result;
}

// The restyle of BM_RestyleRegistered with the kit's sheet parsed once for the process: the whole
// kit's sheet sits on the application, a theme switch changes no text, and each shown button
// takes the other theme and is polished again. Qt matches a widget against every rule whose
// subject names one of its classes, so each button now meets every family's button rules.
void BM_RestyleUnderApplicationSheet(benchmark::State &state)
{
    qApp->setStyleSheet(wholeKitSheet({Theme::Light, Theme::Dark}, ThemeMark::OnSubject));
    {
        const auto window = shownWindow();
        const auto buttons = shownButtons(window.get());
        for (const auto &button : buttons) {
            button->setProperty("lqw", QStringLiteral("PushButton"));
            button->setProperty("lqwTheme", QStringLiteral("light"));
        }
        QApplication::processEvents();
        int turn = 0;
        for (auto _ : state) {
            const QString theme = turn++ % 2 ? QStringLiteral("light") : QStringLiteral("dark");
            for (const auto &button : buttons) {
                button->setProperty("lqwTheme", theme);
                button->style()->unpolish(button.get());
                button->style()->polish(button.get());
                button->update();
            }
        }
    }
    state.counters["sheet_chars"] = double(qApp->styleSheet().size());
    qApp->setStyleSheet(QString());
}
BENCHMARK(BM_RestyleUnderApplicationSheet)->Unit(benchmark::kMillisecond);

// The same with one application sheet per theme: a theme switch sets the other sheet, which Qt
// parses once and then polishes every widget it styled with, shown or not.
void BM_RestyleUnderApplicationSheetPerTheme(benchmark::State &state)
{
    const QString sheets[2] = {wholeKitSheet({Theme::Dark}, ThemeMark::None),
                               wholeKitSheet({Theme::Light}, ThemeMark::None)};
    qApp->setStyleSheet(sheets[1]);
    {
        const auto window = shownWindow();
        const auto buttons = shownRoleButtons(window.get());
        QApplication::processEvents();
        int turn = 0;
        for (auto _ : state)
            qApp->setStyleSheet(sheets[turn++ % 2]);
    }
    state.counters["sheet_chars"] = double(sheets[0].size());
    qApp->setStyleSheet(QString());
}
BENCHMARK(BM_RestyleUnderApplicationSheetPerTheme)->Unit(benchmark::kMillisecond);

enum class ApplicationSheet { None, WholeKit };

// What such a sheet costs the widgets outside the kit: a polish of 500 shown plain labels with
// and without it.
void polishPlainLabels(benchmark::State &state, ApplicationSheet sheet)
{
    if (sheet == ApplicationSheet::WholeKit)
        qApp->setStyleSheet(wholeKitSheet({Theme::Light, Theme::Dark}, ThemeMark::OnSubject));
    {
        const auto window = shownWindow();
        const auto plain = labels(styledCount, window.get());
        for (const auto &label : plain)
            label->show();
        QApplication::processEvents();
        for (auto _ : state) {
            for (const auto &label : plain) {
                label->style()->unpolish(label.get());
                label->style()->polish(label.get());
            }
        }
    }
    qApp->setStyleSheet(QString());
}

void BM_PlainLabelsPolished(benchmark::State &state)
{
    polishPlainLabels(state, ApplicationSheet::None);
}
BENCHMARK(BM_PlainLabelsPolished)->Unit(benchmark::kMillisecond);

void BM_PlainLabelsPolishedUnderApplicationSheet(benchmark::State &state)
{
    polishPlainLabels(state, ApplicationSheet::WholeKit);
}
BENCHMARK(BM_PlainLabelsPolishedUnderApplicationSheet)->Unit(benchmark::kMillisecond);

constexpr int stayingCount = 10000;
constexpr int destroyedCount = 2000;

void destroyWhileManyStay(benchmark::State &state, bool registerThem)
{
    auto staying = labels(stayingCount);
    for (const auto &widget : staying)
        LumoraStyleSheet::setRole(widget.get(), QStringLiteral("BodyLabel"));
    for (auto _ : state) {
        state.PauseTiming();
        auto doomed = labels(destroyedCount);
        for (const auto &widget : doomed) {
            // The floor carries the same sheet, set by hand, so only the register's share differs.
            if (registerThem)
                LumoraStyleSheet::setRole(widget.get(), QStringLiteral("BodyLabel"));
            else
                widget->setStyleSheet(staying.front()->styleSheet());
        }
        state.ResumeTiming();
        doomed.clear();
    }
    state.counters["registered"] = StyleSheetManager::instance()->registeredWidgetCount();
}

void BM_DestroyRegistered(benchmark::State &state)
{
    destroyWhileManyStay(state, true);
}
BENCHMARK(BM_DestroyRegistered)->Unit(benchmark::kMillisecond);

void BM_DestroyUnregistered(benchmark::State &state)
{
    destroyWhileManyStay(state, false);
}
BENCHMARK(BM_DestroyUnregistered)->Unit(benchmark::kMillisecond);

} // namespace
