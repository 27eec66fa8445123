// Constructing and showing an application dialog with a 20-row form until its first frame is
// painted (goal: at most 16 ms, the kit's goal for opening a flyout or menu), beside a plain
// QDialog with the same form. Every confirmation, preview and help window opens this way.
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QVBoxLayout>

#include <benchmark/benchmark.h>

namespace {

QFormLayout *appDialogForm(QWidget *parent)
{
    auto *form = new QFormLayout;
    for (int row = 0; row < 20; ++row)
        form->addRow(new LumoraQt::BodyLabel(QStringLiteral("参数 %1 Parameter").arg(row + 1), parent),
                     new LumoraQt::LineEdit(parent));
    return form;
}

struct DialogWindow {
    QWidget window;
    DialogWindow()
    {
        window.setAttribute(Qt::WA_DontShowOnScreen);
        window.resize(1200, 900);
        window.show();
        QApplication::processEvents();
    }
};

void BM_AppDialogOpen(benchmark::State &state)
{
    DialogWindow ground;
    for (auto _ : state) {
        auto *dialog = new tmsl::AppDialog(QStringLiteral("设备参数 Device parameters"), &ground.window);
        dialog->viewLayout()->addLayout(appDialogForm(dialog->widget()));
        dialog->setPreferredSize(QSize(640, 820));
        dialog->open();
        dialog->repaint();
        state.PauseTiming();
        delete dialog;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AppDialogOpen)->Unit(benchmark::kMillisecond);

void BM_PlainDialogOpen(benchmark::State &state)
{
    DialogWindow ground;
    for (auto _ : state) {
        auto *dialog = new QDialog(&ground.window);
        dialog->setAttribute(Qt::WA_DontShowOnScreen);
        auto *layout = new QVBoxLayout(dialog);
        layout->addLayout(appDialogForm(dialog));
        dialog->resize(640, 820);
        dialog->open();
        dialog->repaint();
        state.PauseTiming();
        delete dialog;
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainDialogOpen)->Unit(benchmark::kMillisecond);

} // namespace
