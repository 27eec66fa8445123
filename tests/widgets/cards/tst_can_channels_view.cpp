// The rows that edit a CAN sub-channel and the channels dialog of a live multi-channel card on the
// virtual bus.
#include "widgets/cards/can_channels_view.h"

#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/combo/editable_combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/theme.h"
#include "kit/view/item_views.h"
#include "comm/can/can_backend.h"
#include "tests/support/test_main.h"
#include "tests/widgets/cards/card_fixture.h"
#include "widgets/cards/can_config_card.h"
#include "widgets/file_dialogs.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QJsonArray>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QUuid>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

// Checks how a CAN channel's settings become form rows and a table, and how edits travel back to
// the card. The first tests build the rows on a bare widget and compare the closure's result with
// an expected CanChannelTarget, so no card is needed. The later tests run a card through CanPlant,
// open its dialog with the card's own button, and follow channels as they connect, get edited and
// disconnect. Connection and refresh are asynchronous, so those checks wait with the QTRY macros.
// The tests that replace process-wide state (theme, file dialogs, discovery lister) put it back on
// the way out.
Q_DECLARE_METATYPE(tmsl::CanChannelEditMode)
Q_DECLARE_METATYPE(tmsl::CanChannelTarget)

namespace {

// Sets the id and leaves the other fields at their defaults. In the tables below such a target
// therefore stands for a channel that overrides nothing and takes its values from the card.
CanChannelTarget channelTarget(const QString &id)
{
    CanChannelTarget target;
    target.id = id;
    return target;
}

// An empty zlgModel is what the tests pass when the number of usable ZLG channels does not matter
// to them.
CanSettings adapterSettings(const QString &adapter, const QString &zlgModel = {})
{
    CanSettings settings;
    settings.adapter = adapter;
    settings.zlgModel = zlgModel;
    return settings;
}

// The form rows on a hidden host widget. The host owns the layout and the field widgets, so they
// live as long as the Form. The host has to stay declared before the layout, because members are
// initialised in declaration order and the layout's initialiser uses host.get().
struct Form {
    std::unique_ptr<QWidget> host = std::make_unique<QWidget>();
    QFormLayout *layout = new QFormLayout(host.get());
    // Returned by addCanChannelFields. Calling it reads the widgets at that moment, so a test can
    // change fields first and read afterwards.
    std::function<CanChannelTarget()> read;

    // The base folder for DBC paths is left empty here; the browse test needs one and calls
    // addCanChannelFields itself.
    Form(const CanSettings &settings, const CanChannelTarget &entry, CanChannelEditMode mode,
         const QList<CanChannel> &channels = {})
    {
        read = addCanChannelFields(layout, settings, entry, mode, channels, {});
    }
    template <class T>
    T *find(const char *name) const
    {
        // Gives null when the form has no such field, which rowsFollowTheAdapterAndMode uses to
        // tell whether a physical channel row exists.
        return host->findChild<T *>(QString::fromLatin1(name));
    }
    // The object names of the fields, row by row; "-" for a field without one.
    QStringList names() const
    {
        QStringList list;
        for (int row = 0; row < layout->rowCount(); ++row) {
            // Relies on each row having a widget in its field column.
            QWidget *field = layout->itemAt(row, QFormLayout::FieldRole)->widget();
            // The DBC row's field is an unnamed container with the line edit and the browse button
            // in it, so the name is then taken from the line edit inside. Without this step that
            // row would come out as "-".
            QString name = field->objectName();
            if (name.isEmpty() && field->findChild<LumoraQt::LineEdit *>())
                name = field->findChild<LumoraQt::LineEdit *>()->objectName();
            list.append(name.isEmpty() ? QStringLiteral("-") : name);
        }
        return list;
    }
};

// Reads the state column. An item without a colour of its own yields the default brush here, which
// looks like black, so the tests check for "no colour set" through Qt::ForegroundRole instead.
QColor stateForeground(const CanChannelsDialog *dialog, int row)
{
    return dialog->channelTable()->item(row, 2)->foreground().color();
}

} // namespace

// Qt Test calls the private slots by name: a slot ending in _data fills the table, and the slot
// without the suffix runs once per row of it.
class TstCanChannelsView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and each data row, even when a check failed and returned
    // early. The theme manager is shared by the whole process, so a dark theme left by
    // dialogColoursTheStates would otherwise leak into later tests.
    void cleanup() { LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Light); }

    void rowsFollowTheAdapterAndMode_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<CanChannelEditMode>("mode");
        QTest::addColumn<QStringList>("names");
        // These three rows follow the channel row for each adapter and in both modes. Design mode
        // puts the name before them and four more rows after, so "ZLG design" has 1 + 1 + 3 + 4 =
        // 9 rows against 4 at run time.
        const QStringList tail{"canEditBitrate", "canEditFd", "canEditDataBitrate"};
        const QStringList design{"canEditDbcFile", "-", "-", "-"};
        const QString name = QStringLiteral("canEditChannelName");
        QTest::newRow("ZLG runtime") << "ZLG" << CanChannelEditMode::Runtime << QStringList{"canEditZlgChannel"} + tail;
        QTest::newRow("ZLG design") << "ZLG" << CanChannelEditMode::Design
                                    << QStringList{name, "canEditZlgChannel"} + tail + design;
        QTest::newRow("virtual runtime") << "虚拟 CAN" << CanChannelEditMode::Runtime
                                         << QStringList{"canEditPhysicalChannel"} + tail;
        QTest::newRow("virtual design") << "虚拟 CAN" << CanChannelEditMode::Design
                                        << QStringList{name, "canEditPhysicalChannel"} + tail + design;
        QTest::newRow("SocketCAN runtime") << "SocketCAN" << CanChannelEditMode::Runtime
                                           << QStringList{"canEditPhysicalChannel"} + tail;
        QTest::newRow("slcan design") << "slcan" << CanChannelEditMode::Design
                                      << QStringList{name, "canEditPhysicalChannel"} + tail + design;
    }
    void rowsFollowTheAdapterAndMode()
    {
        QFETCH(QString, adapter);
        QFETCH(CanChannelEditMode, mode);
        QFETCH(QStringList, names);
        Form form(adapterSettings(adapter), channelTarget("CAN0"), mode);
        // This has to pass before the label lookup below, which uses a position in the expected
        // list as a layout row. The two agree because names() adds one entry per row: canEditFd is
        // row 2 at run time and row 3 in design mode.
        QCOMPARE(form.names(), names);
        auto *label = qobject_cast<QLabel *>(form.layout->itemAt(names.indexOf("canEditFd"), QFormLayout::LabelRole)->widget());
        QCOMPARE(label->text(), QStringLiteral("CAN FD"));
        // Null for ZLG, which has its own channel combo, so the block is skipped there.
        if (auto *channel = form.find<LumoraQt::EditableComboBox>("canEditPhysicalChannel")) {
            if (adapter == QStringLiteral("虚拟 CAN")) {
                // The loopback entry comes first and vcan3 last; other bus names can still be
                // typed, as the "typed virtual bus" row further down shows.
                QCOMPARE(channel->count(), 5);
                QCOMPARE(channel->itemText(0), QStringLiteral("回环"));
                QCOMPARE(channel->itemText(4), QStringLiteral("vcan3"));
            } else {
                QCOMPARE(channel->placeholderText(), QStringLiteral("留空使用默认通道"));
            }
        }
        auto *fd = form.find<LumoraQt::ComboBox>("canEditFd");
        // Index 0 is the inherit choice. readBackFollowsTheRows depends on that position when it
        // resets the combos.
        QCOMPARE(fd->itemText(0), QStringLiteral("跟随卡片"));
        QCOMPARE(fd->itemText(1), QStringLiteral("开启"));
        QCOMPARE(fd->itemText(2), QStringLiteral("关闭"));
    }

    void zlgItemsFollowTheModelsChannelCount_data()
    {
        QTest::addColumn<QString>("model");
        QTest::addColumn<int>("enabledDigits");
        QTest::newRow("two channels") << "USBCAN-II" << 2;
        // A model that is not recognised restricts nothing, so all eight channels stay selectable.
        QTest::newRow("unknown model") << "no such model" << 8;
    }
    void zlgItemsFollowTheModelsChannelCount()
    {
        QFETCH(QString, model);
        QFETCH(int, enabledDigits);
        Form form(adapterSettings("ZLG", model), channelTarget("CAN0"), CanChannelEditMode::Runtime);
        auto *combo = form.find<LumoraQt::ComboBox>("canEditZlgChannel");
        // One entry for "by channel order" plus eight channels. The count is the same for each
        // model: channels a model lacks are disabled, not removed, so channel n stays at index n +
        // 1. With USBCAN-II, indexes 1 and 2 are enabled and 3 to 8 are not.
        QCOMPARE(combo->count(), 9);
        QCOMPARE(combo->itemText(0), QStringLiteral("按通道顺序"));
        QVERIFY(combo->items().at(0).isEnabled);
        for (int n = 0; n < 8; ++n)
            QCOMPARE(combo->items().at(n + 1).isEnabled, n < enabledDigits);
    }

    void readBackFollowsTheRows_data()
    {
        QTest::addColumn<QString>("adapter");
        QTest::addColumn<CanChannelEditMode>("mode");
        // The targets pass through the data table as a metatype, which is why the type is declared
        // to Qt at the top.
        QTest::addColumn<CanChannelTarget>("entry");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("inheritAll");
        QTest::addColumn<CanChannelTarget>("expected");
        const auto runtime = CanChannelEditMode::Runtime;
        CanChannelTarget odd = channelTarget("CAN1");
        odd.bitrate = QStringLiteral("83.333k");
        // A stored rate that is not among the presets must survive opening and reading the form
        // untouched.
        QTest::newRow("rate outside the presets") << "SocketCAN" << runtime << odd << QString() << false << odd;
        CanChannelTarget loop = channelTarget("CAN0");
        loop.channel = QStringLiteral("LOOPBACK");
        CanChannelTarget noChannel = channelTarget("CAN0");
        // Loopback is matched without regard to case and reads back as no channel at all, so the
        // expected target has only its id.
        QTest::newRow("loopback in capitals") << "虚拟 CAN" << runtime << loop << QString() << false << noChannel;
        CanChannelTarget vcan9 = channelTarget("CAN0");
        vcan9.channel = QStringLiteral("vcan9");
        QTest::newRow("typed virtual bus") << "虚拟 CAN" << runtime << noChannel << "vcan9" << false << vcan9;
        CanChannelTarget usb = channelTarget("CAN0");
        usb.channel = QStringLiteral("PCAN_USBBUS1");
        // The user types the display text and the form stores the matching channel name from the
        // list given in the test body: "PCAN USB 1" becomes PCAN_USBBUS1.
        QTest::newRow("adapter channel text") << "PCAN" << runtime << noChannel << "PCAN USB 1" << false << usb;
        CanChannelTarget typed = channelTarget("CAN0");
        typed.channel = QStringLiteral("can7");
        // Text that matches no known channel is kept as typed, minus the surrounding spaces.
        QTest::newRow("other text trimmed") << "SocketCAN" << runtime << noChannel << "  can7 " << false << typed;
        // The opposite direction: the stored name must come back as itself and not as the display
        // text.
        QTest::newRow("stored adapter channel") << "PCAN" << runtime << usb << QString() << false << usb;
        CanChannelTarget overridden = channelTarget("CAN2");
        overridden.bitrate = QStringLiteral("250k");
        // An explicit "off" is an override and differs from leaving the field unset, which means
        // following the card.
        overridden.canFd = false;
        overridden.dataBitrate = QStringLiteral("2M");
        QTest::newRow("overrides kept") << "SocketCAN" << runtime << overridden << QString() << false << overridden;
        // Starts from the same overrides, but with the three combos set back to index 0 all of
        // them are gone and just the id is left.
        QTest::newRow("inherit from card") << "SocketCAN" << runtime << overridden << QString() << true
                                           << channelTarget("CAN2");
        CanChannelTarget zlg = channelTarget("CAN0");
        zlg.zlgChannel = 3;
        QTest::newRow("ZLG channel") << "ZLG" << runtime << zlg << QString() << false << zlg;
        CanChannelTarget zlgOutside = channelTarget("CAN0");
        zlgOutside.zlgChannel = 9;
        // Nine has no entry in the combo, so the result is a target without a ZLG channel, the
        // same as choosing "by channel order".
        QTest::newRow("ZLG channel outside 0 to 7") << "ZLG" << runtime << zlgOutside << QString() << false
                                                    << channelTarget("CAN0");
        CanChannelTarget designed = channelTarget("CAN3");
        // The spaces are deliberate test data: unlike typed channel text, the name must come back
        // with them in both modes.
        designed.name = QStringLiteral(" Motor ");
        designed.dbcFile = QStringLiteral("dbc/motor.dbc");
        designed.canTransport = QStringLiteral("J1939");
        designed.canLocalAddress = QStringLiteral("0x21");
        designed.canIsoTpRole = QStringLiteral("仅监听");
        // Run-time mode has no rows for the name, the DBC file or the transport fields, so the
        // closure has to carry them over from the entry. Losing them here would erase design
        // settings whenever a channel is edited on a running card.
        QTest::newRow("run time keeps design fields") << "SocketCAN" << runtime << designed << QString() << false << designed;
        QTest::newRow("design reads them unchanged") << "SocketCAN" << CanChannelEditMode::Design << designed << QString()
                                                     << false << designed;
        CanChannelTarget unknownWords = designed;
        // Words outside the offered choices must also survive a round trip through the design
        // rows.
        unknownWords.canTransport = QStringLiteral("custom");
        unknownWords.canIsoTpRole = QStringLiteral("Gateway");
        QTest::newRow("design keeps unknown words") << "slcan" << CanChannelEditMode::Design << unknownWords << QString()
                                                    << false << unknownWords;
    }
    void readBackFollowsTheRows()
    {
        QFETCH(QString, adapter);
        QFETCH(CanChannelEditMode, mode);
        QFETCH(CanChannelTarget, entry);
        QFETCH(QString, typed);
        QFETCH(bool, inheritAll);
        QFETCH(CanChannelTarget, expected);
        const QList<CanChannel> channels{{QStringLiteral("PCAN_USBBUS1"), QStringLiteral("PCAN USB 1")}};
        Form form(adapterSettings(adapter), entry, mode, channels);
        // A null string means "type nothing" and leaves the field as the entry filled it. Rows
        // that do type text must use an adapter with a physical channel row, since the lookup
        // gives null for ZLG.
        if (!typed.isNull())
            form.find<LumoraQt::EditableComboBox>("canEditPhysicalChannel")->setText(typed);
        if (inheritAll) {
            for (const char *name : {"canEditBitrate", "canEditFd", "canEditDataBitrate"})
                form.find<LumoraQt::ComboBox>(name)->setCurrentIndex(0);
        }
        // Compares whole targets, so a field that has no row and changed by accident fails the
        // test too.
        QCOMPARE(form.read(), expected);
    }

    void shownTextsOfStoredValues()
    {
        CanChannelTarget entry = channelTarget("CAN1");
        entry.bitrate = QStringLiteral("83.333k");
        entry.channel = QStringLiteral("loopback");
        entry.canFd = true;
        Form form(adapterSettings("虚拟 CAN"), entry, CanChannelEditMode::Design);
        auto *bitrate = form.find<LumoraQt::ComboBox>("canEditBitrate");
        QCOMPARE(bitrate->itemText(0), QStringLiteral("跟随卡片"));
        // A rate outside the presets is appended after them, which makes it the last item, and it
        // is also the selected one.
        QCOMPARE(bitrate->itemText(bitrate->count() - 1), QStringLiteral("83.333k"));
        QCOMPARE(bitrate->currentText(), QStringLiteral("83.333k"));
        // The stored word "loopback" is shown by its translated name.
        QCOMPARE(form.find<LumoraQt::EditableComboBox>("canEditPhysicalChannel")->currentText(), QStringLiteral("回环"));
        QCOMPARE(form.find<LumoraQt::ComboBox>("canEditFd")->currentText(), QStringLiteral("开启"));
        // The entry sets no data rate, so the inherit item is selected even though CAN FD is on.
        QCOMPARE(form.find<LumoraQt::ComboBox>("canEditDataBitrate")->currentText(), QStringLiteral("跟随卡片"));
        QCOMPARE(form.find<LumoraQt::LineEdit>("canEditDbcFile")->placeholderText(), QStringLiteral("跟随卡片"));
    }

    void dbcBrowseWritesThePathRelativeToTheBaseFolder_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected");
        // The stub below picks /data/project/dbc/motor.dbc. With /data/project as the base the
        // field gets dbc/motor.dbc; with no base it keeps the absolute path.
        QTest::newRow("base folder") << "/data/project" << "dbc/motor.dbc";
        QTest::newRow("no base folder") << "" << "/data/project/dbc/motor.dbc";
    }
    void dbcBrowseWritesThePathRelativeToTheBaseFolder()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        FileDialogs &dialogs = fileDialogs();
        // fileDialogs() hands out one shared object, so a copy is kept and the guard puts it back.
        // The guard also runs when a failing check returns early.
        const FileDialogs saved = dialogs;
        const auto restore = qScopeGuard([saved] { fileDialogs() = saved; });
        QString caption;
        QString filter;
        QString start;
        // Stands in for the file dialog: it returns at once, so click() does not block, and it
        // records what it was asked for.
        dialogs.openFileName = [&](QWidget *, const QString &title, const QString &folder, const QString &filters) {
            caption = title;
            start = folder;
            filter = filters;
            return QStringLiteral("/data/project/dbc/motor.dbc");
        };
        CanChannelTarget entry = channelTarget("CAN0");
        entry.dbcFile = QStringLiteral("/data/project/old.dbc");
        auto host = std::make_unique<QWidget>();
        auto *layout = new QFormLayout(host.get());
        const auto read = addCanChannelFields(layout, adapterSettings("PCAN"), entry, CanChannelEditMode::Design, {}, base);
        auto *edit = host->findChild<LumoraQt::LineEdit *>(QStringLiteral("canEditDbcFile"));
        // The browse button shares the line edit's parent, so the search starts there and cannot
        // pick up a button from another row.
        auto *browse = edit->parentWidget()->findChild<QAbstractButton *>();
        QVERIFY(browse);
        QCOMPARE(browse->toolTip(), QStringLiteral("浏览…"));
        browse->click();
        QCOMPARE(caption, QStringLiteral("选择 DBC 文件"));
        QCOMPARE(filter, QStringLiteral("DBC 文件 (*.dbc)"));
        // The dialog starts at the file already stored in the field.
        QCOMPARE(start, QStringLiteral("/data/project/old.dbc"));
        QCOMPARE(edit->text(), expected);
        QCOMPARE(read().dbcFile, expected);
        // Cancelling changes nothing.
        dialogs.openFileName = [](QWidget *, const QString &, const QString &, const QString &) { return QString(); };
        browse->click();
        QCOMPARE(edit->text(), expected);
    }

    void rateTextSummarisesTheSettings()
    {
        CanSettings settings;
        settings.bitrate = 500000;
        QCOMPARE(canChannelRateText(settings), QStringLiteral("500k"));
        settings.fd = true;
        settings.dataBitrate = 2000000;
        settings.transport = QStringLiteral("J1939");
        QCOMPARE(canChannelRateText(settings), QStringLiteral("500k/2M FD · J1939"));
        // This word means "off", so no transport suffix is added, unlike J1939 above.
        settings.transport = QStringLiteral("关闭");
        QCOMPARE(canChannelRateText(settings), QStringLiteral("500k/2M FD"));
    }

    // These tests are defined after the class because they use CanPlant and the helpers declared
    // below it.
    void dialogListsTheChannels();
    void dialogColoursTheStates();
    void parameterDialogAppliesAndRefuses();
    void closingAndLosingTheCard();
    void channelTextsPerAdapter_data();
    void channelTextsPerAdapter();
};

namespace {

// Builds channels that share one virtual bus; a count of 2 gives CAN0 and CAN1, both on the given
// bus.
QJsonArray virtualChannels(const QString &bus, int count)
{
    QJsonArray entries;
    for (int i = 0; i < count; ++i)
        entries.append(QJsonObject{{"id", QStringLiteral("CAN%1").arg(i)}, {"channel", bus}});
    return entries;
}

// A fresh name per call keeps tests, and programs running at the same time, off each other's
// virtual bus.
QString uniqueChannelBus()
{
    return QStringLiteral("chan-") + QUuid::createUuid().toString(QUuid::Id128);
}

template <class T>
T *named(QWidget *root, const char *name)
{
    return root->findChild<T *>(QString::fromLatin1(name));
}

} // namespace

namespace {

// A running multi-channel card on a shown surface, its dialog opened through the card's button.
struct CanPlant {
    CardRun run;
    // Found inside the running project and not owned here. It must not be used after run.stop().
    CanConfigCardWidget *card = nullptr;

    // Returns false when the card is not found or its window does not appear, so callers wrap it
    // in QVERIFY before touching card.
    bool start(const QJsonObject &properties)
    {
        run.start(QJsonArray{cardNode("can", "CanConfigCard", properties)});
        run.run.surface->resize(1000, 700);
        run.run.surface->show();
        card = run.card<CanConfigCardWidget>("can");
        return card && QTest::qWaitForWindowExposed(run.run.surface.get());
    }
    // Gives null if the click left no channels dialog behind. Callers hold the result in a
    // QPointer, because the dialog deletes itself on closing.
    CanChannelsDialog *open()
    {
        card->manageChannelsButton()->click();
        return qobject_cast<CanChannelsDialog *>(card->channelManager());
    }
};

QString channelCellText(CanChannelsDialog *dialog, int row, int column)
{
    return dialog->channelTable()->item(row, column)->text();
}

} // namespace

void TstCanChannelsView::dialogListsTheChannels()
{
    const QString bus = uniqueChannelBus();
    QJsonArray entries = virtualChannels(bus, 3);
    // This entry has a name but no channel, which is why its row shows the loopback text further
    // down.
    entries[1] = QJsonObject{{"id", "CAN1"}, {"name", "Motor"}};
    CanPlant plant;
    QVERIFY(plant.start({{"defaultAdapter", "虚拟 CAN"}, {"canChannels", entries}}));
    QPointer<CanChannelsDialog> dialog = plant.open();
    QVERIFY(dialog);
    // A second click must bring back the same dialog and not create another.
    plant.card->manageChannelsButton()->click();
    QCOMPARE(plant.card->channelManager(), dialog.data());
    QCOMPARE(dialog->objectName(), QStringLiteral("canChannelsDialog"));
    QCOMPARE(dialog->preferredSize(), QSize(860, 520));
    QCOMPARE(dialog->yesButton()->text(), QStringLiteral("关闭"));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    LumoraQt::TableWidget *table = dialog->channelTable();
    QCOMPARE(table->objectName(), QStringLiteral("canChannelRows"));
    QCOMPARE(table->rowCount(), 3);
    QCOMPARE(table->horizontalHeaderItem(3)->text(), QStringLiteral("失败原因 / 说明"));
    QCOMPARE(table->columnWidth(1), 250);
    QCOMPARE(channelCellText(dialog, 1, 0), QStringLiteral("CAN1 · Motor"));
    QCOMPARE(channelCellText(dialog, 0, 1), bus + QStringLiteral(" / 500k"));
    // A name with markup shows as typed, in the cell and in its tool tip.
    QJsonObject marked = entries[2].toObject();
    marked.insert("name", "<b>x</b>");
    entries[2] = marked;
    plant.card->setProperties({{"defaultAdapter", "虚拟 CAN"}, {"canChannels", entries}});
    // New properties close the open dialog. Waiting for the QPointer to clear makes sure that the
    // next open() yields a new dialog and not the one on its way out.
    QTRY_VERIFY(!dialog);
    dialog = plant.open();
    QVERIFY(dialog);
    QCOMPARE(channelCellText(dialog, 2, 0), QStringLiteral("CAN2 · <b>x</b>"));
    // Qt renders tool tips that look like HTML as rich text, so the name must be escaped there,
    // while the cell shows plain text.
    QVERIFY(dialog->channelTable()->item(2, 0)->toolTip().contains(QStringLiteral("&lt;b&gt;x")));
    table = dialog->channelTable();
    QCOMPARE(channelCellText(dialog, 1, 1), QStringLiteral("回环 / 500k"));
    QCOMPARE(table->item(1, 1)->toolTip(), channelCellText(dialog, 1, 1));
    QCOMPARE(channelCellText(dialog, 2, 2), QStringLiteral("未连接"));
    QCOMPARE(channelCellText(dialog, 2, 3), QString());

    // Looked up after reopening, since buttons of the first dialog are gone with it.
    auto *connectAll = named<QPushButton>(dialog, "canConnectAll");
    auto *connectSelected = named<QPushButton>(dialog, "canConnectSelected");
    auto *disconnectSelected = named<QPushButton>(dialog, "canDisconnectSelected");
    auto *edit = named<QPushButton>(dialog, "canEditChannel");
    // The first row is selected from the start, so editing and connecting are possible without a
    // click.
    QCOMPARE(table->currentRow(), 0);
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QVERIFY(edit->isEnabled());
    QVERIFY(connectAll->isEnabled());
    QVERIFY(connectSelected->isEnabled());
    QVERIFY(!disconnectSelected->isEnabled());
    selectRows(table, {0, 2});
    // Editing needs exactly one selected row.
    QVERIFY(!edit->isEnabled());

    // Connect the selected rows, then the first of them alone is busy.
    connectSelected->click();
    // State 2 is connected and 0 is disconnected. Channel 1 stays idle here, and the later steps
    // need it that way.
    QTRY_COMPARE_WITH_TIMEOUT(plant.card->channelState(2), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(plant.card->channelState(0), 2, 5000);
    // The table can lag behind the card's state. The button checks that follow do not wait, so
    // they rely on this refresh having happened.
    QTRY_VERIFY(channelCellText(dialog, 0, 2) != QStringLiteral("未连接"));
    QVERIFY(disconnectSelected->isEnabled());
    QVERIFY(!connectSelected->isEnabled());
    selectRows(table, {0});
    QVERIFY(!edit->isEnabled());
    // Emits the signal directly, so the test does not depend on pixel positions or double-click
    // timing.
    Q_EMIT table->cellDoubleClicked(0, 1);
    QVERIFY(!dialog->parameterDialog());

    // An idle row opens the parameter dialog from column 1 only.
    selectRows(table, {1});
    Q_EMIT table->cellDoubleClicked(1, 0);
    QVERIFY(!dialog->parameterDialog());
    Q_EMIT table->cellDoubleClicked(1, 1);
    QVERIFY(dialog->parameterDialog());
    dialog->parameterDialog()->reject();
    // The table is locked while the parameter dialog is open, so the check that it is enabled
    // again comes after the dialog has gone.
    QTRY_VERIFY(!dialog->parameterDialog());
    QVERIFY(table->isEnabled());

    connectAll->click();
    QTRY_COMPARE_WITH_TIMEOUT(plant.card->channelState(1), 2, 5000);
    // Channels 0 and 2 were connected already; with channel 1 joining them nothing is left to
    // connect, so the button switches off.
    QTRY_VERIFY(!connectAll->isEnabled());
    selectRows(table, {0, 1, 2});
    disconnectSelected->click();
    QTRY_COMPARE_WITH_TIMEOUT(plant.card->channelState(1), 0, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(plant.card->channelState(2), 0, 5000);
    dialog->yesButton()->click();
    QTRY_VERIFY(!dialog);
}

void TstCanChannelsView::dialogColoursTheStates()
{
    CanPlant plant;
    QVERIFY(plant.start({{"defaultAdapter", "虚拟 CAN"}, {"canChannels", virtualChannels(uniqueChannelBus(), 2)}}));
    QPointer<CanChannelsDialog> dialog = plant.open();
    QVERIFY(dialog);
    // An idle row sets no colour at all, so its text can follow the theme's normal colour.
    QCOMPARE(dialog->channelTable()->item(1, 2)->data(Qt::ForegroundRole), QVariant());
    plant.card->connectChannel(0);
    QTRY_COMPARE_WITH_TIMEOUT(plant.card->channelState(0), 2, 5000);
    QTRY_COMPARE(stateForeground(dialog, 0), QColor("#0f7b0f"));
    LumoraQt::ThemeManager::instance()->setTheme(LumoraQt::Theme::Dark);
    // The open dialog has to recolour connected rows when the theme changes, without any change of
    // channel state.
    QTRY_COMPARE(stateForeground(dialog, 0), QColor("#6ccb5f"));
    QCOMPARE(dialog->channelTable()->item(1, 2)->data(Qt::ForegroundRole), QVariant());
    dialog->reject();
}

void TstCanChannelsView::parameterDialogAppliesAndRefuses()
{
    CanPlant plant;
    QVERIFY(plant.start({{"defaultAdapter", "虚拟 CAN"}, {"canChannels", virtualChannels(uniqueChannelBus(), 2)}}));
    QPointer<CanChannelsDialog> dialog = plant.open();
    QVERIFY(dialog);
    selectRows(dialog->channelTable(), {1});
    named<QPushButton>(dialog, "canEditChannel")->click();
    QPointer<AppDialog> editor = dialog->parameterDialog();
    QVERIFY(editor);
    QCOMPARE(editor->objectName(), QStringLiteral("canEditChannelDialog"));
    QCOMPARE(editor->titleLabel()->text(), QStringLiteral("修改参数… · CAN1"));
    QCOMPARE(editor->preferredSize(), QSize(462, 356));
    // The list and its buttons are locked while a channel is being edited.
    QVERIFY(!dialog->channelTable()->isEnabled());
    QVERIFY(!named<QPushButton>(dialog, "canConnectAll")->isEnabled());
    // The editor of a running card uses the run-time rows, which have no name field.
    QVERIFY(!named<LumoraQt::LineEdit>(editor, "canEditChannelName"));
    auto *bitrate = named<LumoraQt::ComboBox>(editor, "canEditBitrate");
    QVERIFY(bitrate);
    // Selects by the item's data and not by its position, so the test does not depend on the order
    // of the presets.
    bitrate->setCurrentIndex(bitrate->findData(QStringLiteral("250k")));
    auto *problem = named<QLabel>(editor, "canEditChannelError");
    QVERIFY(problem->isHidden());

    // The channel connected meanwhile: refused, the dialog stays with the problem.
    plant.card->connectChannel(1);
    QTRY_COMPARE_WITH_TIMEOUT(plant.card->channelState(1), 2, 5000);
    editor->yesButton()->click();
    // The QPointer is still set, so the refused click did not close the editor and the chosen 250k
    // is still there for the second attempt.
    QVERIFY(editor);
    QCOMPARE(problem->text(), QStringLiteral("请先断开要修改的连接。"));
    QVERIFY(!problem->isHidden());

    plant.card->disconnectChannel(1);
    QTRY_COMPARE_WITH_TIMEOUT(plant.card->channelState(1), 0, 5000);
    editor->yesButton()->click();
    QTRY_VERIFY(!editor);
    // The same click now succeeds, and the text 250k arrives in the card's settings as 250000
    // bit/s.
    QCOMPARE(plant.card->channelSettings(1).bitrate, 250000u);
    QVERIFY(dialog->channelTable()->isEnabled());
    // The cell reads "bus / rate"; section 1 is the part after the separator, so the random bus
    // name does not matter.
    QTRY_COMPARE(channelCellText(dialog, 1, 1).section(QStringLiteral(" / "), 1), QStringLiteral("250k"));
    dialog->reject();
}

void TstCanChannelsView::closingAndLosingTheCard()
{
    CanPlant plant;
    QVERIFY(plant.start({{"defaultAdapter", "虚拟 CAN"}, {"canChannels", virtualChannels(uniqueChannelBus(), 2)}}));
    QPointer<CanChannelsDialog> dialog = plant.open();
    QVERIFY(dialog);
    // Works without selecting anything first, because row 0 is selected when the dialog opens.
    dialog->editChannel();
    QPointer<AppDialog> editor = dialog->parameterDialog();
    QVERIFY(editor);
    // Closing takes the parameter dialog along; its end changes nothing in the closing dialog.
    dialog->yesButton()->click();
    QTRY_VERIFY(!editor);
    QTRY_VERIFY(!dialog);

    dialog = plant.open();
    QVERIFY(dialog);
    // Attached before the card stops, so the signal cannot be missed.
    QSignalSpy finished(dialog.data(), &QDialog::finished);
    plant.run.stop();
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toInt(), int(QDialog::Rejected));
    // The dialog deletes itself, possibly while the wait above ran the event loop. The QPointer
    // tells whether it is still there to be checked.
    if (dialog) {
        QVERIFY(!dialog->channelCard());
        // Whatever is still pending finds no card.
        dialog->refresh();
        dialog->updateActions();
        dialog->editChannel();
        QVERIFY(!dialog->parameterDialog());
    }
    QTRY_VERIFY(!dialog);
}

void TstCanChannelsView::channelTextsPerAdapter_data()
{
    QTest::addColumn<QJsonObject>("properties");
    QTest::addColumn<QString>("rate");
    QTest::addColumn<bool>("command");
    // The channel numbers are crossed on purpose: row 0 has id CAN0 but hardware channel 1, so the
    // text "CAN1" proves that the hardware channel is shown and not the id.
    const QJsonArray zlg{QJsonObject{{"id", "CAN0"}, {"zlgChannel", 1}}, QJsonObject{{"id", "CAN1"}, {"zlgChannel", 0}}};
    QTest::newRow("ZLG") << QJsonObject{{"defaultAdapter", "ZLG"}, {"canChannels", zlg}} << "CAN1 / 500k" << false;
    const QJsonArray socketCan{QJsonObject{{"id", "CAN0"}}, QJsonObject{{"id", "CAN1"}, {"channel", "vcan7"}}};
    // Row 0 names no channel and falls back to can0. SocketCAN is the one adapter here whose last
    // column holds a command.
    QTest::newRow("SocketCAN") << QJsonObject{{"defaultAdapter", "SocketCAN"}, {"canChannels", socketCan}}
                               << "can0 / 500k" << true;
    // The same entries under PCAN: with no channel given and none discovered, row 0 shows the
    // "automatic" text.
    QTest::newRow("PCAN without adapters") << QJsonObject{{"defaultAdapter", "PCAN"}, {"canChannels", socketCan}}
                                           << "自动 / 500k" << false;
}

void TstCanChannelsView::channelTextsPerAdapter()
{
    QFETCH(QJsonObject, properties);
    QFETCH(QString, rate);
    QFETCH(bool, command);
    // Nothing discovered on this machine fills in the card's own channel.
    const CanDiscoveryLister previous = setCanDiscoveryLister([](const QString &, CanDiscoveryResult &) {});
    const auto restore = qScopeGuard([previous] { setCanDiscoveryLister(previous); });
    CanPlant plant;
    QVERIFY(plant.start(properties));
    QPointer<CanChannelsDialog> dialog = plant.open();
    QVERIFY(dialog);
    QCOMPARE(dialog->channelTable()->rowCount(), 2);
    QCOMPARE(channelCellText(dialog, 0, 1), rate);
    const CanSettings settings = plant.card->channelSettings(0);
    // The expected command is built from the card's resolved settings, where the default channel
    // is already filled in.
    QCOMPARE(channelCellText(dialog, 0, 3), command ? CanAdapter::socketCanCommand(settings.channel, settings) : QString());
    if (command)
        QVERIFY(channelCellText(dialog, 0, 3).contains(QStringLiteral("ip link")));
    dialog->reject();
}

// The moc file is included after this because the Q_OBJECT class is declared in a source file and
// not in a header.
TMSL_TEST_MAIN(TstCanChannelsView)
#include "tst_can_channels_view.moc"
