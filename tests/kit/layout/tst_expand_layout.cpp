/*
 * Tests a layout that stacks widgets at full width and resizes its parent when one of them changes
 * height, and a box layout that keeps a list of its widgets. The placing cases call setGeometry()
 * directly and compare exact rectangles, so they need no shown window. Cases that depend on resize
 * events, layout requests or deferred deletion show the parent or serve the event queue before
 * they compare.
 */
#include "kit/layout/expand_layout.h"
#include "kit/layout/vbox_layout.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

using namespace LumoraQt;

namespace {

// The height set here is what the layout keeps when it stacks the widget, while the width of 100
// is replaced during placing. The parent owns the widget.
QWidget *cardOfHeight(QWidget *parent, int height)
{
    auto *widget = new QWidget(parent);
    widget->resize(100, height);
    return widget;
}

} // namespace

class TstExpandLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void widgetsStackAtFullWidth()
    {
        QWidget group;
        auto *layout = new ExpandLayout(&group);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(6);
        QWidget *first = cardOfHeight(&group, 40);
        QWidget *second = cardOfHeight(&group, 60);
        QWidget *third = cardOfHeight(&group, 30);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(third);
        layout->setGeometry(QRect(0, 0, 300, 400));
        // The width is 300 less two margins of 10. The tops add up as 10, then 10 + 40 + 6 = 56,
        // then 56 + 60 + 6 = 122, and the whole height is 122 + 30 + 10 = 162.
        QCOMPARE(first->geometry(), QRect(10, 10, 280, 40));
        QCOMPARE(second->geometry(), QRect(10, 56, 280, 60));
        QCOMPARE(third->geometry(), QRect(10, 122, 280, 30));
        QCOMPARE(layout->heightForWidth(300), 162);
        QVERIFY(layout->hasHeightForWidth());
        QCOMPARE(layout->expandingDirections(), Qt::Vertical);
    }

    // Only a widget hidden on purpose is left out; one not yet shown counts.
    void hiddenWidgetTakesNoRoom()
    {
        QWidget group;
        auto *layout = new ExpandLayout(&group);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(6);
        QWidget *first = cardOfHeight(&group, 40);
        QWidget *hidden = cardOfHeight(&group, 60);
        QWidget *third = cardOfHeight(&group, 30);
        layout->addWidget(first);
        layout->addWidget(hidden);
        layout->addWidget(third);
        hidden->hide();
        layout->setGeometry(QRect(0, 0, 300, 400));
        // Neither the hidden widget's 60 pixels nor a second spacing counts: 10 + 40 + 6 = 56, and
        // the height is 56 + 30 + 10 = 96.
        QCOMPARE(third->y(), 56);
        QCOMPARE(layout->heightForWidth(300), 96);
    }

    void parentGrowsWithAWidget()
    {
        QWidget group;
        auto *layout = new ExpandLayout(&group);
        layout->setContentsMargins(10, 10, 10, 10);
        QWidget *card = cardOfHeight(&group, 60);
        QWidget *other = cardOfHeight(&group, 30);
        layout->addWidget(card);
        layout->addWidget(other);
        // Resize events reach only widgets that are shown.
        group.setAttribute(Qt::WA_DontShowOnScreen);
        group.resize(300, 200);
        group.show();
        QCOMPARE(card->geometry(), QRect(10, 10, 280, 60));

        card->resize(card->width(), 100);
        // The parent changes by the difference in the card's height and keeps its spare room below
        // the widgets: 200 + (100 - 60) = 240, then 240 - (100 - 70) = 210.
        QCOMPARE(group.size(), QSize(300, 240));
        card->resize(card->width(), 70);
        QCOMPARE(group.size(), QSize(300, 210));
        // A width change is the layout placing the widget, not its content growing.
        card->resize(card->width() + 20, 90);
        QCOMPARE(group.size(), QSize(300, 210));

        // Taken out, the widget is no longer followed.
        delete layout->takeAt(0);
        // Deleting the taken item does not delete its widget, so the card is still there to be
        // resized.
        card->resize(card->width(), 150);
        QCOMPARE(group.size(), QSize(300, 210));
        QCOMPARE(layout->count(), 1);
    }

    void itemsAreNotDuplicated()
    {
        QWidget group;
        auto *layout = new ExpandLayout(&group);
        QWidget *card = cardOfHeight(&group, 60);
        layout->addWidget(card);
        // A repeated widget, a null widget and a null item are all ignored, so one item remains.
        // Indexes out of range answer null.
        layout->addWidget(card);
        layout->addWidget(nullptr);
        layout->addItem(nullptr);
        QCOMPARE(layout->count(), 1);
        QCOMPARE(layout->itemAt(0)->widget(), card);
        QCOMPARE(layout->itemAt(1), nullptr);
        QCOMPARE(layout->takeAt(-1), nullptr);
        QCOMPARE(layout->takeAt(1), nullptr);
    }

    void minimumSizeIsTheLargestItemPlusMargins()
    {
        QWidget group;
        auto *layout = new ExpandLayout(&group);
        layout->setContentsMargins(1, 2, 3, 4);
        // A default QSize is -1 x -1, and margins added to it give one less than their sum: 1 + 3
        // - 1 = 3 and 2 + 4 - 1 = 5.
        QCOMPARE(layout->minimumSize(), QSize(3, 5));
        QWidget *card = cardOfHeight(&group, 60);
        card->setMinimumSize(80, 30);
        layout->addWidget(card);
        // The widget's minimum of 80 x 30 counts, not its current 100 x 60: 80 + 1 + 3 = 84 and 30
        // + 2 + 4 = 36.
        QCOMPARE(layout->minimumSize(), QSize(84, 36));
        QCOMPARE(layout->sizeHint(), layout->minimumSize());
    }

    // The layout's minimum follows a widget whose own minimum changes after it was asked once:
    // set outright, fixed, or grown by the widget's own layout once that has run.
    void minimumSizeFollowsChangedWidgets_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QSize>("minimum");
        QTest::newRow("minimum set") << QStringLiteral("minimum") << QSize(120, 40);
        QTest::newRow("height fixed") << QStringLiteral("fixed") << QSize(80, 90);
        QTest::newRow("content grown") << QStringLiteral("content") << QSize(150, 70);
    }
    void minimumSizeFollowsChangedWidgets()
    {
        QFETCH(QString, change);
        QFETCH(QSize, minimum);
        QWidget group;
        auto *layout = new ExpandLayout(&group);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget *card = cardOfHeight(&group, 60);
        card->setMinimumSize(80, 30);
        layout->addWidget(card);
        group.show();
        QCoreApplication::processEvents();
        // This first question matters: an answer cached here and not refreshed would fail the last
        // comparison.
        QCOMPARE(layout->minimumSize(), QSize(80, 30));
        if (change == QLatin1String("minimum")) {
            card->setMinimumSize(120, 40);
        } else if (change == QLatin1String("fixed")) {
            // Pins the height alone, so the minimum width stays 80.
            card->setFixedHeight(90);
        } else {
            // An explicit minimum takes precedence over the one a widget's own layout asks for.
            // Left in place, 80 x 30 would hide the content's 150 x 70.
            card->setMinimumSize(0, 0);
            auto *cardLayout = new QVBoxLayout(card);
            cardLayout->setContentsMargins(0, 0, 0, 0);
            auto *content = new QWidget;
            content->setMinimumSize(150, 70);
            cardLayout->addWidget(content);
            // Delivers the posted layout requests, so the inner layout has run before the outer
            // minimum is read.
            QCoreApplication::processEvents();
        }
        QCOMPARE(layout->minimumSize(), minimum);
    }

    void vboxLayoutTracksItsWidgets()
    {
        QWidget host;
        auto *layout = new VBoxLayout(&host);
        auto *kept = new QWidget;
        auto *doomed = new QWidget;
        auto *extra = new QWidget;
        kept->hide();
        layout->addWidgets({kept, doomed});
        layout->addWidget(nullptr);
        // The list keeps the order of adding, and the null widget leaves no entry in it.
        QCOMPARE(layout->widgets(), (QList<QWidget *>{kept, doomed}));
        // Shown when added, even after an explicit hide.
        QVERIFY(!kept->isHidden());
        delete doomed;
        QCOMPARE(layout->widgets(), QList<QWidget *>{kept});
        QCOMPARE(layout->count(), 1);

        layout->addWidget(extra);
        // Removing drops the widget from the layout and the list but leaves it alive and visible,
        // so the test can add it again further down.
        layout->removeWidget(kept);
        QCOMPARE(layout->widgets(), QList<QWidget *>{extra});
        QCOMPARE(layout->indexOf(kept), -1);
        QVERIFY(!kept->isHidden());

        QPointer<QWidget> deleted = extra;
        // Unlike removal, this hides the widget at once and leaves its destruction to the event
        // queue, so the QPointer is still set on the next line.
        layout->deleteWidget(extra);
        QVERIFY(deleted && deleted->isHidden());
        QVERIFY(layout->widgets().isEmpty());
        // Runs the pending deletion without entering an event loop; the QPointer turns null as the
        // widget dies.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!deleted);

        layout->addWidgets({kept});
        layout->removeAllWidget();
        QVERIFY(layout->widgets().isEmpty());
        QCOMPARE(layout->count(), 0);
        QVERIFY(!kept->isHidden());
        // No longer tracked: destroying it leaves the (empty) list alone.
        delete kept;
        QVERIFY(layout->widgets().isEmpty());
    }
};

TMSL_TEST_MAIN(TstExpandLayout)
#include "tst_expand_layout.moc"
