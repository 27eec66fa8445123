#pragma once

// The entries of the kit's combo boxes as the designer's editors fill them.

#include "kit/combo/combo_box.h"

#include <QStringList>

namespace tmsl::test {

// The text of every entry, in order.
inline QStringList itemTexts(const LumoraQt::ComboBox *box)
{
    QStringList texts;
    for (int index = 0; index < box->count(); ++index)
        texts.append(box->itemText(index));
    return texts;
}

// The data of every entry as text, in order.
inline QStringList itemValues(const LumoraQt::ComboBox *box)
{
    QStringList values;
    for (int index = 0; index < box->count(); ++index)
        values.append(box->itemData(index).toString());
    return values;
}

} // namespace tmsl::test
