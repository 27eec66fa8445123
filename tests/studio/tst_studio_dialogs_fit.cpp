// Every dialog the property forms open, walked in English, light and dark, in a main window of
// 1440 x 900: nothing a user reads is cut. The longest walk, so a test of its own per language
// (tst_studio_dialogs_fit_chinese); the dialogs only other states open are walked beside them
// (tst_studio_dialogs_fit_states).

#include "tests/studio/fit_walk.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

class TestStudioDialogsFit : public FitWalk {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { startWalk(); }
    void cleanupTestCase() { endWalk(); }
    void init() { resetWalk(); }

    // Every dialog the property forms open: one look per opener and row across all widget types.
    void propertyDialogsFit_data() { themedLanguages_data({QStringLiteral("en_US")}); }
    void propertyDialogsFit()
    {
        const auto row = themedRow();
        walkPropertyDialogs(row->fit);
    }
};

TMSL_TEST_MAIN(TestStudioDialogsFit)
#include "tst_studio_dialogs_fit.moc"
