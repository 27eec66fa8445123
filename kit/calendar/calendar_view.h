// The kit's calendar popup: a shadowed panel with a header and three pages (the days of a
// month, the months of a year, a page of years) that climb through the title and come back
// down through the cells. Picking a day reports it and closes the view.
#pragma once

#include "kit/icon.h"

#include <QDate>
#include <QFrame>
#include <QList>
#include <QLocale>
#include <QPoint>

#include <memory>

class QLabel;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace LumoraQt {

class CalendarView : public QFrame {
    Q_OBJECT
    Q_PROPERTY(QDate date READ date WRITE setDate NOTIFY dateChanged)
    Q_PROPERTY(bool resetEnabled READ isResetEnabled WRITE setResetEnabled)
public:
    // A popup is a frameless Qt::Popup window that deletes itself when it closes; a child view
    // hides instead of closing.
    CalendarView(QWidget *parent, bool popup);
    explicit CalendarView(QWidget *parent = nullptr);
    ~CalendarView() override;

    // Shows the view with its visible panel 4 px below the point, kept on the screen's
    // available area; without any screen the point is used unchanged. Does not block.
    void exec(const QPoint &pos, bool animated = true);

    QDate date() const { return m_date; }
    QDate currentPageDate() const { return m_pageMonth; }
    QLocale locale() const { return m_locale; }
    bool isResetEnabled() const;
    QString title() const;
    // 0 day page, 1 month page, 2 year page.
    int currentView() const { return m_currentView; }
    bool isAnimating() const { return m_animating; }

    QPushButton *titleButton() const { return m_titleButton; }
    QToolButton *resetButton() const { return m_resetButton; }
    QToolButton *upButton() const { return m_upButton; }
    QToolButton *downButton() const { return m_downButton; }
    // The day cells are built with the view and join their page, in their place in the focus
    // chain, as the view is first shown or a caller asks for its pages or cells.
    QList<QPushButton *> dayButtons() const;
    // The month and year pages are built when first shown or asked for here; the stack holds
    // all three pages once asked for.
    QList<QPushButton *> monthButtons() const;
    QList<QPushButton *> yearButtons() const;
    QStackedWidget *stackedWidget() const;
    QWidget *dayView() const;
    QWidget *monthView() const;
    QWidget *yearView() const;

    // The top-left corner the view takes for a requested point (see exec).
    QPoint clampedPosition(const QPoint &pos) const;

    void setVisible(bool visible) override;

public Q_SLOTS:
    // Never signals. An invalid date clears the selection; it keeps an already shown page.
    void setDate(const QDate &date);
    void setLocale(const QLocale &locale);
    void setResetEnabled(bool enabled);
    // Clears the date, emits resetted() and closes (popup) or hides.
    void reset();
    // Previous and next page of the current view; dropped while a slide runs.
    void scrollUp();
    void scrollDown();
    void scrollToDate(const QDate &date);

Q_SIGNALS:
    void resetted();
    void titleClicked();
    // Only for a picked day other than the selected one.
    void dateChanged(const QDate &date);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QToolButton *createNavigationButton(LumoraIcon icon, const QString &objectName);
    QPushButton *createGridButton(QWidget *parent, const QString &objectName);
    void setTitle(const QString &text);
    void onTitleClicked();
    void selectDay(const QDate &date);
    void selectMonth(const QDate &date);
    void selectYear(const QDate &date);
    void switchToDayView();
    void switchToMonthView();
    void switchToYearView();
    void refreshCalendar();
    void refreshMonthView();
    void refreshYearView();
    void animateCurrentContent(int direction);
    QWidget *currentAnimatedContent() const;
    void createDayPage();
    void placeDayCells();
    void ensureMonthPage();
    void ensureYearPage();
    void closeOrHide();

    QLocale m_locale;
    QDate m_pageMonth;
    QDate m_monthPageYear;
    int m_yearPageStart = 0;
    QDate m_date;
    int m_currentView = 0;
    bool m_popup = true;
    QDate m_cellDates[42];
    QStackedWidget *m_stackedWidget = nullptr;
    QWidget *m_dayPage = nullptr;
    QWidget *m_monthPage = nullptr;
    QWidget *m_yearPage = nullptr;
    QWidget *m_dayGrid = nullptr;
    // Holds the day cells' grid until it joins the day page; null afterwards.
    std::unique_ptr<QWidget> m_pendingDayCells;
    QVBoxLayout *m_dayContent = nullptr;
    QWidget *m_monthGrid = nullptr;
    QWidget *m_yearGrid = nullptr;
    QLabel *m_weekDayLabels[7] = {};
    QPushButton *m_dayButtons[42] = {};
    QList<QPushButton *> m_monthButtons;
    QList<QPushButton *> m_yearButtons;
    QPushButton *m_titleButton = nullptr;
    QToolButton *m_resetButton = nullptr;
    QToolButton *m_upButton = nullptr;
    QToolButton *m_downButton = nullptr;
    bool m_animating = false;
};

} // namespace LumoraQt
