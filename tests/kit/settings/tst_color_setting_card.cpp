/*
 * Checks the colour picker button, the two setting cards built on it, and the binders that tie a
 * card to a config item. Expected signals are written as text lines such as
 * "colorChanged(#1ea03c)", so one comparison covers which signals came, in which order and with
 * which value. Colour dialogs run a modal loop that blocks the caller, so each test queues the
 * answer before it opens one. Invalid colours stand for the theme's accent throughout, and the
 * custom card is in custom mode when its two colours differ.
 */
#include "kit/config_item.h"
#include "kit/dialog/color_dialog.h"
#include "kit/settings/color_setting_card.h"
#include "kit/theme.h"
#include "kit/toggle/check_box.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QApplication>
#include <QButtonGroup>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

// Three different colours, so that a comparison tells which of them a card ended up with: its
// default, its custom colour or a newly set one.
const QColor kColorDefault(0, 120, 212);
const QColor kColorCustom(200, 40, 40);
const QColor kColorOther(30, 160, 60);

// The open colour dialog: a masked dialog is a child of its parent's window, not a window of its
// own, so it is looked up there rather than through activeModalWidget().
ColorDialog *colorOpenDialog()
{
    for (QWidget *top : QApplication::topLevelWidgets()) {
        // Only visible dialogs count: one that has been closed but not yet deleted would otherwise
        // be found and answered in place of the open one.
        if (auto *dialog = qobject_cast<ColorDialog *>(top); dialog && dialog->isVisible())
            return dialog;
        for (ColorDialog *dialog : top->findChildren<ColorDialog *>())
            if (dialog->isVisible())
                return dialog;
    }
    // Null when no dialog is open; the callers check for it before they use the result.
    return nullptr;
}

// Answers the next modal colour dialog once its loop runs: with a colour and OK, or Cancel when
// the colour is invalid. Reports the title the dialog showed.
void colorAnswerDialog(const QColor &answer, QString *title = nullptr)
{
    // Has to be called before the dialog is opened: the opening call blocks, and the queued
    // function runs inside its loop. The title pointer is kept until then, so the string must
    // still exist at that time.
    QTimer::singleShot(0, [answer, title] {
        ColorDialog *dialog = colorOpenDialog();
        QVERIFY(dialog);
        // Read before either button is clicked, while the dialog is still open.
        if (title)
            *title = dialog->titleLabel()->text();
        // An invalid colour cannot be entered as an answer, which leaves it free to mean Cancel.
        if (answer.isValid()) {
            dialog->setColor(answer);
            dialog->yesButton()->click();
        } else {
            dialog->cancelButton()->click();
        }
    });
}

// One line per signal of the card: "name(argument)".
QStringList colorLog(const LumoraQt::test::SignalRecorder &recorder)
{
    QStringList lines;
    for (const auto &emission : recorder.emissions()) {
        // value(0) gives an empty variant when a signal has no arguments, so such a signal is
        // logged as its name with empty brackets.
        const QVariant argument = emission.arguments.value(0);
        // A colour is written by name(), as #rrggbb without its alpha. Other arguments use the
        // variant's own text, so a bool reads "true" or "false".
        const QString text = argument.metaType() == QMetaType::fromType<QColor>()
                                 ? argument.value<QColor>().name()
                                 : argument.toString();
        lines << QString::fromLatin1(emission.signal) + QLatin1Char('(') + text + QLatin1Char(')');
    }
    return lines;
}

QString colorCall(const char *signal, const QColor &color)
{
    // Must build the same text as colorLog(), as the two are compared as strings. For kColorOther,
    // (30, 160, 60), the colour part is #1ea03c.
    return QString::fromLatin1(signal) + QLatin1Char('(') + color.name() + QLatin1Char(')');
}

} // namespace

class TstColorSettingCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void pickerTitleAndToolTip()
    {
        ColorPickerButton named(kColorCustom, QStringLiteral("Accent"));
        QCOMPARE(named.size(), QSize(96, 32));
        QCOMPARE(named.toolTip(), QStringLiteral("Choose Accent"));
        QCOMPARE(named.property("lqw").toString(), QStringLiteral("ColorPickerButton"));
        QCOMPARE(named.cursor().shape(), Qt::PointingHandCursor);
        ColorPickerButton plain;
        // Without a title there is no tool tip at all, not a "Choose" with nothing after it.
        QCOMPARE(plain.toolTip(), QString());
        // No colour given: the accent colour.
        QCOMPARE(plain.color(), ThemeManager::instance()->accentColor());
    }

    void pickerDialogCarriesTheTitle_data()
    {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("dialogTitle");
        QTest::newRow("named") << QStringLiteral("Accent") << QStringLiteral("Choose Accent");
        // The dialog needs some title, so an unnamed picker shows a general one here although its
        // tool tip stays empty.
        QTest::newRow("unnamed") << QString() << QStringLiteral("Choose color");
    }
    void pickerDialogCarriesTheTitle()
    {
        QFETCH(QString, title);
        QFETCH(QString, dialogTitle);
        QWidget window;
        window.resize(600, 600);
        auto *picker = new ColorPickerButton(kColorCustom, title, &window);
        // A child widget counts as visible only while its window is shown, and the helper that
        // answers the dialog looks for a visible one.
        window.show();
        QSignalSpy spy(picker, &ColorPickerButton::colorChanged);
        QString shown;
        colorAnswerDialog(kColorOther, &shown);
        // Returns only after the queued answer has closed the dialog, so the title, the colour and
        // the signal count can be checked straight away.
        picker->click();
        QCOMPARE(shown, dialogTitle);
        QCOMPARE(picker->color(), kColorOther);
        QCOMPARE(spy.count(), 1);
        // A cancelled dialog changes nothing; the dialogs do not stay behind.
        colorAnswerDialog(QColor());
        // Opens the dialog without a click, so the cancelled run covers the second way in as well.
        picker->showColorDialog();
        QCOMPARE(picker->color(), kColorOther);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(window.findChildren<ColorDialog *>().size(), 0);
    }

    void pickerPaintsOpaqueUnlessAlphaIsEnabled_data()
    {
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<QColor>("centre");
        // The same half-transparent red is painted in each row; what changes is the alpha expected
        // in the middle: full with alpha off, 128 as given with alpha on, and 92 for a disabled
        // picker with alpha off.
        QTest::newRow("alpha off") << false << true << QColor(255, 0, 0, 255);
        QTest::newRow("alpha on") << true << true << QColor(255, 0, 0, 128);
        QTest::newRow("disabled") << false << false << QColor(255, 0, 0, 92);
    }
    void pickerPaintsOpaqueUnlessAlphaIsEnabled()
    {
        QFETCH(bool, alpha);
        QFETCH(bool, enabled);
        QFETCH(QColor, centre);
        const QColor halfRed(255, 0, 0, 128);
        ColorPickerButton picker(halfRed, QString(), nullptr, alpha);
        picker.setEnabled(enabled);
        // Half of the 96 x 32 button, so the sample lies in the middle of the colour field and
        // away from its border.
        const QColor pixel = LumoraQt::test::renderPainted(&picker).pixelColor(48, 16);
        QVERIFY2(sameColor(pixel, centre, 3), qPrintable(colorText(pixel)));
        // Switching alpha off affects the painting only. The picker still reports the colour it
        // was given, with its alpha of 128.
        QCOMPARE(picker.color(), halfRed);
    }

    void pickerSetColorSignalsChangesOnly()
    {
        ColorPickerButton picker(kColorCustom);
        QSignalSpy spy(&picker, &ColorPickerButton::colorChanged);
        picker.setColor(kColorCustom);
        // Setting the current colour again is silent. Code that sets a picker from one of its own
        // signals relies on this to come to rest.
        QCOMPARE(spy.count(), 0);
        picker.setColor(QColor());
        // The invalid colour is replaced by the accent before it is compared with the current one,
        // which makes it a change here and no change the second time.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(picker.color(), ThemeManager::instance()->accentColor());
        // The accent again, now as an invalid colour: no change.
        picker.setColor(QColor());
        QCOMPARE(spy.count(), 1);
    }

    void colorCardForwardsThePicker()
    {
        ColorSettingCard card(kColorCustom, LumoraIcon::Palette, QStringLiteral("Accent"), QStringLiteral("Tint"));
        QCOMPARE(card.property("lqw").toString(), QStringLiteral("ColorSettingCard"));
        QCOMPARE(card.colorPicker()->toolTip(), QStringLiteral("Choose Accent"));
        QCOMPARE(card.actionLayout()->indexOf(card.colorPicker()), 0);
        QSignalSpy spy(&card, &ColorSettingCard::colorChanged);
        card.setColor(kColorOther);
        QCOMPARE(card.color(), kColorOther);
        // The card passes on the picker's signal. Exactly one shows that it does not send another
        // of its own for the same change.
        QCOMPARE(spy.count(), 1);
        card.setColor(kColorOther);
        QCOMPARE(spy.count(), 1);
    }

    void customCardStartsInTheRightMode_data()
    {
        QTest::addColumn<QColor>("custom");
        QTest::addColumn<bool>("customMode");
        // The mode is not passed in but follows from the two colours: equal ones start in default
        // mode, different ones in custom mode.
        QTest::newRow("equal colours") << kColorDefault << false;
        QTest::newRow("different colours") << kColorCustom << true;
    }
    void customCardStartsInTheRightMode()
    {
        QFETCH(QColor, custom);
        QFETCH(bool, customMode);
        CustomColorSettingCard card(kColorDefault, custom, QIcon(), QStringLiteral("Accent"));
        QCOMPARE(card.isCustomColorEnabled(), customMode);
        QCOMPARE(card.color(), customMode ? custom : kColorDefault);
        QCOMPARE(card.defaultRadioButton()->isChecked(), !customMode);
        QCOMPARE(card.customRadioButton()->isChecked(), customMode);
        QCOMPARE(card.choiceLabel()->text(), customMode ? QStringLiteral("Custom color") : QStringLiteral("Default color"));
        // The button to choose a colour can be used only in custom mode, so it starts disabled
        // when the colours are equal.
        QCOMPARE(card.chooseColorButton()->isEnabled(), customMode);
        QCOMPARE(card.chooseColorButton()->objectName(), QStringLiteral("chooseColorButton"));
        QCOMPARE(card.choiceLabel()->objectName(), QStringLiteral("titleLabel"));
        QCOMPARE(card.property("lqw").toString(), QStringLiteral("CustomColorSettingCard"));
        // "Custom color" is the upper radio button; a separator stands between the two groups.
        QCOMPARE(card.radioLayout()->itemAt(0)->widget(), card.customRadioButton());
        QCOMPARE(card.radioLayout()->itemAt(1)->widget(), card.defaultRadioButton());
        QCOMPARE(card.groupWidgets(), (QList<QWidget *>{card.radioWidget(), card.customColorWidget()}));
        // Item 1 of the layout is the separator, so the first group takes place 0.
        QVERIFY(qobject_cast<GroupSeparator *>(card.viewLayout()->itemAt(1)->widget()));
    }

    void customCardEmissionTable_data()
    {
        // The mode the card starts in. The log column holds the complete list of expected signals
        // in order, and customAfter the custom colour kept at the end, whichever mode the card is
        // in.
        QTest::addColumn<bool>("customMode");
        QTest::addColumn<QString>("call");
        QTest::addColumn<QColor>("argument");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QColor>("customAfter");
        const QString defaultOff = QStringLiteral("customColorEnabledChanged(false)");
        const QString customOn = QStringLiteral("customColorEnabledChanged(true)");
        // Setting the default colour leaves custom mode but keeps the custom colour, so a later
        // switch back finds it again.
        QTest::newRow("setColor(default) in custom mode")
            << true << QStringLiteral("setColor") << kColorDefault
            << QStringList{defaultOff, colorCall("colorChanged", kColorDefault)} << kColorCustom;
        // The order matters: the stored custom colour first, then the mode, then the effective
        // colour. A listener to colorChanged thus finds the other two already up to date.
        QTest::newRow("setColor(x) in default mode")
            << false << QStringLiteral("setColor") << kColorOther
            << QStringList{colorCall("customColorChanged", kColorOther), customOn, colorCall("colorChanged", kColorOther)}
            << kColorOther;
        QTest::newRow("setColor(x) in custom mode")
            << true << QStringLiteral("setColor") << kColorOther
            << QStringList{colorCall("customColorChanged", kColorOther), colorCall("colorChanged", kColorOther)}
            << kColorOther;
        // In default mode the custom colour is stored but not in effect, so colorChanged stays out
        // and the mode does not switch.
        QTest::newRow("setCustomColor(x) in default mode")
            << false << QStringLiteral("setCustomColor") << kColorOther
            << QStringList{colorCall("customColorChanged", kColorOther)} << kColorOther;
        QTest::newRow("setCustomColor(current)")
            << true << QStringLiteral("setCustomColor") << kColorCustom << QStringList() << kColorCustom;
        QTest::newRow("setDefaultColor in custom mode")
            << true << QStringLiteral("setDefaultColor") << kColorOther
            << QStringList{colorCall("defaultColorChanged", kColorOther)} << kColorCustom;
        // Here the default colour is the one in effect, so its change also changes the card's
        // colour. In custom mode, the row above, it does not.
        QTest::newRow("setDefaultColor in default mode")
            << false << QStringLiteral("setDefaultColor") << kColorOther
            << QStringList{colorCall("defaultColorChanged", kColorOther), colorCall("colorChanged", kColorOther)}
            << kColorCustom;
        QTest::newRow("setCustomColorEnabled(current)")
            << true << QStringLiteral("enable") << QColor() << QStringList() << kColorCustom;
        QTest::newRow("setCustomColorEnabled(false)")
            << true << QStringLiteral("disable") << QColor()
            << QStringList{defaultOff, colorCall("colorChanged", kColorDefault)} << kColorCustom;
        QTest::newRow("click on the current mode's radio")
            << true << QStringLiteral("click current") << QColor() << QStringList() << kColorCustom;
        QTest::newRow("click on the other radio")
            << true << QStringLiteral("click default") << QColor()
            << QStringList{defaultOff, colorCall("colorChanged", kColorDefault)} << kColorCustom;
    }
    void customCardEmissionTable()
    {
        QFETCH(bool, customMode);
        QFETCH(QString, call);
        QFETCH(QColor, argument);
        QFETCH(QStringList, log);
        QFETCH(QColor, customAfter);
        // Equal colours start the card in default mode, and setting the custom colour afterwards
        // does not switch it. Both modes thus begin with the same pair of colours and differ only
        // in which one is in effect.
        CustomColorSettingCard card(kColorDefault, customMode ? kColorCustom : kColorDefault, QIcon(),
                                    QStringLiteral("Accent"));
        if (!customMode)
            card.setCustomColor(kColorCustom);
        QCOMPARE(card.isCustomColorEnabled(), customMode);
        // Attached after the setup, so that the setup's own customColorChanged does not end up in
        // the log.
        LumoraQt::test::SignalRecorder recorder;
        // These three signals share one signature and fit into one list. The fourth carries a
        // bool, so its pointer has another type and is recorded separately.
        for (auto signal : {&CustomColorSettingCard::colorChanged, &CustomColorSettingCard::defaultColorChanged,
                            &CustomColorSettingCard::customColorChanged})
            recorder.record(&card, signal);
        recorder.record(&card, &CustomColorSettingCard::customColorEnabledChanged);
        // Every signal finds the controls already in their new state.
        QStringList stale;
        // Runs during the emission, as the connections are direct, and so catches a signal sent
        // before the radio button, the choose button or the label was updated.
        const auto check = [&card, &stale] {
            const bool custom = card.isCustomColorEnabled();
            if (card.customRadioButton()->isChecked() != custom || card.chooseColorButton()->isEnabled() != custom
                || card.choiceLabel()->text() != (custom ? QStringLiteral("Custom color") : QStringLiteral("Default color")))
                stale << QStringLiteral("stale");
        };
        connect(&card, &CustomColorSettingCard::colorChanged, this, check);
        connect(&card, &CustomColorSettingCard::customColorEnabledChanged, this, check);
        if (call == QLatin1String("setColor"))
            card.setColor(argument);
        else if (call == QLatin1String("setCustomColor"))
            card.setCustomColor(argument);
        else if (call == QLatin1String("setDefaultColor"))
            card.setDefaultColor(argument);
        else if (call == QLatin1String("enable"))
            card.setCustomColorEnabled(true);
        else if (call == QLatin1String("disable"))
            card.setCustomColorEnabled(false);
        else if (call == QLatin1String("click current"))
            card.customRadioButton()->click();
        else if (call == QLatin1String("click default"))
            card.defaultRadioButton()->click();
        // Compares the whole list, so a missing, repeated or misplaced signal fails the row just
        // as a wrong value does.
        QCOMPARE(colorLog(recorder), log);
        QVERIFY(stale.isEmpty());
        QCOMPARE(card.customColor(), customAfter);
    }

    void invalidColoursStandForTheAccent()
    {
        const QColor accent = ThemeManager::instance()->accentColor();
        // The invalid default becomes the accent before the mode is worked out. It then equals the
        // custom colour, and the card starts in default mode.
        CustomColorSettingCard card(QColor(), accent, QIcon(), QStringLiteral("Accent"));
        QCOMPARE(card.defaultColor(), accent);
        QVERIFY(!card.isCustomColorEnabled());
        LumoraQt::test::SignalRecorder recorder;
        recorder.recordAll(&card);
        card.setDefaultColor(QColor());
        card.setColor(QColor());
        card.setCustomColor(QColor());
        // Both stored colours already are the accent, so each of the three calls resolves to the
        // current value and nothing is sent.
        QCOMPARE(colorLog(recorder), QStringList());
    }

    void customCardDialog()
    {
        // Starts in default mode, so accepting a colour has to switch the mode as well as store
        // the colour.
        CustomColorSettingCard card(kColorDefault, kColorDefault, QIcon(), QStringLiteral("Accent"));
        card.resize(600, 200);
        card.show();
        LumoraQt::test::SignalRecorder recorder;
        recorder.recordAll(&card);
        QString title;
        colorAnswerDialog(QColor(), &title);
        card.showColorDialog();
        QCOMPARE(title, QStringLiteral("Choose color"));
        // Cancel leaves no trace: no signal is sent, not even one that repeats the old value.
        QVERIFY(recorder.emissions().isEmpty());
        colorAnswerDialog(kColorOther);
        card.showColorDialog();
        QCOMPARE(card.customColor(), kColorOther);
        QVERIFY(card.isCustomColorEnabled());
        // The same three signals in the same order as for setColor(x) in default mode in the table
        // above.
        QCOMPARE(colorLog(recorder), (QStringList{colorCall("customColorChanged", kColorOther),
                                                  QStringLiteral("customColorEnabledChanged(true)"),
                                                  colorCall("colorChanged", kColorOther)}));
        QCOMPARE(card.findChildren<ColorDialog *>().size(), 0);
    }

    void cardDeletedWhileItsDialogRuns()
    {
        // A plain pointer, since the card is deleted inside the dialog's loop; an owning pointer
        // here would delete it a second time.
        auto *card = new CustomColorSettingCard(kColorDefault, kColorCustom, QIcon(), QStringLiteral("Accent"));
        QPointer<CustomColorSettingCard> guard(card);
        card->show();
        // Runs inside the loop that showColorDialog() starts below, so the card is deleted while
        // one of its own methods is still on the call stack.
        QTimer::singleShot(0, [card] {
            ColorDialog *dialog = colorOpenDialog();
            QVERIFY(dialog);
            dialog->setColor(kColorOther);
            // The dialog lives in the card's window, the card itself: it goes with the card.
            delete card;
        });
        card->showColorDialog();
        // The object of the call above no longer exists once that call returns, so only the guard
        // may be looked at from here on.
        QVERIFY(!guard);
    }

    void colorBinders_data()
    {
        QTest::addColumn<bool>("custom");
        QTest::addColumn<QString>("step");
        // Two kinds of card times seven steps give 14 rows. "initial" has no branch of its own
        // below: the checks right after binding are the whole test.
        for (const bool custom : {false, true})
            for (const char *step : {"initial", "user change", "item change", "pre-blocked card", "item destroyed",
                                     "card destroyed", "not a colour"})
                QTest::addRow("%s %s", custom ? "custom" : "plain", step) << custom << QString::fromLatin1(step);
    }
    void colorBinders()
    {
        QFETCH(bool, custom);
        QFETCH(QString, step);
        // Held by pointer so that a step can destroy the item before the card. Its value differs
        // from its default, which must put a bound custom card into custom mode.
        auto item = std::make_unique<ColorConfigItem>(QStringLiteral("Test"), QStringLiteral("Color"), kColorDefault);
        item->setValue(kColorCustom);
        // Owns whichever card is built, while the two typed pointers beside it only refer to the
        // card. Just one of them is set in a row.
        std::unique_ptr<QWidget> cardOwner;
        ColorSettingCard *plain = nullptr;
        CustomColorSettingCard *customCard = nullptr;
        // Both cards start black, a colour the item never has, so a match after binding must come
        // from the item.
        if (custom)
            cardOwner.reset(customCard = new CustomColorSettingCard(QColor(Qt::black), QColor(Qt::black), QIcon(),
                                                                    QStringLiteral("Accent")));
        else
            cardOwner.reset(plain = new ColorSettingCard(QColor(Qt::black), QIcon(), QStringLiteral("Accent")));
        const auto cardColor = [&] { return custom ? customCard->color() : plain->color(); };
        const auto setCardColor = [&](const QColor &color) {
            if (custom)
                customCard->setColor(color);
            else
                plain->setColor(color);
        };
        // Set up before binding, so that a write back to the item during binding would be counted.
        QSignalSpy itemValues(item.get(), &ConfigItem::valueChanged);
        std::unique_ptr<QSignalSpy> cardSignals(
            custom ? new QSignalSpy(customCard, &CustomColorSettingCard::colorChanged)
                   : new QSignalSpy(plain, &ColorSettingCard::colorChanged));
        if (custom)
            bindCustomColorSettingCard(customCard, item.get());
        else
            bindColorSettingCard(plain, item.get());
        // Binding copies from the item to the card only. The card may signal its first colour,
        // which is why its own spy is cleared and not checked.
        QCOMPARE(itemValues.count(), 0);
        QCOMPARE(cardColor(), kColorCustom);
        if (custom) {
            // A custom card takes over two things from the item: the default value as its default
            // colour and the current value as its colour.
            QCOMPARE(customCard->defaultColor(), kColorDefault);
            QVERIFY(customCard->isCustomColorEnabled());
        }
        cardSignals->clear();

        if (step == QLatin1String("user change")) {
            // For the custom card the change is a click back to the default, which makes the item
            // return to its default value. The plain card is changed through its picker.
            if (custom)
                customCard->defaultRadioButton()->click();
            else
                plain->colorPicker()->setColor(kColorOther);
            const QColor expected = custom ? kColorDefault : kColorOther;
            QCOMPARE(cardSignals->count(), 1);
            // Once each: the item's own change signal does not come back through the card as a
            // second round.
            QCOMPARE(itemValues.count(), 1);
            QCOMPARE(item->value().value<QColor>(), expected);
        } else if (step == QLatin1String("item change")) {
            item->setValue(QColor(Qt::red));
            // The card follows the item silently. colorChanged is left to changes made at the
            // card, so its listeners do not take an update from the item for a choice by the user.
            QCOMPARE(cardSignals->count(), 0);
            QCOMPARE(cardColor(), QColor(Qt::red));
            if (custom) {
                // The default value brings the card back to default mode.
                item->setValue(kColorDefault);
                QVERIFY(!customCard->isCustomColorEnabled());
                QCOMPARE(cardSignals->count(), 0);
            }
        } else if (step == QLatin1String("pre-blocked card")) {
            cardOwner->blockSignals(true);
            item->setValue(kColorOther);
            // The block set before the update must still be there after it. A binder that simply
            // switched signals on again when done would fail here.
            QVERIFY(cardOwner->signalsBlocked());
            QCOMPARE(cardColor(), kColorOther);
        } else if (step == QLatin1String("item destroyed")) {
            item.reset();
            // With the item gone the card goes on as an unbound one: it takes the colour and
            // signals it once.
            setCardColor(kColorOther);
            QCOMPARE(cardSignals->count(), 1);
            QCOMPARE(cardColor(), kColorOther);
        } else if (step == QLatin1String("card destroyed")) {
            // The spy watches the card, so it goes first. The item then changes with no card left
            // to update.
            cardSignals.reset();
            cardOwner.reset();
            item->setValue(kColorOther);
            QCOMPARE(item->value().value<QColor>(), kColorOther);
        } else if (step == QLatin1String("not a colour")) {
            // A colour text converts; the item keeps colours as QColor values.
            item->setValue(QStringLiteral("#1ea03c"));
            // #1ea03c is (30, 160, 60). The text has become a real colour by the time it reaches
            // the card.
            QCOMPARE(cardColor(), QColor(QStringLiteral("#1ea03c")));
        }
    }

    void colorBindersIgnoreNull()
    {
        ColorConfigItem item(QStringLiteral("Test"), QStringLiteral("Null"), kColorDefault);
        ColorSettingCard card(kColorCustom, QIcon(), QStringLiteral("Accent"));
        // A null on either side, or on both, makes a binder do nothing, so callers may pass on a
        // card or an item that was not created.
        bindColorSettingCard(nullptr, &item);
        bindColorSettingCard(&card, nullptr);
        bindCustomColorSettingCard(nullptr, &item);
        bindCustomColorSettingCard(nullptr, nullptr);
        QCOMPARE(card.color(), kColorCustom);
        item.setValue(kColorOther);
        // The card was passed to a binder once, but together with a null item. This later change
        // shows that no link to the real item was left behind.
        QCOMPARE(card.color(), kColorCustom);
    }
};

TMSL_TEST_MAIN(TstColorSettingCard)
#include "tst_color_setting_card.moc"
