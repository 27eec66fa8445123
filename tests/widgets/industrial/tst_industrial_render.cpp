// The industrial widget's picture: drivers, the filled template (slots, palette, texts, items),
// every catalogue drawing accepted by Qt Svg, and where the picture and its two lines are painted.
#include "widgets/industrial/industrial_widget.h"
#include "widgets/industrial/svg_fill.h"

#include "core/catalog/industrial_catalog.h"
#include "core/logic/binding.h"
#include "kit/theme.h"
#include "runtime/runtime_context.h"
#include "tests/support/test_main.h"
#include "tests/widgets/industrial/industrial_fixture.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/display_helpers.h"
#include "widgets/widget_factory.h"

#include <QImage>
#include <QJsonArray>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTest>

#include <memory>
#include <vector>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// The text each placeholder of the template became, read by matching the template against the
// output with every placeholder as a lazy group; the first occurrence of a name wins.
QHash<QString, QString> filledValues(const QString &templ, const QByteArray &output)
{
    // A name is one or more word characters between double braces, so an empty pair of braces in a
    // template counts as plain text here.
    static const QRegularExpression placeholder(QStringLiteral("\\{\\{(\\w+)\\}\\}"));
    QString pattern = QStringLiteral("^");
    QStringList names;
    qsizetype from = 0;
    for (auto it = placeholder.globalMatch(templ); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The text between placeholders is escaped, because the dots, brackets and question marks
        // of a drawing would otherwise act as pattern syntax. For the template "a {{x}} b" and the
        // output "a 8 b", the lazy group between the two literals captures 8.
        pattern += QRegularExpression::escape(templ.mid(from, match.capturedStart() - from));
        pattern += QStringLiteral("(.*?)");
        names << match.captured(1);
        from = match.capturedEnd();
    }
    // The end anchor makes a placeholder at the very end of the template take its full value; a
    // lazy group with nothing after it would stop at empty text. Two placeholders with nothing
    // between them cannot be told apart: the first reads as empty and the second gets the whole
    // run.
    pattern += QRegularExpression::escape(templ.mid(from)) + QStringLiteral("$");
    // Lets a value run over line breaks.
    const QRegularExpression whole(pattern, QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = whole.match(QString::fromUtf8(output));
    QHash<QString, QString> values;
    // An output that does not fit its template gives an empty hash. A lookup then yields an empty
    // string, so a comparison with any non-empty expected text fails.
    if (!match.hasMatch())
        return values;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Group 0 is the whole match, so the name at index i belongs to group i + 1.
        if (!values.contains(names.at(i)))
            values.insert(names.at(i), match.captured(int(i + 1)));
    }
    return values;
}

QHash<QString, QString> filled(const IndustrialWidget &widget)
{
    // Reads the values back from the finished document instead of asking the widget for them, so a
    // slot test covers the driver, the formatting and the filling in one go.
    return filledValues(widget.definition().value("svg").toString(), widget.renderedSvg());
}

// The kit's theme and accent for one test, put back afterwards.
struct ThemeAndAccentScope {
    // Both initialisers run before the constructor body, so the old theme and accent are read
    // before setTheme changes anything. The constructor leaves the accent alone; a test that sets
    // its own gets it undone by the destructor.
    LumoraQt::Theme theme = LumoraQt::ThemeManager::instance()->theme();
    QColor accent = LumoraQt::ThemeManager::instance()->accentColor();
    explicit ThemeAndAccentScope(LumoraQt::Theme use) { LumoraQt::ThemeManager::instance()->setTheme(use); }
    ~ThemeAndAccentScope()
    {
        LumoraQt::ThemeManager::instance()->setTheme(theme);
        LumoraQt::ThemeManager::instance()->setAccentColor(accent);
    }
};

// Counts what Qt Svg logs while it lives.
struct SvgWarnings {
    // Static because the handler is a lambda without captures, which is what converts to the plain
    // function pointer Qt expects. The list is therefore shared by all instances, and each new one
    // clears it.
    static inline QStringList messages;
    QtMessageHandler previous;
    SvgWarnings()
    {
        messages.clear();
        // The category may be null, hence the first test. The prefix also takes in subcategories
        // of qt.svg, and the severity is ignored, so a debug message counts like a warning.
        // Messages of other categories are neither kept nor passed on to the previous handler.
        previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            if (context.category && QByteArrayView(context.category).startsWith("qt.svg"))
                messages << text;
        });
    }
    ~SvgWarnings() { qInstallMessageHandler(previous); }
};

// Stand-alone tile with one short attribute per placeholder, so itemAttributes can read back each
// value the generator wrote.
const QString kTileTemplate = QStringLiteral("<t x=\"{{x}}\" y=\"{{y}}\" w=\"{{w}}\" s=\"{{nameSize}}\" "
                                             "c=\"{{color}}\" l=\"{{lit}}\" i=\"{{ink}}\">{{name}}</t>");
const QString kCellTemplate = QStringLiteral("<c x=\"{{x}}\" y=\"{{y}}\" w=\"{{w}}\" h=\"{{h}}\" cx=\"{{cx}}\" "
                                             "ny=\"{{nameY}}\" vy=\"{{valueY}}\" ns=\"{{nameSize}}\" "
                                             "vs=\"{{valueSize}}\" o=\"{{outline}}\">{{name}} {{valueText}}</c>");

QHash<QString, QString> testPalette()
{
    // The one-letter values are no colours on purpose of the comparison: an outline that reads W
    // shows directly that the warm entry of the palette was used.
    return {{"ink", "#111111"}, {"muted", "M"}, {"liquid", "L"}, {"warm", "W"}, {"surface", "S"}};
}

// The attribute values of every element of a generated item list, one map per item.
QList<QHash<QString, QString>> itemAttributes(const QString &items)
{
    // The first group takes the attributes and the second the text up to the next tag. This works
    // as long as attribute values hold no closing angle bracket and texts no opening one, which is
    // why names with markup have to arrive escaped.
    static const QRegularExpression element(QStringLiteral("<\\w+ ([^>]*)>([^<]*)<"));
    static const QRegularExpression attribute(QStringLiteral("(\\w+)=\"([^\"]*)\""));
    QList<QHash<QString, QString>> result;
    for (auto it = element.globalMatch(items); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The element's text shares the map with the attributes, under the key "text".
        QHash<QString, QString> values{{"text", match.captured(2)}};
        for (auto a = attribute.globalMatch(match.captured(1)); a.hasNext();) {
            const QRegularExpressionMatch pair = a.next();
            values.insert(pair.captured(1), pair.captured(2));
        }
        result << values;
    }
    return result;
}

QJsonObject profile(int width, const QJsonArray &bits = {})
{
    // With no bits given the array is empty, so the width alone decides how many tiles there are.
    return QJsonObject{{"width", width}, {"bits", bits}};
}

} // namespace

// Qt Test runs each private slot, once per row where a slot of the same name ending in _data
// supplies rows. The tests look at three levels: the generator functions called directly, the
// values read back from a widget's finished document, and the pixels of a grabbed widget. A widget
// shows its design sample until it is attached to a context; after that it shows its reading or
// the lack of one. The factory scope is a member, so it spans all the tests.
class TestIndustrialRender : public QObject {
    Q_OBJECT

    WidgetFactoryScope m_factory;

private Q_SLOTS:
    void fillReplacesWholeNamesOnceFromTheStart_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("both occurrences") << "{{a}}{{a}}" << "a" << "1" << "11";
        // The value contains the very text being searched for, so a fill that looked again at what
        // it had inserted would not come to an end.
        QTest::newRow("inserted text not searched again") << "{{a}}" << "a" << "{{a}}" << "{{a}}";
        // The name a also occurs inside {{ab}}, which must stay because the whole name between the
        // braces has to match.
        QTest::newRow("unknown name stays") << "{{b}} {{ab}}" << "a" << "1" << "{{b}} {{ab}}";
        QTest::newRow("case-sensitive") << "{{A}}" << "a" << "1" << "{{A}}";
        // Three braces open and four close. The match starts at the second brace, so one brace
        // stays in front and two behind: {x}}.
        QTest::newRow("no overlap") << "{{{a}}}}" << "a" << "x" << "{x}}";
        QTest::newRow("empty value") << "<{{a}}>" << "a" << "" << "<>";
    }
    void fillReplacesWholeNamesOnceFromTheStart()
    {
        QFETCH(QString, document);
        QFETCH(QString, name);
        QFETCH(QString, value);
        QFETCH(QString, expected);
        // The document is changed in place.
        industrial::fillPlaceholder(document, name, value);
        QCOMPARE(document, expected);
    }

    void aValueHoldingAPlaceholderIsFilledByALaterPass()
    {
        QString document = QStringLiteral("{{a}} {{b}}");
        // One pass does not look at its own insertions, but the next pass sees them as ordinary
        // text. After the first call the document holds {{b}} twice, and the second call fills
        // both. Text that comes from users must therefore not carry raw braces into an early pass.
        industrial::fillPlaceholder(document, u"a", QStringLiteral("{{b}}"));
        QCOMPARE(document, QStringLiteral("{{b}} {{b}}"));
        industrial::fillPlaceholder(document, u"b", QStringLiteral("2"));
        QCOMPARE(document, QStringLiteral("2 2"));
    }

    // The oracle is the fills one after another; rows where one walk could differ must fall back.
    void fillsAtOnceGiveWhatFillsInTurnGive_data()
    {
        QTest::addColumn<QString>("document");
        QTest::addColumn<QStringList>("namesAndValues");
        QTest::newRow("plain") << "<a x=\"{{x}}\">{{reading}} {{unit}}</a>" << QStringList{"x", "1", "reading", "2", "unit", "V"};
        // The first fill takes both places, so the second finds nothing left and the result is 11.
        QTest::newRow("first of a name wins") << "{{a}}{{a}}" << QStringList{"a", "1", "a", "2"};
        QTest::newRow("unknown stays") << "{{a}} {{b}} {{ab}}" << QStringList{"a", "1"};
        QTest::newRow("empty value") << "<{{a}}{{b}}>" << QStringList{"a", "", "b", "2"};
        // In turn, a becomes {{b}} and the second fill then replaces both, giving "2 2". A single
        // walk over the document would give "{{b}} 2".
        QTest::newRow("value forming a later placeholder") << "{{a}} {{b}}" << QStringList{"a", "{{b}}", "b", "2"};
        // The inserted brace joins the one that follows it to form {{b}}, which the second fill
        // turns into 2. No value holds a complete placeholder here, so looking for whole
        // placeholders in the values would miss this case.
        QTest::newRow("half a brace in a value") << "{{a}}{b}}" << QStringList{"a", "{", "b", "2"};
        // The pass for a is over by the time this value goes in, so its {{a}} stays in the result,
        // which is 1{{a}}.
        QTest::newRow("braces in the last value") << "{{a}}{{b}}" << QStringList{"a", "1", "b", "{{a}}"};
        // The inner placeholder becomes b, and with the outer braces that forms {{b}}, which the
        // second fill turns into c.
        QTest::newRow("nested braces") << "{{{{a}}}}" << QStringList{"a", "b", "b", "c"};
        QTest::newRow("no overlap") << "{{{a}}}}" << QStringList{"a", "x"};
        QTest::newRow("stray closing brace") << "}{{a}}" << QStringList{"a", "1"};
        QTest::newRow("empty name") << "{{}}{{a}}" << QStringList{"", "0", "a", "1"};
        // An opening pair without its closing pair is plain text and must survive to the end of
        // the document.
        QTest::newRow("unterminated") << "{{a}} {{b" << QStringList{"a", "1", "b", "2"};
        QTest::newRow("lone brace at the end") << "{{a}}{" << QStringList{"a", "1"};
        QTest::newRow("no placeholder") << "温度 °C" << QStringList{"a", "1"};
        QTest::newRow("no fills") << "{{a}}" << QStringList{};
        QTest::newRow("wide text") << "{{名称}}：{{a}}" << QStringList{"名称", "泵", "a", "—"};
    }
    void fillsAtOnceGiveWhatFillsInTurnGive()
    {
        QFETCH(QString, document);
        QFETCH(QStringList, namesAndValues);
        std::vector<industrial::PlaceholderFill> fills;
        QString expected = document;
        // The list alternates names and values. Filling expected with the single function in the
        // same loop that collects the fills keeps both sides on the same order, which matters
        // because the first fill of a name wins.
        for (qsizetype i = 0; i + 1 < namesAndValues.size(); i += 2) {
            fills.push_back({namesAndValues.at(i), namesAndValues.at(i + 1)});
            industrial::fillPlaceholder(expected, namesAndValues.at(i), namesAndValues.at(i + 1));
        }
        industrial::fillPlaceholders(document, fills);
        QCOMPARE(document, expected);
    }

    void numbersAreWrittenLikeCInAnyLocale_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("digits");
        QTest::addColumn<QString>("expected");
        // 17 significant digits show that 12.3 has no exact binary form.
        QTest::newRow("12.3 at 17") << 12.3 << 17 << "12.300000000000001";
        QTest::newRow("-35 at 17") << -35.0 << 17 << "-35";
        QTest::newRow("half") << 0.5 << 12 << "0.5";
        // The rules are those of the C format %g: the exponent form is used below 1e-4 and once
        // the exponent reaches the number of digits, as with 1234567 at 6 digits. Trailing zeros
        // are dropped.
        QTest::newRow("small exponent") << 0.00001 << 6 << "1e-05";
        QTest::newRow("large exponent") << 1234567.0 << 6 << "1.23457e+06";
        QTest::newRow("180 over 7") << 180.0 / 7 << 12 << "25.7142857143";
    }
    void numbersAreWrittenLikeCInAnyLocale()
    {
        QFETCH(double, value);
        QFETCH(int, digits);
        QFETCH(QString, expected);
        // A default-constructed QLocale is a copy of the current default. German writes a decimal
        // comma, so a conversion that followed the locale would give 0,5 instead of 0.5.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German));
        const QString written = industrial::generalNumber(value, digits);
        // Put back before the comparison, because a failing QCOMPARE leaves the function at once
        // and would carry the German locale into the following tests.
        QLocale::setDefault(previous);
        QCOMPARE(written, expected);
    }

    void statusWordTilesFollowTheProfile_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<QStringList>("xs");
        QTest::addColumn<QString>("tileWidth");
        // The tiles share 304 units of width and leave a gap of 4: four columns step by 76 and are
        // 72 wide, two columns step by 152 and are 148 wide.
        QTest::newRow("16 bits, four columns") << 16 << QStringList{"8", "84", "160", "236"} << "72";
        QTest::newRow("8 bits, two columns") << 8 << QStringList{"8", "160"} << "148";
    }
    void statusWordTilesFollowTheProfile()
    {
        QFETCH(int, width);
        QFETCH(QStringList, xs);
        QFETCH(QString, tileWidth);
        const auto tiles = itemAttributes(industrial::statusWordItems(kTileTemplate, testPalette(), profile(width), 165.0));
        QCOMPARE(tiles.size(), width);
        const QStringList rows{"8", "44", "80", "116"};
        // Bits run along a row first. With 16 bits, bit 5 lies in column 1 and row 1, at 84 and
        // 44; with 8 bits it lies in column 1 and row 2, at 160 and 80.
        for (int i = 0; i < width; ++i) {
            QCOMPARE(tiles.at(i).value("x"), xs.at(i % xs.size()));
            QCOMPARE(tiles.at(i).value("y"), rows.at(i / xs.size()));
            QCOMPARE(tiles.at(i).value("w"), tileWidth);
            QCOMPARE(tiles.at(i).value("i"), QStringLiteral("#111111"));
            // 165 = bits 0, 2, 5 and 7.
            const bool lit = i == 0 || i == 2 || i == 5 || i == 7;
            QCOMPARE(tiles.at(i).value("l"), lit ? QStringLiteral("1") : QStringLiteral("0"));
        }
    }

    void statusWordNamesAreSizedAndNeverFormPlaceholders_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("color");
        QTest::addColumn<QString>("nameSize");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("writtenColor");
        QTest::newRow("three capitals") << "RUN" << "#3dbd84" << "11" << "RUN" << "#3dbd84";
        // The expected sizes agree with 44 divided by the width of the name, counting 1 for a CJK
        // character and 0.68 for others, with 11 as the upper limit. Ten CJK characters give 44 /
        // 10 = 4.4, six others give 44 / 4.08 = 10.784, and RUN would give about 21.6 and is held
        // at 11.
        QTest::newRow("ten CJK characters") << "一二三四五六七八九十" << "#E55252" << "4.4" << "一二三四五六七八九十" << "#e55252";
        // Braces are written as character references, so a later pass that fills ink finds no
        // placeholder in the name. The size counts the seven characters of the name itself, 44 /
        // 4.76, not the longer escaped form.
        QTest::newRow("braces") << "{{ink}}" << "red" << "9.2436974789916" << "&#123;&#123;ink&#125;&#125;" << "#ff0000";
        QTest::newRow("quote and markup") << "a\"<b>&" << "#000000" << "10.78431372549" << "a&quot;&lt;b&gt;&amp;" << "#000000";
        // Put in as it is, this text would close the attribute and open a new element. Text that
        // is no colour is written as black, and a valid colour comes out as lower-case hex.
        QTest::newRow("colour that is markup") << "A" << "\"/><x a=\"" << "11" << "A" << "#000000";
        QTest::newRow("empty") << "" << "" << "11" << "" << "#000000";
    }
    void statusWordNamesAreSizedAndNeverFormPlaceholders()
    {
        QFETCH(QString, name);
        QFETCH(QString, color);
        QFETCH(QString, nameSize);
        QFETCH(QString, shown);
        QFETCH(QString, writtenColor);
        // The profile describes just bit 0, and there must still be 16 tiles. The reading is left
        // out, so the tile has to be unlit.
        const QJsonArray bits{QJsonObject{{"name", name}, {"color", color}}};
        const auto tiles = itemAttributes(industrial::statusWordItems(kTileTemplate, testPalette(), profile(16, bits), {}));
        QCOMPARE(tiles.size(), 16);
        QCOMPARE(tiles.first().value("s"), nameSize);
        QCOMPARE(tiles.first().value("text"), shown);
        QCOMPARE(tiles.first().value("c"), writtenColor);
        QCOMPARE(tiles.first().value("l"), QStringLiteral("0"));
    }

    void batteryCellsFillAGrid_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("w");
        QTest::addColumn<QString>("h");
        // The grid divides an area of 304 by 144 and each cell gives up 2 units as a gap. Eight
        // cells make 4 columns and 2 rows, so a cell is 304 / 4 - 2 = 74 wide and 144 / 2 - 2 = 70
        // high.
        QTest::newRow("8 cells") << 8 << 4 << 2 << "74" << "70";
        QTest::newRow("1 cell") << 1 << 1 << 1 << "302" << "142";
        // The last row is not full: 5 columns need 3 rows for 12 cells, giving 60.8 - 2 = 58.8 by
        // 48 - 2 = 46.
        QTest::newRow("12 cells") << 12 << 5 << 3 << "58.8" << "46";
    }
    void batteryCellsFillAGrid()
    {
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, rows);
        QFETCH(QString, w);
        QFETCH(QString, h);
        QList<double> voltages;
        for (int i = 0; i < count; ++i)
            voltages << 3.6 + 0.001 * i;
        const auto cells = itemAttributes(industrial::cellMatrixItems(kCellTemplate, testPalette(), voltages));
        QCOMPARE(cells.size(), count);
        QCOMPARE(cells.first().value("w"), w);
        QCOMPARE(cells.first().value("h"), h);
        // The last cell lies in the last row whether or not that row is full. For 12 cells this is
        // 2 * 48 + 8 = 104.
        QCOMPARE(cells.last().value("y"), industrial::generalNumber((rows - 1) * 144.0 / rows + 8, 14));
        // A cell with this index exists just when there is a second row, and it must start again
        // at the left margin.
        if (count > columns)
            QCOMPARE(cells.at(columns).value("x"), QStringLiteral("8"));
        QCOMPARE(cells.at(columns - 1).value("x"), industrial::generalNumber((columns - 1) * 304.0 / columns + 8, 14));
    }

    void batteryCellGoldenValues()
    {
        const QList<double> voltages{3.692, 3.701, 3.687, 3.694, 3.698, 3.691, 3.695, 3.69};
        const auto cells = itemAttributes(industrial::cellMatrixItems(kCellTemplate, testPalette(), voltages));
        QCOMPARE(cells.size(), 8);
        // Index 5 is column 1 and row 1 of the 4 by 2 grid, so x is 76 + 8 and y is 72 + 8. The
        // text positions are relative to the cell: cx is half of the width of 74. Labels count
        // from 1, hence C6, and voltages have three decimals.
        const auto &sixth = cells.at(5);
        QCOMPARE(sixth.value("x"), QStringLiteral("84"));
        QCOMPARE(sixth.value("y"), QStringLiteral("80"));
        QCOMPARE(sixth.value("cx"), QStringLiteral("37"));
        QCOMPARE(sixth.value("ny"), QStringLiteral("27.3"));
        QCOMPARE(sixth.value("vy"), QStringLiteral("55.3"));
        QCOMPARE(sixth.value("ns"), QStringLiteral("11"));
        QCOMPARE(sixth.value("vs"), QStringLiteral("16"));
        QCOMPARE(sixth.value("text"), QStringLiteral("C6 3.691"));
        QStringList outlines;
        for (const auto &cell : cells)
            outlines << cell.value("o");
        // The highest voltage, 3.701, is the second cell and takes the warm colour; the lowest,
        // 3.687, is the third and takes the liquid colour. The others stay muted.
        QCOMPARE(outlines, (QStringList{"M", "W", "L", "M", "M", "M", "M", "M"}));
    }

    void batteryCellOutlinesMarkEveryExtreme_data()
    {
        QTest::addColumn<QList<double>>("voltages");
        QTest::addColumn<QStringList>("outlines");
        // When lowest and highest are the same value no cell stands out, so none may be marked.
        QTest::newRow("all equal") << QList<double>{3.7, 3.7, 3.7} << QStringList{"M", "M", "M"};
        // Each cell that equals an extreme is marked, not just the first one found.
        QTest::newRow("ties") << QList<double>{3.6, 3.8, 3.6, 3.8, 3.7} << QStringList{"L", "W", "L", "W", "M"};
    }
    void batteryCellOutlinesMarkEveryExtreme()
    {
        QFETCH(QList<double>, voltages);
        QFETCH(QStringList, outlines);
        QStringList written;
        for (const auto &cell : itemAttributes(industrial::cellMatrixItems(kCellTemplate, testPalette(), voltages)))
            written << cell.value("o");
        QCOMPARE(written, outlines);
    }

    void aHugeCellListDrawsOnlyTheFirstCellsButMarksTheWholeListsExtremes()
    {
        QList<double> voltages(100000, 3.7);
        voltages[99999] = 3.1; // lowest, beyond the drawn cells
        voltages[3] = 3.9;
        const auto cells = itemAttributes(industrial::cellMatrixItems(kCellTemplate, testPalette(), voltages));
        QCOMPARE(cells.size(), qsizetype(industrial::kMaxDrawnCells));
        // 512 cells: 32 columns, 16 rows.
        QCOMPARE(cells.at(31).value("x"), industrial::generalNumber(31 * 304.0 / 32 + 8, 14));
        // Sixteen rows are 144 / 16 = 9 high, so the second row starts at 9 + 8 = 17.
        QCOMPARE(cells.at(32).value("y"), QStringLiteral("17"));
        QCOMPARE(cells.at(3).value("o"), QStringLiteral("W"));
        // This cell shows that the undrawn part counts: if the lowest value were taken from the
        // drawn cells, 3.7 would be the lowest and the cell would be outlined as such.
        QCOMPARE(cells.at(0).value("o"), QStringLiteral("M"));
        QCOMPARE(cells.last().value("text"), QStringLiteral("C512 3.700"));
    }

    void slotsFollowTheDrivers_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("reading");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QString>("expected");
        const QVariant none;
        // The column stands on 77, which is 47 + 30. The reading of 200 stops at a top of 17, so
        // the full column is 60 high and 65 fills half of it.
        QTest::newRow("thermometer 65 column top") << "Thermometer" << QJsonObject{} << QVariant(65) << "columnY" << "47";
        QTest::newRow("thermometer 65 column height") << "Thermometer" << QJsonObject{} << QVariant(65) << "columnH" << "30";
        QTest::newRow("thermometer clamps at 200") << "Thermometer" << QJsonObject{} << QVariant(200) << "columnY" << "17";
        QTest::newRow("thermometer without reading") << "Thermometer" << QJsonObject{} << none << "columnOn" << "0";
        QTest::newRow("thermometer with reading") << "Thermometer" << QJsonObject{} << QVariant(65) << "columnOn" << "1";
        QTest::newRow("pump running") << "Pump" << QJsonObject{} << QVariant(1) << "runBlades" << "1";
        QTest::newRow("pump stopped") << "Pump" << QJsonObject{} << QVariant(0) << "runBlades" << "0";
        QTest::newRow("pump fault") << "Pump" << QJsonObject{} << QVariant(2) << "faultSign" << "1";
        // In this mode the reading is a code for the end position: 2 is extended, 1 is retracted,
        // and with 0 the piston is at neither end and is not drawn. In the stroke mode further
        // down 0 is a real position, so the piston stays visible.
        const QJsonObject ends{{"feedbackMode", "端位状态"}};
        QTest::newRow("cylinder extended") << "Cylinder" << ends << QVariant(2) << "stroke" << "50";
        QTest::newRow("cylinder extended piston") << "Cylinder" << ends << QVariant(2) << "pistonOn" << "1";
        QTest::newRow("cylinder retracted") << "Cylinder" << ends << QVariant(1) << "stroke" << "0";
        QTest::newRow("cylinder retracted piston") << "Cylinder" << ends << QVariant(1) << "pistonOn" << "1";
        QTest::newRow("cylinder between ends") << "Cylinder" << ends << QVariant(0) << "pistonOn" << "0";
        // The full stroke is 50 units, so 65 percent moves the piston 32.5.
        QTest::newRow("cylinder stroke 65") << "Cylinder" << QJsonObject{{"feedbackMode", "行程"}} << QVariant(65) << "stroke" << "32.5";
        QTest::newRow("cylinder stroke piston") << "Cylinder" << QJsonObject{{"feedbackMode", "行程"}} << QVariant(0) << "pistonOn" << "1";
        QTest::newRow("pipe 17 wide") << "FlowPipe" << QJsonObject{{"pipeWidth", 17}} << none << "pipeSize" << "17";
        QTest::newRow("pipe 17 outline") << "FlowPipe" << QJsonObject{{"pipeWidth", 17}} << none << "pipeOutline" << "20";
        // The width is held between 8 and 26, and a text that is no usable number ends at the
        // lower limit. The outline is 3 wider than the pipe, as 17 and 20 show.
        QTest::newRow("pipe 5 clamps") << "FlowPipe" << QJsonObject{{"pipeWidth", 5}} << none << "pipeSize" << "8";
        QTest::newRow("pipe 30 clamps") << "FlowPipe" << QJsonObject{{"pipeWidth", 30}} << none << "pipeSize" << "26";
        QTest::newRow("pipe width not a number") << "FlowPipe" << QJsonObject{{"pipeWidth", "nan"}} << none << "pipeSize" << "8";
        // A scale of -1 together with an offset of 180 maps x to 180 - x, so the two slots must
        // change together or the mirrored pipe would leave the picture.
        QTest::newRow("pipe mirrored scale") << "FlowPipe" << QJsonObject{{"pipeDirection", "镜像布局"}} << none << "mirrorScale" << "-1";
        QTest::newRow("pipe mirrored offset") << "FlowPipe" << QJsonObject{{"pipeDirection", "镜像布局"}} << none << "mirrorOffset" << "180";
        QTest::newRow("pipe forward") << "FlowPipe" << QJsonObject{{"pipeDirection", "正向布局"}} << none << "mirrorScale" << "1";
        QTest::newRow("pipe straight shown") << "FlowPipe" << QJsonObject{{"pipeShape", "直管"}} << none << "straightShape" << "1";
        QTest::newRow("pipe straight hides elbow") << "FlowPipe" << QJsonObject{{"pipeShape", "直管"}} << none << "elbowShape" << "0";
        QTest::newRow("pipe elbow") << "FlowPipe" << QJsonObject{{"pipeShape", "弯管"}} << none << "elbowShape" << "1";
        QTest::newRow("pipe backwards") << "FlowPipe" << QJsonObject{} << QVariant(-3) << "backwardArrow" << "1";
        const QJsonObject limits{{"showLimits", true}, {"lowLimit", 20}, {"highLimit", 80}};
        // The marks follow y = 90 - 0.72 * limit: 20 gives 90 - 14.4 = 75.6 and 80 gives 90 - 57.6
        // = 32.4.
        QTest::newRow("tank low mark") << "Tank" << limits << none << "lowY" << "75.6";
        QTest::newRow("tank high mark") << "Tank" << limits << none << "highY" << "32.4";
        QTest::newRow("tank limits shown") << "Tank" << limits << none << "limitLines" << "1";
        // The copy keeps both limit values and turns off just the switch, so the rows below show
        // that the switch alone sends the marks to the bottom at 90 and hides their group.
        QJsonObject hidden = limits;
        hidden.insert("showLimits", false);
        QTest::newRow("tank limits off low") << "Tank" << hidden << none << "lowY" << "90";
        QTest::newRow("tank limits off high") << "Tank" << hidden << none << "highY" << "90";
        QTest::newRow("tank limits off group") << "Tank" << hidden << none << "limitLines" << "0";
        QTest::newRow("tank near empty flattens") << "Tank" << limits << QVariant(5) << "surfaceCurve" << "1.2";
    }
    void slotsFollowTheDrivers()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, reading);
        QFETCH(QString, slot);
        QFETCH(QString, expected);
        // Declared before the widget, so it is destroyed after it.
        RuntimeContext context;
        const auto widget = buildIndustrial(type, properties);
        QVERIFY(widget);
        widget->attach(&context);
        // An invalid variant stands for a row without a reading. Nothing is set then, and the
        // attached widget must draw its no-reading state.
        if (reading.isValid())
            widget->setReading(reading);
        QCOMPARE(filled(*widget).value(slot), expected);
    }

    void thePumpTurnsWithThePhase()
    {
        RuntimeContext context;
        const auto pump = buildIndustrial("Pump");
        pump->attach(&context);
        pump->setReading(1);
        // The phase counts in turns and the drawing wants degrees, so a phase of 0.25 would be
        // written as 90.
        QCOMPARE(filled(*pump).value("spin"), industrial::generalNumber(pump->phase() * 360, 12));
        QCOMPARE(pump->svgDrivers().value("phase"), pump->phase());
    }

    void driversFollowTheReading_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("reading");
        QTest::addColumn<QStringList>("on");
        QTest::addColumn<QStringList>("off");
        // With twelve segments and a range from 0 to 12, one unit of the reading is one segment,
        // which makes the expected lists easy to work out.
        const QJsonObject range{{"minimum", 0}, {"maximum", 12}};
        // The value sits right on a segment boundary: the first segment is on, the second is off,
        // and partial is still above zero.
        QTest::newRow("level exactly 1/12") << "MagneticLevelGauge" << range << QVariant(1) << QStringList{"seg1", "partial", "positive", "known"}
                                            << QStringList{"seg2", "zero", "negative"};
        QTest::newRow("level half") << "MagneticLevelGauge" << range << QVariant(6)
                                    << QStringList{"seg1", "seg2", "seg3", "seg4", "seg5", "seg6", "state6"}
                                    << QStringList{"seg7", "seg8", "seg9", "seg10", "seg11", "seg12", "bit0"};
        // The state drivers need a whole number, so none is on for 3.5. The bit drivers cut the
        // fraction off first: 3 is binary 11, which sets bits 0 and 1.
        QTest::newRow("state 3.5") << "MagneticLevelGauge" << range << QVariant(3.5) << QStringList{"bit0", "bit1"}
                                   << QStringList{"state0", "state1", "state2", "state3", "state4", "state5", "state6", "state7"};
        QTest::newRow("5.9 truncates to bits 0 and 2") << "MagneticLevelGauge" << range << QVariant(5.9) << QStringList{"bit0", "bit2"}
                                                       << QStringList{"bit1", "bit3", "state5"};
        // The wide range keeps 256 and -1 inside the scale, so the missing bits come from the
        // value itself and not from the range. Read as two's complement, -1 would set all eight
        // bits.
        const QJsonObject wide{{"minimum", -1000}, {"maximum", 1000}};
        QTest::newRow("256 sets no bit") << "MagneticLevelGauge" << wide << QVariant(256) << QStringList{"known"}
                                         << QStringList{"bit0", "bit1", "bit2", "bit3", "bit4", "bit5", "bit6", "bit7"};
        QTest::newRow("-1 sets no bit") << "MagneticLevelGauge" << wide << QVariant(-1) << QStringList{"negative"}
                                        << QStringList{"bit0", "bit1", "bit2", "bit3", "bit4", "bit5", "bit6", "bit7"};
        // The scale has no width, so the level cannot be worked out as a share of it. The reading
        // still counts as known, but the level and the segments stay at zero.
        const QJsonObject flat{{"minimum", 5}, {"maximum", 5}};
        QTest::newRow("minimum equals maximum") << "MagneticLevelGauge" << flat << QVariant(7) << QStringList{"known"}
                                                << QStringList{"seg1", "seg12", "partial", "level"};
        QTest::newRow("zero") << "MagneticLevelGauge" << range << QVariant(0) << QStringList{"zero", "state0", "known"}
                              << QStringList{"seg1", "partial", "positive", "bit0"};
        const QJsonObject limits{{"showLimits", true}, {"lowLimit", 20}, {"highLimit", 80}};
        // Both limits are inclusive: a reading equal to the limit already raises its alarm.
        QTest::newRow("exactly the low limit") << "Tank" << limits << QVariant(20) << QStringList{"lowAlarm", "limitsOn"} << QStringList{"highAlarm"};
        QTest::newRow("exactly the high limit") << "Tank" << limits << QVariant(80) << QStringList{"highAlarm"} << QStringList{"lowAlarm"};
        // A missing reading must not pass for 0, so zero and state0 are off along with known. The
        // drivers that come from the properties stay on, elbow among them even for a tank.
        QTest::newRow("no reading") << "Tank" << limits << QVariant() << QStringList{"limitsOn", "elbow"}
                                    << QStringList{"known", "lowAlarm", "state0", "zero", "pistonKnown", "meniscus"};
    }
    void driversFollowTheReading()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, reading);
        QFETCH(QStringList, on);
        QFETCH(QStringList, off);
        RuntimeContext context;
        const auto widget = buildIndustrial(type, properties);
        widget->attach(&context);
        if (reading.isValid())
            widget->setReading(reading);
        QVERIFY(widget->reading().has_value() == reading.isValid());
        const QHash<QString, double> drivers = widget->svgDrivers();
        for (const QString &name : on)
            QVERIFY2(drivers.value(name) > 0, qPrintable(name));
        for (const QString &name : off)
            QVERIFY2(drivers.contains(name) && drivers.value(name) == 0, qPrintable(name));
    }

    void everyDriverIsAlwaysPresent()
    {
        QStringList names{"level", "meniscus", "partial", "magnitude", "phase", "known", "active", "positive",
                          "negative", "zero", "limitsOn", "lowMark", "highMark", "lowAlarm", "highAlarm",
                          "straight", "elbow", "mirrored", "thickness", "pistonKnown"};
        for (int i = 0; i < 8; ++i)
            names << QStringLiteral("state%1").arg(i) << QStringLiteral("bit%1").arg(i);
        for (int i = 1; i <= 12; ++i)
            names << QStringLiteral("seg%1").arg(i);
        RuntimeContext context;
        const auto widget = buildIndustrial("Thermometer");
        widget->attach(&context);
        const QHash<QString, double> drivers = widget->svgDrivers();
        // Comparing the number as well as the names catches drivers that were added without being
        // listed here. The list has 20 single names, 16 states and bits, and 12 segments, 48
        // together.
        QCOMPARE(drivers.size(), names.size());
        for (const QString &name : names)
            QVERIFY2(drivers.contains(name), qPrintable(name));
    }

    void textsAreFormattedAndEscaped_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<QVariant>("reading");
        QTest::addColumn<QString>("placeholder");
        QTest::addColumn<QString>("expected");
        const QVariant none;
        // The angle is written with 17 significant digits, unlike the texts meant for reading.
        QTest::newRow("degrees 12.3") << "SteeringAngle" << QJsonObject{} << QVariant(12.3) << "degrees" << "12.300000000000001";
        QTest::newRow("degrees -35") << "SteeringAngle" << QJsonObject{} << QVariant(-35) << "degrees" << "-35";
        QTest::newRow("degrees without reading") << "SteeringAngle" << QJsonObject{} << none << "degrees" << "0";
        // The size is 180 divided by the number of characters, held at 28. Four characters would
        // allow 45 and get 28; the seven of 1234.56 get 180 / 7. That row raises the maximum so
        // that the reading lies on the scale.
        QTest::newRow("pressure size 0.64") << "PressureGauge" << QJsonObject{} << QVariant(0.64) << "readingSize" << "28";
        QTest::newRow("pressure size 1234.56") << "PressureGauge" << QJsonObject{{"maximum", 5000}} << QVariant(1234.56) << "readingSize" << "25.7142857143";
        QTest::newRow("pressure reading") << "PressureGauge" << QJsonObject{} << QVariant(0.64) << "reading" << "0.64";
        // The number of decimals is held between 0 and 6, so -3 rounds 0.64 to 1.
        QTest::newRow("decimals clamp high") << "PressureGauge" << QJsonObject{{"decimals", 9}} << QVariant(0.64) << "reading" << "0.640000";
        QTest::newRow("decimals clamp low") << "PressureGauge" << QJsonObject{{"decimals", -3}} << QVariant(0.64) << "reading" << "1";
        QTest::newRow("reading without value") << "PressureGauge" << QJsonObject{} << none << "reading" << "—";
        // The values are read from the document's source, so the expected text is the escaped form
        // and not what a reader of the picture sees.
        QTest::newRow("unit escaped") << "PressureGauge" << QJsonObject{{"unit", "<b>&\""}} << none << "unit" << "&lt;b&gt;&amp;&quot;";
        // Scale labels have six significant digits.
        QTest::newRow("min label") << "Thermometer" << QJsonObject{{"minimum", -20.1234567}} << none << "minLabel" << "-20.1235";
        QTest::newRow("max label") << "Thermometer" << QJsonObject{} << none << "maxLabel" << "150";
        // One turn is 1024 counts. -256 is a quarter turn back and is brought into the positive
        // range as 270; 1536 is one and a half turns, which leaves 180.
        QTest::newRow("encoder -256") << "RotaryEncoder" << QJsonObject{} << QVariant(-256) << "encoderAngle" << "270";
        QTest::newRow("encoder 1536") << "RotaryEncoder" << QJsonObject{} << QVariant(1536) << "encoderAngle" << "180";
        QTest::newRow("encoder without reading") << "RotaryEncoder" << QJsonObject{} << none << "encoderAngle" << "0";
        // A direction needs two counts to compare, so after the first one neither lamp is lit.
        QTest::newRow("encoder first count forward") << "RotaryEncoder" << QJsonObject{} << QVariant(5) << "forwardOn" << "0";
        QTest::newRow("encoder first count reverse") << "RotaryEncoder" << QJsonObject{} << QVariant(5) << "reverseOn" << "0";
        // The supply's reading is a map with several fields. Voltage is shown with two decimals
        // and current with three, and the mode picks which of the two lamps is lit.
        const QVariant supply = QVariantMap{{"voltage", 12}, {"current", 0.425}, {"mode", "CV"}};
        QTest::newRow("supply voltage") << "DcPowerSupply" << QJsonObject{} << supply << "voltageText" << "12.00";
        QTest::newRow("supply current") << "DcPowerSupply" << QJsonObject{} << supply << "currentText" << "0.425";
        QTest::newRow("supply cv") << "DcPowerSupply" << QJsonObject{} << supply << "cvOn" << "1";
        QTest::newRow("supply cc") << "DcPowerSupply" << QJsonObject{} << supply << "ccOn" << "0";
        QTest::newRow("no supply voltage") << "DcPowerSupply" << QJsonObject{} << none << "voltageText" << "—";
        QTest::newRow("no supply current") << "DcPowerSupply" << QJsonObject{} << none << "currentText" << "—";
        QTest::newRow("no supply cv") << "DcPowerSupply" << QJsonObject{} << none << "cvOn" << "0";
        QTest::newRow("no supply cc") << "DcPowerSupply" << QJsonObject{} << none << "ccOn" << "0";
        QTest::newRow("byte mode uses the sample text") << "I2cAddress" << QJsonObject{} << QVariant(0x48) << "reading" << "0x48";
    }
    void textsAreFormattedAndEscaped()
    {
        QFETCH(QString, type);
        QFETCH(QJsonObject, properties);
        QFETCH(QVariant, reading);
        QFETCH(QString, placeholder);
        QFETCH(QString, expected);
        RuntimeContext context;
        const auto widget = buildIndustrial(type, properties);
        QVERIFY(widget);
        widget->attach(&context);
        if (reading.isValid())
            widget->applyBoundValue(reading, BindingEntry());
        // Shows that the value was accepted. Without this a refused reading could pass wherever
        // the expected text equals the one for no reading.
        QCOMPARE(widget->reading().has_value(), reading.isValid());
        QCOMPARE(filled(*widget).value(placeholder), expected);
    }

    void theEncoderLampsFollowTheDirection()
    {
        RuntimeContext context;
        const auto encoder = buildIndustrial("RotaryEncoder");
        encoder->attach(&context);
        encoder->applyBoundValue(5, BindingEntry());
        // The direction comes from the difference to the previous count: 5 to 9 is forward, and 9
        // to 2 further down is reverse and must also switch the forward lamp off.
        encoder->applyBoundValue(9, BindingEntry());
        QCOMPARE(filled(*encoder).value("forwardOn"), QStringLiteral("1"));
        QCOMPARE(filled(*encoder).value("reverseOn"), QStringLiteral("0"));
        encoder->applyBoundValue(2, BindingEntry());
        QCOMPARE(filled(*encoder).value("forwardOn"), QStringLiteral("0"));
        QCOMPARE(filled(*encoder).value("reverseOn"), QStringLiteral("1"));
    }

    void theBatteryChargeColourReplacesGreen_data()
    {
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QVariant>("reading");
        QTest::addColumn<QString>("normal");
        QTest::addColumn<QString>("expected");
        // Both thresholds are inclusive: 20 still takes the low colour and 50 still the warning
        // colour.
        QTest::newRow("at the low threshold") << true << QVariant(20) << "#3dbd84" << "#112233";
        QTest::newRow("warning") << true << QVariant(35) << "#3dbd84" << "#445566";
        QTest::newRow("at the warning threshold") << true << QVariant(50) << "#3dbd84" << "#445566";
        QTest::newRow("normal by name") << true << QVariant(80) << "red" << "#ff0000";
        QTest::newRow("upper-case hex") << true << QVariant(80) << "#ABCDEF" << "#abcdef";
        // A colour that cannot be read leaves the drawing's own green in place. The same green is
        // used when the option is off and when there is no reading, so a battery without data does
        // not claim any charge state.
        QTest::newRow("invalid colour") << true << QVariant(80) << "no colour" << "#3dbd84";
        QTest::newRow("option off") << false << QVariant(20) << "red" << "#3dbd84";
        QTest::newRow("no reading") << true << QVariant() << "red" << "#3dbd84";
    }
    void theBatteryChargeColourReplacesGreen()
    {
        QFETCH(bool, enabled);
        QFETCH(QVariant, reading);
        QFETCH(QString, normal);
        QFETCH(QString, expected);
        RuntimeContext context;
        const auto battery = buildIndustrial("TractionBattery", {{"chargeColors", enabled}, {"chargeLow", 20}, {"chargeWarning", 50},
                                                       {"chargeLowColor", "#112233"}, {"chargeWarningColor", "#445566"},
                                                       {"chargeNormalColor", normal}});
        battery->attach(&context);
        if (reading.isValid())
            battery->setReading(reading);
        QCOMPARE(filled(*battery).value("green"), expected);
    }

    void thePaletteFollowsThemeAndAccent()
    {
        // Starts from the light theme whatever the user's setting is, and takes back the theme and
        // the accent set below even when a comparison ends the test early.
        ThemeAndAccentScope scope(LumoraQt::Theme::Light);
        LumoraQt::ThemeManager::instance()->setAccentColor(QColor("#0A6CFF"));
        const auto gauge = buildIndustrial("DifferentialPressureGauge");
        const QHash<QString, QString> light = filled(*gauge);
        QCOMPARE(light.value("accent"), QStringLiteral("#0a6cff"));
        // The same widget is kept over the change, so the test also shows that the palette is not
        // fixed when the widget is built.
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        const QHash<QString, QString> dark = filled(*gauge);
        // The kit lightens the accent for dark surfaces; the drawing takes it as the kit gives it.
        const QString darkAccent = accentColor().name();
        QCOMPARE(darkAccent, darkAccent.toLower());
        const QHash<QString, QPair<QString, QString>> expected{{"ink", {"#273549", "#e8edf4"}},
                                                               {"edge", {"#708297", "#718198"}},
                                                               {"muted", {"#64748b", "#a4b3c5"}},
                                                               {"body", {"#dbe4ed", "#39495e"}},
                                                               {"surface", {"#f4f7fa", "#172332"}},
                                                               {"accent", {"#0a6cff", darkAccent}}};
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            if (!light.contains(it.key()))
                continue; // this drawing does not use the colour
            QCOMPARE(light.value(it.key()), it.value().first);
            QCOMPARE(dark.value(it.key()), it.value().second);
        }
        // The loop skips colours the drawing lacks, so without this line a template that lost its
        // placeholders could pass with hardly anything compared.
        QVERIFY(light.contains("ink") && light.contains("surface"));
    }

    void everyCatalogueDrawingRendersCleanly_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("dark");
        for (const QJsonValue &entry : industrialCatalog()) {
            // The timing chart has a catalogue entry too, but it is built as a
            // DigitalTimingChartWidget and gets no row here.
            const QString type = entry.toObject().value("type").toString();
            if (type == WidgetType::DigitalTimingChart)
                continue;
            QTest::addRow("%s light", qPrintable(type)) << type << false;
            QTest::addRow("%s dark", qPrintable(type)) << type << true;
        }
    }
    void everyCatalogueDrawingRendersCleanly()
    {
        QFETCH(QString, type);
        QFETCH(bool, dark);
        ThemeAndAccentScope scope(dark ? LumoraQt::Theme::Dark : LumoraQt::Theme::Light);
        const QJsonObject entry = industrialDefinition(type);
        const IndustrialCapabilities capabilities = industrialCapabilities(type, {});
        // A failing check inside a lambda returns from the lambda and not from the test, so the
        // states after it are still tried. The text in where names the type and state in each
        // message.
        const auto check = [&](IndustrialWidget &widget, const char *what) {
            const QString where = type + QLatin1Char(' ') + QLatin1StringView(what);
            // Installed before the document is made, so messages from parsing and from painting
            // both land in the list.
            SvgWarnings warnings;
            const QByteArray document = widget.renderedSvg();
            QVERIFY2(!document.contains("{{"), qPrintable(where));
            QSvgRenderer renderer(document);
            QVERIFY2(renderer.isValid(), qPrintable(where));
            const QImage image = widget.grab().toImage();
            QVERIFY2(warnings.messages.isEmpty(), qPrintable(where + QLatin1Char(' ') + warnings.messages.join(' ')));
            // Something of the drawing differs from the bare background inside the picture area.
            const QRgb background = image.pixel(1, 1);
            bool drawn = false;
            for (int y = 6; y < image.height() - 6 && !drawn; ++y) {
                for (int x = 6; x < image.width() - 6 && !drawn; ++x)
                    drawn = image.pixel(x, y) != background;
            }
            QVERIFY2(drawn, qPrintable(where));
        };
        // Without title and value line, any pixel that differs inside the searched area belongs to
        // the picture.
        const QJsonObject plain{{"showTitle", false}, {"showValue", false}};

        // Not attached to a context, so it draws the sample meant for the designer.
        const auto design = buildIndustrial(type, plain);
        check(*design, "design sample");

        RuntimeContext context;
        const auto live = buildIndustrial(type, plain);
        live->attach(&context);
        check(*live, "no reading");
        // A structured type takes its reading as one compound value, so the numeric steps of the
        // other branch do not apply and the value from the catalogue is used.
        if (capabilities.structured) {
            live->setReading(entry.value("value").toVariant());
            QVERIFY2(live->reading().has_value(), qPrintable(type));
            check(*live, "catalogue value");
        } else {
            const auto feed = [&](double value, const char *what) {
                // A type may refuse a number. The check is skipped when the widget holds no
                // reading after the attempt.
                live->setReading(value);
                if (live->reading())
                    check(*live, what);
            };
            feed(live->svgDrivers().contains("level") ? entry.value("minimum").toDouble() : 0, "minimum");
            // An entry without a maximum is tried with 100.
            feed(entry.value("maximum").toDouble(100), "maximum");
            // State readings are indexes into the labels, starting at 0.
            for (qsizetype i = 0; i < capabilities.stateLabels.size(); ++i)
                feed(double(i), "state");
            feed(capabilities.sampleValue, "sample");
        }
        // Comes last, so the expired picture is drawn over whatever reading was accepted before.
        live->setBindingStatus(HmiWidget::BindingStatus::Expired);
        check(*live, "expired");
    }

    void aHugeCellReadingRendersOnlyItsFirstCells()
    {
        RuntimeContext context;
        const auto matrix = buildIndustrial("BmsCellMatrix", {{"title", "MMMM"}});
        matrix->attach(&context);
        QVariantList many;
        // The values repeat every 97 cells, from 3.00 to 3.96, so they differ without leaving a
        // plausible range.
        for (int i = 0; i < 100000; ++i)
            many << 3.0 + (i % 97) * 0.01;
        matrix->setReading(many);
        QVERIFY(matrix->reading().has_value());
        const QByteArray document = matrix->renderedSvg();
        // The angle brackets make the search match a complete label. C512 proves that the last
        // permitted cell is drawn, and the missing C513 proves that the document does not grow
        // with the reading.
        QVERIFY(document.contains(">C512<"));
        QVERIFY(!document.contains(">C513<"));
        QVERIFY(QSvgRenderer(document).isValid());
    }

    void aTinyWidgetStillDrawsBothLines()
    {
        const auto widget = buildIndustrial("Thermometer", {{"title", "MMMM"}, {"showTitle", true}, {"showValue", true}});
        // Smaller than the two text lines and a picture need together, so space has to be shared
        // out.
        widget->resize(60, 40);
        const QImage image = widget->grab().toImage();
        const QRgb background = image.pixel(0, 0);
        const auto inkInRows = [&](int from, int to) {
            int count = 0;
            // The lower bound of the range is cut to the image height, so a band may reach past
            // the bottom edge.
            for (int y = from; y < std::min(to, image.height()); ++y)
                for (int x = 0; x < image.width(); ++x)
                    count += image.pixel(x, y) != background;
            return count;
        };
        // The upper band must hold ink from the title and the lower one ink from the value. The
        // widget is not attached, so its design sample supplies the value.
        QVERIFY(inkInRows(4, 26) > 0);
        QVERIFY(inkInRows(31, 40) > 0);
    }

    void theCentredLayoutKeepsThePictureWhole()
    {
        const QJsonObject bare{{"showTitle", false}, {"showValue", false}};
        // The title is a single blank: it counts as shown and takes part in the layout but leaves
        // no ink. A difference between the images can thus come just from the picture being moved
        // or scaled.
        const QJsonObject centred{{"showTitle", true}, {"title", " "}, {"showValue", false}, {"textLayout", "中心偏移"}};
        const QJsonObject around{{"showTitle", true}, {"title", " "}, {"showValue", false}, {"textLayout", "图形周围"}};
        const QImage plain = buildIndustrial("Tank", bare)->grab().toImage();
        // In the centred layout the text lies over the picture and takes no room from it, so the
        // image has to match the one without a title pixel for pixel. In the layout around the
        // picture the title line does take room.
        QCOMPARE(buildIndustrial("Tank", centred)->grab().toImage(), plain);
        QVERIFY(buildIndustrial("Tank", around)->grab().toImage() != plain);
    }

    void anExpiredPictureIsDrawnAtSixtyPercent()
    {
        RuntimeContext context;
        // The value line is on from the start. Expiry shows it even when it is hidden, and a line
        // appearing between the two grabs would move the picture away from the sampled pixel.
        const auto tank = buildIndustrial("Tank", {{"showTitle", false}, {"showValue", true}});
        tank->attach(&context);
        // A nearly full tank gives a large area of liquid to find a pixel in.
        tank->setReading(95);
        const QImage live = tank->grab().toImage();
        const QRgb background = live.pixel(0, 0);
        const QRgb liquid = qRgb(0x29, 0xa9, 0xd6);
        QPoint at(-1, -1);
        for (int y = 0; y < live.height() && at.x() < 0; ++y)
            for (int x = 0; x < live.width() && at.x() < 0; ++x)
                if (live.pixel(x, y) == liquid && live.pixel(x + 1, y) == liquid && live.pixel(x, y + 1) == liquid)
                    at = QPoint(x, y);
        QVERIFY(at.x() >= 0);
        tank->setBindingStatus(HmiWidget::BindingStatus::Expired);
        const QRgb stale = tank->grab().toImage().pixel(at);
        // Each layer fades on its own, so the faded tank body under the liquid shifts it a little.
        const auto blended = [](int over, int under) { return 0.6 * over + 0.4 * under; };
        QVERIFY(std::abs(qRed(stale) - blended(0x29, qRed(background))) <= 4);
        QVERIFY(std::abs(qGreen(stale) - blended(0xa9, qGreen(background))) <= 4);
        QVERIFY(std::abs(qBlue(stale) - blended(0xd6, qBlue(background))) <= 4);
    }

    void theValueLineShowsWhatTheStateCalls_data()
    {
        QTest::addColumn<bool>("showValue");
        QTest::addColumn<bool>("expired");
        QTest::addColumn<bool>("lineDrawn");
        QTest::newRow("shown") << true << false << true;
        // An expired widget shows its value line even with the option off, so the state cannot be
        // missed.
        QTest::newRow("hidden but expired") << false << true << true;
    }
    void theValueLineShowsWhatTheStateCalls()
    {
        QFETCH(bool, showValue);
        QFETCH(bool, expired);
        QFETCH(bool, lineDrawn);
        RuntimeContext context;
        const auto widget = buildIndustrial("Tank", {{"showTitle", false}, {"showValue", showValue}});
        widget->attach(&context);
        widget->setReading(50);
        if (expired)
            widget->setBindingStatus(HmiWidget::BindingStatus::Expired);
        const QImage image = widget->grab().toImage();
        const QRgb background = image.pixel(0, 0);
        int ink = 0;
        // The strip of 16 rows near the bottom edge holds the value line; the last 4 rows are left
        // out. In a widget 110 high these are rows 90 to 105 at a pixel ratio of 1.
        for (int y = image.height() - 20; y < image.height() - 4; ++y)
            for (int x = 0; x < image.width(); ++x)
                ink += image.pixel(x, y) != background;
        QCOMPARE(ink > 0, lineDrawn);
    }
};

TMSL_TEST_MAIN(TestIndustrialRender)

#include "tst_industrial_render.moc"
