// Shared pieces of the CAN form and bit binding dialog tests: a small DBC file, the form's parts
// by name and what the bit map shows.
#pragma once

#include "designer/can/can_signal_editor.h"
#include "designer/can/can_signal_editor_p.h"

#include "core/can/can_signal_set.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "kit/theme.h"
#include "tests/designer/support/modal_dialog_driver.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"
#include "widgets/bit_map_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

namespace tmsl::test {

// A DBC file gives identifiers in decimal while canId is hex text, so 291 is the message the tests
// call 123 and 1024 the one they call 400. Motor has 8 bytes and Wide 64, so the length of the bit
// map tells which kind of message was found.
inline const QByteArray formDbc = "VERSION \"\"\n\nBO_ 291 Motor: 8 ECU\n SG_ Speed : 0|16@1+ (1,0) [0|65535] \"\" ECU\n\n"
                           "VAL_ 291 Speed 0 \"Stop\" ;\n\n"
                           "BO_ 1024 Wide: 64 ECU\n SG_ Big : 0|8@1+ (1,0) [0|255] \"\" ECU\n";

inline CanSignalSet formSignalSet()
{
    // Both optionals are dereferenced without a check, so any edit to formDbc must leave a text
    // that parses and builds.
    const std::optional<CanDatabase> database = Dbc::parse(formDbc);
    return *CanSignalSet::build(std::make_shared<const CanDatabase>(*database), QString());
}

template<typename Control>
inline
Control *canPart(QWidget *root, const char *name)
{
    // The search covers all descendants and gives null unless both name and type match. The
    // helpers below use the result directly, so they need a form that has the part.
    return root->findChild<Control *>(QString::fromLatin1(name));
}

inline LumoraQt::LineEdit *canEdit(QWidget *root, const char *name)
{
    return canPart<LumoraQt::LineEdit>(root, name);
}

// The edit of a labelled row, found by the accessible name the row gives it.
inline LumoraQt::LineEdit *canRowEdit(QWidget *root, const QString &label)
{
    const QList<LumoraQt::LineEdit *> edits = root->findChildren<LumoraQt::LineEdit *>();
    for (LumoraQt::LineEdit *candidate : edits)
        if (candidate->accessibleName() == label)
            return candidate;
    return nullptr;
}

// The form's error text; empty while the label is hidden.
inline QString canFormError(QWidget *form)
{
    const QList<LumoraQt::CaptionLabel *> labels = form->findChildren<LumoraQt::CaptionLabel *>();
    // The error label has no object name, so it is found by elimination: the first unnamed caption
    // whose text is not the bit map hint. Another unnamed caption in the form could be taken for
    // it.
    for (LumoraQt::CaptionLabel *label : labels)
        if (label->objectName().isEmpty() && label->text() != QStringLiteral("点击位图设置起始位"))
            return label->isHidden() ? QString() : label->text();
    // A missing label must not look like a hidden one, which gives an empty string and means no
    // error.
    return QStringLiteral("<no error label>");
}

inline QString canSampleStatus(QWidget *root)
{
    auto *label = canPart<LumoraQt::CaptionLabel>(root, "canSignalSampleStatus");
    // isHidden() reports the label's own state, so this also works on a form that has not been
    // shown.
    return label->isHidden() ? QString() : label->text();
}

inline int canMapBytes(QWidget *root)
{
    // The map's model has one row per message byte.
    return canPart<BitMapView>(root, "canSignalBits")->model()->rowCount();
}

inline QString canFirstByteHeader(QWidget *root)
{
    return canPart<BitMapView>(root, "canSignalBits")->model()->headerData(0, Qt::Vertical, Qt::DisplayRole).toString();
}

inline bool canChooserShown(QWidget *root)
{
    return !canPart<LumoraQt::ComboBox>(root, "canBitMapLength")->isHidden();
}

inline void canChooseBytes(QWidget *root, int bytes)
{
    auto *box = canPart<LumoraQt::ComboBox>(root, "canBitMapLength");
    // The length is looked up as item data, not as the text or position of the entry.
    box->setCurrentIndex(box->findData(bytes));
}

inline bool writeFormDbc(const QString &path)
{
    QFile file(path);
    // A short write counts as failure too. The file is closed when the function returns, so a
    // caller can read it at once.
    return file.open(QIODevice::WriteOnly) && file.write(formDbc) == formDbc.size();
}

} // namespace tmsl::test
