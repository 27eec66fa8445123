/*
 * Checks how configuration items correct what they are given, when they announce a change and how
 * the shared registry keeps track of them. An item joins the registry on construction under
 * "group.name" and leaves it on destruction; in between, the registry passes on its changes and
 * turns it into JSON and back. The items are local to each test, so they unregister themselves
 * when the test ends.
 */
#include "kit/config_item.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace LumoraQt;

class TstConfigItem : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    // The item in these rows has the default 50 and the range 0 to 100. Numbers outside go to the
    // nearer bound, also when given as text, while input that is no number goes to the default.
    void rangeItemClamps_data()
    {
        QTest::addColumn<QVariant>("input");
        QTest::addColumn<int>("stored");
        QTest::newRow("above") << QVariant(150) << 100;
        QTest::newRow("negative text") << QVariant(QStringLiteral("-5")) << 0;
        QTest::newRow("not a number") << QVariant(QStringLiteral("many")) << 50;
        QTest::newRow("inside") << QVariant(70) << 70;
        // 2 to the power of 40 cut down to 32 bits would be 0 and look valid. Expecting 100 proves
        // that the range is applied before the value is narrowed to int.
        QTest::newRow("beyond int") << QVariant(qint64(1) << 40) << 100;
        QTest::newRow("huge real") << QVariant(1e300) << 100;
        // NaN compares false with both bounds, so clamping alone would let it through; it needs
        // its own check.
        QTest::newRow("not finite") << QVariant(qQNaN()) << 50;
    }
    void rangeItemClamps()
    {
        QFETCH(QVariant, input);
        QFETCH(int, stored);
        RangeConfigItem item(QStringLiteral("range"), QStringLiteral("clamps"), 50, 0, 100);
        item.setValue(input);
        QCOMPARE(item.value(), QVariant(stored));
    }

    void rangeMinimumWinsOverMaximum()
    {
        // With the bounds inverted, the minimum is applied last: 7 is cut to 5 and then raised to
        // 10. Any input therefore ends at 10. std::clamp would be undefined for such bounds.
        RangeConfigItem item(QStringLiteral("range"), QStringLiteral("inverted"), 7, 10, 5);
        QCOMPARE(item.value(), QVariant(10));
        item.setValue(1);
        QCOMPARE(item.value(), QVariant(10));
        item.setValue(100);
        QCOMPARE(item.value(), QVariant(10));
    }

    void optionsItemPicksAnOption()
    {
        // The default 5 is not in the list, so the item starts at the first option, 0. Choosing 2
        // and then falling back from 7 to 0 are two real changes, hence two signals.
        OptionsConfigItem item(QStringLiteral("options"), QStringLiteral("pick"), 5, {0, 1, 2});
        QCOMPARE(item.value(), QVariant(0));
        QSignalSpy spy(&item, &ConfigItem::valueChanged);
        item.setValue(2);
        QCOMPARE(item.value(), QVariant(2));
        item.setValue(7);
        QCOMPARE(item.value(), QVariant(0));
        QCOMPARE(spy.count(), 2);

        // An empty list means no restriction, so even text is accepted where the default is a
        // number.
        OptionsConfigItem open(QStringLiteral("options"), QStringLiteral("open"), 5, {});
        open.setValue(QStringLiteral("anything"));
        QCOMPARE(open.value(), QVariant(QStringLiteral("anything")));
    }

    void colorItemAcceptsColourTexts()
    {
        const QColor fallback(Qt::blue);
        ColorConfigItem item(QStringLiteral("colors"), QStringLiteral("accent"), fallback);
        item.setValue(QStringLiteral("\u0023009faa"));
        QCOMPARE(item.value().value<QColor>(), QColor(0x00, 0x9f, 0xaa));
        item.setValue(QStringLiteral("no colour"));
        QCOMPARE(item.value().value<QColor>(), fallback);
        // Moves the item away from its default, so that the invalid colour after it has something
        // to undo.
        item.setValue(QColor(Qt::green));
        item.setValue(QColor());
        QCOMPARE(item.value().value<QColor>(), fallback);
        item.setValue(42);
        QCOMPARE(item.value().value<QColor>(), fallback);
    }

    void sameValueEmitsNothing()
    {
        ConfigItem item(QStringLiteral("plain"), QStringLiteral("same"), true);
        QSignalSpy spy(&item, &ConfigItem::valueChanged);
        // Setting the stored value or resetting an item already at its default is silent. The
        // later change to false and the reset back to true count one each.
        item.setValue(true);
        QCOMPARE(spy.count(), 0);
        item.reset();
        QCOMPARE(spy.count(), 0);
        item.setValue(false);
        item.reset();
        QCOMPARE(spy.count(), 2);
        QCOMPARE(item.value(), QVariant(true));
    }

    void registryKeepsTheLatestItemPerKey()
    {
        ConfigItemRegistry *registry = ConfigItemRegistry::instance();
        QSignalSpy spy(registry, &ConfigItemRegistry::itemValueChanged);
        // Held by pointer so that the older item can be destroyed while the newer one with the
        // same key is still alive.
        auto first = std::make_unique<ConfigItem>(QStringLiteral("twin"), QStringLiteral("key"), 1);
        ConfigItem second(QStringLiteral("twin"), QStringLiteral("key"), 2);
        QCOMPARE(registry->item(QStringLiteral("twin.key")), &second);
        // The older item has lost the key but still reports its changes through the registry, with
        // itself as the first argument of the signal.
        first->setValue(10);
        second.setValue(20);
        QCOMPARE(spy.count(), 2);
        QCOMPARE(spy.at(0).at(0).value<ConfigItem *>(), first.get());
        QCOMPARE(spy.at(1).at(0).value<ConfigItem *>(), &second);
        // Destroying the older item must not drop the entry that now belongs to the newer one, so
        // removal has to compare the item and not just the key.
        first.reset();
        QCOMPARE(registry->item(QStringLiteral("twin.key")), &second);
    }

    void destroyedItemLeavesTheRegistry()
    {
        ConfigItemRegistry *registry = ConfigItemRegistry::instance();
        {
            ConfigItem item(QStringLiteral("short"), QStringLiteral("lived"), 1);
            QCOMPARE(registry->item(QStringLiteral("short.lived")), &item);
        }
        QCOMPARE(registry->item(QStringLiteral("short.lived")), nullptr);
        // With neither a group nor a name there is nothing to file the item under, so it stays out
        // of the registry.
        ConfigItem unnamed(QString(), QString(), 1);
        QVERIFY(!registry->items().contains(&unnamed));
    }

    void registryExportsAndLoads()
    {
        ConfigItemRegistry *registry = ConfigItemRegistry::instance();
        ConfigItem flag(QStringLiteral("Export"), QStringLiteral("Flag"), false);
        ColorConfigItem accent(QStringLiteral("Export"), QStringLiteral("Accent"), QColor(0x00, 0x9f, 0xaa));
        // An item with a group but no name sits directly at the root of the JSON instead of inside
        // a group object.
        RangeConfigItem level(QStringLiteral("ExportLevel"), QString(), 3, 0, 9);

        const QJsonObject exported = registry->toJson();
        const QJsonObject expected = QJsonDocument::fromJson(R"({
            "Export": {"Flag": false, "Accent": "\u0023ff009faa"},
            "ExportLevel": 3
        })").object();
        // Only the two keys of this test are compared, because the registry is shared and may hold
        // other items.
        QCOMPARE(exported.value(QStringLiteral("Export")), expected.value(QStringLiteral("Export")));
        QCOMPARE(exported.value(QStringLiteral("ExportLevel")), expected.value(QStringLiteral("ExportLevel")));

        QSignalSpy spy(registry, &ConfigItemRegistry::itemValueChanged);
        // The flag turns true and the level 12 is clamped to 9, which makes two signals. The
        // colour 17 is invalid and falls back to the default it already has, so it sends none.
        registry->loadFromJson(QJsonDocument::fromJson(R"({
            "Export": {"Flag": true, "Accent": 17},
            "ExportLevel": 12
        })").object());
        QCOMPARE(flag.value(), QVariant(true));
        QCOMPARE(accent.value().value<QColor>(), QColor(0x00, 0x9f, 0xaa));
        QCOMPARE(level.value(), QVariant(9));
        QCOMPARE(spy.count(), 2);

        // A missing key leaves its item alone, so the flag stays true. A present value of the
        // wrong type resets it: the empty object takes the level from 9 back to its default 3.
        registry->loadFromJson(QJsonDocument::fromJson(R"({"Export": {"Accent": "red"}, "ExportLevel": {}})").object());
        QCOMPARE(accent.value().value<QColor>(), QColor(Qt::red));
        QCOMPARE(flag.value(), QVariant(true));
        QCOMPARE(level.value(), QVariant(3));
    }
};

TMSL_TEST_MAIN(TstConfigItem)
#include "tst_config_item.moc"
