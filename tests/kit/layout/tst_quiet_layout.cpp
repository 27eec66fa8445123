#include "kit/edit/line_edit.h"
#include "kit/layout/quiet_layout_p.h"
#include "kit/spin/spin_box.h"
#include "kit/toggle/switch_button.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include <functional>
#include <memory>

using namespace LumoraQt;

namespace {

// Counts the layout requests a widget is sent.
class LayoutRequests : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::LayoutRequest)
            ++count;
        return false;
    }
};

// The layout requests queued for the widget when it was built, delivered now.
int queuedLayoutRequests(QWidget *widget)
{
    LayoutRequests requests;
    widget->installEventFilter(&requests);
    QCoreApplication::sendPostedEvents(widget, QEvent::LayoutRequest);
    widget->removeEventFilter(&requests);
    return requests.count;
}

// A row of a label, a stretch and a button, in the given layout of its widget.
struct Row {
    std::unique_ptr<QWidget> widget = std::make_unique<QWidget>();
    QLabel *label = nullptr;
    QPushButton *button = nullptr;

    explicit Row(bool quiet)
    {
        QHBoxLayout *layout = quiet ? Private::quietLayout<QHBoxLayout>(widget.get()) : new QHBoxLayout(widget.get());
        label = new QLabel(QStringLiteral("Pump 1"), widget.get());
        button = new QPushButton(QStringLiteral("Start"), widget.get());
        layout->setContentsMargins(3, 4, 5, 6);
        layout->addWidget(label);
        layout->addStretch(1);
        layout->addWidget(button);
    }
};

} // namespace

class TstQuietLayout : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    // However the row is first laid out, it is laid out where Qt's own layout puts it.
    void aQuietLayoutArrangesAsQtsOwn_data()
    {
        QTest::addColumn<QString>("way");
        QTest::newRow("shown") << QStringLiteral("shown");
        QTest::newRow("shown inside a shown parent") << QStringLiteral("child");
        QTest::newRow("resized and grabbed, never shown") << QStringLiteral("grabbed");
        QTest::newRow("text changed before the show") << QStringLiteral("text");
    }
    void aQuietLayoutArrangesAsQtsOwn()
    {
        QFETCH(QString, way);
        const auto arrange = [&](bool quiet) {
            QWidget parent;
            Row row(quiet);
            if (way == u"child") {
                parent.resize(400, 100);
                parent.show();
                row.widget->setParent(&parent);
            }
            if (way == u"text")
                row.label->setText(QStringLiteral("Pump station, line 2"));
            row.widget->resize(300, 50);
            if (way == u"grabbed")
                row.widget->grab();
            else
                row.widget->show();
            QCoreApplication::processEvents();
            return std::make_pair(row.label->geometry(), row.button->geometry());
        };
        const auto quiet = arrange(true);
        QCOMPARE(quiet, arrange(false));
        QCOMPARE(quiet.first.topLeft(), QPoint(3, 4));
    }

    void aQuietLayoutQueuesNoLayoutRequest()
    {
        Row row(true);
        QCOMPARE(row.widget->layout()->parent(), row.widget.get());
        QCOMPARE(queuedLayoutRequests(row.widget.get()), 0);
        // Once laid out, a change asks for a pass as Qt's own layout does.
        row.widget->show();
        row.label->setText(QStringLiteral("Pump station, line 2"));
        QVERIFY(queuedLayoutRequests(row.widget.get()) > 0);
    }

    // The kit's widgets with a button row build it without queuing a layout pass, which Qt merges
    // by walking every event queued during a build.
    void kitWidgetsQueueNoLayoutRequest_data()
    {
        QTest::addColumn<std::function<QWidget *()>>("make");
        QTest::newRow("line edit") << std::function<QWidget *()>([] { return new LineEdit; });
        QTest::newRow("spin box") << std::function<QWidget *()>([] { return new SpinBox; });
        QTest::newRow("switch") << std::function<QWidget *()>([] { return new SwitchButton; });
    }
    void kitWidgetsQueueNoLayoutRequest()
    {
        QFETCH(std::function<QWidget *()>, make);
        const std::unique_ptr<QWidget> widget(make());
        QVERIFY(widget->layout());
        QCOMPARE(widget->layout()->parent(), widget.get());
        QCOMPARE(queuedLayoutRequests(widget.get()), 0);
    }
};

TMSL_TEST_MAIN(TstQuietLayout)
#include "tst_quiet_layout.moc"
