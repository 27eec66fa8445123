// The S7 address builder: the parts of an absolute S7 address as separate controls, a live preview
// and the composed address handed back on OK.
#include "designer/properties/property_rows.h"

#include "core/text/translation.h"
#include "kit/combo/combo_box.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "runtime/app_dialog.h"
#include "widgets/ui_helpers.h"

#include <QFormLayout>
#include <QLayout>
#include <QPointer>
#include <QSignalBlocker>
#include <QSize>

namespace tmsl {

namespace {

// The byte offsets S7 addresses can reach, as the address parser allows them.
constexpr int s7BuilderAddressSpace = 2097152;

// A selection that does not parse gives a default-constructed type, so callers never see a
// half-filled one.
S7::DataType s7BuilderType(const LumoraQt::ComboBox *box)
{
    S7::DataType type;
    if (!S7::parseDataType(selectedValue(box), &type))
        type = S7::DataType();
    return type;
}

// Every size other than 1 and 2 gives D, so a 4-byte and an 8-byte type share one address form.
// The address alone does not tell the type, which is why the dialog hands back the type name as
// well.
QString s7WidthLetter(int size)
{
    if (size == 1)
        return QStringLiteral("B");
    if (size == 2)
        return QStringLiteral("W");
    return QStringLiteral("D");
}

} // namespace

// Kind 0 is the bit type and the only one that uses the bit number; for the others it is ignored.
// Examples: DB 5, offset 20, bit 3 gives DB5.DBX20.3 as a bit and DB5.DBW20 as a 2-byte type; in
// area M the same values give M20.3 and MW20.
QString s7ButtonSummary(const QString &area, int dbNumber, int byteOffset, int bit, const S7::DataType &dataType)
{
    const bool boolean = dataType.kind == 0;
    if (area == QLatin1String("DB")) {
        if (boolean)
            return QStringLiteral("DB%1.DBX%2.%3").arg(dbNumber).arg(byteOffset).arg(bit);
        return QStringLiteral("DB%1.DB%2%3").arg(dbNumber).arg(s7WidthLetter(dataType.size)).arg(byteOffset);
    }
    if (boolean)
        return QStringLiteral("%1%2.%3").arg(area).arg(byteOffset).arg(bit);
    return QStringLiteral("%1%2%3").arg(area, s7WidthLetter(dataType.size)).arg(byteOffset);
}

// Runs modally and returns after the dialog has closed. The callback is called at most once, and
// not at all on cancel.
void openS7AddressBuilder(QWidget *parent, const QString &address, const QString &dataType, bool forWriting,
                          const std::function<void(const QString &, const QString &)> &onAccepted)
{
    // The parent can be destroyed while the dialog is open and take the dialog with it; the
    // guarded pointer then turns null, which is checked after exec.
    QPointer<AppDialog> dialog = new AppDialog(translated("S7 地址构建器"), parent);
    dialog->setObjectName(QStringLiteral("s7AddressBuilderDialog"));
    dialog->setPreferredSize(QSize(430, 340));
    QWidget *body = dialog->widget();

    auto *areaBox = new LumoraQt::ComboBox(body);
    areaBox->setObjectName(QStringLiteral("s7BuilderArea"));
    areaBox->addItem(translated("DB · 数据块"), QIcon(), QStringLiteral("DB"));
    areaBox->addItem(translated("M · 标志位"), QIcon(), QStringLiteral("M"));
    areaBox->addItem(translated("Q · 输出区"), QIcon(), QStringLiteral("Q"));
    if (!forWriting)
        areaBox->addItem(translated("I · 输入区（只读）"), QIcon(), QStringLiteral("I"));
    areaBox->setCurrentIndex(0);

    auto *dbBox = new LumoraQt::SpinBox(body);
    dbBox->setObjectName(QStringLiteral("s7BuilderDbNumber"));
    dbBox->setRange(1, 65535);
    dbBox->setValue(1);

    auto *typeBox = new LumoraQt::ComboBox(body);
    typeBox->setObjectName(QStringLiteral("s7BuilderDataType"));
    for (const QString &name : S7::dataTypes())
        typeBox->addItem(name, QIcon(), name);
    typeBox->setCurrentIndex(0);
    if (dataType.isEmpty())
        selectValue(typeBox, QStringLiteral("REAL"));
    else
        selectValue(typeBox, dataType);

    // Offsets up to the end of what the address parser accepts, so every valid address opens and
    // comes back unchanged.
    auto *offsetBox = new LumoraQt::SpinBox(body);
    offsetBox->setObjectName(QStringLiteral("s7BuilderByteOffset"));
    // The last offset is the one at which the whole value still fits: a 4-byte type ends at
    // 2097152 - 4 = 2097148. The type must be selected before this, and the range set before the
    // parsed offset goes in, or the spin box would clamp it.
    offsetBox->setRange(0, s7BuilderAddressSpace - s7BuilderType(typeBox).size);
    offsetBox->setValue(0);
    auto *bitBox = new LumoraQt::SpinBox(body);
    bitBox->setObjectName(QStringLiteral("s7BuilderBit"));
    bitBox->setRange(0, 7);
    bitBox->setValue(0);

    S7::Address parsed;
    // An address that does not parse leaves the defaults in place: the first area, DB 1, offset 0
    // and bit 0. The data type comes from the argument and not from the address.
    if (S7::parseAddress(address, &parsed)) {
        QString area = QStringLiteral("DB");
        if (parsed.area == S7::Flags)
            area = QStringLiteral("M");
        else if (parsed.area == S7::Outputs)
            area = QStringLiteral("Q");
        else if (parsed.area == S7::Inputs)
            area = QStringLiteral("I");
        if (!selectValue(areaBox, area))
            areaBox->setCurrentIndex(0);
        if (parsed.area == S7::DataBlock && parsed.dbNumber > 0)
            dbBox->setValue(parsed.dbNumber);
        offsetBox->setValue(parsed.byteOffset);
        // A negative bit means the address names none, so the box keeps 0.
        if (parsed.bit >= 0)
            bitBox->setValue(parsed.bit);
    }

    // These two labels are kept in variables because refresh hides them together with their
    // fields; the other rows stay visible.
    auto *dbLabel = new LumoraQt::BodyLabel(translated("DB 编号"), body);
    auto *bitLabel = new LumoraQt::BodyLabel(translated("位号 (0–7)"), body);
    auto *form = new QFormLayout();
    form->setHorizontalSpacing(10);
    form->setVerticalSpacing(8);
    form->addRow(new LumoraQt::BodyLabel(translated("存储区"), body), areaBox);
    form->addRow(dbLabel, dbBox);
    form->addRow(new LumoraQt::BodyLabel(translated("数据类型"), body), typeBox);
    form->addRow(new LumoraQt::BodyLabel(translated("字节偏移"), body), offsetBox);
    form->addRow(bitLabel, bitBox);
    dialog->viewLayout()->addLayout(form);
    auto *preview = new LumoraQt::StrongBodyLabel(body);
    preview->setObjectName(QStringLiteral("s7BuilderPreview"));
    preview->setWordWrap(true);
    dialog->viewLayout()->addWidget(preview);

    const auto refresh = [areaBox, dbBox, typeBox, offsetBox, bitBox, dbLabel, bitLabel, preview] {
        const QString area = selectedValue(areaBox);
        const bool dataBlock = area == QLatin1String("DB");
        dbLabel->setVisible(dataBlock);
        dbBox->setVisible(dataBlock);
        const S7::DataType type = s7BuilderType(typeBox);
        const bool boolean = type.kind == 0;
        bitLabel->setVisible(boolean);
        bitBox->setVisible(boolean);
        {
            // A wider type moves the last offsets in; the change reaches this step again anyway.
            const QSignalBlocker blocker(offsetBox);
            // Example: offset 2097151 is valid for a 1-byte type; after a switch to a 4-byte type
            // the box drops to 2097148. The preview has to be built after this step so that it
            // shows the moved offset.
            offsetBox->setMaximum(s7BuilderAddressSpace - type.size);
        }
        preview->setText(translated("地址预览：%1（%2 · %3 字节）")
                             .arg(s7ButtonSummary(area, dbBox->value(), offsetBox->value(), bitBox->value(), type),
                                  type.name)
                             .arg(type.size));
    };
    // The kit's controls need a little more than 340 pixels here; a shorter panel squeezes the
    // choice boxes until their text is cut.
    if (QLayout *panel = body->layout())
        dialog->setPreferredSize(QSize(430, qMax(340, panel->sizeHint().height())));
    // The preview label is the context of these connections, so they end when it is destroyed with
    // the dialog.
    QObject::connect(areaBox, &LumoraQt::ComboBox::currentIndexChanged, preview, refresh);
    QObject::connect(typeBox, &LumoraQt::ComboBox::currentIndexChanged, preview, refresh);
    for (LumoraQt::SpinBox *box : {dbBox, offsetBox, bitBox})
        QObject::connect(box, &QSpinBox::valueChanged, preview, refresh);
    // The controls got their values before the signals were connected, so the first preview and
    // row visibility need this direct call.
    refresh();

    const int result = dialog->exec();
    if (dialog && result == 1 && onAccepted) {
        // The type and address are copied out of the controls while these still exist, since
        // deleting the dialog destroys them too.
        const S7::DataType type = s7BuilderType(typeBox);
        const QString text =
            s7ButtonSummary(selectedValue(areaBox), dbBox->value(), offsetBox->value(), bitBox->value(), type);
        // The dialog goes before the callback runs, so the callback may open another dialog or
        // rebuild the parent without this one in the way.
        delete dialog.data();
        onAccepted(text, type.name);
        return;
    }
    // Reached on cancel, without a callback, or if the dialog is already gone; deleting a null
    // pointer does nothing.
    delete dialog.data();
}

} // namespace tmsl
