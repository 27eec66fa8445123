/*
 * Checks that Project::toJson() gives the same document with a ProjectJsonCache as without one.
 * Each test fills a cache with a first call, changes the widgets by editing, moving, adding,
 * removing or reading them again, and then calls toJson() with the same cache. The uncached walk
 * is the reference, so a stale answer shows as a byte difference or as a wrong document version.
 * Several tests then restore the first widgets, which catches a cache that is right about a change
 * but not about its reversal.
 */
#include "bench/project_fixture.h"
#include "core/document/project.h"
#include "core/document/project_json_cache.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Some tests call this a second time to get the starting widgets back. That works because
// bench::makeWidgets() is expected to give equal widgets on each call; with varying ones, the
// comparisons with the first document would fail.
Project benchmarkProject()
{
    Project project;
    project.widgets = bench::makeWidgets();
    project.logic = bench::makeLogic();
    return project;
}

// The Qt JSON classes are values, so toObject() hands out copies. A change therefore has to be
// written back twice, properties into the widget and the widget into the array. The index counts
// top-level widgets and must exist; a widget without properties gets them.
void setWidgetProperty(QJsonArray &widgets, qsizetype index, const QString &key, const QJsonValue &value)
{
    QJsonObject widget = widgets.at(index).toObject();
    QJsonObject properties = widget.value(QLatin1String("properties")).toObject();
    properties.insert(key, value);
    widget.insert(QStringLiteral("properties"), properties);
    widgets.replace(index, widget);
}

// Compares the written text, not just the values. QJsonObject keeps its keys sorted, so the order
// of insertion makes no difference: equal documents give equal bytes.
QByteArray bytes(const QJsonObject &document)
{
    return QJsonDocument(document).toJson(QJsonDocument::Compact);
}

} // namespace

class TstProjectJsonCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void cachedDocumentIsTheWalkedOne()
    {
        const Project project = benchmarkProject();
        ProjectJsonCache cache;
        // The reference is made without a cache. The calls after it cover an empty cache, a filled
        // one and a null pointer, which has to mean the plain walk.
        const QByteArray walked = bytes(project.toJson());
        QCOMPARE(bytes(project.toJson(&cache)), walked);
        // The second time every widget is answered from the cache.
        QCOMPARE(bytes(project.toJson(&cache)), walked);
        QCOMPARE(bytes(project.toJson(nullptr)), walked);
    }

    void changedWidgetShowsInTheNextDocument_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("key");
        // Values are JSON text: 14 is a number, and "" with its quotes is an empty string rather
        // than a missing value.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("version");
        // Top-level index 20 is widget w0; w3 writes a point, so it is saved with a send configuration.
        QTest::newRow("font size") << 27 << "fontSize" << QByteArray("14") << "1.4";
        QTest::newRow("point write loses its point") << 23 << "mbWritePoint" << QByteArray(R"("")") << "1.4";
        QTest::newRow("point write target") << 23 << "commandTargetId" << QByteArray(R"("ser1")") << "1.4";
        // The one edit in this table that changes the version: the expression lifts the document
        // from 1.4 to 1.5, so the cached version answer for this widget must be dropped along with
        // its JSON.
        QTest::newRow("send value expression") << 30 << "sendValueExpression" << QByteArray(R"("1 + 1")") << "1.5";
        QTest::newRow("group box title") << 1610 << "title" << QByteArray(R"("组")") << "1.4";
    }
    void changedWidgetShowsInTheNextDocument()
    {
        QFETCH(int, index);
        QFETCH(QString, key);
        QFETCH(QByteArray, value);
        QFETCH(QString, version);
        Project project = benchmarkProject();
        ProjectJsonCache cache;
        const QJsonObject before = project.toJson(&cache);
        setWidgetProperty(project.widgets, index, key, valueFromJson(value));
        const QJsonObject after = project.toJson(&cache);
        // Guards the test itself. If the edit left the document as it was, for instance because
        // the property already had that value, a stale cache would pass the next comparison.
        QVERIFY(after != before);
        QCOMPARE(bytes(after), bytes(project.toJson()));
        QCOMPARE(after.value(QLatin1String("version")).toString(), version);
        // Back as it was: the cache answers from the widget it has now, not the one before.
        project.widgets = benchmarkProject().widgets;
        QCOMPARE(bytes(project.toJson(&cache)), bytes(before));
    }

    // A project read again holds equal widgets in data of their own: the cache keeps its answers
    // for them, and edits made afterwards, to a widget and back, still show.
    void widgetsReadAgainKeepTheDocumentAndShowLaterEdits()
    {
        Project project = benchmarkProject();
        ProjectJsonCache cache;
        const QByteArray before = bytes(project.toJson(&cache));
        // Writing the widgets out and parsing them gives equal values in new storage, so an answer
        // tied to the old storage has to be matched by value.
        project.widgets = valueFromJson(QJsonDocument(project.widgets).toJson(QJsonDocument::Compact)).toArray();
        QCOMPARE(bytes(project.toJson(&cache)), before);
        // Made after the cache has met the new storage. It must notice this edit against the
        // reread widgets, not just against the first ones.
        setWidgetProperty(project.widgets, 30, "sendValueExpression", QJsonValue("1 + 1"));
        const QByteArray edited = bytes(project.toJson(&cache));
        QVERIFY(edited != before);
        QCOMPARE(edited, bytes(project.toJson()));
        project.widgets = benchmarkProject().widgets;
        QCOMPARE(bytes(project.toJson(&cache)), before);
    }

    void insertedAndRemovedWidgetsKeepTheDocument()
    {
        Project project = benchmarkProject();
        ProjectJsonCache cache;
        project.toJson(&cache);
        // Moves each known widget one place back, so answers kept by index would all be off by
        // one. The new widget is also a decimal LineEdit, a kind that needs 1.5 in the table of
        // appended widgets below.
        project.widgets.prepend(QJsonObject{{"id", "new"}, {"type", "LineEdit"},
                                            {"properties", QJsonObject{{"inputType", "decimal"}}}});
        QCOMPARE(bytes(project.toJson(&cache)), bytes(project.toJson()));
        project.widgets.removeAt(0);
        // Taking out index 0 removes the new widget again, so index 25 is counted in the original
        // list. The widgets before it keep their place and the later ones move up by one.
        project.widgets.removeAt(25);
        QCOMPARE(bytes(project.toJson(&cache)), bytes(project.toJson()));
        // With no widgets left, neither JSON nor a version requirement of the earlier ones may
        // remain in the document.
        project.widgets = QJsonArray();
        QCOMPARE(bytes(project.toJson(&cache)), bytes(project.toJson()));
    }

    // Widgets added behind the known ones, alone or beside an edit or a move of a known one, show
    // in the next document, and the known ones keep their answers.
    void appendedWidgetsShowInTheNextDocument_data()
    {
        // The index of a widget to give a send expression, or -1 for no edit. It counts in the
        // original order, which is why the test edits before it moves anything.
        QTest::addColumn<int>("edited");
        QTest::addColumn<bool>("firstMovedToTheEnd");
        QTest::addColumn<QByteArray>("appended");
        QTest::addColumn<QString>("version");
        const QByteArray plain = R"([{"id": "p1", "type": "Label", "properties": {"text": "a"}},
                                     {"id": "p2", "type": "ComboBox", "properties": {}}])";
        const QByteArray decimal = R"([{"id": "p3", "type": "LineEdit", "properties": {"inputType": "decimal"}}])";
        QTest::newRow("plain widgets") << -1 << false << plain << "1.4";
        QTest::newRow("a 1.5 widget") << -1 << false << decimal << "1.5";
        // The appended widgets alone would leave 1.4. The 1.5 comes from the edited known widget,
        // so the cache may not look just at the new tail.
        QTest::newRow("after an edit") << 30 << false << plain << "1.5";
        QTest::newRow("after a move") << -1 << true << decimal << "1.5";
        // The number of widgets stays the same and so does each widget; what differs is the order,
        // which the document has to follow.
        QTest::newRow("a move alone") << -1 << true << QByteArray("[]") << "1.4";
    }
    void appendedWidgetsShowInTheNextDocument()
    {
        QFETCH(int, edited);
        QFETCH(bool, firstMovedToTheEnd);
        QFETCH(QByteArray, appended);
        QFETCH(QString, version);
        Project project = benchmarkProject();
        ProjectJsonCache cache;
        const QByteArray before = bytes(project.toJson(&cache));
        if (edited >= 0)
            setWidgetProperty(project.widgets, edited, "sendValueExpression", QJsonValue("1 + 1"));
        if (firstMovedToTheEnd)
            project.widgets.append(project.widgets.takeAt(0));
        for (const QJsonValue &widget : valueFromJson(appended).toArray())
            project.widgets.append(widget);
        const QJsonObject after = project.toJson(&cache);
        QCOMPARE(bytes(after), bytes(project.toJson()));
        QCOMPARE(after.value(QLatin1String("version")).toString(), version);
        // Once more from what the cache holds now, then back to the start.
        QCOMPARE(bytes(project.toJson(&cache)), bytes(after));
        // Now the list is shorter than what the cache has seen. Appended widgets must vanish, and
        // with them the 1.5 that some rows needed.
        project.widgets = benchmarkProject().widgets;
        QCOMPARE(bytes(project.toJson(&cache)), before);
    }

    // A widget's 1.4 test looks at which ids are CAN cards, so renaming a card changes the answer
    // for widgets that did not change themselves.
    void renamedCanCardChangesUnchangedWidgets()
    {
        Project project;
        // The display reads channel ch1 of can1, which asks for 1.4 as long as can1 is a CAN card.
        // Once the card is called can2, the display's source names no CAN card and the document
        // drops to 1.2, although the display itself is unchanged.
        project.widgets = valueFromJson(R"([{"id": "can1", "type": "CanConfigCard"},
            {"id": "n", "type": "NumericDisplay", "properties": {"sourceCardId": "can1", "sourceEndpoint": "ch1"}}])")
                              .toArray();
        ProjectJsonCache cache;
        QCOMPARE(project.toJson(&cache).value("version").toString(), "1.4");
        QJsonObject card = project.widgets.at(0).toObject();
        card.insert("id", "can2");
        project.widgets.replace(0, card);
        QCOMPARE(project.toJson(&cache).value("version").toString(), "1.2");
        QCOMPARE(bytes(project.toJson(&cache)), bytes(project.toJson()));
        card.insert("id", "can1");
        project.widgets.replace(0, card);
        QCOMPARE(project.toJson(&cache).value("version").toString(), "1.4");
    }

    void clearedCacheStartsOver()
    {
        Project project = benchmarkProject();
        ProjectJsonCache cache;
        project.toJson(&cache);
        // The edit follows the clearing, so the next call meets an empty cache and a changed
        // widget together and must match a plain walk.
        cache.clear();
        setWidgetProperty(project.widgets, 30, "inputType", QJsonValue("decimal"));
        QCOMPARE(bytes(project.toJson(&cache)), bytes(project.toJson()));
    }
};

TMSL_TEST_GUILESS_MAIN(TstProjectJsonCache)
#include "tst_project_json_cache.moc"
