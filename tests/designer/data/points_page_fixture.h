// A data points page over a live project, shown in a window, whose recorded changes refresh the
// page with a fresh inspection before apply returns, as the workspace does.
#pragma once

#include "core/diagnostics/project_diagnostics.h"
#include "core/document/project.h"
#include "designer/data/data_points_page.h"
#include "kit/combo/combo_box.h"
#include "tests/designer/support/project_edits_fixture.h"
#include "tests/support/json_text.h"

#include <QAbstractButton>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace tmsl::test {

inline Project pointsProject(const QByteArray &points, const QByteArray &widgets = {}, const QByteArray &alarms = {})
{
    Project project;
    project.widgets = arrayFromJson(widgets.isEmpty() ? QByteArray("[]") : widgets);
    project.logic.insert(QStringLiteral("points"), arrayFromJson(points.isEmpty() ? QByteArray("[]") : points));
    // Without alarms the key is left out, not stored as an empty array; points, in contrast, are
    // stored even when the text is empty.
    if (!alarms.isEmpty())
        project.logic.insert(QStringLiteral("alarms"), arrayFromJson(alarms));
    return project;
}

inline QJsonArray storedPoints(const Project &project)
{
    return project.logic.value(QLatin1String("points")).toArray();
}

inline QStringList storedPointNames(const Project &project)
{
    QStringList names;
    for (const QJsonValue &point : storedPoints(project))
        names.append(point.toObject().value(QLatin1String("name")).toString());
    return names;
}

// The apply closure holds this, so the object must stay where it was constructed.
struct HostedPointsPage {
    explicit HostedPointsPage(Project start) : fixture(std::move(start))
    {
        window = std::make_unique<QWidget>();
        window->resize(1500, 800);
        ProjectEdits edits = fixture.edits();
        // The copy is taken before edits.apply is replaced; calling edits.apply from the new
        // closure would make it call itself.
        const auto apply = edits.apply;
        edits.apply = [this, apply](const std::function<void(Project &)> &edit, const QString &label) {
            // A grown step count is the sign that the edit was recorded. An edit that records
            // nothing leaves the page with its former inspection.
            const qsizetype before = fixture.steps.size();
            apply(edit, label);
            if (page && fixture.steps.size() != before)
                refresh();
        };
        auto *layout = new QVBoxLayout(window.get());
        page = new DataPointsPage(edits, window.get());
        // The window owns the page through the parent passed above, so nothing here deletes it.
        layout->addWidget(page);
        refresh();
        window->show();
        window->activateWindow();
        // Tests that ask for the focus widget need an active window. A timeout only warns, so
        // those tests then fail at their own checks.
        if (!QTest::qWaitForWindowActive(window.get()))
            qWarning("window not active");
    }

    // Tests that change fixture.project directly call this themselves, since only edits made
    // through apply trigger it.
    void refresh()
    {
        page->refresh(fixture.project, collectProjectIssues(fixture.project),
                      collectDataPointReferences(fixture.project, QString()));
    }

    QTableView *table() const { return page->findChild<QTableView *>(QStringLiteral("projectDataPoints")); }
    QTreeWidget *tree() const { return page->findChild<QTreeWidget *>(QStringLiteral("pointGroups")); }
    QLineEdit *search() const { return page->findChild<QLineEdit *>(QStringLiteral("pointSearch")); }

    // Makes the navigation entry with that key current, switching to the topology when the
    // grouping does not list it. False when neither lists it.
    bool chooseScope(const QStringList &key)
    {
        for (int pass = 0; pass < 2; ++pass) {
            // Each pass starts a new iterator, because the switch changes what the tree lists. A
            // scope found in the first pass leaves the navigation mode as it was.
            for (QTreeWidgetItemIterator it(tree()); *it; ++it) {
                if ((*it)->data(0, Qt::UserRole).toStringList() == key) {
                    tree()->setCurrentItem(*it);
                    return true;
                }
            }
            if (pass == 0)
                switchTopology(true);
        }
        return false;
    }

    void switchTopology(bool topology)
    {
        if (auto *mode = page->findChild<LumoraQt::ComboBox *>(QStringLiteral("pointNavigationMode")))
            mode->setCurrentIndex(topology ? 1 : 0);
    }

    // Members are destroyed in reverse order, so the window and its page go before the fixture
    // whose edits the page holds. The QPointer turns null once the window has deleted the page.
    ProjectEditsFixture fixture;
    std::unique_ptr<QWidget> window;
    QPointer<DataPointsPage> page;
};

// The page's button of the object name; null when there is none.
inline QAbstractButton *pageButton(DataPointsPage *page, const char *name)
{
    return page->findChild<QAbstractButton *>(QLatin1String(name));
}

} // namespace tmsl::test
