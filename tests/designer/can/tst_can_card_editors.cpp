// The receive filter and initial transmit state mapping editors of a CAN card: how the texts
// open as rows and save again, and the check that keeps the filter and the mapping consistent.
#include "tests/designer/can/can_dialog_fixture.h"

#include "comm/can/can_initial_state.h"
#include "core/can/can_frame.h"
#include "core/can/can_signal_set.h"
#include "designer/can/can_card_editors.h"

#include <QHeaderView>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Identifiers are hex without a prefix, so the first line defines what the mappings call
// 0x100.speed. Message 0x100 serves as the control side with two signals and 0x200 as the feedback
// side with one, which lets one feedback signal be mapped to two controls.
const QString kInline = QStringLiteral("100 speed : 0|8@1+ (1,0) [0|255] \"\"\n100 mode : 8|8@1+ (1,0) [0|255] \"\"\n"
                                       "200 fb : 0|8@1+ (1,0) [0|255] \"\"");

LumoraQt::TableWidget *namedTable(QDialog *dialog, const char *name)
{
    return dialog->findChild<LumoraQt::TableWidget *>(QString::fromLatin1(name));
}

// Writes each row as first|second so that a whole table compares as a string list: a range reads
// 100|1FF and a single identifier 7DF| with nothing after the bar. A cell without an item counts
// as empty, and a null table gives an empty list.
QStringList firstTwoColumns(const LumoraQt::TableWidget *table)
{
    QStringList rows;
    for (int row = 0; table && row < table->rowCount(); ++row) {
        const QTableWidgetItem *first = table->item(row, 0);
        const QTableWidgetItem *second = table->item(row, 1);
        rows << (first ? first->text() : QString()) + u'|' + (second ? second->text() : QString());
    }
    return rows;
}

void setRows(LumoraQt::TableWidget *table, const QStringList &rows)
{
    // The rows the editor opened with are dropped first, so the table holds exactly the given
    // ones.
    table->setRowCount(0);
    for (const QString &row : rows) {
        const int index = table->rowCount();
        table->insertRow(index);
        // The text is cut at the first bar and not trimmed: "|1FF" gives an empty start and the
        // end 1FF, and "  7DF |  " keeps its spaces for the editor to deal with. The table takes
        // ownership of the items.
        table->setItem(index, 0, new QTableWidgetItem(row.section(u'|', 0, 0)));
        table->setItem(index, 1, new QTableWidgetItem(row.section(u'|', 1)));
    }
}

// Finds the first button whose text matches exactly, including the ellipsis of texts that have
// one. The callers click the result without a check, so the text must be one the dialog shows.
QPushButton *buttonWithText(QDialog *dialog, const QString &text)
{
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        if (button->text() == text)
            return button;
    return nullptr;
}

QString labelTextOrNone(QDialog *dialog, const char *name)
{
    auto *label = dialog->findChild<QLabel *>(QString::fromLatin1(name));
    // An empty text means the editor reported no problem, so a missing label needs a text of its
    // own to make the comparison fail.
    return label ? label->text() : QStringLiteral("<no label>");
}

// Answers the picker whose title is title: chooses the message whose entry holds messageText and,
// when signalName is given, that signal; an empty messageText cancels.
void answerPicker(QDialog *dialog, const QString &messageText, const QString &signalName)
{
    if (messageText.isEmpty()) {
        cancelDialog(dialog);
        return;
    }
    LumoraQt::ComboBox *box = messageBox(dialog);
    // Choosing a message replaces the rows of the signal table, so it has to come before the
    // signal is made current. The loop does not stop at a match: if several entries hold the text,
    // the last one wins.
    for (int i = 0; i < box->count(); ++i)
        if (box->itemText(i).contains(messageText))
            box->setCurrentIndex(i);
    if (!signalName.isEmpty())
        makeCurrent(dialog, signalName);
    acceptDialog(dialog);
}

// Serves as a driver's filter and so may be asked about any open dialog. One that is not an
// AppDialog has no title label and is simply not a match.
bool titled(QDialog *dialog, const QString &title)
{
    auto *app = qobject_cast<AppDialog *>(dialog);
    return app && app->titleLabel()->text() == title;
}

void doubleClickCell(LumoraQt::TableWidget *table, int row, int column)
{
    // visualItemRect gives viewport coordinates, which is why the clicks go to the viewport and
    // not to the table. The cell must have an item.
    const QRect cell = table->visualItemRect(table->item(row, column));
    // A view reports a double-click only on the cell the first click pressed.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, cell.center());
}

} // namespace

// Both editors take a card and return the text to save, or nothing when cancelled. They are modal,
// so each test answers them through a driver that exists before the call and compares the copied
// rows, messages and results afterwards. The filter and the mapping are checked against each
// other, which is why a test sets both texts on the card even when it edits one.
class CanCardEditorsTest : public QObject {
    Q_OBJECT

    CanDialogFiles files;

    // Builds a card with the fixture's DBC file and the inline signals above, then adds the two
    // texts. One is what the editor under test opens; the other is the side it has to stay
    // consistent with, or empty when that does not matter.
    QJsonObject card(const QString &filter, const QString &mapping) const
    {
        QJsonObject properties = files.card(kInline);
        properties.insert(QStringLiteral("canFilter"), filter);
        properties.insert(QStringLiteral("canTxInitialState"), mapping);
        return canCardWith(QStringLiteral("can1"), properties);
    }

private Q_SLOTS:
    void filterOpensAsRowsAndSavesJoined()
    {
        QStringList opened;
        QString title;
        QSize size;
        ModalDialogDriver driver([&](QDialog *dialog) {
            opened = firstTwoColumns(namedTable(dialog, "canReceiveFilterRows"));
            // The cast is unchecked and holds because these editors are AppDialogs. Title and size
            // are read before the dialog is accepted.
            title = static_cast<AppDialog *>(dialog)->titleLabel()->text();
            size = static_cast<AppDialog *>(dialog)->preferredSize();
            savePictures(dialog, QStringLiteral("can-receive-filter"));
            acceptDialog(dialog);
        });
        // Three separators are mixed in: a full-width comma, a semicolon and the dash of a range.
        // The text opens as three rows and is saved in one form, so 100-1FF，18FF50E5;7DF becomes
        // 100-1FF, 18FF50E5, 7DF.
        const std::optional<QString> saved = editCanReceiveFilter(
            nullptr, card(QStringLiteral("100-1FF，18FF50E5;7DF"), QString()), nullptr);
        QVERIFY(driver.answered());
        QCOMPARE(title, QStringLiteral("CAN 接收过滤"));
        QCOMPARE(size, QSize(610, 385));
        QCOMPARE(opened, (QStringList{QStringLiteral("100|1FF"), QStringLiteral("18FF50E5|"), QStringLiteral("7DF|")}));
        QCOMPARE(saved, std::optional<QString>(QStringLiteral("100-1FF, 18FF50E5, 7DF")));
    }

    void filterRowsAreCheckedBeforeSaving_data()
    {
        // Each row gives the mapping on the card, the filter rows typed, and then either the
        // problem shown or the text saved. An empty problem means that saving succeeds.
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("problem");
        QTest::addColumn<QString>("saved");

        // A row with only an end stands for the text -1FF. The expected message is taken from the
        // filter parser itself, so the test stays right if the parser's wording changes.
        QString onlyEnd;
        QVERIFY(!CanFilter::parse(u"-1FF", &onlyEnd));
        QTest::newRow("end below start") << QString() << QStringList{QStringLiteral("200|100")}
                                         << QStringLiteral("CAN 过滤范围无效: 200-100") << QString();
        QTest::newRow("only an end") << QString() << QStringList{QStringLiteral("|1FF")} << onlyEnd << QString();
        // The row with two empty cells disappears, and the spaces around 7DF are trimmed on
        // saving.
        QTest::newRow("empty row dropped")
            << QString() << QStringList{QStringLiteral("|"), QStringLiteral("  7DF |  ")} << QString()
            << QStringLiteral("7DF");
        // The mapping reads its initial value from 0x200, but the filter would let only 0x100
        // through, so the feedback could not arrive. The next two rows lift the refusal in the two
        // possible ways: drop the mapping, or let 0x200 through as well.
        QTest::newRow("feedback message filtered out")
            << QStringLiteral("0x100.speed=0x200.fb") << QStringList{QStringLiteral("100|")}
            << QStringLiteral("发送初值来源 0x200 被接收过滤器排除，请先允许接收此报文") << QString();
        QTest::newRow("same filter once the mapping does not need it")
            << QString() << QStringList{QStringLiteral("100|")} << QString() << QStringLiteral("100");
        QTest::newRow("feedback message let through")
            << QStringLiteral("0x100.speed=0x200.fb") << QStringList{QStringLiteral("100|"), QStringLiteral("200|")}
            << QString() << QStringLiteral("100, 200");
    }

    void filterRowsAreCheckedBeforeSaving()
    {
        QFETCH(QString, mapping);
        QFETCH(QStringList, rows);
        QFETCH(QString, problem);
        QFETCH(QString, saved);

        QString shown;
        bool stayedOpen = false;
        ModalDialogDriver driver([&](QDialog *dialog) {
            setRows(namedTable(dialog, "canReceiveFilterRows"), rows);
            acceptDialog(dialog);
            // The label is read right after the accept. A text in it means the editor refused and
            // is still open, so it needs a cancel; without a text the accept has already ended the
            // dialog.
            shown = labelTextOrNone(dialog, "canReceiveFilterMessage");
            stayedOpen = !shown.isEmpty();
            if (stayedOpen)
                cancelDialog(dialog);
        });
        const std::optional<QString> result = editCanReceiveFilter(nullptr, card(QString(), mapping), nullptr);
        QVERIFY(driver.answered());
        // A dialog that the driver had to close itself would also return nothing, which must not
        // pass for a refusal answered by cancel.
        QVERIFY(!driver.forcedClosed());
        QCOMPARE(shown, problem);
        QCOMPARE(stayedOpen, !problem.isEmpty());
        // A result exists exactly when no problem was expected, so a refused filter cannot reach
        // the card.
        QCOMPARE(result.has_value(), problem.isEmpty());
        if (result)
            QCOMPARE(*result, saved);
    }

    void messagePickAddsTheIdentifierOfThisCard()
    {
        QStringList offered;
        QStringList rows;
        ModalDialogDriver driver([&](QDialog *outer) {
            // The second driver must exist before the button is clicked, because the click returns
            // only once the picker has closed. Its filter passes over the outer dialog, which is
            // still open beneath the picker.
            ModalDialogDriver picker(
                [&](QDialog *dialog) {
                    offered = messageItems(dialog);
                    LumoraQt::ComboBox *box = messageBox(dialog);
                    for (int i = 0; i < box->count(); ++i)
                        if (box->itemText(i).contains(QStringLiteral("0x201")))
                            box->setCurrentIndex(i);
                    acceptDialog(dialog);
                },
                [outer](QDialog *dialog) { return dialog != outer; });
            buttonWithText(outer, QStringLiteral("从报文选择…"))->click();
            rows = firstTwoColumns(namedTable(outer, "canReceiveFilterRows"));
            cancelDialog(outer);
        });
        QVERIFY(!editCanReceiveFilter(nullptr, card(QStringLiteral("7DF"), QString()), nullptr));
        QVERIFY(driver.answered());
        // The card's DBC messages, then its inline identifiers.
        QCOMPARE(offered, (QStringList{QStringLiteral("0x201 · Status"), QStringLiteral("0x300 · EngineData"),
                                       QStringLiteral("0x400 · Wide"), QStringLiteral("0x18FF50E5 · Transfer"),
                                       QStringLiteral("0x100"), QStringLiteral("0x200")}));
        // The picked identifier is appended with its 0x prefix, and the row that was there keeps
        // the form in which it was written.
        QCOMPARE(rows, (QStringList{QStringLiteral("7DF|"), QStringLiteral("0x201|")}));
    }

    void mappingKeepsCommentsFirstAndRowsInOrder()
    {
        QStringList opened;
        QString caption;
        QSize size;
        ModalDialogDriver driver([&](QDialog *dialog) {
            opened = firstTwoColumns(namedTable(dialog, "canInitialMappingRows"));
            size = static_cast<AppDialog *>(dialog)->preferredSize();
            const QList<LumoraQt::CaptionLabel *> captions = dialog->findChildren<LumoraQt::CaptionLabel *>();
            caption = captions.isEmpty() ? QString() : captions.first()->text();
            savePictures(dialog, QStringLiteral("can-initial-mapping"));
            acceptDialog(dialog);
        });
        // The comment stands between the two mappings but is saved ahead of them, with its leading
        // spaces. The blank line is dropped and the spaces around the second equals sign are
        // trimmed.
        const std::optional<QString> saved = editCanInitialMapping(
            nullptr, card(QString(), QStringLiteral("0x100.speed=0x200.fb\n  # c\n\n0x100.mode = 0x200.fb")), nullptr);
        QVERIFY(driver.answered());
        QCOMPARE(size, QSize(720, 435));
        QCOMPARE(caption, QStringLiteral("先选控制端，再选反馈端。双击表格可重新选择。"));
        QCOMPARE(opened, (QStringList{QStringLiteral("0x100.speed|0x200.fb"), QStringLiteral("0x100.mode|0x200.fb")}));
        QCOMPARE(saved, std::optional<QString>(QStringLiteral("  # c\n0x100.speed=0x200.fb\n0x100.mode=0x200.fb")));
    }

    void mappingLineWithTwoEqualSignsKeepsTheRestAsFeedback()
    {
        QStringList opened;
        QString problem;
        ModalDialogDriver driver([&](QDialog *dialog) {
            // Only the first equals sign separates the two sides, so A=B=C opens as control A and
            // feedback B=C. Nothing of the line is lost, and the check on accept then refuses it.
            opened = firstTwoColumns(namedTable(dialog, "canInitialMappingRows"));
            acceptDialog(dialog);
            problem = labelTextOrNone(dialog, "canInitialMappingMessage");
            cancelDialog(dialog);
        });
        QVERIFY(!editCanInitialMapping(nullptr, card(QString(), QStringLiteral("A=B=C")), nullptr));
        QCOMPARE(opened, QStringList{QStringLiteral("A|B=C")});
        QString expected;
        // The expected text comes from building the same mapping directly, with the signals the
        // card has. The check that it is not empty comes first, since two empty strings would
        // compare equal and prove nothing.
        CanInitialState::build(*CanSignalSet::build(designerCanDatabase(nullptr, files.dbc), kInline), QStringLiteral("A=B=C"),
                               &expected);
        QVERIFY(!expected.isEmpty());
        QCOMPARE(problem, expected);
    }

    void mappingWithoutRowsSavesOnlyTheCommentsUnchecked()
    {
        ModalDialogDriver driver([&](QDialog *dialog) {
            LumoraQt::TableWidget *table = namedTable(dialog, "canInitialMappingRows");
            // The delete button works on the selection, so row 0 is selected anew each time until
            // no row is left.
            while (table->rowCount() > 0) {
                table->setCurrentCell(0, 0);
                buttonWithText(dialog, QStringLiteral("删除所选"))->click();
            }
            acceptDialog(dialog);
        });
        // The filter would refuse the mapping, and the mapping itself does not build.
        const std::optional<QString> saved =
            editCanInitialMapping(nullptr, card(QStringLiteral("7DF"), QStringLiteral("# c\nA=B\n// d")), nullptr);
        QVERIFY(driver.answered());
        // Both comment styles survive and keep their order, while the mapping that stood between
        // them is gone.
        QCOMPARE(saved, std::optional<QString>(QStringLiteral("# c\n// d")));
    }

    void doubleClickPicksInTheRowsMode_data()
    {
        // The form of the row decides the picker: 0x100=0x201 maps whole messages and opens the
        // message picker, while a dotted side opens the signal picker. The column decides the
        // title, 0 for control and 1 for feedback. An empty message cancels the picker.
        QTest::addColumn<QString>("mapping");
        QTest::addColumn<int>("column");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("okText");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("signalName");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("message row")
            << QStringLiteral("0x100=0x201") << 0 << QStringLiteral("控制报文或信号") << QStringLiteral("选用报文")
            << QStringLiteral("0x300") << QString() << QStringList{QStringLiteral("0x300|0x201")};
        // The new signal comes from the DBC and is written with its message's name,
        // EngineData.Speed. The inline control signal keeps its identifier form, 0x100.speed.
        QTest::newRow("signal row")
            << QStringLiteral("0x100.speed=0x200.fb") << 1 << QStringLiteral("反馈报文或信号")
            << QStringLiteral("选用信号") << QStringLiteral("0x300") << QStringLiteral("Speed")
            << QStringList{QStringLiteral("0x100.speed|EngineData.Speed")};
        QTest::newRow("cancelled pick changes nothing")
            << QStringLiteral("0x100.speed=0x200.fb") << 0 << QStringLiteral("控制报文或信号")
            << QStringLiteral("选用信号") << QString() << QString()
            << QStringList{QStringLiteral("0x100.speed|0x200.fb")};
    }

    void doubleClickPicksInTheRowsMode()
    {
        QFETCH(QString, mapping);
        QFETCH(int, column);
        QFETCH(QString, title);
        QFETCH(QString, okText);
        QFETCH(QString, message);
        QFETCH(QString, signalName);
        QFETCH(QStringList, rows);

        QString pickerTitle;
        QString pickerOk;
        QStringList after;
        ModalDialogDriver driver([&](QDialog *outer) {
            ModalDialogDriver picker(
                [&](QDialog *dialog) {
                    pickerTitle = static_cast<AppDialog *>(dialog)->titleLabel()->text();
                    pickerOk = static_cast<AppDialog *>(dialog)->yesButton()->text();
                    answerPicker(dialog, message, signalName);
                },
                [outer](QDialog *dialog) { return dialog != outer; });
            LumoraQt::TableWidget *table = namedTable(outer, "canInitialMappingRows");
            // The double-click returns once the picker has been answered, so the rows read next
            // already hold the pick.
            doubleClickCell(table, 0, column);
            after = firstTwoColumns(table);
            cancelDialog(outer);
        });
        // The outer dialog is cancelled, so the changed row was seen only in its table and nothing
        // is returned for saving.
        QVERIFY(!editCanInitialMapping(nullptr, card(QString(), mapping), nullptr));
        QVERIFY(driver.answered());
        QCOMPARE(pickerTitle, title);
        QCOMPARE(pickerOk, okText);
        QCOMPARE(after, rows);
    }

    void addingAMappingPicksControlThenFeedback_data()
    {
        // The control and feedback lists hold two texts each, the message and the signal, as
        // answerPicker takes them. An empty signal picks the whole message and an empty message
        // cancels. Cancelling on either side must leave no row, not one that is half filled.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("control");
        QTest::addColumn<QStringList>("feedback");
        QTest::addColumn<QStringList>("rows");

        QTest::newRow("signals") << QStringLiteral("添加信号映射…")
                                 << QStringList{QStringLiteral("0x100"), QStringLiteral("speed")}
                                 << QStringList{QStringLiteral("0x300"), QStringLiteral("Speed")}
                                 << QStringList{QStringLiteral("0x100.speed|EngineData.Speed")};
        QTest::newRow("messages") << QStringLiteral("添加报文映射…") << QStringList{QStringLiteral("0x100"), QString()}
                                  << QStringList{QStringLiteral("0x201"), QString()}
                                  << QStringList{QStringLiteral("0x100|0x201")};
        QTest::newRow("control cancelled") << QStringLiteral("添加报文映射…") << QStringList{QString(), QString()}
                                           << QStringList{QStringLiteral("0x201"), QString()} << QStringList();
        QTest::newRow("feedback cancelled") << QStringLiteral("添加信号映射…")
                                            << QStringList{QStringLiteral("0x100"), QStringLiteral("speed")}
                                            << QStringList{QString(), QString()} << QStringList();
    }

    void addingAMappingPicksControlThenFeedback()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, control);
        QFETCH(QStringList, feedback);
        QFETCH(QStringList, rows);

        QStringList after;
        ModalDialogDriver driver([&](QDialog *outer) {
            const QString controlTitle = QStringLiteral("控制报文或信号");
            const QString feedbackTitle = QStringLiteral("反馈报文或信号");
            // One click opens two pickers in turn, so both drivers are set up beforehand and told
            // apart by title. If the order of the sides were swapped, the picks would end up in
            // the wrong columns.
            ModalDialogDriver first([&](QDialog *dialog) { answerPicker(dialog, control.at(0), control.at(1)); },
                                    [&](QDialog *dialog) { return titled(dialog, controlTitle); });
            ModalDialogDriver second([&](QDialog *dialog) { answerPicker(dialog, feedback.at(0), feedback.at(1)); },
                                     [&](QDialog *dialog) { return titled(dialog, feedbackTitle); });
            buttonWithText(outer, button)->click();
            after = firstTwoColumns(namedTable(outer, "canInitialMappingRows"));
            cancelDialog(outer);
        });
        QVERIFY(!editCanInitialMapping(nullptr, card(QString(), QString()), nullptr));
        QVERIFY(driver.answered());
        QCOMPARE(after, rows);
    }

    void addAndDeleteButtonsChangeTheFilterRows()
    {
        QStringList afterAdd;
        bool editing = false;
        QStringList afterDelete;
        ModalDialogDriver driver([&](QDialog *dialog) {
            LumoraQt::TableWidget *table = namedTable(dialog, "canReceiveFilterRows");
            buttonWithText(dialog, QStringLiteral("添加 ID 或范围"))->click();
            afterAdd = firstTwoColumns(table);
            // An open cell editor is a child of the table's viewport. It has to be in row 1,
            // column 0, the start cell of the row just added, so that the user can type at once.
            const QLineEdit *editor = table->viewport()->findChild<QLineEdit *>();
            editing = editor && editor->isVisible() && table->currentRow() == 1 && table->currentColumn() == 0;
            // Making row 0 current moves the selection off the new row. The delete then removes
            // 7DF, and the empty row is the one that remains.
            table->setCurrentCell(0, 0);
            buttonWithText(dialog, QStringLiteral("删除所选"))->click();
            afterDelete = firstTwoColumns(table);
            cancelDialog(dialog);
        });
        QVERIFY(!editCanReceiveFilter(nullptr, card(QStringLiteral("7DF"), QString()), nullptr));
        QVERIFY(driver.answered());
        QCOMPARE(afterAdd, (QStringList{QStringLiteral("7DF|"), QStringLiteral("|")}));
        QVERIFY(editing);
        QCOMPARE(afterDelete, QStringList{QStringLiteral("|")});
    }
};

TMSL_TEST_MAIN(CanCardEditorsTest)
#include "tst_can_card_editors.moc"
