#pragma once

// A design page shown on the offscreen platform, the widget nodes its projects are built from, and
// answers to its save question given from inside the question's own event loop.

#include "core/document/project.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "studio/designer_page.h"
#include "tests/designer/support/modal_dialog_driver.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QJsonObject>
#include <QSignalSpy>
#include <QStringList>
#include <QTest>

#include <memory>

namespace tmsl::test {

inline QJsonObject widgetNode(const QString &type, const QString &id, const QJsonObject &properties = {},
                              const QJsonObject &geometry = {{"x", 20}, {"y", 20}, {"w", 120}, {"h", 40}})
{
    return QJsonObject{{"id", id}, {"type", type}, {"geometry", geometry}, {"properties", properties}};
}

inline QJsonObject geometry(int x, int y, int w = 120, int h = 40)
{
    return QJsonObject{{"x", x}, {"y", y}, {"w", w}, {"h", h}};
}

// The node placed on the page of its tab container.
inline QJsonObject onPage(QJsonObject node, int page)
{
    node.insert(QStringLiteral("tabIndex"), page);
    return node;
}

inline QJsonObject withChildren(QJsonObject node, const QJsonArray &children)
{
    node.insert(QStringLiteral("children"), children);
    return node;
}

inline Project projectWith(const QJsonArray &widgets)
{
    Project project;
    project.widgets = widgets;
    return project;
}

// The page with one label "label1" to change, shown so focus and the view behave as for a user.
struct ShownDesignerPage {
    DesignerPage page;

    explicit ShownDesignerPage(const QJsonArray &widgets = {widgetNode("Label", "label1", {{"text", "start"}})})
    {
        page.resize(1400, 900);
        page.show();
        if (!widgets.isEmpty())
            page.load(projectWith(widgets));
    }

    DesignScene *scene() const { return page.designScene(); }
    CanvasItem *item(const QString &id) const { return scene()->findItem(id); }

    // A real change of the label's text recorded under the label.
    void change(const QString &label)
    {
        static int counter = 0;
        item(QStringLiteral("label1"))->setPropertyValue(QStringLiteral("text"), QStringLiteral("text %1").arg(++counter));
        page.recordChange(label);
    }
};

// The button of the dialog that shows this text; null when there is none.
inline QAbstractButton *buttonWithText(QDialog *dialog, const QString &text)
{
    const QList<QAbstractButton *> buttons = dialog->findChildren<QAbstractButton *>();
    for (QAbstractButton *button : buttons)
        if (button->text() == text && button->isVisible())
            return button;
    return nullptr;
}

// Answers the next save question with the button of that text.
inline std::unique_ptr<ModalDialogDriver> answerSaveQuestion(const QString &buttonText, QString *question = nullptr)
{
    return std::make_unique<ModalDialogDriver>([buttonText, question](QDialog *dialog) {
        if (question) {
            QStringList texts;
            for (const QLabel *label : dialog->findChildren<QLabel *>())
                if (label->isVisible() && !label->text().isEmpty())
                    texts.append(label->text());
            *question = texts.join(QLatin1Char('|'));
        }
        if (QAbstractButton *button = buttonWithText(dialog, buttonText))
            QTest::mouseClick(button, Qt::LeftButton);
    });
}

// The ids of the selected items, sorted.
inline QStringList selectedIds(const DesignScene *scene)
{
    QStringList ids;
    const QList<CanvasItem *> selected = scene->selectedCanvasItems();
    for (const CanvasItem *item : selected)
        ids.append(item->id);
    ids.sort();
    return ids;
}

// The document a save left in the file; empty when the file cannot be read or holds no object.
inline QJsonObject readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace tmsl::test
