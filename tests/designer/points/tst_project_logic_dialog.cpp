// Typed text as scalar values, and the threshold condition dialog answered through the modal
// driver on the offscreen platform with the real kit controls.
#include "designer/points/project_logic_dialog.h"

#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonValue>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// What the user did inside the threshold dialog.
struct ThresholdRun {
    // Stays null when the dialog ends without an accepted condition; the tests check isNull() to
    // tell that from an empty text.
    QString result;
    QString message; // the message line after pressing OK
    QString title;
    // Left as an invalid QSize when the dialog turns out not to be an AppDialog, so a size
    // comparison fails instead of crashing.
    QSize preferred;
    QStringList comparisons;
    QString initialThreshold;
    QString picture; // where to save a picture of the dialog as first shown, when set
};

// Picks the point at pointIndex and the comparison, types the threshold, presses OK and then Cancel:
// the cancel only counts when OK was refused (an accepted dialog is already closing).
ThresholdRun runThreshold(const QStringList &points, int pointIndex, const QString &comparison, const QString &threshold,
                          const QString &picture = QString())
{
    // Held in a local until the function returns, because editThresholdCondition() gets just the
    // raw pointer as its parent.
    const auto window = dialogParent(1000, 700);
    ThresholdRun run;
    run.picture = picture;
    // The driver has to exist before editThresholdCondition() is called, since that call does not
    // return until the modal dialog is closed. The lambda fills run by reference while the call is
    // still blocked.
    ModalDialogDriver driver([&](QDialog *dialog) {
        auto *appDialog = qobject_cast<AppDialog *>(dialog);
        run.title = dialog->windowTitle();
        run.preferred = appDialog ? appDialog->preferredSize() : QSize();
        auto *pointBox = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("thresholdPoint"));
        auto *comparisonBox = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("thresholdComparison"));
        auto *edit = dialogControl<LumoraQt::LineEdit>(dialog, QStringLiteral("thresholdValue"));
        auto *message = dialogControl<LumoraQt::CaptionLabel>(dialog, QStringLiteral("thresholdMessage"));
        // Cancelling here lets the blocked call return when a control is not found. The run then
        // keeps an empty comparison list and an empty initial threshold, which the checks can
        // report.
        if (!pointBox || !comparisonBox || !edit || !message) {
            cancelDialog(dialog);
            return;
        }
        // The items are recorded in their shown order, before any input; the index for the
        // requested comparison is later looked up in this same list.
        for (int i = 0; i < comparisonBox->count(); ++i)
            run.comparisons << comparisonBox->itemText(i);
        run.initialThreshold = edit->text();
        // The picture is taken before any control is changed, after a short wait that lets the
        // event loop finish showing and painting the dialog.
        if (!run.picture.isEmpty()) {
            QTest::qWait(300);
            dialog->grab().save(run.picture);
        }
        pointBox->setCurrentIndex(pointIndex);
        // The position in the recorded list is also the combo index: ">=" is second in the list,
        // so it selects index 1. An unknown comparison gives -1.
        comparisonBox->setCurrentIndex(int(run.comparisons.indexOf(comparison)));
        edit->setText(threshold);
        acceptDialog(dialog);
        // Read between OK and Cancel: after a refused OK the dialog is still open and shows its
        // reason, while an accepted one leaves the line empty.
        run.message = message->text();
        cancelDialog(dialog);
    });
    run.result = editThresholdCondition(points, window.get());
    // A marker in place of the title makes a failed title comparison say that the dialog was never
    // answered.
    if (!driver.answered())
        run.title = QStringLiteral("<no dialog>");
    return run;
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each
// row, so both names must be changed together.
class ProjectLogicDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void scalarsReadBooleansNumbersAndStrings_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QJsonValue>("expected");
        // The JSON comparison alone is too weak here: QJsonValue(30.0) equals QJsonValue(30), so
        // "30.0" read as an integer would pass unnoticed without the expected meta type.
        QTest::addColumn<int>("type"); // of scalarVariant, which tells whole reals from integers
        QTest::newRow("True with blanks") << QStringLiteral(" True ") << QJsonValue(true) << int(QMetaType::Bool);
        QTest::newRow("False") << QStringLiteral("False") << QJsonValue(false) << int(QMetaType::Bool);
        QTest::newRow("json true") << QStringLiteral("true") << QJsonValue(true) << int(QMetaType::Bool);
        // The spelling of the literals is case sensitive: "True" and "true" are booleans, "TRUE"
        // is an ordinary word.
        QTest::newRow("upper case stays text") << QStringLiteral("TRUE") << QJsonValue(QStringLiteral("TRUE"))
                                               << int(QMetaType::QString);
        QTest::newRow("integer") << QStringLiteral("42") << QJsonValue(qint64(42)) << int(QMetaType::LongLong);
        QTest::newRow("negative integer") << QStringLiteral(" -7 ") << QJsonValue(qint64(-7)) << int(QMetaType::LongLong);
        QTest::newRow("fraction") << QStringLiteral("4.50") << QJsonValue(4.5) << int(QMetaType::Double);
        QTest::newRow("exponent") << QStringLiteral("3e1") << QJsonValue(30.0) << int(QMetaType::Double);
        QTest::newRow("integral fraction") << QStringLiteral("30.0") << QJsonValue(30.0) << int(QMetaType::Double);
        // This is 2^63, one more than a signed 64-bit integer can hold, so the text is read as a
        // double.
        QTest::newRow("beyond 64 bits") << QStringLiteral("9223372036854775808") << QJsonValue(9223372036854775808.0)
                                        << int(QMetaType::Double);
        // The largest value that still fits in 64 bits must stay an integer; as a double it would
        // be rounded up to 2^63.
        QTest::newRow("largest integer") << QStringLiteral("9223372036854775807")
                                         << QJsonValue(qint64(9223372036854775807LL)) << int(QMetaType::LongLong);
        // Text in double quotes is read as a JSON string: the quotes are dropped and escapes
        // resolved, so "a\"b" yields a"b.
        QTest::newRow("quoted word") << QStringLiteral("\"w\"") << QJsonValue(QStringLiteral("w")) << int(QMetaType::QString);
        QTest::newRow("quoted with escape") << QStringLiteral("\"a\\\"b\"") << QJsonValue(QStringLiteral("a\"b"))
                                            << int(QMetaType::QString);
        QTest::newRow("null stays text") << QStringLiteral("null") << QJsonValue(QStringLiteral("null")) << int(QMetaType::QString);
        QTest::newRow("empty") << QString() << QJsonValue(QString()) << int(QMetaType::QString);
        // Put between brackets and parsed as a JSON array, this text would give two elements. It
        // is not one scalar, so it comes back whole as a string.
        QTest::newRow("two values") << QStringLiteral("1,2") << QJsonValue(QStringLiteral("1,2")) << int(QMetaType::QString);
        QTest::newRow("array stays text") << QStringLiteral("[1]") << QJsonValue(QStringLiteral("[1]")) << int(QMetaType::QString);
        QTest::newRow("object stays text") << QStringLiteral("{}") << QJsonValue(QStringLiteral("{}")) << int(QMetaType::QString);
        // Wrapped in brackets it would read [1],[2], closing the outer array early; it too has to
        // stay text.
        QTest::newRow("bracket breaking out") << QStringLiteral("1],[2") << QJsonValue(QStringLiteral("1],[2"))
                                              << int(QMetaType::QString);
        // Blanks are ignored when recognising a boolean or number, as with " -7 ", but text that
        // is neither keeps them.
        QTest::newRow("word keeps its blanks") << QStringLiteral("  abc ") << QJsonValue(QStringLiteral("  abc "))
                                               << int(QMetaType::QString);
    }
    void scalarsReadBooleansNumbersAndStrings()
    {
        QFETCH(QString, text);
        QFETCH(QJsonValue, expected);
        QFETCH(int, type);
        QCOMPARE(scalarValue(text), expected);
        const QVariant variant = scalarVariant(text);
        QCOMPARE(variant.typeId(), type);
        // Converting the variant back to JSON checks that scalarVariant() and scalarValue() agree
        // on the value, not just on its type.
        QCOMPARE(QJsonValue::fromVariant(variant), expected);
    }

    void thresholdDialogShowsItsRows()
    {
        // The folder lies beside the test executable, whatever the working directory is; mkpath()
        // also succeeds when it already exists.
        const QString folder = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pictures"));
        QDir().mkpath(folder);
        const QString picture = QDir(folder).filePath(QStringLiteral("threshold_dialog.png"));
        const ThresholdRun run =
            runThreshold({QStringLiteral("temp")}, 0, QStringLiteral(">"), QStringLiteral("0"), picture);
        QVERIFY(QFile::exists(picture));
        QCOMPARE(run.title, QStringLiteral("按阈值生成条件"));
        QCOMPARE(run.preferred, QSize(500, 310));
        QCOMPARE(run.comparisons, QStringList({">", ">=", "<", "<=", "==", "!="}));
        QCOMPARE(run.initialThreshold, QStringLiteral("0"));
        QCOMPARE(run.result, QStringLiteral(R"(T["temp"] > 0)"));
    }

    void thresholdConditionNamesPointComparisonAndValue_data()
    {
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<int>("pointIndex");
        QTest::addColumn<QString>("comparison");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QString>("condition");
        const QStringList points{QStringLiteral("temp"), QStringLiteral("压力"), QStringLiteral("a\"b\\c")};
        QTest::newRow("integer") << points << 0 << ">" << "30" << R"(T["temp"] > 30)";
        // A real stays a real in the generated condition: "30.0" keeps its decimal part and "3e1"
        // becomes 30.0, whereas "30" is written without one.
        QTest::newRow("integral real") << points << 0 << ">=" << "30.0" << R"(T["temp"] >= 30.0)";
        QTest::newRow("exponent") << points << 0 << "<" << "3e1" << R"(T["temp"] < 30.0)";
        QTest::newRow("fraction") << points << 1 << "<=" << " 4.50 " << R"(T["压力"] <= 4.5)";
        QTest::newRow("True") << points << 0 << "==" << "True" << R"(T["temp"] == True)";
        // Both spellings of a boolean end up as True or False in the condition, so a typed "true"
        // is not copied as it stands.
        QTest::newRow("json true") << points << 0 << "!=" << "true" << R"(T["temp"] != True)";
        QTest::newRow("False") << points << 0 << "==" << " False" << R"(T["temp"] == False)";
        // The name a"b\c must be escaped inside the quoted key, giving a\"b\\c; otherwise its
        // quote would end the key early.
        QTest::newRow("quote and backslash escaped") << points << 2 << ">" << "1" << "T[\"a\\\"b\\\\c\"] > 1";
        // QString::arg() treats %1 as a placeholder, so this name would be damaged if it were
        // inserted first and the threshold 2 filled in afterwards.
        QTest::newRow("percent in name") << QStringList{QStringLiteral("p%1")} << 0 << ">" << "2" << R"(T["p%1"] > 2)";
    }
    void thresholdConditionNamesPointComparisonAndValue()
    {
        QFETCH(QStringList, points);
        QFETCH(int, pointIndex);
        QFETCH(QString, comparison);
        QFETCH(QString, threshold);
        QFETCH(QString, condition);
        const ThresholdRun run = runThreshold(points, pointIndex, comparison, threshold);
        QCOMPARE(run.result, condition);
        QVERIFY(run.message.isEmpty());
    }

    void thresholdDialogRefusesTextAndMissingPoints_data()
    {
        QTest::addColumn<QStringList>("points");
        QTest::addColumn<QString>("threshold");
        // The quotes make this the string "30" rather than the number, and a string is no valid
        // threshold even when it consists of digits.
        QTest::newRow("quoted text") << QStringList{QStringLiteral("temp")} << QStringLiteral("\"30\"");
        QTest::newRow("plain word") << QStringList{QStringLiteral("temp")} << QStringLiteral("hot");
        QTest::newRow("empty threshold") << QStringList{QStringLiteral("temp")} << QString();
        QTest::newRow("null") << QStringList{QStringLiteral("temp")} << QStringLiteral("null");
        QTest::newRow("no points") << QStringList() << QStringLiteral("30");
    }
    void thresholdDialogRefusesTextAndMissingPoints()
    {
        QFETCH(QStringList, points);
        QFETCH(QString, threshold);
        // With no points there is nothing to select, hence -1. The threshold 30 of that row is
        // valid by itself, so the refusal is due to the missing point.
        const ThresholdRun run = runThreshold(points, points.isEmpty() ? -1 : 0, QStringLiteral(">"), threshold);
        QCOMPARE(run.message, QStringLiteral("请选择数据点并填写数值或布尔阈值"));
        QVERIFY(run.result.isNull());
    }

    void cancelledThresholdGivesNullText()
    {
        const auto window = dialogParent(1000, 700);
        ModalDialogDriver driver([](QDialog *dialog) { cancelDialog(dialog); });
        const QString result = editThresholdCondition({QStringLiteral("temp")}, window.get());
        // Checked first, so that the null result is known to come from the cancelled dialog and
        // not from one that was never answered.
        QVERIFY(driver.answered());
        QVERIFY(result.isNull());
    }
};

// The .moc include below is needed because the Q_OBJECT class is defined in a .cpp file; without
// it the meta-object code would be missing at link time.
TMSL_TEST_MAIN(ProjectLogicDialogTest)
#include "tst_project_logic_dialog.moc"
