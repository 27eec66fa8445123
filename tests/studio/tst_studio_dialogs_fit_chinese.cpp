// Every dialog the property forms open, walked in Chinese, light and dark, in a main window of
// 1440 x 900: nothing a user reads is cut. The English walk is tst_studio_dialogs_fit.

#include "tests/studio/fit_walk.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

class TestStudioDialogsFitChinese : public FitWalk {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startWalk(); }
    void cleanupTestCase() { endWalk(); }
    void init() { resetWalk(); }

    void propertyDialogsFit_data() { themedLanguages_data({QStringLiteral("zh_CN")}); }
    void propertyDialogsFit()
    {
        const auto row = themedRow();
        walkPropertyDialogs(row->fit);
    }
};

TMSL_TEST_MAIN(TestStudioDialogsFitChinese)
#include "tst_studio_dialogs_fit_chinese.moc"
