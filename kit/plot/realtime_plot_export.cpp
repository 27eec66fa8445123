// The plot's exports to a CSV file and a PNG image.
#include "kit/realtime_plot_widget.h"

namespace LumoraQt {

// Export to files is not available yet: nothing is asked, nothing written.
bool RealtimePlotWidget::exportCsv()
{
    return false;
}

bool RealtimePlotWidget::exportImage()
{
    return false;
}

} // namespace LumoraQt
