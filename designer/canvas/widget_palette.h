#pragma once

// The designer's list of placeable widget types: a search box above a tree of categories and types.
// A type is dragged onto the canvas or double-clicked to be placed.

#include <QWidget>

class QTreeWidget;
class QTreeWidgetItem;

namespace LumoraQt {
class SearchLineEdit;
}

namespace tmsl {

class WidgetPalette : public QWidget {
    Q_OBJECT
public:
    // The drag payload's format: one type name as UTF-8.
    static const char *const mimeType;
    // Where a type leaf keeps its type name (column 0).
    static constexpr int typeRole = Qt::UserRole + 1;

    explicit WidgetPalette(QWidget *parent = nullptr);

    // Hides the types whose shown text or type name does not hold the trimmed text, and the
    // categories left without a shown type. Expansion and selection stay as they are.
    void filter(const QString &text);

    LumoraQt::SearchLineEdit *searchBox() const { return m_search; }
    QTreeWidget *tree() const { return m_tree; }

Q_SIGNALS:
    void widgetActivated(const QString &type);

private:
    void activate(QTreeWidgetItem *item);

    LumoraQt::SearchLineEdit *m_search = nullptr;
    QTreeWidget *m_tree = nullptr;
};

} // namespace tmsl
