// Stand-ins for the clipboard commands, which come with the clipboard code of the page.

#include "studio/designer_page.h"

namespace tmsl {

void DesignerPage::copy() {}

void DesignerPage::paste() {}

} // namespace tmsl
