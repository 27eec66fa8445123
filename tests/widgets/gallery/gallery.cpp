// The widgets gallery. With an output folder it renders every page in the light and the dark
// theme and writes "<family>-<theme>.png" there; without one it shows the pages in a window.
// The written run fails (exit 1) when a sheet does not parse or a rendered sheet keeps a token.
#include "gallery_pages.h"

#include "widgets/widget_factory.h"

#include <QApplication>

namespace tmsl::gallery {

QList<LumoraQt::test::GalleryPage> pages()
{
    return {
        {QStringLiteral("app_dialog"), &appDialogPage},
        {QStringLiteral("table"), &tablePage},
        {QStringLiteral("card_surface"), &cardSurfacePage},
        {QStringLiteral("placeholder"), &placeholderPage},
        {QStringLiteral("chart_view"), &chartViewPage},
        {QStringLiteral("realtime_chart"), &realtimeChartPage},
        {QStringLiteral("field_help"), &fieldHelpPage},
        {QStringLiteral("numeric_display"), &numericDisplayPage},
        {QStringLiteral("led"), &ledPage},
        {QStringLiteral("serial_card"), &serialCardPage},
        {QStringLiteral("net_cards"), &netCardsPage},
        {QStringLiteral("mqtt_s7_cards"), &mqttS7CardsPage},
        {QStringLiteral("can_card"), &canCardPage},
        {QStringLiteral("can_channels"), &canChannelsPage},
        {QStringLiteral("alarm_view"), &alarmViewPage},
        {QStringLiteral("alarm_filters"), &alarmFiltersPage},
        {QStringLiteral("can_timing_dialog"), &canTimingDialogPage},
        {QStringLiteral("project_data_view"), &projectDataViewPage},
        {QStringLiteral("user_guide"), &userGuidePage},
        {QStringLiteral("line_edit"), &lineEditPage},
        {QStringLiteral("combo_box"), &comboBoxPage},
        {QStringLiteral("buttons"), &buttonsPage},
        {QStringLiteral("gauge"), &gaugePage},
        {QStringLiteral("image"), &imagePage},
        {QStringLiteral("widget_icons"), &widgetIconPage},
        {QStringLiteral("containers"), &containersPage},
        {QStringLiteral("task_views"), &taskViewsPage},
        {QStringLiteral("inputs"), &inputsPage},
        {QStringLiteral("frame_views"), &frameViewsPage},
        {QStringLiteral("receive_preview"), &receivePreviewPage},
        {QStringLiteral("timing_plot"), &timingPlotPage},
        {QStringLiteral("timing_chart"), &timingChartPage},
        {QStringLiteral("industrial"), &industrialPage},
        {QStringLiteral("receive_card"), &receiveCardPage},
        {QStringLiteral("send_card"), &sendCardPage},
        {QStringLiteral("data_tables"), &dataTablesPage},
    };
}

} // namespace tmsl::gallery

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    LumoraQt::test::startGallery();
    tmsl::installHmiWidgetFactory();
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() < 2)
        return LumoraQt::test::showGalleryWindow(tmsl::gallery::pages());
    return LumoraQt::test::writeGalleryPictures("widgets_gallery", arguments.at(1), tmsl::gallery::pages());
}
