// The point table: how points are classified and placed in navigation scopes, what update tells
// the view, the texts and roles of the cells, the drag data, and the filter in front of it. The
// issues and references come from the real project inspector on projects built here.
#include "designer/points/point_table_model.h"

#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"
#include "core/logic/binding.h" // completes the entry project_logic.h names
#include "core/logic/project_logic.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QIcon>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// An empty text is a project without logic; any other text must hold an object.
QJsonObject logicFromText(const char *text)
{
    // The pointer must not be null, since its first character is read. The "no logic" case holds
    // up because constData() of a null QByteArray still points at a terminating zero, so it yields
    // an empty object without parsing anything.
    return *text ? objectFromJson(text) : QJsonObject();
}

// points is a QJsonValue, so a caller can put in any JSON type. The alarms key is left out when
// the list is empty, while points is written even for an empty array.
Project modelProject(const QJsonValue &points, const QJsonArray &widgets = {}, const QJsonArray &alarms = {})
{
    Project project;
    project.widgets = widgets;
    project.logic.insert(QStringLiteral("points"), points);
    if (!alarms.isEmpty())
        project.logic.insert(QStringLiteral("alarms"), alarms);
    return project;
}

// Formula points with these names, so rows differ by name only.
Project namedPoints(const QStringList &names)
{
    // The expression "1" reads no other point, so renaming a row leaves no dangling reference in
    // its neighbours. Otherwise a rename would alter the issues of other rows and spoil the
    // announcements expected by the update tests.
    QJsonArray points;
    for (const QString &name : names)
        points.append(QJsonObject{{QStringLiteral("name"), name}, {QStringLiteral("expression"), QStringLiteral("1")}});
    return modelProject(points);
}

// Issues and references are collected from the very project that is handed over, so the three
// arguments agree. The result is that of update: true when the model was reset, false when it
// announced single ranges or nothing.
bool inspect(PointTableModel &model, const Project &project)
{
    return model.update(project, collectProjectIssues(project), collectDataPointReferences(project, QString()));
}

QStringList rowNames(const PointTableModel &model)
{
    QStringList names;
    for (const PointRow &row : model.rows())
        names.append(row.name);
    return names;
}

// A TCP client card with one target and, unless left out, a CAN card with one channel: the
// routes of the tests below resolve through core against these.
QJsonArray cards(bool withCan = true)
{
    QJsonArray widgets = arrayFromJson(R"([{"id": "tcp1", "type": "TcpConfigCard", "properties": {"defaultMode": "客户端",
                                    "tcpTargets": [{"host": "127.0.0.1", "port": 5020}]}}])");
    if (withCan)
        widgets.append(objectFromJson(R"({"id": "can1", "type": "CanConfigCard", "properties": {"canChannels": [{"id": "CAN1"}]}})"));
    return widgets;
}

// The announcements of one update.
struct ModelSignals {
    // The spies count from construction on. Create this after the first fill of the model, or the
    // rows inserted by that fill show up in texts().
    explicit ModelSignals(PointTableModel *model)
        : inserted(model, &QAbstractItemModel::rowsInserted)
        , removed(model, &QAbstractItemModel::rowsRemoved)
        , changed(model, &QAbstractItemModel::dataChanged)
        , reset(model, &QAbstractItemModel::modelReset)
        , layout(model, &QAbstractItemModel::layoutChanged)
    {
    }
    // "insert 1-1", "remove 1-2", "change 1 0-7 []", "reset", in no particular order between kinds.
    QStringList texts() const
    {
        // Nothing is cleared here, so after several updates the list holds the texts of all of
        // them, grouped by kind and in time order within a kind.
        QStringList out;
        for (const QList<QVariant> &args : inserted)
            out << QStringLiteral("insert %1-%2").arg(args.at(1).toInt()).arg(args.at(2).toInt());
        for (const QList<QVariant> &args : removed)
            out << QStringLiteral("remove %1-%2").arg(args.at(1).toInt()).arg(args.at(2).toInt());
        // dataChanged carries the top left index, the bottom right index and the roles. An empty
        // role list means that every role may have changed and is written "[]". Row 1 changed over
        // all eight columns gives "change 1 0-7 []"; a range reaching down to row 2 would gain "
        // to 2" and so fail the comparison with a one-row text.
        for (const QList<QVariant> &args : changed) {
            const auto from = args.at(0).value<QModelIndex>();
            const auto to = args.at(1).value<QModelIndex>();
            const auto roles = args.at(2).value<QList<int>>();
            out << QStringLiteral("change %1 %2-%3 %4")
                       .arg(from.row())
                       .arg(from.column())
                       .arg(to.column())
                       .arg(roles.isEmpty() ? QStringLiteral("[]") : QStringLiteral("roles"))
                       + (from.row() == to.row() ? QString() : QStringLiteral(" to %1").arg(to.row()));
        }
        for (qsizetype i = 0; i < reset.size(); ++i)
            out << QStringLiteral("reset");
        for (qsizetype i = 0; i < layout.size(); ++i)
            out << QStringLiteral("layout");
        return out;
    }
    QSignalSpy inserted;
    QSignalSpy removed;
    QSignalSpy changed;
    QSignalSpy reset;
    QSignalSpy layout;
};

enum class RowKind { ExplicitCard, Automatic, Unassigned, Formula, Parameter };

// Builds a row by hand, so matches() can be tested without a project or a route. The kinds that
// set no mode rely on the default of PointRow, which the scope cases treat as a device point.
PointRow rowOf(RowKind kind)
{
    PointRow row;
    row.name = QStringLiteral("p");
    row.group = QStringLiteral("G");
    switch (kind) {
    case RowKind::ExplicitCard:
        // The explicit and the resolved card differ on purpose of the test: "a" and "b" show which
        // of the two a card scope compares.
        row.sourceCardId = QStringLiteral("a");
        row.resolvedCardId = QStringLiteral("b");
        row.endpoint = QStringLiteral("e");
        break;
    case RowKind::Automatic:
        // Source card and endpoint stay empty. That is what marks the row as automatic and what
        // the case with an empty endpoint matches.
        row.resolvedCardId = QStringLiteral("b");
        break;
    case RowKind::Unassigned:
        // Both card ids stay empty here, so a card scope with an empty id fits this row.
        row.unassigned = true;
        break;
    case RowKind::Formula:
        row.mode = PointMode::Formula;
        break;
    case RowKind::Parameter:
        row.mode = PointMode::Parameter;
        break;
    }
    return row;
}

} // namespace

// Lets RowKind travel through a test data column, which stores its values as QVariant. The macro
// specialises a Qt template, so it has to stand at global scope, outside the anonymous namespace.
Q_DECLARE_METATYPE(RowKind)

class PointTableModelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The order of the checks: an initialValue key makes a parameter whatever else is there.
    // Without it, an object binding with a blank expression is a device point, and an expression
    // key makes a formula. With neither key the point counts as a device point.
    void pointModeFollowsInitialValueThenExpression_data()
    {
        QTest::addColumn<QByteArray>("point");
        QTest::addColumn<int>("mode");
        QTest::newRow("initial value beats binding and expression")
            << QByteArray(R"({"initialValue": 0, "binding": {}, "expression": "a"})") << int(PointMode::Parameter);
        // The presence of the key decides, not its value: a JSON null is still a stored member of
        // the object.
        QTest::newRow("null initial value") << QByteArray(R"({"initialValue": null})") << int(PointMode::Parameter);
        QTest::newRow("empty expression with binding") << QByteArray(R"({"expression": "", "binding": {}})") << int(PointMode::Device);
        QTest::newRow("blank expression with binding") << QByteArray(R"({"expression": "  ", "binding": {}})") << int(PointMode::Device);
        QTest::newRow("expression without binding") << QByteArray(R"({"expression": "x"})") << int(PointMode::Formula);
        // A binding of 3 is no binding at all, so the expression key decides alone, even though
        // its text is empty. With {} in its place the same point is a device point, as two cases
        // above.
        QTest::newRow("empty expression, binding not an object")
            << QByteArray(R"({"expression": "", "binding": 3})") << int(PointMode::Formula);
        QTest::newRow("expression and binding") << QByteArray(R"({"expression": "x", "binding": {}})") << int(PointMode::Formula);
        QTest::newRow("neither") << QByteArray("{}") << int(PointMode::Device);
    }
    // Qt Test pairs this slot with the _data slot of the same name and runs it once per row. The
    // modes are compared as int, so a failure prints the two numbers.
    void pointModeFollowsInitialValueThenExpression()
    {
        QFETCH(QByteArray, point);
        QFETCH(int, mode);
        QCOMPARE(int(pointMode(objectFromJson(point.constData()))), mode);
    }

    void modeTitlesNameTheThreeModesOnly()
    {
        QCOMPARE(modeTitle(PointMode::Device), QStringLiteral("设备数据"));
        QCOMPARE(modeTitle(PointMode::Formula), QStringLiteral("计算表达式"));
        QCOMPARE(modeTitle(PointMode::Parameter), QStringLiteral("工程参数"));
        // Values outside the three modes must give an empty title rather than one of the known
        // ones. QCOMPARE treats a null and an empty QString as equal, so either would pass.
        QCOMPARE(modeTitle(PointMode(3)), QString());
        QCOMPARE(modeTitle(PointMode(-1)), QString());
    }

    // A scope is a list whose first word names the kind and whose further words are its arguments.
    // The rows come from rowOf(), where the explicit row has source card "a", resolved card "b"
    // and endpoint "e", and every row has the group "G".
    void scopesMatchExactly_data()
    {
        QTest::addColumn<RowKind>("kind");
        QTest::addColumn<QStringList>("scope");
        QTest::addColumn<bool>("matches");
        using K = RowKind;
        QTest::newRow("explicit card beats resolved") << K::ExplicitCard << QStringList{"card", "a"} << true;
        // The resolved card counts just for rows that name no card. Here the source card "a" is
        // compared, so "b" does not match even though the route leads there.
        QTest::newRow("resolved card of explicit row") << K::ExplicitCard << QStringList{"card", "b"} << false;
        QTest::newRow("card and endpoint") << K::ExplicitCard << QStringList{"card", "a", "e"} << true;
        QTest::newRow("card, other endpoint") << K::ExplicitCard << QStringList{"card", "a", "f"} << false;
        // An empty endpoint that is given is compared like any other text: "" is not "e". Leaving
        // the third word out, as in the first case, skips the comparison.
        QTest::newRow("card, empty endpoint") << K::ExplicitCard << QStringList{"card", "a", ""} << false;
        QTest::newRow("card compared exactly") << K::ExplicitCard << QStringList{"card", "A"} << false;
        QTest::newRow("automatic by resolved card") << K::Automatic << QStringList{"card", "b"} << true;
        // The counterpart of the empty endpoint above: this row has no endpoint, so "" equals "".
        QTest::newRow("automatic, endpoint empty") << K::Automatic << QStringList{"card", "b", ""} << true;
        // A missing argument acts as an empty text. The unassigned row has no card id of either
        // kind, so the two empty texts are equal. The next case has the same missing argument, but
        // the group "G" differs from "".
        QTest::newRow("missing card argument") << K::Unassigned << QStringList{"card"} << true;
        QTest::newRow("missing group argument") << K::Unassigned << QStringList{"group"} << false;
        QTest::newRow("group") << K::Unassigned << QStringList{"group", "G"} << true;
        QTest::newRow("group compared exactly") << K::Unassigned << QStringList{"group", "g"} << false;
        QTest::newRow("automatic") << K::Automatic << QStringList{"automatic"} << true;
        QTest::newRow("explicit is not automatic") << K::ExplicitCard << QStringList{"automatic"} << false;
        QTest::newRow("unassigned is not automatic") << K::Unassigned << QStringList{"automatic"} << false;
        QTest::newRow("unassigned") << K::Unassigned << QStringList{"unassigned"} << true;
        QTest::newRow("automatic is not unassigned") << K::Automatic << QStringList{"unassigned"} << false;
        QTest::newRow("formula") << K::Formula << QStringList{"formula"} << true;
        // A formula row has empty card ids too, so comparing texts alone would let it into the
        // card "". The expected false requires the mode to be checked as well; the parameter case
        // below does the same.
        QTest::newRow("formula never in a card") << K::Formula << QStringList{"card", ""} << false;
        QTest::newRow("formula never automatic") << K::Formula << QStringList{"automatic"} << false;
        QTest::newRow("formula never unassigned") << K::Formula << QStringList{"unassigned"} << false;
        QTest::newRow("parameter") << K::Parameter << QStringList{"parameter"} << true;
        QTest::newRow("parameter is no formula") << K::Parameter << QStringList{"formula"} << false;
        QTest::newRow("parameter never in a card") << K::Parameter << QStringList{"card", ""} << false;
        QTest::newRow("parameter never automatic") << K::Parameter << QStringList{"automatic"} << false;
        QTest::newRow("parameter never unassigned") << K::Parameter << QStringList{"unassigned"} << false;
        QTest::newRow("device is no parameter") << K::Automatic << QStringList{"parameter"} << false;
        // An empty list, "all" and an unknown word let every kind of row through; each is tried
        // here on a different kind.
        QTest::newRow("empty scope") << K::Formula << QStringList{} << true;
        QTest::newRow("all") << K::Parameter << QStringList{"all"} << true;
        QTest::newRow("nonsense") << K::Unassigned << QStringList{"nonsense"} << true;
    }
    void scopesMatchExactly()
    {
        QFETCH(RowKind, kind);
        QFETCH(QStringList, scope);
        QFETCH(bool, matches);
        QCOMPARE(rowOf(kind).matches(scope), matches);
    }

    void malformedPointsNeverFail_data()
    {
        QTest::addColumn<QByteArray>("logic");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("bindings");
        // Each case gives the names and the binding texts expected per row. Logic that is empty,
        // has no points or has points of another type must lead to zero rows.
        QTest::newRow("no logic") << QByteArray() << QStringList() << QStringList();
        QTest::newRow("no points") << QByteArray(R"({"alarms": []})") << QStringList() << QStringList();
        QTest::newRow("points not an array") << QByteArray(R"({"points": {"name": "a"}})") << QStringList() << QStringList();
        // An element that is no object still gets its row, with an empty name and an empty
        // binding. Four elements give four rows, so a row number remains the index into the points
        // array.
        QTest::newRow("elements not objects") << QByteArray(R"({"points": [3, "b", null, {"name": "c"}]})")
                                              << QStringList{"", "", "", "c"} << QStringList{"{}", "{}", "{}", "{}"};
        QTest::newRow("binding not an object") << QByteArray(R"({"points": [{"name": "d", "binding": [1], "expression": "x"}]})")
                                               << QStringList{"d"} << QStringList{"{}"};
        // The number 5 is not turned into the text "5": a name of another type reads as empty.
        QTest::newRow("name not text") << QByteArray(R"({"points": [{"name": 5, "initialValue": 1.5}]})")
                                       << QStringList{""} << QStringList{"{}"};
    }
    void malformedPointsNeverFail()
    {
        QFETCH(QByteArray, logic);
        QFETCH(QStringList, names);
        QFETCH(QStringList, bindings);
        Project project;
        // The logic is set directly instead of through modelProject(), which would put in a points
        // key and so could not express the first two cases.
        project.logic = logicFromText(logic.constData());
        PointTableModel model;
        inspect(model, project);
        // A failed comparison leaves the test function. Checking names and row count first keeps
        // the loop below from indexing rows that do not exist.
        QCOMPARE(rowNames(model), names);
        QCOMPARE(model.rowCount(), int(names.size()));
        // The search text has one part per line with the binding last. section() from 7 takes the
        // eighth line to the end, so this pins both the place of the binding and its form: a
        // missing or malformed one must read "{}".
        for (int row = 0; row < names.size(); ++row)
            QCOMPARE(model.rows().at(row).searchText().section(QLatin1Char('\n'), 7), bindings.at(row));
        // Every cell reads without trouble.
        for (int row = 0; row < model.rowCount(); ++row)
            for (int column = 0; column < model.columnCount(); ++column)
                for (int role : {int(Qt::DisplayRole), int(Qt::DecorationRole), int(Qt::ToolTipRole), int(Qt::UserRole)})
                    model.data(model.index(row, column), role);
    }

    // The expected texts follow from taking off the rows equal at the start and at the end and
    // looking at what is left. Left over in the new list alone means insert, in the old list alone
    // means remove, one row on each side means change; two or more on both sides are expected to
    // end in a reset.
    void updateAnnouncesOnlyTheChangedRows_data()
    {
        QTest::addColumn<QStringList>("before");
        QTest::addColumn<QStringList>("after");
        QTest::addColumn<QStringList>("announced");
        QTest::addColumn<bool>("wasReset");
        QTest::newRow("append one") << QStringList{"a", "b"} << QStringList{"a", "b", "c"} << QStringList{"insert 2-2"} << false;
        // "a" is the common start and "d" the common end, so just "b" and "c" are left over in the
        // new list, at rows 1 to 2.
        QTest::newRow("insert two in the middle")
            << QStringList{"a", "d"} << QStringList{"a", "b", "c", "d"} << QStringList{"insert 1-2"} << false;
        // Filling an empty model is announced as an insertion, not as a reset.
        QTest::newRow("first rows of an empty model") << QStringList{} << QStringList{"a", "b"} << QStringList{"insert 0-1"} << false;
        QTest::newRow("delete two adjacent")
            << QStringList{"a", "b", "c", "d"} << QStringList{"a", "d"} << QStringList{"remove 1-2"} << false;
        QTest::newRow("delete all") << QStringList{"a", "b"} << QStringList{} << QStringList{"remove 0-1"} << false;
        QTest::newRow("rename one") << QStringList{"a", "b", "c"} << QStringList{"a", "x", "c"} << QStringList{"change 1 0-7 []"} << false;
        QTest::newRow("rename the only one") << QStringList{"a"} << QStringList{"x"} << QStringList{"change 0 0-7 []"} << false;
        // After the common "a" the ends differ ("c" against "b"), which leaves two rows on each
        // side. No move is announced for this; the model resets.
        QTest::newRow("swap two") << QStringList{"a", "b", "c"} << QStringList{"a", "c", "b"} << QStringList{"reset"} << true;
        // The first and the last row differ, so neither end can be taken off and the unchanged "b"
        // between them does not help: three rows face three.
        QTest::newRow("rename two") << QStringList{"a", "b", "c"} << QStringList{"x", "b", "y"} << QStringList{"reset"} << true;
        QTest::newRow("same project") << QStringList{"a", "b"} << QStringList{"a", "b"} << QStringList{} << false;
        // "A" matches at the start and would match again at the end. The new list has a single
        // row, already used by the start, so the end must count zero. Counting it twice would take
        // two rows from a list of one. What is left is old rows 1 to 2, removed.
        QTest::newRow("suffix stops at the prefix")
            << QStringList{"A", "B", "A"} << QStringList{"A"} << QStringList{"remove 1-2"} << false;
        QTest::newRow("suffix stops at the prefix, growing")
            << QStringList{"A"} << QStringList{"A", "B", "A"} << QStringList{"insert 1-2"} << false;
    }
    void updateAnnouncesOnlyTheChangedRows()
    {
        QFETCH(QStringList, before);
        QFETCH(QStringList, after);
        QFETCH(QStringList, announced);
        QFETCH(bool, wasReset);
        PointTableModel model;
        // The first fill comes before the spies exist, so just the announcements of the second
        // update are compared.
        inspect(model, namedPoints(before));
        ModelSignals spies(&model);
        // The returned flag must agree with the signals: true goes with the text "reset", false
        // with ranges or with silence when nothing changed.
        QCOMPARE(inspect(model, namedPoints(after)), wasReset);
        QCOMPARE(spies.texts(), announced);
        QCOMPARE(rowNames(model), after);
    }

    // The spies live through all three steps, so each expected list repeats the earlier texts and
    // adds one. A step that announced more than its own row would show up as an extra entry.
    void changedRowsAreRewrittenInPlace()
    {
        Project project = modelProject(arrayFromJson(R"([{"name": "a", "expression": "1"}, {"name": "b", "initialValue": 2},
                                             {"name": "c", "expression": "1"}])"));
        PointTableModel model;
        inspect(model, project);
        ModelSignals spies(&model);
        // The unit is new on "b" alone. The rows before and after it are equal, so the update
        // narrows down to row 1.
        project.logic = objectFromJson(R"({"points": [{"name": "a", "expression": "1"}, {"name": "b", "initialValue": 2, "unit": "℃"},
                                               {"name": "c", "expression": "1"}]})");
        QVERIFY(!inspect(model, project));
        QCOMPARE(spies.texts(), QStringList{"change 1 0-7 []"});
        QCOMPARE(model.data(model.index(1, 6)).toString(), QStringLiteral("℃"));

        // A point that starts reading a missing point changes its status column, nothing else moves.
        project.logic = objectFromJson(R"({"points": [{"name": "a", "expression": "T['gone']"}, {"name": "b", "initialValue": 2, "unit": "℃"},
                                               {"name": "c", "expression": "1"}]})");
        QVERIFY(!inspect(model, project));
        QCOMPARE(spies.texts(), (QStringList{"change 1 0-7 []", "change 0 0-7 []"}));
        QCOMPARE(model.data(model.index(0, 0)).toString(), QStringLiteral("异常"));

        // A binding no column shows is still searched in: its row changes and is found by it.
        project.logic = objectFromJson(R"({"points": [{"name": "a", "expression": "T['gone']"}, {"name": "b", "initialValue": 2, "unit": "℃"},
                                               {"name": "c", "expression": "1", "binding": {"key": "hidden"}}]})");
        QVERIFY(!inspect(model, project));
        QCOMPARE(spies.texts(), (QStringList{"change 1 0-7 []", "change 0 0-7 []", "change 2 0-7 []"}));
        QVERIFY(model.foldedSearchText(2).contains(QStringLiteral("hidden")));
        // The text belongs to its own row: "b" must not pick up the binding of "c".
        QVERIFY(!model.foldedSearchText(1).contains(QStringLiteral("hidden")));
    }

    // Column 4 joins the card and the endpoint with " / ". Rows without an explicit card start
    // with the automatic label, followed by " · " and the resolved card if there is one.
    void connectionColumnShowsCardAndEndpoint_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<bool>("withCan");
        QTest::addColumn<QString>("column4");
        QTest::addColumn<bool>("unassigned");
        // A fragment without braces, so a case can wrap it as it is or append further keys before
        // closing the object.
        const QByteArray canSignal = R"("parseMode": "CAN信号", "canId": "123", "canStartBit": 0, "canBitLength": 8)";
        // The binding names no endpoint. The one shown comes from resolving the route to the
        // single target of tcp1, so the text is the same as in the next case, which spells the
        // endpoint out.
        QTest::newRow("explicit card") << QByteArray(R"({"key": "t", "sourceCardId": "tcp1"})") << true
                                       << QStringLiteral("tcp1 / 127.0.0.1:5020") << false;
        QTest::newRow("explicit card and endpoint")
            << QByteArray(R"({"key": "t", "sourceCardId": "tcp1", "sourceEndpoint": "127.0.0.1:5020"})") << true
            << QStringLiteral("tcp1 / 127.0.0.1:5020") << false;
        // The card id stays visible although no such card exists, so the user sees what the
        // binding asks for. Since nothing resolves, no endpoint is filled in and the row counts as
        // unassigned.
        QTest::newRow("explicit card that resolves to none") << QByteArray(R"({"key": "t", "sourceCardId": "ghost"})") << true
                                                             << QStringLiteral("ghost") << true;
        // Without the CAN card there is one candidate for this key, so card and endpoint are both
        // known and shown.
        QTest::newRow("automatic route to the only text card")
            << QByteArray(R"({"key": "t"})") << false << QStringLiteral("自动匹配连接 · tcp1 / 127.0.0.1:5020") << false;
        QTest::newRow("automatic route to the only CAN card")
            << "{" + canSignal + "}" << true << QStringLiteral("自动匹配连接 · can1 / CAN1") << false;
        // With the CAN card present the same kind of binding no longer leads to one card. No card
        // is shown then, but the endpoint written in the binding is kept after the label.
        QTest::newRow("ambiguous route with endpoint")
            << QByteArray(R"({"key": "t", "sourceEndpoint": "127.0.0.1:5020"})") << true
            << QStringLiteral("自动匹配连接 / 127.0.0.1:5020") << true;
        // can1 has the channel CAN1 and not CAN0, so the signal finds no route even though it
        // suits the card.
        QTest::newRow("unresolved with endpoint")
            << "{" + canSignal + R"(, "sourceEndpoint": "CAN0"})" << true << QStringLiteral("自动匹配连接 / CAN0") << true;
        QTest::newRow("incomplete binding") << QByteArray("{}") << true << QStringLiteral("自动匹配连接") << true;
    }
    void connectionColumnShowsCardAndEndpoint()
    {
        QFETCH(QByteArray, binding);
        QFETCH(bool, withCan);
        QFETCH(QString, column4);
        QFETCH(bool, unassigned);
        QJsonObject point{{"name", "t"}, {"binding", objectFromJson(binding.constData())}};
        PointTableModel model;
        inspect(model, modelProject(QJsonArray{point}, cards(withCan)));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(model.data(model.index(0, 4)).toString(), column4);
        QCOMPARE(model.rows().constFirst().unassigned, unassigned);
        // The flag and the navigation scope must agree; the scope is what lists such points for
        // the user.
        QCOMPARE(model.rows().constFirst().matches({"unassigned"}), unassigned);
    }

    // Rows 0 and 1 are compared over all eight columns. Column 4 is empty for both, since a
    // connection belongs to device points.
    void formulaAndParameterRowsShowTheirSource()
    {
        PointTableModel model;
        inspect(model, modelProject(arrayFromJson(R"([{"name": "f", "expression": " T['p'] * 2", "group": " 炉 ", "unit": "℃",
                                             "binding": {"sourceCardId": "tcp1"}},
                                            {"name": "p", "initialValue": 2.5}, {"name": "q", "initialValue": true}])"),
                                 cards()));
        // The group " 炉 " loses its blanks, while the expression keeps its leading one because it
        // is shown as written. The last column counts the references to the point: "f" reads "p",
        // which gives 1 for "p" and 0 for "f".
        const QStringList formula{"正常", "f", "炉", "计算表达式", "", " T['p'] * 2", "℃", "0"};
        const QStringList parameter{"正常", "p", "", "工程参数", "", "2.5", "", "1"};
        for (int column = 0; column < 8; ++column) {
            QCOMPARE(model.data(model.index(0, column)).toString(), formula.at(column));
            QCOMPARE(model.data(model.index(1, column)).toString(), parameter.at(column));
        }
        // A boolean parameter is shown as True with a capital, not in its JSON spelling.
        QCOMPARE(model.data(model.index(2, 5)).toString(), QStringLiteral("True"));
        // A formula keeps no connection even when its binding names one.
        QCOMPARE(model.rows().constFirst().sourceCardId, QString());
        // The scope must follow the emptied source card. Otherwise a formula would be listed under
        // tcp1 because of a binding it does not use.
        QVERIFY(!model.rows().constFirst().matches({"card", "tcp1"}));
    }

    void deviceRowsShowTheirBindingDescribed()
    {
        PointTableModel model;
        const QJsonArray points = arrayFromJson(R"([{"name": "t", "binding": {"parseMode": "CAN信号", "canId": "123", "canBitLength": 8,
                                                                      "sourceCardId": "can1", "sourceEndpoint": "CAN1"}},
                                            {"name": "p", "binding": {"parseMode": "JSON路径", "jsonPath": "$.p"}},
                                            {"name": "k", "binding": {"key": "k1", "sourceCardId": "tcp1"}},
                                            {"name": "none"}])");
        inspect(model, modelProject(points, cards()));
        // The texts describe the binding as written, without resolving a route: "k" shows tcp1 but
        // no endpoint, and "p" shows the automatic label although no card was looked up. The CAN
        // id "123" appears as 0x123, and the missing start bit reads as 0. A point without a
        // binding gives 未配置.
        const QStringList described{"can1 · CAN1 · 0x123 · 起始位 0 · 8 位", "自动匹配唯一连接 · $.p", "tcp1 · k1", "未配置"};
        for (int row = 0; row < 4; ++row) {
            // The last point has no binding key. value() then returns an undefined value and
            // toObject() turns it into an empty object, so no special case is needed.
            const QJsonObject binding = points.at(row).toObject().value(QStringLiteral("binding")).toObject();
            // The same description has to come from the free function, the cell and the row, and
            // be part of the search text, so that whatever is visible in column 5 can be searched
            // for.
            QCOMPARE(dataPointSourceText(binding), described.at(row));
            QCOMPARE(model.data(model.index(row, 5)).toString(), described.at(row));
            QCOMPARE(model.rows().at(row).sourceText(), described.at(row));
            QVERIFY(model.rows().at(row).searchText().contains(described.at(row)));
        }
    }

    void cellsCarryTextsNameAndIssuesOnly()
    {
        PointTableModel model;
        // "bad" reads two missing points and so gets two issues, enough to check how several
        // messages are joined. "ok" reads none and serves as the opposite in each check below.
        inspect(model, modelProject(arrayFromJson(R"([{"name": "bad", "expression": "T['gone'] + T['lost']"}, {"name": "ok", "expression": "1"}])")));
        const QModelIndex bad = model.index(0, 0);
        QCOMPARE(model.data(bad).toString(), QStringLiteral("异常"));
        QCOMPARE(model.data(model.index(1, 0)).toString(), QStringLiteral("正常"));
        // The icon belongs to the status column of a row with issues. The next two checks rule out
        // the other row and another column.
        QVERIFY(!model.data(bad, Qt::DecorationRole).value<QIcon>().isNull());
        QVERIFY(!model.data(model.index(1, 0), Qt::DecorationRole).isValid());
        QVERIFY(!model.data(model.index(0, 1), Qt::DecorationRole).isValid());
        // The count is delivered as a number, not as text, unlike what the toString() comparisons
        // of the other tests could tell.
        QCOMPARE(model.data(model.index(0, 7)).typeId(), QMetaType::Int);
        const QString tip = model.rows().constFirst().issues.join(QLatin1Char('\n'));
        QCOMPARE(model.rows().constFirst().issues.size(), 2);
        for (int column = 0; column < 8; ++column) {
            QCOMPARE(model.data(model.index(0, column), Qt::ToolTipRole).toString(), tip);
            QVERIFY(!model.data(model.index(1, column), Qt::ToolTipRole).isValid());
            // Every column answers UserRole with the name of the point, so a caller can identify
            // the row from whichever cell it holds.
            QCOMPARE(model.data(model.index(1, column), Qt::UserRole).toString(), QStringLiteral("ok"));
            // Tried on the row with issues, where colouring or a bold font would be most likely to
            // appear. An invalid QVariant leaves the view to its defaults.
            for (int role : {int(Qt::ForegroundRole), int(Qt::BackgroundRole), int(Qt::FontRole),
                             int(Qt::TextAlignmentRole), int(Qt::EditRole), int(Qt::UserRole + 1)})
                QVERIFY(!model.data(model.index(0, column), role).isValid());
            QCOMPARE(model.flags(model.index(0, column)),
                     Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren | Qt::ItemIsDragEnabled);
        }
        QCOMPARE(model.flags(QModelIndex()), Qt::NoItemFlags);
        QVERIFY(!model.data(QModelIndex()).isValid());
        // A table has no children. With a valid index as parent both counts must be 0, or a view
        // that descends into children would find the same rows again below each cell.
        QCOMPARE(model.rowCount(bad), 0);
        QCOMPARE(model.columnCount(bad), 0);

        const QStringList headers{"状态", "名称", "分类", "取值方式", "连接 / 子通道", "来源 / 表达式", "单位", "引用数"};
        for (int section = 0; section < 8; ++section)
            QCOMPARE(model.headerData(section, Qt::Horizontal).toString(), headers.at(section));
        // Past the last column the answer is an empty string, not an invalid QVariant. The
        // comparison tells these apart, unlike the vertical header and the other role below, which
        // give an invalid one.
        QCOMPARE(model.headerData(8, Qt::Horizontal), QVariant(QString()));
        QVERIFY(!model.headerData(0, Qt::Vertical).isValid());
        QVERIFY(!model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());
    }

    void issuesAndReferencesFollowThePointName()
    {
        // Two points named dup, an alarm whose id is also dup and that reads a point that does
        // not exist, a rule and a widget with problems of their own.
        const Project project = modelProject(
            arrayFromJson(R"([{"name": "dup", "expression": "T['gone']"}, {"name": "dup", "initialValue": 1},
                      {"name": "user", "expression": "T['dup'] + 1"}])"),
            arrayFromJson(R"([{"id": "dup", "type": "Label", "properties": {"text": "x"}, "binding": {"expression": "T['dup'] + T['nowhere']"}}])"),
            arrayFromJson(R"([{"id": "dup", "condition": "T['dup'] > T['absent']"}])"));
        // The lists are collected here instead of through inspect(), because the test takes its
        // expected values from them and adds issues of its own before the update.
        const QList<ProjectIssue> issues = collectProjectIssues(project);
        const QList<ProjectReference> references = collectDataPointReferences(project, QString());
        QStringList pointMessages;
        for (const ProjectIssue &issue : issues)
            if (issue.ownerKind == ProjectOwnerKind::Point && issue.ownerId == QLatin1String("dup"))
                pointMessages.append(issue.message);
        // References are counted by the point they lead to, whoever holds them: here the widget,
        // the alarm and the point "user" all read dup.
        const auto toDup = std::count_if(references.begin(), references.end(),
                                         [](const ProjectReference &r) { return r.pointName == QLatin1String("dup"); });
        // Without these two checks the comparisons below could pass on empty lists and zero counts
        // and prove nothing.
        QVERIFY(!pointMessages.isEmpty());
        QVERIFY(toDup >= 2);
        // Foreign issues naming dup as owner id or target exist, so leaving them out is tested.
        QVERIFY(std::any_of(issues.begin(), issues.end(), [](const ProjectIssue &issue) {
            return issue.ownerKind != ProjectOwnerKind::Point && issue.ownerId == QLatin1String("dup");
        }));

        // These copies name dup both as owner and as target, and differ from a real point issue by
        // the kind of the owner. If the model matched by id alone, the text "foreign" would end up
        // in the issues of the rows.
        QList<ProjectIssue> withForeign = issues;
        for (ProjectOwnerKind kind : {ProjectOwnerKind::Alarm, ProjectOwnerKind::Rule, ProjectOwnerKind::Widget})
            withForeign.append({QStringLiteral("point.missing"), kind, QStringLiteral("dup"), QStringLiteral("x"),
                                QStringLiteral("dup"), QStringLiteral("foreign")});

        PointTableModel model;
        model.update(project, withForeign, references);
        // Issues and references are looked up by name, so two points sharing a name get the same
        // full list and the same count. Neither row takes a share away from the other.
        for (int row : {0, 1}) {
            QCOMPARE(model.rows().at(row).issues, pointMessages);
            QCOMPARE(model.rows().at(row).references, int(toDup));
            QCOMPARE(model.data(model.index(row, 7)).toInt(), int(toDup));
        }
        // "user" reads an existing point and nothing reads "user", so it must stay without issues
        // and with a count of 0.
        QCOMPARE(model.rows().at(2).issues, QStringList());
        QCOMPARE(model.rows().at(2).references, 0);
    }

    void draggedCellsGiveEachNameOnce()
    {
        PointTableModel model;
        inspect(model, namedPoints({"a", "b", "c"}));
        QCOMPARE(model.mimeTypes(), QStringList{"application/x-tamsel-point-names"});
        const auto names = [&](const QModelIndexList &indexes) {
            // mimeData() hands over a new object that the caller owns, hence the unique_ptr. The
            // result is used without a null check, so the model has to return an object even when
            // there is nothing to drag.
            const std::unique_ptr<QMimeData> mime(model.mimeData(indexes));
            return mime->data(QStringLiteral("application/x-tamsel-point-names"));
        };
        // Columns form the outer loop, so the names arrive as a, b, a, b, a, b. Six cells must
        // shrink to two names.
        QModelIndexList threeByTwo;
        for (int column : {1, 4, 7})
            for (int row : {0, 1})
                threeByTwo.append(model.index(row, column));
        QCOMPARE(names(threeByTwo), QByteArray(R"(["a","b"])"));
        // The names follow the order of the indexes, not of the rows: "c" comes first and is not
        // repeated for its second cell.
        QCOMPARE(names({model.index(2, 3), model.index(0, 0), model.index(2, 0)}), QByteArray(R"(["c","a"])"));
        QCOMPARE(names({}), QByteArray("[]"));
        // An invalid index has no row and must be skipped, not turned into an empty name.
        QCOMPARE(names({QModelIndex()}), QByteArray("[]"));
    }

    void searchFindsAnyTextOfTheRow_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("empty") << QString() << QStringList{"temperature", "pressure", "limit", "Ölstand"};
        QTest::newRow("capitals") << QStringLiteral("TEMP") << QStringList{"temperature"};
        // The searched word is a key of the binding, which no column shows. It is found because
        // the search text contains the binding as JSON, and "pressure" is the one point that has
        // this key.
        QTest::newRow("key only in the binding") << QStringLiteral("jsonPath") << QStringList{"pressure"};
        QTest::newRow("unit") << QStringLiteral("kpa") << QStringList{"pressure"};
        // The binding of "temperature" names no card. can1 is found through the resolved route, as
        // shown in the connection column.
        QTest::newRow("resolved card") << QStringLiteral("can1") << QStringList{"temperature"};
        QTest::newRow("parameter value") << QStringLiteral("12.5") << QStringList{"limit"};
        // Case is ignored beyond ASCII too: "öLS" and "Ölstand" both fold to a text starting with
        // "öls".
        QTest::newRow("non-ASCII capitals") << QStringLiteral("öLS") << QStringList{"Ölstand"};
        QTest::newRow("nowhere") << QStringLiteral("zzz") << QStringList{};
    }
    void searchFindsAnyTextOfTheRow()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, shown);
        PointTableModel model;
        inspect(model, modelProject(arrayFromJson(R"([{"name": "temperature", "binding": {"parseMode": "CAN信号", "canId": "123", "canBitLength": 8}},
                                            {"name": "pressure", "unit": "kPa", "binding": {"parseMode": "JSON路径", "jsonPath": "$.p"}},
                                            {"name": "limit", "initialValue": 12.5}, {"name": "Ölstand", "initialValue": 1}])"),
                                 cards()));
        // The filter becomes a child of the model, so on the stack it has to be declared after it.
        // It is then destroyed first and leaves the list of children; the other way round, the
        // model would delete an object it did not allocate.
        PointFilter filter(&model);
        filter.filter({}, text, false);
        QStringList names;
        for (int row = 0; row < filter.rowCount(); ++row)
            names.append(filter.data(filter.index(row, 1)).toString());
        QCOMPARE(names, shown);
    }

    void searchFollowsEveryKindOfUpdate()
    {
        PointTableModel model;
        PointFilter filter(&model);
        // The filter is set once, before the model has rows. Everything below reaches it through
        // the announcements of the model alone, so a missing or wrong signal shows up as a stale
        // list.
        filter.filter({}, QStringLiteral("NEW"), false);
        const auto shown = [&filter] {
            QStringList names;
            for (int row = 0; row < filter.rowCount(); ++row)
                names.append(filter.data(filter.index(row, 1)).toString());
            return names;
        };
        inspect(model, namedPoints({"a", "b", "c"}));
        QCOMPARE(shown(), QStringList());
        inspect(model, namedPoints({"a", "New1", "c"})); // in place
        QCOMPARE(shown(), QStringList{"New1"});
        inspect(model, namedPoints({"a", "New1", "c", "new2"})); // inserted
        QCOMPARE(shown(), (QStringList{"New1", "new2"}));
        // "a" and "new2" are the common ends, so rows 1 to 2 go. The filter must drop "New1" and
        // still find "new2" at its new row.
        inspect(model, namedPoints({"a", "new2"})); // removed
        QCOMPARE(shown(), QStringList{"new2"});
        // The lists share neither end, with two old rows against three new ones, so this is the
        // reset. The search text set at the start must survive it.
        QVERIFY(inspect(model, namedPoints({"new3", "x", "NEW4"}))); // reset
        QCOMPARE(shown(), (QStringList{"new3", "NEW4"}));
    }

    void filterCombinesScopeIssuesAndText()
    {
        // On the heap, so the test can delete the model itself and check the ownership at the end.
        auto *model = new PointTableModel;
        const QPointer<PointTableModel> guard(model);
        {
            inspect(*model, modelProject(arrayFromJson(R"([{"name": "a", "group": "G", "expression": "T['gone']"},
                                                {"name": "b", "group": "G", "expression": "1"},
                                                {"name": "c", "initialValue": 1},
                                                {"name": "d", "group": "H", "expression": "T['lost'] + T['missing']"}])")));
            // Never deleted directly: the model is its parent and takes it along.
            auto *filter = new PointFilter(model);
            QCOMPARE(filter->parent(), model);
            QCOMPARE(filter->sourceModel(), model);
            QCOMPARE(filter->model(), model);
            const auto shown = [filter] {
                QStringList names;
                for (int row = 0; row < filter->rowCount(); ++row)
                    names.append(filter->data(filter->index(row, 0), Qt::UserRole).toString());
                return names;
            };
            // Before the first call of filter() no row is hidden.
            QCOMPARE(shown(), (QStringList{"a", "b", "c", "d"}));
            filter->filter({"group", "G"}, QString(), false);
            QCOMPARE(shown(), (QStringList{"a", "b"}));
            // "a", "b" and "d" are formulas. "b" has no issue, so restricting to rows with issues
            // leaves "a" and "d".
            filter->filter({"formula"}, QString(), true);
            QCOMPARE(shown(), (QStringList{"a", "d"}));
            for (int row = 0; row < filter->rowCount(); ++row) {
                QCOMPARE(filter->data(filter->index(row, 0)).toString(), QStringLiteral("异常"));
                const QString name = filter->data(filter->index(row, 0), Qt::UserRole).toString();
                // The filter's row 1 is row 3 of the model. The source row is therefore found by
                // name; using the filter's row number would compare "d" with "b".
                const PointRow &source = model->rows().at(name == QLatin1String("a") ? 0 : 3);
                // The tooltip is split back into the list of issues, which also checks their
                // order. It is read from column 3 to show that the tooltip covers more than the
                // status cell.
                QCOMPARE(filter->data(filter->index(row, 3), Qt::ToolTipRole).toString().split(QLatin1Char('\n')), source.issues);
            }
            QCOMPARE(model->rows().at(3).issues.size(), 2);
            // All three conditions have to hold at once: "a" is a formula with an issue too, but
            // its texts contain no "d".
            filter->filter({"formula"}, QStringLiteral("D"), true);
            QCOMPARE(shown(), QStringList{"d"});

            // Equal inputs filter nothing again.
            QSignalSpy layout(filter, &QAbstractItemModel::layoutChanged);
            QSignalSpy removed(filter, &QAbstractItemModel::rowsRemoved);
            QSignalSpy inserted(filter, &QAbstractItemModel::rowsInserted);
            QSignalSpy reset(filter, &QAbstractItemModel::modelReset);
            QSignalSpy aboutToChange(filter, &QAbstractItemModel::layoutAboutToBeChanged);
            // The same three inputs as in the last call. No spy may fire, since a needless pass
            // would make an attached view lay itself out again.
            filter->filter({"formula"}, QStringLiteral("D"), true);
            QCOMPARE(layout.size() + removed.size() + inserted.size() + reset.size() + aboutToChange.size(), 0);
            filter->filter({"formula"}, QString(), true);
            // Clearing the text brings back "a" as one inserted range. This also shows that the
            // spies were connected, so the zero above means something.
            QCOMPARE(inserted.size(), 1);
            QCOMPARE(shown(), (QStringList{"a", "d"}));
        }
        // The block above has ended, so the spies watching the filter are gone before the model
        // destroys it as its child.
        delete model;
        // QPointer turns null once its object is destroyed, which confirms that the model is gone.
        QVERIFY(!guard);
    }
};

// Qt Test finds the slots through the meta-object of the class. As Q_OBJECT stands in a .cpp file
// here, the generated .moc has to be included after the class, which the last line does.
TMSL_TEST_MAIN(PointTableModelTest)
#include "tst_point_table_model.moc"
