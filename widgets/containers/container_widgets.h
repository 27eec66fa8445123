// The widgets that hold other widgets, and the separator line. Containers never arrange their
// children: the design canvas stores every child's geometry, and in a running project the runtime
// surface hands each child to the container's page host (childHost) through its keeper.
#pragma once

#include "runtime/hmi_widget.h"

#include <QList>
#include <QPoint>
#include <QString>

class QTabWidget;

namespace LumoraQt {
class Pivot;
class SingleDirectionScrollArea;
class TabBar;
} // namespace LumoraQt

namespace tmsl {

class PageTabWidget;

// "TabWidget": pages shown one at a time under one of four navigation styles (classic tabs of the
// page stack, underline pivot, segmented control or document tab bar). A page change is reported
// to the automation engine while attached.
class TabContainerWidget : public HmiWidget {
public:
    explicit TabContainerWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    // The page at the clamped index; null only without pages.
    QWidget *childHost(int page) const override;
    // The page shown; -1 only without pages.
    int currentPage() const override;
    int pageCount() const;
    // From the container's top to the top of the page area; 33 when the style reports nothing
    // usable (0 or less).
    int contentTop() const override;
    // The page whose navigation entry is under the point (container coordinates), or -1. Entries
    // scrolled out of view are never hit.
    int navigationPageAt(const QPoint &point) const;

    // Sets the page stack's style sheet for the current theme and accent.
    void restyle();
    // Rebuilds the navigation when the style word or the names changed, then synchronises it.
    void updateNavigation(const QList<QString> &names);
    // Shows the page in the navigation without feeding the change back into the page stack.
    void syncNavigation(int index);

    // The page stack ("hmiTabs") and the navigation above it (null for classic tabs).
    QTabWidget *pageStack() const;
    QWidget *navigationWidget() const { return navigation; }

protected:
    void apply() override;

private:
    PageTabWidget *tabs = nullptr;
    QWidget *navigation = nullptr;
    LumoraQt::Pivot *pageNavigation = nullptr;
    LumoraQt::SingleDirectionScrollArea *navigationScroll = nullptr;
    LumoraQt::TabBar *documentTabs = nullptr;
    QString navigationStyle;
    QList<QString> pageNames;
};

// "HBoxLayout", "VBoxLayout" and "FlexLayout": a dashed rounded frame with a small title.
class BoxContainerWidget : public HmiWidget {
public:
    explicit BoxContainerWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    QWidget *childHost(int page) const override;
    int contentTop() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void apply() override;
};

// "GroupBox": a rounded frame whose top edge breaks for a bold title.
class GroupBoxWidget : public HmiWidget {
public:
    explicit GroupBoxWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    QWidget *childHost(int page) const override;
    int contentTop() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void apply() override;
};

// "CardContainer": a card surface in its card style with an optional bold title.
class CardContainerWidget : public HmiWidget {
public:
    explicit CardContainerWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

    QWidget *childHost(int page) const override;
    int contentTop() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void apply() override;
};

// "Separator": a 1 px grey line through the middle, vertical or horizontal; it keeps its colour in
// both themes.
class SeparatorWidget : public HmiWidget {
public:
    explicit SeparatorWidget(const WidgetMeta &meta, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    void apply() override;
};

} // namespace tmsl
