// A page indicator of small dots, one per page, of which at most visibleNumber show at once; the
// current page's dot is larger, a click on a dot selects its page, and optional arrows step one
// page. The dots slide so that the current page stays near the middle.
#pragma once

#include <QList>
#include <QMetaType>
#include <QPropertyAnimation>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QToolButton;

namespace LumoraQt {

// When an arrow button of the pager shows.
enum class PipsScrollButtonDisplayMode : int { Always = 0, OnHover = 1, Never = 2 };

class PipsPager : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int pageNumber READ pageNumber WRITE setPageNumber NOTIFY pageNumberChanged)
    Q_PROPERTY(int visibleNumber READ visibleNumber WRITE setVisibleNumber NOTIFY visibleNumberChanged)
    Q_PROPERTY(int currentIndex READ currentIndex WRITE setCurrentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(Qt::Orientation orientation READ orientation WRITE setOrientation NOTIFY orientationChanged)
    Q_PROPERTY(LumoraQt::PipsScrollButtonDisplayMode previousButtonDisplayMode READ previousButtonDisplayMode
                   WRITE setPreviousButtonDisplayMode)
    Q_PROPERTY(LumoraQt::PipsScrollButtonDisplayMode nextButtonDisplayMode READ nextButtonDisplayMode
                   WRITE setNextButtonDisplayMode)
    Q_PROPERTY(double pipScrollOffset READ pipScrollOffset WRITE setPipScrollOffset)
    Q_PROPERTY(bool isHover READ isHover)
    Q_PROPERTY(QWidget *pipContainer READ pipContainer)
    Q_PROPERTY(QPropertyAnimation *scrollAnimation READ scrollAnimation)
public:
    explicit PipsPager(QWidget *parent = nullptr);
    explicit PipsPager(Qt::Orientation orientation, QWidget *parent = nullptr);

    int pageNumber() const { return m_pageNumber; }
    int getPageNumber() const { return m_pageNumber; }
    int visibleNumber() const { return m_visibleNumber; }
    int getVisibleNumber() const { return m_visibleNumber; }
    int currentIndex() const { return m_currentIndex; }
    Qt::Orientation orientation() const { return m_orientation; }
    bool isHorizontal() const { return m_orientation == Qt::Horizontal; }
    PipsScrollButtonDisplayMode previousButtonDisplayMode() const { return m_previousMode; }
    PipsScrollButtonDisplayMode nextButtonDisplayMode() const { return m_nextMode; }
    QToolButton *previousButton() const { return m_previousButton; }
    QToolButton *preButton() const { return m_previousButton; }
    QToolButton *nextButton() const { return m_nextButton; }
    QWidget *pipContainer() const { return m_pipContainer; }
    QList<QToolButton *> pipButtons() const { return m_pips; }
    QPropertyAnimation *scrollAnimation() const { return m_scrollAnimation; }
    double pipScrollOffset() const { return m_pipScrollOffset; }
    bool isHover() const { return m_hover; }

    // "Always", "OnHover", and "Never" for any other value.
    static QString displayModeName(PipsScrollButtonDisplayMode mode);
    // The first dot to show so that the page sits near the middle of the visible dots.
    int visibleStartIndex(int index) const;
    int visibleStartIndex() const { return visibleStartIndex(m_currentIndex); }
    bool isPreviousButtonVisible() const;
    bool isNextButtonVisible() const;
    QSize sizeHint() const override;

public Q_SLOTS:
    // Rebuilds the dots; emits pageNumberChanged, then currentIndexChanged when the index moved.
    void setPageNumber(int number);
    void setVisibleNumber(int number);
    // Out-of-range indexes and the current one are ignored.
    void setCurrentIndex(int index);
    void setPipScrollOffset(double offset);
    void setOrientation(Qt::Orientation orientation);
    void setPreviousButtonDisplayMode(LumoraQt::PipsScrollButtonDisplayMode mode);
    void setNextButtonDisplayMode(LumoraQt::PipsScrollButtonDisplayMode mode);
    void scrollNext();
    void scrollPrevious();

Q_SIGNALS:
    void pageNumberChanged(int number);
    void visibleNumberChanged(int number);
    void currentIndexChanged(int index);
    void orientationChanged(Qt::Orientation orientation);

protected:
    void wheelEvent(QWheelEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    void build();
    void rebuildPips();
    void updateLayoutDirection();
    void updateFixedSize();
    void updateContainerSize();
    void updatePipPositions();
    void updateVisiblePips();
    void updateCurrentPip();
    void updateButtonVisibility();

    Qt::Orientation m_orientation = Qt::Horizontal;
    int m_pageNumber = 0;
    int m_visibleNumber = 5;
    int m_currentIndex = -1;
    double m_pipScrollOffset = 0;
    bool m_hover = false;
    bool m_sizeFixed = false;
    PipsScrollButtonDisplayMode m_previousMode = PipsScrollButtonDisplayMode::Never;
    PipsScrollButtonDisplayMode m_nextMode = PipsScrollButtonDisplayMode::Never;
    QBoxLayout *m_layout = nullptr;
    QWidget *m_pipContainer = nullptr;
    QToolButton *m_previousButton = nullptr;
    QToolButton *m_nextButton = nullptr;
    QList<QToolButton *> m_pips;
    QPropertyAnimation *m_scrollAnimation = nullptr;
};

class HorizontalPipsPager : public PipsPager {
    Q_OBJECT
public:
    explicit HorizontalPipsPager(QWidget *parent = nullptr);
};

class VerticalPipsPager : public PipsPager {
    Q_OBJECT
public:
    explicit VerticalPipsPager(QWidget *parent = nullptr);
};

} // namespace LumoraQt

Q_DECLARE_METATYPE(LumoraQt::PipsScrollButtonDisplayMode)
