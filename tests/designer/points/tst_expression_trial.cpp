// The expression trial panel: its rows follow the expression's references with typed inputs kept
// by name, new rows are prefilled from initial values, inputs reach the evaluator as scalar values,
// and the table shows at most four rows.
#include "designer/points/expression_trial.h"

#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTableWidgetItem>
#include <QTest>

using namespace tmsl;

namespace {

// Drives the expression trial panel as a user would: an expression and the project's points go in
// through setExpression, input cells are then edited, and the result label is read back. The
// references in the expression decide the table rows, a new row takes its input from the point's
// initial value, and a typed input stays with its point's name when the expression changes.
// Setting an expression or editing a cell evaluates at once, so the tests compare right after the
// call without waiting.
QJsonObject logicOf(const char *points)
{
    return QJsonObject{{QStringLiteral("points"), QJsonDocument::fromJson(points).array()}};
}

// Holds a shown panel with pointers to its input table and result label. The panel owns both
// widgets, so the pointers are valid as long as this object lives.
struct TrialPanel {
    TrialPanel()
    {
        // The panel has to be shown, because isVisible() on the table is false as long as its
        // parent is hidden.
        trial.resize(500, 400);
        trial.show();
        // Both widgets are found by object name; a renamed one leaves a null pointer, which the
        // first test checks for.
        table = trial.findChild<LumoraQt::TableWidget *>(QStringLiteral("expressionTrialInputs"));
        result = trial.findChild<LumoraQt::BodyLabel *>(QStringLiteral("expressionTrialResult"));
    }

    QStringList column(int index) const
    {
        QStringList texts;
        for (int row = 0; row < table->rowCount(); ++row)
            texts << (table->item(row, index) ? table->item(row, index)->text() : QStringLiteral("<none>"));
        return texts;
    }

    // An edit of an input cell as the user makes it: the table reports the change.
    void type(int row, const QString &text) const { table->item(row, 1)->setText(text); }

    ExpressionTrial trial;
    LumoraQt::TableWidget *table = nullptr;
    LumoraQt::BodyLabel *result = nullptr;
};

} // namespace

class ExpressionTrialTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void panelStartsEmptyWithItsHeaders()
    {
        TrialPanel panel;
        QVERIFY(panel.table && panel.result);
        QCOMPARE(panel.table->rowCount(), 0);
        QCOMPARE(panel.table->columnCount(), 2);
        QCOMPARE(panel.table->horizontalHeaderItem(0)->text(), QStringLiteral("依赖数据点"));
        QCOMPARE(panel.table->horizontalHeaderItem(1)->text(), QStringLiteral("试算输入"));
        QCOMPARE(panel.table->columnWidth(0), 160);
        QVERIFY(panel.table->horizontalHeader()->stretchLastSection());
        QCOMPARE(panel.result->textFormat(), Qt::PlainText);
        QVERIFY(panel.result->text().isEmpty());
        QVERIFY(panel.trial.findChild<LumoraQt::StrongBodyLabel *>());
        QCOMPARE(panel.trial.findChild<LumoraQt::StrongBodyLabel *>()->text(), QStringLiteral("表达式试算"));
    }

    void constantExpressionHidesTheTable()
    {
        TrialPanel panel;
        // Without references there is nothing to enter, so the table is hidden and the result
        // appears straight away.
        panel.trial.setExpression(QStringLiteral("1+2"), {});
        QVERIFY(panel.table->isHidden());
        QCOMPARE(panel.result->text(), QStringLiteral("试算结果 3"));
    }

    void resultsShowAsDisplayText_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("shown");
        // An input of 3 divided by 2 gives 1.5, so "/" is not an integer division.
        QTest::newRow("real") << QStringLiteral(R"(T["a"]/2)") << QStringLiteral("3") << QStringLiteral("试算结果 1.5");
        // A real result keeps its decimal part even when it is whole: 2 * 1.0 shows as 2.0, while
        // the integer row below shows 42.
        QTest::newRow("integral real") << QStringLiteral(R"(T["a"]*1.0)") << QStringLiteral("2") << QStringLiteral("试算结果 2.0");
        QTest::newRow("integer") << QStringLiteral(R"(T["a"]*2)") << QStringLiteral("21") << QStringLiteral("试算结果 42");
        // Spaces around the input are ignored and the word is read as a boolean, not as text.
        QTest::newRow("boolean word") << QStringLiteral(R"(T["a"])") << QStringLiteral(" True ") << QStringLiteral("试算结果 True");
        QTest::newRow("json boolean") << QStringLiteral(R"(T["a"] and True)") << QStringLiteral("false")
                                      << QStringLiteral("试算结果 False");
        // The input itself is valid here; the evaluation fails, and the panel shows its message in
        // place of a number.
        QTest::newRow("division by zero") << QStringLiteral(R"(1/T["a"])") << QStringLiteral("0")
                                          << QStringLiteral("表达式无法得出有效结果");
        // "2.0" stays a real number, so the result is 6.0 and not 6.
        QTest::newRow("whole real input") << QStringLiteral(R"(T["a"]*3)") << QStringLiteral("2.0")
                                          << QStringLiteral("试算结果 6.0");
        // A word that is neither a number nor a boolean gives no usable result in a
        // multiplication.
        QTest::newRow("text input") << QStringLiteral(R"(T["a"]*2)") << QStringLiteral("abc")
                                    << QStringLiteral("表达式无法得出有效结果");
    }
    void resultsShowAsDisplayText()
    {
        QFETCH(QString, expression);
        QFETCH(QString, input);
        QFETCH(QString, shown);
        TrialPanel panel;
        // The empty logic object has no points, so the row starts with the default input until the
        // next call types over it.
        panel.trial.setExpression(expression, {});
        QVERIFY(panel.table->isVisible());
        panel.type(0, input);
        QCOMPARE(panel.result->text(), shown);
    }

    void typedInputsFollowTheirPointByName()
    {
        TrialPanel panel;
        const QJsonObject logic = logicOf(R"([{"name": "a", "initialValue": 5}, {"name": "b", "initialValue": 1.5}])");
        // The initial value 5 gives 5 * 2 = 10; typing 7 below gives 14.
        panel.trial.setExpression(QStringLiteral(R"(T["a"]*2)"), logic);
        QCOMPARE(panel.column(1), QStringList{QStringLiteral("5")});
        QCOMPARE(panel.result->text(), QStringLiteral("试算结果 10"));
        panel.type(0, QStringLiteral("7"));
        QCOMPARE(panel.result->text(), QStringLiteral("试算结果 14"));

        // Same references: the typed input stays, only the result changes.
        panel.trial.setExpression(QStringLiteral(R"(T["a"]*3)"), logic);
        QCOMPARE(panel.column(1), QStringList{QStringLiteral("7")});
        QCOMPARE(panel.result->text(), QStringLiteral("试算结果 21"));

        // Rows follow the order of the references, so b comes first. It is new and takes its
        // initial value 1.5, while a keeps the typed 7: 1.5 + 7 * 2 = 15.5.
        panel.trial.setExpression(QStringLiteral(R"(T["b"]+T["a"]*2)"), logic);
        QCOMPARE(panel.column(0), QStringList({QStringLiteral("b"), QStringLiteral("a")}));
        QCOMPARE(panel.column(1), QStringList({QStringLiteral("1.5"), QStringLiteral("7")}));
        QCOMPARE(panel.result->text(), QStringLiteral("试算结果 15.5"));
        // The name cell must be read-only, as the typed inputs are kept by that name.
        QVERIFY(!(panel.table->item(0, 0)->flags() & Qt::ItemIsEditable));
        QVERIFY(panel.table->item(0, 1)->flags() & Qt::ItemIsEditable);
    }

    void newRowsArePrefilledFromInitialValues_data()
    {
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<QString>("prefill");
        QTest::newRow("missing point") << QByteArray("[]") << QStringLiteral("0");
        QTest::newRow("no initial value") << QByteArray(R"([{"name": "p", "unit": "V"}])") << QStringLiteral("0");
        QTest::newRow("integer") << QByteArray(R"([{"name": "p", "initialValue": 12}])") << QStringLiteral("12");
        QTest::newRow("real") << QByteArray(R"([{"name": "p", "initialValue": 2.5}])") << QStringLiteral("2.5");
        // A JSON true is prefilled as "True", the spelling that results use as well.
        QTest::newRow("boolean") << QByteArray(R"([{"name": "p", "initialValue": true}])") << QStringLiteral("True");
        QTest::newRow("text") << QByteArray(R"([{"name": "p", "initialValue": "on"}])") << QStringLiteral("on");
        // The names differ in case, so "P" does not supply a value for "p" and the default 0 is
        // used.
        QTest::newRow("name matched exactly") << QByteArray(R"([{"name": "P", "initialValue": 9}])") << QStringLiteral("0");
    }
    void newRowsArePrefilledFromInitialValues()
    {
        QFETCH(QByteArray, points);
        QFETCH(QString, prefill);
        TrialPanel panel;
        panel.trial.setExpression(QStringLiteral(R"(T["p"])"), logicOf(points.constData()));
        QCOMPARE(panel.column(1), QStringList{prefill});
    }

    void booleanInitialValueReachesTheEvaluatorAsBoolean()
    {
        TrialPanel panel;
        // The cell shows the text "True", and the evaluator must get a boolean from it for the
        // condition to choose 1.
        panel.trial.setExpression(QStringLiteral(R"(1 if T["f"] else 2)"),
                                  logicOf(R"([{"name": "f", "initialValue": true}])"));
        QCOMPARE(panel.column(1), QStringList{QStringLiteral("True")});
        QCOMPARE(panel.result->text(), QStringLiteral("试算结果 1"));
    }

    void syntaxErrorListsTheNamesReadBeforeIt()
    {
        TrialPanel panel;
        // The raw string ends before its last parenthesis and quote, so the expression stops at an
        // open bracket. Both names were read by then, so their rows still appear.
        panel.trial.setExpression(QStringLiteral(R"(T["a"] + T["b"] * ()"), {});
        QCOMPARE(panel.column(0), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
        QCOMPARE(panel.result->text(), QStringLiteral("表达式无法得出有效结果"));
        // A valid input evaluates again but cannot mend the expression, so the message stays.
        panel.type(0, QStringLiteral("1"));
        QCOMPARE(panel.result->text(), QStringLiteral("表达式无法得出有效结果"));
    }

    void tableShowsAtMostFourRows()
    {
        TrialPanel panel;
        // Adds the header, the frame at top and bottom and the given number of rows. It measures
        // when called, so it uses the row heights of the expression set last.
        const auto expected = [&panel](int rows) {
            int height = panel.table->horizontalHeader()->height() + 2 * panel.table->frameWidth();
            for (int row = 0; row < rows; ++row)
                height += panel.table->rowHeight(row);
            return height;
        };
        panel.trial.setExpression(QStringLiteral(R"(T["a"]+T["b"])"), {});
        QCOMPARE(panel.table->height(), expected(2));
        panel.trial.setExpression(QStringLiteral(R"(T["a"]+T["b"]+T["c"]+T["d"]+T["e"])"), {});
        QCOMPARE(panel.table->rowCount(), 5);
        // Saves a picture of the panel next to the test program for viewing; no check depends on
        // it.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        panel.trial.grab().save(QDir(folder).filePath(QStringLiteral("expression_trial.png")));
        // Equal minimum and maximum heights fix the table at four rows, although it holds five.
        QCOMPARE(panel.table->minimumHeight(), expected(4));
        QCOMPARE(panel.table->maximumHeight(), expected(4));
        // Makes sure that the fifth row has a height of its own; otherwise the four-row check
        // could not fail.
        QVERIFY(expected(4) < expected(5));
        panel.trial.setExpression(QStringLiteral("1"), {});
        // With no rows left, the height shrinks to header and frame, and the table is hidden as
        // well.
        QCOMPARE(panel.table->minimumHeight(), expected(0));
        QVERIFY(panel.table->isHidden());
    }
};

TMSL_TEST_MAIN(ExpressionTrialTest)
#include "tst_expression_trial.moc"
