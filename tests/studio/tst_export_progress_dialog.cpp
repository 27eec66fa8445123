// The export's progress dialog on a plain window: its busy bar repaints alone once the fade is over,
// and the pixels of the window stay those of a transparent bar over the dialog's panel.
#include "studio/export_progress_dialog.h"

#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include "kit/progress/progress_bar.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QScreen>

#include <memory>

using namespace tmsl;

namespace {

// A window with something of its own to show through the mask.
class StripedWindow : public QWidget {
public:
    StripedWindow() { resize(640, 420); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        for (int x = 0; x < width(); x += 20)
            painter.fillRect(QRect(x, 0, 10, height()), x % 40 == 0 ? QColor(200, 40, 40) : QColor(30, 90, 200));
    }
};

QImage shownPixels(QWidget &window)
{
    return window.screen()->grabWindow(window.winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage rendered(QWidget &window)
{
    return window.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

class TestExportProgressDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<StripedWindow> m_window;
    ExportProgressDialog *m_dialog = nullptr;

    // Shows the dialog on a fresh window and waits until its fade is over and the bar has taken
    // the panel beneath it.
    bool openDialog()
    {
        m_window = std::make_unique<StripedWindow>();
        m_window->show();
        if (!QTest::qWaitForWindowExposed(m_window.get()))
            return false;
        m_dialog = new ExportProgressDialog(QStringLiteral("Line 7"), m_window.get());
        m_dialog->show();
        return QTest::qWaitFor([this] { return m_dialog->progressBar()->testAttribute(Qt::WA_OpaquePaintEvent); });
    }

    // The bar held at fixed positions (no events run in between, so the loop cannot move it),
    // once painted as it is and once forced transparent.
    void compareOpaqueWithTransparent(double shortPos, double longPos)
    {
        LumoraQt::IndeterminateProgressBar *bar = m_dialog->progressBar();
        bar->setShortPos(shortPos);
        bar->setLongPos(longPos);
        QVERIFY(bar->testAttribute(Qt::WA_OpaquePaintEvent));
        bar->repaint();
        const QImage opaqueScreen = shownPixels(*m_window);
        const QImage opaqueRender = rendered(*m_window);
        QVERIFY(!opaqueScreen.isNull());

        bar->setAttribute(Qt::WA_OpaquePaintEvent, false);
        m_window->repaint();
        const QImage transparentScreen = shownPixels(*m_window);
        const QImage transparentRender = rendered(*m_window);
        QCOMPARE(opaqueScreen, transparentScreen);
        QCOMPARE(opaqueRender, transparentRender);
        // The segments are really there: a bar painted as nothing would compare equal too.
        const QRect barRect(bar->mapTo(m_window.get(), QPoint()), bar->size());
        QVERIFY(transparentScreen.copy(barRect) != QImage(barRect.size(), QImage::Format_RGB32));
    }

private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void cleanup()
    {
        m_window.reset();
        m_dialog = nullptr;
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light);
    }

    void anOpaqueBarPaintsWhatTheWindowShows_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<double>("shortPos");
        QTest::addColumn<double>("longPos");
        QTest::newRow("light, both segments") << int(LumoraQt::Theme::Light) << 0.7 << 0.9;
        QTest::newRow("light, the short segment leaving") << int(LumoraQt::Theme::Light) << 1.3 << 0.0;
        QTest::newRow("dark, both segments") << int(LumoraQt::Theme::Dark) << 0.5 << 1.1;
    }

    void anOpaqueBarPaintsWhatTheWindowShows()
    {
        QFETCH(int, theme);
        QFETCH(double, shortPos);
        QFETCH(double, longPos);
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme(theme));
        QVERIFY(openDialog());
        compareOpaqueWithTransparent(shortPos, longPos);
    }

    // The window is blocked while the export runs, so a copy of it stays beneath the mask.
    void theWindowBeneathStaysACopyWhileTheDialogShows()
    {
        QVERIFY(openDialog());
        QVERIFY(m_dialog->keepsWindowCopy());
        const auto *backdrop = m_window->findChild<QWidget *>(QStringLiteral("maskDialogBackdrop"));
        QVERIFY(backdrop && backdrop->isVisible());
        QCOMPARE(backdrop->geometry(), m_window->rect());
    }

    void aThemeChangeRetakesThePanel()
    {
        QVERIFY(openDialog());
        LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
        m_window->repaint();
        QVERIFY(QTest::qWaitFor([this] { return m_dialog->progressBar()->testAttribute(Qt::WA_OpaquePaintEvent); }));
        compareOpaqueWithTransparent(0.7, 0.9);
    }

    void theBarStaysTransparentWhileTheDialogFadesIn()
    {
        m_window = std::make_unique<StripedWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_dialog = new ExportProgressDialog(QStringLiteral("Line 7"), m_window.get());
        m_dialog->show();
        QVERIFY(m_dialog->graphicsEffect());
        while (m_dialog->graphicsEffect()) {
            QVERIFY(!m_dialog->progressBar()->testAttribute(Qt::WA_OpaquePaintEvent));
            QTest::qWait(5);
        }
    }

    void aTranslucentPanelKeepsTheBarTransparent()
    {
        m_window = std::make_unique<StripedWindow>();
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_dialog = new ExportProgressDialog(QStringLiteral("Line 7"), m_window.get());
        const QString see = QStringLiteral("QFrame[lqw=\"MessageBox\"] { background-color: rgba(255, 255, 255, 200); }");
        LumoraQt::LumoraStyleSheet::setCustomStyleSheet(m_dialog->widget(), see, see);
        m_dialog->show();
        QVERIFY(QTest::qWaitFor([this] { return !m_dialog->graphicsEffect(); }));
        // Several frames of the loop.
        QTest::qWait(100);
        QVERIFY(!m_dialog->progressBar()->testAttribute(Qt::WA_OpaquePaintEvent));
    }
};

TMSL_TEST_MAIN(TestExportProgressDialog)
#include "tst_export_progress_dialog.moc"
