// Impact confirmations: widget labels, the size of the dialog for its rows, the reference table
// shown as plain text, and the three answers of a point deletion, each given by the modal driver
// on the offscreen platform with the real kit widgets.
#include "designer/points/reference_impact_dialog.h"

#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/view/item_views.h"
#include "runtime/app_dialog.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/test_main.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTest>

#include <memory>
#include <optional>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Names run p0, p1 and so on, which keeps the rows distinct; a count of zero gives an empty list.
QList<ReferenceRow> referenceRows(int count)
{
    QList<ReferenceRow> rows;
    for (int i = 0; i < count; ++i)
        rows.append({QStringLiteral("数据点"), QStringLiteral("p%1").arg(i), QStringLiteral("表达式")});
    return rows;
}

} // namespace

// The tests gather what the dialog shows into locals inside the driver's lambda and compare after
// the modal call returns. A failing QCOMPARE inside the lambda would just leave the lambda, before
// the step that closes the dialog.
class ReferenceImpactDialogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void widgetLabelPrefersTitleThenText_data()
    {
        QTest::addColumn<QByteArray>("widget");
        QTest::addColumn<QString>("label");
        // The label is the title, a middle dot and the id; when there is no usable title or text,
        // the id stands alone.
        QTest::newRow("title") << QByteArray(R"({"id": "btn1", "properties": {"title": "Start"}})") << QStringLiteral("Start · btn1");
        QTest::newRow("title trimmed") << QByteArray(R"({"id": "btn1", "properties": {"title": " Start\t"}})")
                                       << QStringLiteral("Start · btn1");
        QTest::newRow("neither") << QByteArray(R"({"id": "btn1", "properties": {}})") << QStringLiteral("btn1");
        QTest::newRow("no properties") << QByteArray(R"({"id": "btn1"})") << QStringLiteral("btn1");
        QTest::newRow("blank title") << QByteArray(R"({"id": "btn1", "properties": {"title": "   "}})") << QStringLiteral("btn1");
        // A title that repeats the id is dropped, so the result is "btn1" and not "btn1 · btn1".
        QTest::newRow("title equal to id") << QByteArray(R"({"id": "btn1", "properties": {"title": "btn1"}})") << QStringLiteral("btn1");
        // A title that is not a string counts as absent, so 5 is passed over and the text "Go" is
        // used.
        QTest::newRow("numeric title falls back to text")
            << QByteArray(R"({"id": "btn1", "properties": {"title": 5, "text": "Go"}})") << QStringLiteral("Go · btn1");
        QTest::newRow("text without title") << QByteArray(R"({"id": "btn1", "properties": {"text": "Go"}})") << QStringLiteral("Go · btn1");
        // An empty title is still a string and therefore wins over the text; since it shows
        // nothing, just the id remains. Compare the numeric title above, which does give way to
        // the text.
        QTest::newRow("empty title string hides text")
            << QByteArray(R"({"id": "btn1", "properties": {"title": "", "text": "Go"}})") << QStringLiteral("btn1");
        // Unlike a numeric title, a numeric text is accepted and written out as 12.
        QTest::newRow("numeric text") << QByteArray(R"({"id": "n", "properties": {"text": 12}})") << QStringLiteral("12 · n");
        QTest::newRow("markup kept") << QByteArray(R"({"id": "w", "properties": {"title": "<b>x</b>"}})") << QStringLiteral("<b>x</b> · w");
    }
    void widgetLabelPrefersTitleThenText()
    {
        QFETCH(QByteArray, widget);
        QFETCH(QString, label);
        QCOMPARE(widgetLabel(QJsonDocument::fromJson(widget).object()), label);
    }

    void dialogHeightFollowsTheRows_data()
    {
        // The expected heights follow 250 + 34 per row, held between 340 and 590. Three rows give
        // 250 + 102 = 352 and ten give 590; two would give 318 and are raised to 340, eleven would
        // give 624 and are cut to 590.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("height");
        QTest::newRow("none") << 0 << 340;
        QTest::newRow("1") << 1 << 340;
        QTest::newRow("2") << 2 << 340;
        QTest::newRow("3") << 3 << 352;
        QTest::newRow("5") << 5 << 420;
        QTest::newRow("10") << 10 << 590;
        QTest::newRow("11") << 11 << 590;
        QTest::newRow("200") << 200 << 590;
    }
    void dialogHeightFollowsTheRows()
    {
        QFETCH(int, rows);
        QFETCH(int, height);
        QSize preferred;
        // Starts at -1 so that a table that was not found differs from a table with zero rows,
        // which is one of the cases.
        int tableRows = -1;
        ModalDialogDriver driver([&](QDialog *dialog) {
            if (auto *app = qobject_cast<AppDialog *>(dialog))
                preferred = app->preferredSize();
            // The table's object name is the name passed to confirmReferences(), here "sizeCheck",
            // followed by "References".
            if (auto *table = dialogControl<LumoraQt::TableWidget>(dialog, QStringLiteral("sizeCheckReferences")))
                tableRows = table->rowCount();
            cancelDialog(dialog);
        });
        // The driver cancels, so the answer must be false whatever the number of rows; this also
        // covers a dialog without a parent window.
        QVERIFY(!confirmReferences(nullptr, QStringLiteral("T"), QStringLiteral("I"), referenceRows(rows), QStringLiteral("是"),
                                   QStringLiteral("否"), QStringLiteral("sizeCheck")));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(preferred, QSize(760, height));
        QCOMPARE(tableRows, rows);
    }

    void confirmationShowsRowsAsPlainText_data()
    {
        QTest::addColumn<bool>("withParent");
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("confirmed");
        QTest::newRow("accept") << false << QStringLiteral("appDialogAccept") << true;
        QTest::newRow("reject") << false << QStringLiteral("appDialogCancel") << false;
        QTest::newRow("accept over a window") << true << QStringLiteral("appDialogAccept") << true;
        QTest::newRow("reject over a window") << true << QStringLiteral("appDialogCancel") << false;
    }
    void confirmationShowsRowsAsPlainText()
    {
        QFETCH(bool, withParent);
        QFETCH(QString, button);
        QFETCH(bool, confirmed);
        // The pointer stays empty in the rows without a window, and window.get() then passes a
        // null parent.
        const std::unique_ptr<QWidget> window = withParent ? dialogParent(1200, 900) : nullptr;
        // The cells hold a tag and an entity on purpose: if either were interpreted or escaped on
        // the way to the table, the text read back would differ.
        const QList<ReferenceRow> rows{{QStringLiteral("画布控件"), QStringLiteral("<b>lbl</b> · w1"), QStringLiteral("绑定 &amp;")},
                                       {QStringLiteral("报警"), QStringLiteral("A1"), QStringLiteral("条件")}};
        QString objectName, acceptText, rejectText, intro, title;
        // The starting values here and below are the opposite of what is expected, so a label or
        // table that was not found fails the checks instead of passing by default.
        Qt::TextFormat introFormat = Qt::RichText;
        QStringList cells, headers;
        int width0 = 0, width1 = 0;
        bool editable = true, stretchLast = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            objectName = dialog->objectName();
            acceptText = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogAccept"))->text();
            rejectText = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogCancel"))->text();
            // Found by type, without an object name: the first BodyLabel in the dialog is taken as
            // the introduction.
            if (auto *label = dialog->findChild<LumoraQt::BodyLabel *>()) {
                intro = label->text();
                introFormat = label->textFormat();
            }
            title = qobject_cast<AppDialog *>(dialog)->titleLabel()->text();
            auto *table = dialogControl<LumoraQt::TableWidget>(dialog, QStringLiteral("signalImpactReferences"));
            if (table) {
                for (int column = 0; column < table->columnCount(); ++column)
                    headers.append(table->horizontalHeaderItem(column)->text());
                // Cells are collected row by row, so with three columns the second row begins at
                // the fourth entry of the list.
                for (int row = 0; row < table->rowCount(); ++row)
                    for (int column = 0; column < table->columnCount(); ++column)
                        cells.append(table->item(row, column)->text());
                width0 = table->columnWidth(0);
                width1 = table->columnWidth(1);
                editable = table->editTriggers() != QAbstractItemView::NoEditTriggers;
                stretchLast = table->horizontalHeader()->stretchLastSection();
            }
            // Pressing comes last because it closes the dialog; everything to be compared has to
            // be read before.
            pressDialogButton(dialog, button);
        });
        const bool result = confirmReferences(window.get(), QStringLiteral("CAN 信号变更影响范围"), QStringLiteral("<i>注意</i>"), rows,
                                              QStringLiteral("继续保存"), QStringLiteral("返回编辑"), QStringLiteral("signalImpact"));
        QVERIFY(driver.answered());
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(result, confirmed);
        QCOMPARE(objectName, QStringLiteral("signalImpact"));
        QCOMPARE(title, QStringLiteral("CAN 信号变更影响范围"));
        QCOMPARE(acceptText, QStringLiteral("继续保存"));
        QCOMPARE(rejectText, QStringLiteral("返回编辑"));
        QCOMPARE(intro, QStringLiteral("<i>注意</i>"));
        // The text alone would not prove this, since text() returns the markup unchanged in either
        // format; the format decides whether the tags are shown literally.
        QCOMPARE(introFormat, Qt::PlainText);
        QCOMPARE(headers, (QStringList{"类别", "字段或引用", "变更或用途"}));
        QCOMPARE(cells, (QStringList{"画布控件", "<b>lbl</b> · w1", "绑定 &amp;", "报警", "A1", "条件"}));
        // The first two columns have fixed starting widths, and the last takes the remaining space
        // through the stretch setting checked below.
        QCOMPARE(width0, 120);
        QCOMPARE(width1, 240);
        QVERIFY(!editable);
        QVERIFY(stretchLast);
    }

    void pointDeletionAnswers_data()
    {
        QTest::addColumn<QStringList>("candidates");
        QTest::addColumn<int>("pick");
        QTest::addColumn<QString>("button");
        // Tells whether the returned optional holds a value. Keeping the references returns an
        // empty string, cancelling returns no value at all, and the two must not be confused.
        QTest::addColumn<bool>("answered");
        QTest::addColumn<QString>("choice");
        const QStringList two{"b", "c"};
        QTest::newRow("keep references") << two << 0 << QStringLiteral("deleteKeepReferences") << true << QString();
        QTest::newRow("cancel") << two << 0 << QStringLiteral("appDialogCancel") << false << QString();
        QTest::newRow("replace with first") << two << 0 << QStringLiteral("appDialogAccept") << true << QStringLiteral("b");
        QTest::newRow("replace with chosen") << two << 1 << QStringLiteral("appDialogAccept") << true << QStringLiteral("c");
        // A pick of -1 leaves the combo box untouched, as there is no item to choose.
        QTest::newRow("no candidates, keep") << QStringList() << -1 << QStringLiteral("deleteKeepReferences") << true << QString();
        QTest::newRow("no candidates, cancel") << QStringList() << -1 << QStringLiteral("appDialogCancel") << false << QString();
    }
    void pointDeletionAnswers()
    {
        QFETCH(QStringList, candidates);
        QFETCH(int, pick);
        QFETCH(QString, button);
        QFETCH(bool, answered);
        QFETCH(QString, choice);
        const std::unique_ptr<QWidget> window = dialogParent(1200, 900);
        // The value -2 stands for a missing combo box, because -1 is already the index of a box
        // with nothing selected.
        int shownIndex = -2;
        bool yesEnabled = false, pressed = false;
        QString yesText, tableName, title, intro;
        QStringList buttonOrder;
        ModalDialogDriver driver([&](QDialog *dialog) {
            auto *combo = dialogControl<LumoraQt::ComboBox>(dialog, QStringLiteral("replacementPoint"));
            shownIndex = combo ? combo->currentIndex() : -2;
            auto *yes = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogAccept"));
            yesEnabled = yes->isEnabled();
            yesText = yes->text();
            if (auto *table = dialog->findChild<LumoraQt::TableWidget *>())
                tableName = table->objectName();
            title = qobject_cast<AppDialog *>(dialog)->titleLabel()->text();
            if (auto *label = dialog->findChild<LumoraQt::BodyLabel *>())
                intro = label->text();
            QHBoxLayout *buttons = qobject_cast<AppDialog *>(dialog)->buttonLayout();
            // Each entry joins a button's object name with its stretch factor, such as
            // "appDialogAccept:1", so one comparison covers order and relative width. Layout items
            // without a widget, such as spacers, are skipped.
            for (int i = 0; i < buttons->count(); ++i)
                if (QWidget *widget = buttons->itemAt(i)->widget())
                    buttonOrder.append(widget->objectName() + QLatin1Char(':') + QString::number(buttons->stretch(i)));
            // The choice must be made before the button is pressed, as the dialog is closing
            // afterwards. The index shown at first was already stored above.
            if (combo && pick >= 0)
                combo->setCurrentIndex(pick);
            pressed = pressDialogButton(dialog, button);
        });
        const std::optional<QString> result =
            confirmPointDeletion(window.get(), {{QStringLiteral("报警"), QStringLiteral("A1"), QStringLiteral("条件")}}, candidates);
        QVERIFY(driver.answered());
        QVERIFY(pressed);
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(result.has_value(), answered);
        // Reading the optional is valid here: the comparison before it has ended the test if
        // has_value() differs from answered.
        if (answered)
            QCOMPARE(*result, choice);
        // The first candidate is preselected, so the replace button has a target from the start;
        // with no candidates nothing is selected and the button is disabled.
        QCOMPARE(shownIndex, candidates.isEmpty() ? -1 : 0);
        QCOMPARE(yesEnabled, !candidates.isEmpty());
        QCOMPARE(yesText, QStringLiteral("替换为其他数据点并删除"));
        QCOMPARE(tableName, QStringLiteral("pointDeletionImpactReferences"));
        QCOMPARE(title, QStringLiteral("删除所选数据点"));
        QCOMPARE(intro, QStringLiteral("以下引用将受影响。请选择替代数据点，或保留引用以便稍后修复。"));
        QCOMPARE(buttonOrder, (QStringList{"appDialogAccept:1", "deleteKeepReferences:1", "appDialogCancel:1"}));
    }

    void disabledReplaceCannotCloseTheDialog()
    {
        // Without candidates the replace button does nothing; only keeping or cancelling closes.
        bool replacePressed = true;
        // Starts as false, and replacePressed as true, so both checks fail if the driver's lambda
        // never runs.
        bool stillOpen = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // Two attempts are made on the disabled button: the helper must report that it did not
            // press, and then a real mouse click is sent in case the click alone could get
            // through.
            replacePressed = pressDialogButton(dialog, QStringLiteral("appDialogAccept"));
            if (auto *yes = dialogControl<QPushButton>(dialog, QStringLiteral("appDialogAccept")))
                QTest::mouseClick(yes, Qt::LeftButton);
            // A close triggered by the click might take effect later in the event loop, so events
            // are processed for 50 ms before the visibility is read.
            QTest::qWait(50);
            stillOpen = dialog->isVisible();
            // The dialog is still open at this point and must be cancelled, or
            // confirmPointDeletion() would go on waiting.
            cancelDialog(dialog);
        });
        QVERIFY(!confirmPointDeletion(nullptr, {}, {}).has_value());
        QVERIFY(driver.answered());
        QVERIFY(!replacePressed);
        QVERIFY(stillOpen);
    }
};

// The .moc file included next carries the meta-object code for the class above and has to match
// this source file's base name.
TMSL_TEST_MAIN(ReferenceImpactDialogTest)
#include "tst_reference_impact_dialog.moc"
