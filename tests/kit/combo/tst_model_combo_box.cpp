/*
 * Checks how a combo box keeps its current row, text and placeholder in step with an item model,
 * whether a change comes through the box or straight from the model. A test builds its own box,
 * fills it or hands it a model, and where signals matter attaches a ComboSignals recorder after
 * the setup, so that setup signals stay out of the log. It then compares the recorded words, order
 * included, with the expected list, and clears the recorder before a further step.
 */
#include "kit/combo/model_combo_box.h"
#include "kit/menu/menu_action_list_widget.h"
#include "kit/theme.h"
#include "tests/kit/combo/combo_signals.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QAction>
#include <QPointer>
#include <QStandardItemModel>
#include <QStringListModel>
#include <QTest>

using namespace LumoraQt;
using LumoraQt::test::ComboSignals;

namespace {

// Answers the display role only, as many read-only models do.
class ModelComboDisplayOnlyModel : public QAbstractListModel {
public:
    explicit ModelComboDisplayOnlyModel(QStringList rows, QObject *parent = nullptr)
        : QAbstractListModel(parent), m_rows(std::move(rows))
    {
    }
    // A valid parent has no rows, which keeps the list flat: no row claims children of its own.
    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    QVariant data(const QModelIndex &index, int role) const override
    {
        // Any other role, Qt::EditRole included, gets an empty variant, so a caller that wants the
        // text has to fall back to the display role.
        if (role == Qt::DisplayRole && index.isValid() && index.row() < m_rows.size())
            return m_rows.at(index.row());
        return {};
    }

private:
    QStringList m_rows;
};

// Without a parent the caller owns the model. Texts count from "row 0", so a row's text still
// tells its first position after other rows were removed or inserted.
QStandardItemModel *modelComboRows(int count, QObject *parent = nullptr)
{
    auto *model = new QStandardItemModel(parent);
    for (int row = 0; row < count; ++row)
        model->appendRow(new QStandardItem(QStringLiteral("row %1").arg(row)));
    return model;
}

} // namespace

class TstModelComboBox : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void aNewBoxShowsThePlaceholderState()
    {
        ModelComboBox box;
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(box.isPlaceholderText(), true);
        QCOMPARE(box.isIconVisible(), true);
        QCOMPARE(box.text(), QString());
        QVERIFY(qobject_cast<QStandardItemModel *>(box.model()));
        // The box is the parent of its first model, so that model lives no longer than the box.
        QCOMPARE(box.model()->parent(), &box);
        QCOMPARE(box.property("lqw").toString(), QStringLiteral("ModelComboBox"));
    }

    void firstItemBecomesCurrentWithItsIcon()
    {
        ModelComboBox box;
        ComboSignals signals_(&box);
        const QModelIndex index = box.addItem(QStringLiteral("A"), icon(LumoraIcon::Pin), 5);
        QVERIFY(index.isValid());
        // The order is part of the expectation: the placeholder state goes first, then the text,
        // and the index last.
        QCOMPARE(signals_.words(), (QStringList{"placeholder(false)", "text(A)", "index(0)"}));
        QCOMPARE(box.text(), QStringLiteral("A"));
        QVERIFY(!box.icon().isNull());
        QCOMPARE(box.currentData(), QVariant(5));
        QCOMPARE(box.itemData(0, Qt::DisplayRole), QVariant(QStringLiteral("A")));
        // Hiding empties icon() but does not lose the icon: showing it again brings it back
        // without a new addItem().
        box.setIconVisible(false);
        QVERIFY(box.icon().isNull());
        box.setIconVisible(true);
        QVERIFY(!box.icon().isNull());
        signals_.clear();
        box.addItem(QStringLiteral("B"));
        // A second item is appended behind the current row 0, so neither text nor index changes
        // and nothing is reported.
        QCOMPARE(signals_.words(), QStringList());
        QCOMPARE(box.findText(QStringLiteral("B")), 1);
        QCOMPARE(box.findData(5), 0);
        QCOMPARE(box.findData(6), -1);
    }

    void outsideDisplayEditsReportTheTextEvenWhenUnchanged()
    {
        ModelComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b")});
        ComboSignals signals_(&box);
        // The standard model keeps quiet about an equal value, so the report is sent by hand.
        const QModelIndex first = box.modelIndex(0);
        Q_EMIT box.model()->dataChanged(first, first, {Qt::DisplayRole});
        QCOMPARE(signals_.words(), QStringList{"text(a)"});
        signals_.clear();
        // The changed row is the current one, but the role list lacks the display role, so the
        // text is not reported again.
        Q_EMIT box.model()->dataChanged(first, first, {Qt::UserRole});
        QCOMPARE(signals_.words(), QStringList());
        signals_.clear();
        box.model()->setData(box.modelIndex(1), QStringLiteral("z"), Qt::DisplayRole);
        QCOMPARE(signals_.words(), QStringList());
        box.setItemText(0, QStringLiteral("新"));
        QCOMPARE(box.text(), QStringLiteral("新"));
        // How often the new text is reported is left open. This check keeps the loop below from
        // passing on an empty list.
        QVERIFY(!signals_.words().isEmpty());
        for (const QString &word : signals_.words())
            QCOMPARE(word, QStringLiteral("text(新)"));
    }

    void displayOnlyModelsFallBackButAreNotSearched()
    {
        ModelComboBox box;
        auto *model = new ModelComboDisplayOnlyModel({QStringLiteral("x"), QStringLiteral("y")}, &box);
        box.setModel(model);
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(box.itemText(1), QStringLiteral("y"));
        QCOMPARE(box.text(), QStringLiteral("x"));
        // Row 1 reads as "y" through itemText(), yet the search misses it: the fallback that
        // serves reading does not serve findText().
        QCOMPARE(box.findText(QStringLiteral("y")), -1);
        // A read-only model refuses new rows: nothing moves.
        ComboSignals signals_(&box);
        // QAbstractListModel refuses insertRows() unless a subclass overrides it. The box must
        // then return an invalid index and must not move its current row from 0 to 1 in advance.
        QVERIFY(!box.insertItem(0, QStringLiteral("new")).isValid());
        QCOMPARE(box.currentIndex(), 0);
        QCOMPARE(signals_.words(), QStringList());
    }

    // A removal through the box takes one row, so "first" and "last" are equal wherever "byTheBox"
    // is true.
    void modelRemovalsFollowTheirRules_data()
    {
        QTest::addColumn<int>("current");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("last");
        QTest::addColumn<bool>("byTheBox");
        QTest::addColumn<int>("expected");
        QTest::addColumn<QStringList>("signals_");
        // Three rows vanish above row 6, so the index drops to 6 - 3 = 3. The text is still "row
        // 6", hence no text word.
        QTest::newRow("rows 2-4 under row 6") << 6 << 2 << 4 << false << 3 << QStringList{"index(3)"};
        // From outside the position is kept: old row 4 slides into place 3. The index is reported
        // although its number is the same, because another row is now current.
        QTest::newRow("current row 3 from outside") << 3 << 3 << 3 << false << 3
                                                    << QStringList{"text(row 4)", "index(3)"};
        // Through the box the selection steps back to the row before, 3 - 1 = 2, unlike the
        // removal from outside.
        QTest::newRow("current row 3 by the box") << 3 << 3 << 3 << true << 2
                                                  << QStringList{"text(row 2)", "index(2)"};
        // There is no row before 0, so the index stays at 0 and the next row, "row 1", moves in.
        QTest::newRow("row 0 by the box while current") << 0 << 0 << 0 << true << 0
                                                        << QStringList{"text(row 1)", "index(0)"};
        // Eight of ten rows remain, so place 9 no longer exists and the index falls to the new
        // last row, 7.
        QTest::newRow("last rows from outside while current") << 9 << 8 << 9 << false << 7
                                                              << QStringList{"text(row 7)", "index(7)"};
        QTest::newRow("rows after current") << 2 << 5 << 6 << false << 2 << QStringList{};
    }

    void modelRemovalsFollowTheirRules()
    {
        QFETCH(int, current);
        QFETCH(int, first);
        QFETCH(int, last);
        QFETCH(bool, byTheBox);
        QFETCH(int, expected);
        QFETCH(QStringList, signals_);
        ModelComboBox box;
        box.setModel(modelComboRows(10, &box));
        box.setCurrentIndex(current);
        // Made after setCurrentIndex(), so the selection of the starting row is not in the
        // compared list.
        ComboSignals recorded(&box);
        if (byTheBox)
            box.removeItem(first);
        else
            box.model()->removeRows(first, last - first + 1);
        QCOMPARE(box.currentIndex(), expected);
        QCOMPARE(recorded.words(), signals_);
        QCOMPARE(box.text(), box.itemText(expected));
    }

    void modelInsertionsMoveTheCurrentRow()
    {
        ModelComboBox box;
        auto *model = modelComboRows(4, &box);
        box.setModel(model);
        box.setCurrentIndex(2);
        ComboSignals signals_(&box);
        // Two rows go in above row 2, which moves to 4. Its text is unchanged, so the index alone
        // is reported.
        model->insertRows(1, 2);
        QCOMPARE(signals_.words(), QStringList{"index(4)"});
        signals_.clear();
        box.insertItem(0, QStringLiteral("top"));
        QCOMPARE(signals_.words(), QStringList{"index(5)"});
        signals_.clear();
        // An index past the end appends. The new rows land below the current row 5, so there is no
        // signal.
        box.insertItems(99, {QStringLiteral("p"), QStringLiteral("q")});
        QCOMPARE(signals_.words(), QStringList());
        QCOMPARE(box.itemText(box.count() - 1), QStringLiteral("q"));
        // Two rows at the top move the current row from 5 to 7, and it still shows the "row 2"
        // picked at the start.
        box.insertItems(0, {QStringLiteral("p"), QStringLiteral("q")});
        QCOMPARE(signals_.words(), QStringList{"index(7)"});
        QCOMPARE(box.currentText(), QStringLiteral("row 2"));
    }

    void deletingTheModelClearsTheSelection()
    {
        ModelComboBox box;
        // No parent is given, because the test deletes the model itself while the box still uses
        // it.
        auto *model = modelComboRows(3);
        box.setModel(model);
        box.setCurrentIndex(1);
        ComboSignals signals_(&box);
        delete model;
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "index(-1)"}));
        QCOMPARE(box.model(), nullptr);
        QCOMPARE(box.count(), 0);
        QCOMPARE(box.currentText(), QString());
        QCOMPARE(box.itemData(0), QVariant());
        QCOMPARE(box.findText(QStringLiteral("row 0")), -1);
        // With no model left, adding gives an invalid index, and removing, clearing and opening
        // the menu do nothing.
        QVERIFY(!box.addItem(QStringLiteral("x")).isValid());
        box.removeItem(0);
        box.clear();
        box.showComboMenu();
        QCOMPARE(box.dropMenu(), nullptr);
    }

    void setModelSelectsRowZeroAndDropsTheOwnModel()
    {
        ModelComboBox box;
        QPointer<QAbstractItemModel> own = box.model();
        QStringListModel other({QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"),
                                QStringLiteral("four"), QStringLiteral("five")});
        ComboSignals signals_(&box);
        box.setModel(&other);
        QCOMPARE(signals_.words(), (QStringList{"placeholder(false)", "text(one)", "index(0)"}));
        // The box may delete its own model later through the event loop, so the check waits
        // instead of testing at once.
        QTRY_VERIFY(!own);
        QCOMPARE(box.findText(QStringLiteral("four")), 3);
        box.setCurrentText(QStringLiteral("four"));
        QCOMPARE(box.currentIndex(), 3);
        // Someone else's model stays when replaced.
        QStandardItemModel third;
        // An empty model leaves nothing to select, hence -1. Both stack models are declared after
        // the box and so are destroyed before it, which makes the box outlive the model it holds.
        box.setModel(&third);
        QCOMPARE(box.currentIndex(), -1);
        QCOMPARE(other.rowCount(), 5);
        signals_.clear();
        // A reset of the replaced model must no longer reach the box.
        other.setStringList({});
        QCOMPARE(signals_.words(), QStringList());
    }

    void resetReselectsRowZero()
    {
        ModelComboBox box;
        QStringListModel model({QStringLiteral("a"), QStringLiteral("b")});
        box.setModel(&model);
        box.setCurrentIndex(1);
        ComboSignals signals_(&box);
        model.setStringList({QStringLiteral("c"), QStringLiteral("d")});
        QCOMPARE(signals_.words(), (QStringList{"text(c)", "index(0)"}));
        signals_.clear();
        model.setStringList({QStringLiteral("c")});
        // Row 0 was already current and its text is "c" again, so the text word is missing, yet a
        // reset still reports the index.
        QCOMPARE(signals_.words(), QStringList{"index(0)"});
        signals_.clear();
        model.setStringList({});
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "index(-1)"}));
        QCOMPARE(box.isPlaceholderText(), true);
    }

    void clearingTwiceReappliesThePlaceholderWithoutASignal()
    {
        ModelComboBox box;
        box.addItems({QStringLiteral("a"), QStringLiteral("b")});
        box.setPlaceholderText(QStringLiteral("选择"));
        box.setCurrentIndex(1);
        ComboSignals signals_(&box);
        box.clear();
        QCOMPARE(signals_.words(), (QStringList{"placeholder(true)", "index(-1)"}));
        // With no row selected, text() returns the placeholder text.
        QCOMPARE(box.text(), QStringLiteral("选择"));
        signals_.clear();
        box.setCurrentIndex(-1);
        QCOMPARE(signals_.words(), QStringList());
        QCOMPARE(box.isPlaceholderText(), true);
    }

    void aDisabledRowCannotBePicked()
    {
        ModelComboBox box;
        auto *model = modelComboRows(3, &box);
        model->item(1)->setEnabled(false);
        box.setModel(model);
        box.setMaxVisibleItems(2);
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.showComboMenu();
        QPointer<ComboBoxMenu> menu = box.dropMenu();
        QVERIFY(menu);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // The limit of two rows sets the height, not the three rows present: 2 * 33 + 11 = 77.
        QCOMPARE(menu->view()->height(), 2 * 33 + 2 + 6 + 3);
        QCOMPARE(menu->view()->currentRow(), 0);
        QVERIFY(!menu->menuActions().at(1)->isEnabled());
        ComboSignals signals_(&box);
        MenuActionListWidget *view = menu->view();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(1)).center());
        QCOMPARE(signals_.words(), QStringList());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualItemRect(view->item(0)).center());
        // Row 0 was current already, so picking it reports the activation but no change of text or
        // index.
        QCOMPARE(signals_.words(), (QStringList{"activated(0)", "textActivated(row 0)"}));
        QTRY_VERIFY(!menu);
        QCOMPARE(box.dropMenu(), nullptr);
    }
};

TMSL_TEST_MAIN(TstModelComboBox)

#include "tst_model_combo_box.moc"
