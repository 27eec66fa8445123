/*
 * Pins down widget descriptions and the registry that holds them: lookup by type, grouping by
 * category, default properties, help texts and category titles. Most slots build their own small
 * registry from hand-made descriptions, so they don't depend on the built-in widgets. One slot
 * also walks the built-in registry and compares its defaults with ones rebuilt from the
 * definitions. Lookups return pointers, which are checked before use where a null would end the
 * run.
 */
#include "core/catalog/widget_meta.h"
#include "core/text/translation.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;

namespace {

// Fields other than type and category keep their defaults, so a test sets just what it is about.
// The type is read as Latin-1 and must stay within that range.
WidgetMeta meta(const char *type, WidgetCategory category)
{
    WidgetMeta m;
    m.type = QString::fromLatin1(type);
    m.category = category;
    return m;
}

} // namespace

class TstWidgetRegistry : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaultDescription()
    {
        // These are the values a description has when its author sets nothing, so changing one
        // alters each description that relies on it.
        const WidgetMeta m;
        QCOMPARE(m.width, 120);
        QCOMPARE(m.height, 40);
        QCOMPARE(m.minWidth, 30);
        QCOMPARE(m.minHeight, 20);
        QVERIFY(m.resizable);
        QVERIFY(!m.container);
        QVERIFY(m.defaultProperties().isEmpty());
    }

    // Type names are compared whole and with case, so a prefix or a lower-case spelling finds
    // nothing. Of two entries with one type, the earlier is returned.
    void findIsExactAndFirstWins()
    {
        WidgetMeta first = meta("PushButton", WidgetCategory::Basic);
        first.displayName = QStringLiteral("first");
        WidgetMeta second = meta("PushButton", WidgetCategory::Basic);
        second.displayName = QStringLiteral("second");
        const WidgetRegistry registry({first, second, meta("Label", WidgetCategory::Display)});
        QVERIFY(registry.find(u"PushButton"));
        QCOMPARE(registry.find(u"PushButton")->displayName, QStringLiteral("first"));
        QVERIFY(!registry.find(u"pushbutton"));
        QVERIFY(!registry.find(u""));
        QVERIFY(!registry.find(u"Push"));
    }

    void categoriesInFirstAppearanceOrder()
    {
        const WidgetRegistry registry({meta("A", WidgetCategory::Display), meta("B", WidgetCategory::Basic),
                                       meta("C", WidgetCategory::Display), meta("D", WidgetCategory::Chart)});
        // The order is that of first appearance: Display, Basic, Display, Chart gives three
        // categories with Display first. The extra parentheses keep the commas inside the braces
        // from splitting the macro's arguments.
        QCOMPARE(registry.categories(),
                 (QList<WidgetCategory>{WidgetCategory::Display, WidgetCategory::Basic, WidgetCategory::Chart}));
        // Within a category the registry's order is kept, though B stands between A and C.
        const auto display = registry.byCategory(WidgetCategory::Display);
        QCOMPARE(display.size(), 2);
        QCOMPARE(display.at(0)->type, QStringLiteral("A"));
        QCOMPARE(display.at(1)->type, QStringLiteral("C"));
        QVERIFY(registry.byCategory(WidgetCategory::Embedded).isEmpty());
    }

    // A repeated key is resolved in two ways. The lookup stops at the first definition and gives
    // "a", while the defaults are filled in order, so the later "b" overwrites it.
    void propLookupAndDefaults()
    {
        WidgetMeta m = meta("X", WidgetCategory::Basic);
        PropDef text;
        text.key = QStringLiteral("text");
        text.defaultValue = QStringLiteral("a");
        PropDef again = text;
        again.defaultValue = QStringLiteral("b");
        PropDef count;
        count.key = QStringLiteral("count");
        count.kind = PropKind::Integer;
        count.defaultValue = 3;
        m.props = {text, count, again};
        QCOMPARE(m.prop(u"text")->defaultValue, QJsonValue(QStringLiteral("a")));
        QVERIFY(!m.prop(u"Text"));
        QCOMPARE(m.defaultProperties(),
                 (QJsonObject{{QStringLiteral("text"), QStringLiteral("b")}, {QStringLiteral("count"), 3}}));
    }

    // The registry's entries keep their defaults built; a copy whose definitions change, in place or
    // replaced, gives the defaults of what it now holds.
    void registryDefaultsFollowTheDefinitions()
    {
        WidgetMeta m = meta("X", WidgetCategory::Basic);
        PropDef text;
        text.key = QStringLiteral("text");
        text.defaultValue = QStringLiteral("a");
        m.props = {text};
        const WidgetRegistry registry({m});
        const WidgetMeta *entry = registry.find(u"X");
        QVERIFY(entry);
        QCOMPARE(entry->defaultProperties(), (QJsonObject{{QStringLiteral("text"), QStringLiteral("a")}}));
        // Reading twice must give equal objects, so taking the defaults may not use up or alter
        // what is kept.
        QCOMPARE(entry->defaultProperties(), entry->defaultProperties());

        // The copy starts from an entry whose defaults were already read, so it would show "a" if
        // it trusted them after the edit.
        WidgetMeta changed = *entry;
        changed.props[0].defaultValue = QStringLiteral("b");
        QCOMPARE(changed.defaultProperties(), (QJsonObject{{QStringLiteral("text"), QStringLiteral("b")}}));
        WidgetMeta grown = *entry;
        PropDef count;
        count.key = QStringLiteral("count");
        count.defaultValue = 3;
        grown.props.append(count);
        QCOMPARE(grown.defaultProperties(),
                 (QJsonObject{{QStringLiteral("text"), QStringLiteral("a")}, {QStringLiteral("count"), 3}}));
        WidgetMeta emptied = *entry;
        emptied.props.clear();
        QVERIFY(emptied.defaultProperties().isEmpty());
        WidgetMeta replaced = *entry;
        replaced.props = {count};
        QCOMPARE(replaced.defaultProperties(), (QJsonObject{{QStringLiteral("count"), 3}}));
        // None of the four copies may write through to the entry they were taken from, even though
        // Qt lists share their data until one is changed.
        QCOMPARE(entry->defaultProperties(), (QJsonObject{{QStringLiteral("text"), QStringLiteral("a")}}));

        // The expected object is rebuilt by inserting in definition order, which applies the same
        // last-one-wins rule to repeated keys as above.
        for (const WidgetMeta &builtin : WidgetRegistry::instance().all()) {
            QJsonObject fresh;
            for (const PropDef &def : builtin.props)
                fresh.insert(def.key, def.defaultValue);
            QCOMPARE(builtin.defaultProperties(), fresh);
        }
    }

    void withHelpCopiesEverythingElse()
    {
        PropDef def;
        def.key = QStringLiteral("targets");
        def.kind = PropKind::Rows;
        def.columns = {{QStringLiteral("label"), QStringLiteral("名称")}};
        def.help = QStringLiteral("old");
        const PropDef helped = def.withHelp("tcp.targets");
        QCOMPARE(helped.help, QStringLiteral("tcp.targets"));
        // A null help key clears the text; it doesn't keep the old one.
        PropDef cleared = def.withHelp(nullptr);
        QVERIFY(cleared.help.isEmpty());
        // Putting the old help back leaves the remaining fields as the only possible difference,
        // so the equality proves that kind, key and columns were copied.
        cleared.help = def.help;
        QVERIFY(cleared == def);
    }

    void categoryTitles_data()
    {
        // The category travels as a plain number so that rows can lie outside the enumeration: 10,
        // one past the embedded category, and -1 both give an empty title.
        QTest::addColumn<int>("category");
        QTest::addColumn<QString>("title");
        QTest::newRow("basic") << 0 << QStringLiteral("基础控件");
        QTest::newRow("diy") << 8 << QStringLiteral("电子 DIY");
        QTest::newRow("embedded") << 9 << QStringLiteral("嵌入式");
        QTest::newRow("above") << 10 << QString();
        QTest::newRow("below") << -1 << QString();
    }
    void categoryTitles()
    {
        QFETCH(int, category);
        QFETCH(QString, title);
        QCOMPARE(categoryTitle(WidgetCategory(category)), title);
    }
};

TMSL_TEST_APPLESS_MAIN(TstWidgetRegistry)
#include "tst_widget_registry.moc"
