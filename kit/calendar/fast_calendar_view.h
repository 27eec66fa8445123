// The lighter calendar: flyout content with a day, a month and a decade page, each a card with
// its own header, swapped without sliding. Picking a day closes the view, then reports the day.
#pragma once

#include "kit/flyout/flyout_view.h"

#include <QDate>
#include <QList>

#include <memory>

class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace LumoraQt {

class FastCalendarView : public FlyoutViewBase {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)
public:
    explicit FastCalendarView(QWidget *parent = nullptr);
    ~FastCalendarView() override;

    QDate date() const { return m_date; }
    bool isResetEnabled() const { return m_resetEnabled; }
    // Builds every page's cells: a caller may show any page through the stack.
    QStackedWidget *stackedWidget() const;
    // The day page with its cells in place (see dayButtons).
    QWidget *dayView() const;
    // Every page's header is built at once; the month and year cells, and those pages' sheets
    // and layouts, when their page is first shown or asked for here.
    QWidget *monthView() const;
    QWidget *yearView() const;
    // The day cells and the week row are built with the view and join their page, the cells in
    // their place in the focus chain, when the view is first polished or a caller asks for its
    // pages or cells.
    QList<QPushButton *> dayButtons() const;
    QList<QPushButton *> monthButtons() const;
    QList<QPushButton *> yearButtons() const;

    // The month the day page shows, else the selected date, else the 1st of this month.
    QDate pageDate() const;
    QDate dayPageMonth() const { return m_dayPageMonth; }
    QDate monthPageYear() const { return m_monthPageYear; }
    int yearPageStart() const { return m_yearPageStart; }

public Q_SLOTS:
    // Never signals; an invalid date clears the selection and moves every page to today.
    void setDate(const QDate &date);
    void setResetEnabled(bool enabled);
    // One month, one year or ten years per step; the day page lands on the 1st.
    void scrollDayPage(int steps);
    void scrollMonthPage(int steps);
    void scrollYearPage(int steps);

Q_SIGNALS:
    void resetted();
    // Emitted after the view closed, and only for a day other than the selected one.
    void dateChanged(const QDate &date);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // The day page shows as the view opens; the others take their sheet and are laid out when
    // first shown, so an opening that never climbs neither parses their sheets nor measures
    // (and so polishes) their headers.
    enum class PageLayout { Now, WhenShown };

    // A card with its header; contentLayout is null until the page is laid out.
    QWidget *createPage(const QString &objectName, PageLayout layout, QPushButton **title, QToolButton **reset,
                        QToolButton **up, QToolButton **down, QVBoxLayout **contentLayout);
    // Gives a page its role and so its sheet.
    static void stylePage(QWidget *page);
    // The header row, the separator and an empty content layout, which it returns.
    static QVBoxLayout *layOutPage(QWidget *page, QPushButton *title, QToolButton *reset, QToolButton *up,
                                   QToolButton *down);
    QPushButton *createGridButton(QWidget *parent, const QString &objectName);
    void createDayPage();
    void createMonthPage();
    void createYearPage();
    void placeDayParts();
    void ensureMonthGrid();
    void ensureYearGrid();
    void refreshDayView();
    void refreshMonthView();
    void refreshYearView();
    void refreshResetButtons();
    void switchToDayView();
    void switchToMonthView();
    void switchToYearView();
    void selectDay(const QDate &date);
    void selectMonth(const QDate &date);
    void selectYear(const QDate &date);
    void onResetClicked();

    QStackedWidget *m_stackedWidget = nullptr;
    QWidget *m_dayPage = nullptr;
    QWidget *m_monthPage = nullptr;
    QWidget *m_yearPage = nullptr;
    QPushButton *m_dayTitle = nullptr;
    QPushButton *m_monthTitle = nullptr;
    QPushButton *m_yearTitle = nullptr;
    QToolButton *m_dayReset = nullptr;
    QToolButton *m_monthReset = nullptr;
    QToolButton *m_yearReset = nullptr;
    QToolButton *m_dayUp = nullptr;
    QToolButton *m_monthUp = nullptr;
    QToolButton *m_yearUp = nullptr;
    QToolButton *m_dayDown = nullptr;
    QToolButton *m_monthDown = nullptr;
    QToolButton *m_yearDown = nullptr;
    QList<QPushButton *> m_dayButtons;
    QList<QPushButton *> m_monthButtons;
    QList<QPushButton *> m_yearButtons;
    // Holds the week row and the cells' grid until they join the day page; null afterwards.
    std::unique_ptr<QWidget> m_pendingDayParts;
    QWidget *m_weekDayGroup = nullptr;
    QWidget *m_dayGrid = nullptr;
    QVBoxLayout *m_dayContent = nullptr;
    QVBoxLayout *m_rootLayout = nullptr;
    QVBoxLayout *m_monthContent = nullptr;
    QVBoxLayout *m_yearContent = nullptr;
    QDate m_dayPageMonth;
    QDate m_monthPageYear;
    int m_yearPageStart = 0;
    bool m_resetEnabled = false;
    QDate m_date;
};

} // namespace LumoraQt
