/*
 * Checks setting cards from the bare row up to cards bound to configuration items. The first tests
 * measure geometry, signals and painted pixels of the plain card, and compare two drawing helpers
 * with QPainter's own result pixel by pixel. The later ones run the range, switch, push, link,
 * options and combo cards, then join cards to config items and follow a value in both directions.
 * There the recurring rule is that one change is reported once and is not echoed back to its
 * source. Signal spies are attached or cleared just before the step they measure, so their counts
 * cover only that step.
 */
#include "kit/combo/acrylic_combo_box.h"
#include "kit/combo/combo_box.h"
#include "kit/config_item.h"
#include "kit/settings/options_setting_card.h"
#include "kit/settings/setting_card.h"
#include "kit/slider/slider.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"
#include "kit/toggle/switch_button.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using namespace LumoraQt;
using LumoraQt::test::colorText;
using LumoraQt::test::sameColor;

namespace {

// A plain red square, so a probe reads the icon's opacity directly.
QIcon settingRedIcon()
{
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::red);
    return QIcon(pixmap);
}

// Gives the widget a known width of 600, keeps its own height, and waits until it is exposed so
// that geometry can be read. A failed QVERIFY returns from this helper only: the test is marked as
// failed, but the caller goes on.
void settingLayOut(QWidget *widget)
{
    widget->resize(600, widget->height());
    widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(widget));
    QCoreApplication::processEvents();
}

class SettingPaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Returning false lets the event travel on, so the watched widget still paints while it is
        // being counted.
        return false;
    }
};

// The plain and the acrylic combo card behind one face, so one table serves both.
struct SettingComboCard {
    // The only owner in this struct. The combo box pointer and both functions refer into this
    // card, so none of them may be used once it is gone.
    std::unique_ptr<SettingCard> card;
    ComboBox *comboBox = nullptr;
    std::function<OptionsConfigItem *()> configItem;
    std::function<void(const QVariant &)> setValue;
};

// Each branch takes what it needs from the concrete card type before the pointer is stored as a
// plain SettingCard, because that base type gives no access to the combo box or the item. The
// lambdas capture the raw pointer and so keep nothing alive.
SettingComboCard settingMakeComboCard(bool acrylic, OptionsConfigItem *item, const QStringList &texts)
{
    SettingComboCard made;
    if (acrylic) {
        auto *card = new AcrylicComboBoxSettingCard(item, LumoraIcon::Folder, QStringLiteral("Mode"),
                                                    QStringLiteral("How"), texts);
        made.comboBox = card->comboBox();
        made.configItem = [card] { return card->configItem(); };
        made.setValue = [card](const QVariant &value) { card->setValue(value); };
        made.card.reset(card);
    } else {
        auto *card = new ComboBoxSettingCard(item, LumoraIcon::Folder, QStringLiteral("Mode"), QStringLiteral("How"),
                                             texts);
        made.comboBox = card->comboBox();
        made.configItem = [card] { return card->configItem(); };
        made.setValue = [card](const QVariant &value) { card->setValue(value); };
        made.card.reset(card);
    }
    return made;
}

} // namespace

class TstSettingCard : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Runs before every test and every data row, so a theme set by one row does not reach the
    // next.
    void init() { LumoraQt::test::resetKit(); }

    void cardRowGeometry_data()
    {
        QTest::addColumn<bool>("withIcon");
        QTest::addColumn<QString>("content");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("titleX");
        QTest::newRow("plain") << false << QString() << 50 << 16;
        QTest::newRow("content") << false << QStringLiteral("Description") << 70 << 16;
        // With an icon the title starts at 48: 16 px of margin, 16 px of icon and 16 px of gap.
        // Without one only the margin is left. The height depends on the content alone, 50 without
        // and 70 with it.
        QTest::newRow("icon") << true << QString() << 50 << 48;
        QTest::newRow("icon and content") << true << QStringLiteral("说明") << 70 << 48;
    }
    void cardRowGeometry()
    {
        QFETCH(bool, withIcon);
        QFETCH(QString, content);
        QFETCH(int, height);
        QFETCH(int, titleX);
        SettingCard card(withIcon ? settingRedIcon() : QIcon(), QStringLiteral("Title"), content);
        settingLayOut(&card);
        QCOMPARE(card.height(), height);
        QCOMPARE(card.titleLabel()->x(), titleX);
        QCOMPARE(card.iconLabel()->isVisible(), withIcon);
        // An empty description must hide its label, not just leave it blank; this goes together
        // with the lower height expected for that row.
        QCOMPARE(card.contentLabel()->isVisible(), !content.isEmpty());
        if (withIcon)
        {
            QCOMPARE(card.iconLabel()->geometry().topLeft().x(), 16);
            // The row is centred as a whole at its own height, so the icon sits within 2 px of the middle.
            QVERIFY(qAbs(card.iconLabel()->geometry().center().y() - height / 2) <= 2);
        }
    }

    void iconGapFollowsTheIcon()
    {
        SettingCard card(QStringLiteral("Title"));
        settingLayOut(&card);
        QCOMPARE(card.titleLabel()->x(), 16);
        card.setIcon(settingRedIcon());
        QCoreApplication::processEvents();
        // Setting the icon only marks the layout as outdated. Activating it applies the new
        // geometry now, so the x read next is not the old one.
        card.layout()->activate();
        QCOMPARE(card.titleLabel()->x(), 48);
        // Taking the icon away has to take its gap away too; a gap left behind would keep the
        // title right of 16.
        card.setIcon(QIcon());
        card.layout()->activate();
        QCOMPARE(card.titleLabel()->x(), 16);
        QVERIFY(!card.iconLabel()->isVisible());
    }

    void trailingSpaceOnlyWithAnAction()
    {
        SettingCard card(QStringLiteral("Title"));
        settingLayOut(&card);
        // Without an action only the fixed 16 px spacing follows the text.
        QCOMPARE(card.textLayout()->geometry().right() + 1, card.width() - 16);
        auto *button = new QPushButton(QStringLiteral("Go"), &card);
        card.actionLayout()->addWidget(button);
        // The layout shows a widget added to a visible card on the next event-loop turn.
        QCoreApplication::processEvents();
        card.layout()->activate();
        // QRect::right() is the last pixel inside, hence the + 1. In a card 600 px wide the button
        // ends at 584, the same place where the text ended before there was an action.
        QCOMPARE(button->geometry().right() + 1, card.width() - 16);
    }

    void iconSetters()
    {
        SettingCard card(QStringLiteral("Title"));
        settingLayOut(&card);
        // A size with a negative side is refused as a whole: the usable height of 20 is not taken
        // either, and both the property and the label stay at 16 by 16.
        card.setIconSize(QSize(-1, 20));
        QCOMPARE(card.iconSize(), QSize(16, 16));
        QCOMPARE(card.iconLabel()->size(), QSize(16, 16));
        card.setIconSize(QSize(20, 20));
        QCOMPARE(card.iconLabel()->size(), QSize(20, 20));

        const QIcon icon = settingRedIcon();
        card.setIcon(icon);
        // The repaint caused by the first setIcon is worked off before the counter is installed,
        // so that the count starts from a settled label.
        QCoreApplication::processEvents();
        SettingPaintCounter counter;
        card.iconLabel()->installEventFilter(&counter);
        // The same icon again must cause no repaint. Copies of a QIcon share their cache key,
        // which is how the last check recognises the icon.
        card.setIcon(icon);
        QCoreApplication::processEvents();
        QCOMPARE(counter.paints, 0);
        QCOMPARE(card.icon().cacheKey(), icon.cacheKey());
    }

    void textSettersSignalOnlyRealChanges()
    {
        SettingCard card(QStringLiteral("Title"), QStringLiteral("Content"));
        QSignalSpy titles(&card, &SettingCard::titleChanged);
        QSignalSpy contents(&card, &SettingCard::contentChanged);
        // Both setters get the text they already hold, so neither signal may fire and the height
        // stays at 70.
        card.setTitle(QStringLiteral("Title"));
        card.setContent(QStringLiteral("Content"));
        QCOMPARE(titles.count(), 0);
        QCOMPARE(contents.count(), 0);
        QCOMPARE(card.height(), 70);
        // Clearing the description is a real change: one signal with an empty string, the label
        // hidden, and the card down from 70 to 50.
        card.setContent(QString());
        QCOMPARE(contents.count(), 1);
        QCOMPARE(contents.at(0).at(0).toString(), QString());
        QCOMPARE(card.height(), 50);
        // The card is never shown in this test, so isVisible() would be false for every label.
        // isHidden() tells whether this label itself was hidden.
        QVERIFY(card.contentLabel()->isHidden());
        card.setTitle(QStringLiteral("标题"));
        QCOMPARE(titles.count(), 1);
        QCOMPARE(card.property("title").toString(), QStringLiteral("标题"));
        QCOMPARE(card.contentLabel()->objectName(), QStringLiteral("contentLabel"));
        QCOMPARE(card.property("lqw").toString(), QStringLiteral("SettingCard"));
    }

    void disablingDimsIconAndLabels()
    {
        SettingCard card(settingRedIcon(), QStringLiteral("Title"), QStringLiteral("Content"));
        settingLayOut(&card);
        // The middle of the 16 by 16 icon, away from any edge that smoothing could soften.
        const QPoint centre(8, 8);
        QImage image = LumoraQt::test::renderPainted(card.iconLabel());
        QVERIFY(sameColor(image.pixelColor(centre), QColor(255, 0, 0)));
        card.setEnabled(false);
        image = LumoraQt::test::renderPainted(card.iconLabel());
        const QColor dimmed = image.pixelColor(centre);
        // The icon is opaque red, so the alpha that is read equals the opacity it was painted
        // with: 92 of 255, about 36 percent. The tolerance of 3 leaves room for rounding in the
        // blend.
        QVERIFY2(sameColor(dimmed, QColor(255, 0, 0, 92), 3), qPrintable(colorText(dimmed)));
        // The text colour is read from the disabled group of the palette and not from pixels,
        // where the smoothed edges of the letters would blur the value.
        QVERIFY(sameColor(card.titleLabel()->palette().color(QPalette::Disabled, QPalette::WindowText),
                          QColor(0, 0, 0, 92), 1));
        QVERIFY(sameColor(card.contentLabel()->palette().color(QPalette::Disabled, QPalette::WindowText),
                          QColor(0, 0, 0, 92), 1));
    }

    void cardPaintsItsFrame_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("fill");
        QTest::newRow("light") << int(Theme::Light) << QColor(255, 255, 255, 170);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(255, 255, 255, 13);
    }
    void cardPaintsItsFrame()
    {
        QFETCH(int, theme);
        QFETCH(QColor, fill);
        ThemeManager::instance()->setTheme(Theme(theme));
        SettingCard card(QStringLiteral("Title"));
        card.resize(300, 50);
        QImage image(card.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        // With empty render flags neither the window background nor the children are drawn, so the
        // image holds just what the card paints itself over transparency.
        card.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        // The centre of the 300 by 50 card, where only the fill shows and neither frame nor corner
        // reaches.
        QVERIFY2(sameColor(image.pixelColor(150, 25), fill), qPrintable(colorText(image.pixelColor(150, 25))));
        // The corner outside the radius stays clear.
        QCOMPARE(image.pixelColor(0, 0).alpha(), 0);
    }

    // Within the clip, stroking only the parts of an outline that reach it shows what stroking
    // the whole outline shows, over a backdrop that is not one colour, for clips at every edge.
    void roundedOutlineInAClipIsTheWholeOutline_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<QColor>("pen");
        QTest::addColumn<QImage::Format>("format");
        // How far the image reaches beyond the outline's right edge; less than nothing cuts it.
        QTest::addColumn<int>("beyond");
        const QColor light(0, 0, 0, 19);
        const QColor dark(0, 0, 0, 50);
        // Each call adds three rows with the same geometry, one per image format, since blending
        // rounds differently in each. The joined name may be a temporary because newRow() keeps
        // its own copy of it.
        const auto rows = [&](const char *name, QSize size, QRect clip, QColor pen, int beyond = 11) {
            QTest::newRow(name) << size << clip << pen << QImage::Format_ARGB32_Premultiplied << beyond;
            QTest::newRow(QByteArray(name).append(", opaque image").constData())
                << size << clip << pen << QImage::Format_RGB32 << beyond;
            QTest::newRow(QByteArray(name).append(", straight alpha").constData())
                << size << clip << pen << QImage::Format_ARGB32 << beyond;
        };
        // The clips are in the card's coordinates: in a card 98 px high, 86 with a height of 12 is
        // exactly its last twelve rows.
        rows("bottom rows", QSize(778, 98), QRect(0, 86, 778, 12), light);
        rows("bottom rows, dark", QSize(778, 98), QRect(0, 86, 778, 12), dark);
        rows("bottom rows, coloured pen", QSize(300, 98), QRect(0, 86, 300, 12), QColor(0, 120, 212, 90));
        rows("one bottom row", QSize(300, 70), QRect(0, 69, 300, 1), light);
        // Row 70 lies just below a card 70 px high. The outline's bottom edge is at y 69 and its 1
        // px pen ends at 69.5, so nothing may be painted here.
        rows("the row under the bottom", QSize(300, 70), QRect(0, 70, 300, 1), dark);
        rows("part of the bottom", QSize(300, 70), QRect(100, 60, 50, 10), light);
        rows("top rows", QSize(300, 70), QRect(0, 0, 300, 3), dark);
        rows("a band through the sides", QSize(300, 140), QRect(0, 40, 300, 20), light);
        rows("where a corner meets a side", QSize(300, 70), QRect(0, 60, 300, 4), dark);
        rows("the left edge", QSize(300, 70), QRect(0, 0, 4, 70), light);
        rows("part of a corner", QSize(300, 70), QRect(290, 64, 10, 6), dark);
        // The clip spans x 20 to 220 and y 20 to 120, well inside the outline, so both images must
        // keep their backdrop unchanged.
        rows("the middle, no outline", QSize(300, 140), QRect(20, 20, 200, 100), light);
        rows("all of it", QSize(300, 70), QRect(0, 0, 300, 70), light);
        rows("a low card", QSize(300, 10), QRect(0, 8, 300, 2), dark);
        rows("the image's edge beside the bottom", QSize(300, 70), QRect(0, 60, 300, 10), light, 2);
        // With -20 the image is 11 + 300 - 20 = 291 px wide, while the outline's right edge falls
        // at 11 + 299 = 310. The right side and both its corners are therefore off the image.
        rows("past the image's edge", QSize(300, 70), QRect(0, 60, 300, 10), dark, -20);
    }
    void roundedOutlineInAClipIsTheWholeOutline()
    {
        QFETCH(QSize, size);
        QFETCH(QRect, clip);
        QFETCH(QColor, pen);
        QFETCH(QImage::Format, format);
        QFETCH(int, beyond);
        // Leaves 11 px on the left and 7 px above and below the card, matching the translation
        // used for painting, so that paint outside the card would show up in the comparison.
        QImage whole(11 + size.width() + beyond, size.height() + 14, format);
        whole.fill(QColor(243, 243, 243));
        {
            // The inner block ends this painter before the image is copied and painted on again.
            QPainter backdrop(&whole);
            backdrop.fillRect(0, 0, whole.width() / 2, whole.height(), QColor(255, 255, 255, 170));
            backdrop.fillRect(whole.width() / 3, 0, 40, whole.height(), QColor(32, 32, 32));
            backdrop.fillRect(0, whole.height() - 9, whole.width(), 3, QColor(0, 159, 170, 120));
        }
        // A deep copy taken after the backdrop is done, so both images start out identical and can
        // differ only by the way the outline is drawn.
        QImage parts = whole.copy();
        // Inset by 1 px on each side. A pen 1 px wide on these whole coordinates covers half of
        // the pixel row on either side, so smoothing takes part in every straight edge.
        const QRectF outline(1, 1, size.width() - 2, size.height() - 2);
        const auto paint = [&](QImage &image, bool onlyParts) {
            QPainter painter(&image);
            painter.translate(11, 7);
            // Set after the translation, so the clip is in the same coordinates as the outline,
            // and the helper is handed the very same rectangle.
            painter.setClipRect(clip);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(QPen(pen, 1));
            painter.setBrush(Qt::NoBrush);
            if (onlyParts)
                Private::strokeRoundedOutline(painter, outline, 6, clip);
            else
                painter.drawRoundedRect(outline, 6, 6);
        };
        paint(whole, false);
        paint(parts, true);
        // The comparison is exact, with no tolerance: the helper must blend each pixel once and to
        // the same value as the full outline. A corner and a side that overlapped would darken a
        // pixel and fail here.
        QVERIFY(whole == parts);
        // Painting again over the same pixels, as a card repainting its bottom rows twice.
        paint(whole, false);
        paint(parts, true);
        QVERIFY(whole == parts);
    }

    // A thin line drawn through the helper shows what drawing it shows, wherever it lies.
    void thinLineIsTheLine_data()
    {
        QTest::addColumn<QLineF>("line");
        QTest::addColumn<QRect>("clip");
        QTest::addColumn<Qt::PenCapStyle>("cap");
        QTest::addColumn<QImage::Format>("format");
        // Shifted by 11 and 7, this reaches x 411 and y 67, beyond the 330 by 50 image, so on the
        // right and at the bottom it is the image's edge that cuts and not the clip.
        const QRect all(0, 0, 400, 60);
        for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
            const QByteArray image = format == QImage::Format_RGB32 ? ", opaque image" : "";
            // Hands back a reference to the new row so that the values can be streamed in right
            // after the call. The image suffix keeps the names of the two formats apart.
            const auto row = [&image](const char *name) -> QTestData & {
                return QTest::newRow(QByteArray(name).append(image).constData());
            };
            row("under a header") << QLineF(1, 30, 299, 30) << all << Qt::SquareCap << format;
            row("from the right") << QLineF(299, 30, 1, 30) << all << Qt::SquareCap << format;
            row("flat ends") << QLineF(7, 30, 293, 30) << all << Qt::FlatCap << format;
            // A 1 px line at y 30 covers 29.5 to 30.5. This clip admits only pixel row 30, so just
            // the lower half of the line's coverage may appear.
            row("clipped to its row") << QLineF(1, 30, 299, 30) << QRect(0, 30, 400, 1) << Qt::SquareCap << format;
            // The clip begins at row 31, past the line's lower edge at 30.5, so nothing may be
            // drawn at all.
            row("clipped beside it") << QLineF(1, 30, 299, 30) << QRect(0, 31, 400, 4) << Qt::SquareCap << format;
            // At y 30.5 the line covers 30 to 31, which is one full pixel row in place of two
            // half-covered ones.
            row("between pixel rows") << QLineF(1, 30.5, 299, 30.5) << all << Qt::SquareCap << format;
            row("at the image's top") << QLineF(1, -7, 299, -7) << all << Qt::SquareCap << format;
            row("slanted") << QLineF(1, 30, 299, 33) << all << Qt::SquareCap << format;
        }
    }
    void thinLineIsTheLine()
    {
        QFETCH(QLineF, line);
        QFETCH(QRect, clip);
        QFETCH(Qt::PenCapStyle, cap);
        QFETCH(QImage::Format, format);
        QImage drawn(330, 50, format);
        drawn.fill(QColor(243, 243, 243));
        {
            QPainter backdrop(&drawn);
            backdrop.fillRect(0, 0, 120, 50, QColor(255, 255, 255, 170));
            backdrop.fillRect(150, 0, 40, 50, QColor(32, 32, 32));
        }
        QImage helped = drawn.copy();
        // The images are not reset between pens, so the second and third colour are drawn over the
        // results of the ones before. A difference is reported with the pen at which it first
        // appears.
        for (const QColor &pen : {QColor(0, 0, 0, 50), QColor(0, 0, 0, 19), QColor(0, 120, 212, 90)}) {
            const auto paint = [&](QImage &image, bool helper) {
                QPainter painter(&image);
                painter.translate(11, 7);
                painter.setClipRect(clip);
                painter.setRenderHint(QPainter::Antialiasing);
                QPen thin(pen, 1);
                // The cap decides where the line ends: a square cap reaches half a pixel beyond
                // each end point and a flat one stops at it, so the helper has to honour the pen's
                // cap.
                thin.setCapStyle(cap);
                painter.setPen(thin);
                if (helper)
                    Private::drawThinLine(painter, line);
                else
                    painter.drawLine(line);
            };
            paint(drawn, false);
            paint(helped, true);
            QVERIFY2(drawn == helped, qPrintable(colorText(pen)));
        }
    }

    void groupHeightFollowsItsCards()
    {
        SettingCardGroup group(QStringLiteral("Group 分组"));
        group.resize(600, 10);
        QSignalSpy titles(&group, &SettingCardGroup::titleChanged);
        group.setTitle(QStringLiteral("Group 分组"));
        QCOMPARE(titles.count(), 0);
        // A null card is ignored: it adds no entry to the list, and the height measured next is
        // that of an empty group.
        group.addSettingCard(nullptr);
        QVERIFY(group.cards().isEmpty());
        group.adjustSize();
        QCOMPARE(group.height(), 46);
        auto *first = new SettingCard(QStringLiteral("A"));
        auto *second = new SettingCard(QStringLiteral("B"), QStringLiteral("Content"));
        auto *third = new SettingCard(QStringLiteral("C"));
        group.addSettingCards({first, second, third});
        // The group grows as soon as the cards are added, with no further adjustSize(). Three
        // cards have two gaps of 2 px, so 46 + 50 + 70 + 50 + 4 = 220.
        QCOMPARE(group.height(), 46 + 50 + 70 + 50 + 2 * 2);
        QCOMPARE(group.cards(), (QList<QWidget *>{first, second, third}));
        // Adding a card makes the group its parent, and the parent deletes it. That is why the
        // cards created with new are not freed here.
        QCOMPARE(first->parentWidget(), &group);
        QCOMPARE(group.titleLabel()->font().pixelSize(), 20);
    }

    void rangeCard()
    {
        // The start value 150 lies above the range 0 to 100 and is brought down to 100, which the
        // label shows right away.
        RangeSettingCard card(0, 100, 150, QIcon(), QStringLiteral("Range"));
        QCOMPARE(card.valueLabel()->text(), QStringLiteral("100"));
        QCOMPARE(card.valueLabel()->objectName(), QStringLiteral("valueLabel"));
        QCOMPARE(card.slider()->minimumWidth(), 268);
        QCOMPARE(card.actionLayout()->spacing(), 6);
        QSignalSpy values(&card, &RangeSettingCard::valueChanged);
        // 100 is already the value after that correction, so setting it is no change and emits
        // nothing.
        card.setValue(100);
        QCOMPARE(values.count(), 0);
        card.setValue(40);
        QCOMPARE(values.count(), 1);
        QCOMPARE(card.valueLabel()->text(), QStringLiteral("40"));
        card.setValue(5);
        values.clear();
        // The value is 5, and the new range 10 to 20 pulls it up to 10. This counts as one change
        // and must reach both the signal and the label. The spy was cleared before, so the change
        // to 5 is not counted.
        card.setRange(10, 20);
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.at(0).at(0).toInt(), 10);
        QCOMPARE(card.valueLabel()->text(), QStringLiteral("10"));
        QCOMPARE(card.minimum(), 10);
        QCOMPARE(card.maximum(), 20);
    }

    void switchAndPushCards()
    {
        SwitchSettingCard switchCard(LumoraIcon(1), QStringLiteral("Switch"));
        QSignalSpy checks(&switchCard, &SwitchSettingCard::checkedChanged);
        switchCard.setChecked(false);
        QCOMPARE(checks.count(), 0);
        switchCard.setChecked(true);
        // The repeated call changes nothing, so the count stays at one.
        switchCard.setChecked(true);
        QCOMPARE(checks.count(), 1);
        QCOMPARE(checks.at(0).at(0).toBool(), true);
        QVERIFY(switchCard.isChecked());
        QCOMPARE(switchCard.switchButton()->indicatorPosition(), IndicatorPosition::Right);

        PushSettingCard push(QStringLiteral("Choose"), QIcon(), QStringLiteral("Push"));
        PrimaryPushSettingCard primary(QStringLiteral("Go"), QIcon(), QStringLiteral("Primary"));
        QSignalSpy clicks(&push, &PushSettingCard::clicked);
        push.button()->click();
        QCOMPARE(clicks.count(), 1);
        QCOMPARE(push.property("lqw").toString(), QStringLiteral("PushSettingCard"));
        QCOMPARE(primary.property("lqw").toString(), QStringLiteral("PrimaryPushSettingCard"));
        QCOMPARE(primary.button()->objectName(), QStringLiteral("primaryButton"));
        // Only the button of the primary card carries an object name; the plain push card's button
        // has none, so a rule that selects by that name leaves it alone.
        QVERIFY(push.button()->objectName().isEmpty());

        HyperlinkCard link(QStringLiteral("https://example.com/a b"), QStringLiteral("Help"), QIcon(),
                           QStringLiteral("Link"));
        // The raw space in the text is accepted and becomes its percent-encoded form, so the
        // resulting URL equals the encoded one.
        QCOMPARE(link.url(), QUrl(QStringLiteral("https://example.com/a%20b")));
        link.setUrl(QStringLiteral("https://example.com/c"));
        QCOMPARE(link.url(), QUrl(QStringLiteral("https://example.com/c")));
    }

    void optionsCardSelectsItsFirstOption()
    {
        OptionsSettingCard card({QStringLiteral("One"), QStringLiteral("Two")}, {1, 2}, QIcon(),
                                QStringLiteral("Options"));
        // Nothing was set explicitly: building the card with options selects the first, so value,
        // checked button and choice label agree from the start.
        QCOMPARE(card.value(), QVariant(1));
        const QList<QAbstractButton *> buttons = card.buttonGroup()->buttons();
        QCOMPARE(buttons.size(), 2);
        QVERIFY(buttons.at(0)->isChecked());
        QVERIFY(!buttons.at(1)->isChecked());
        QCOMPARE(card.choiceLabel()->text(), QStringLiteral("One"));
        QCOMPARE(card.choiceLabel()->objectName(), QStringLiteral("titleLabel"));
        QCOMPARE(card.viewLayout()->spacing(), 19);
        QCOMPARE(card.viewLayout()->contentsMargins(), QMargins(48, 18, 0, 18));
        QCOMPARE(card.property("lqw").toString(), QStringLiteral("OptionsSettingCard"));

        // The first option added emits once while the value is still invalid.
        OptionsSettingCard empty(QIcon(), QStringLiteral("Empty"));
        // The card starts without options, so the spy is listening when the first one arrives. The
        // second option finds a valid value in place and leaves it alone, hence one signal with 7.
        QSignalSpy values(&empty, &OptionsSettingCard::valueChanged);
        empty.addOption(QStringLiteral("First"), 7);
        empty.addOption(QStringLiteral("Second"), 8);
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.at(0).at(0), QVariant(7));
    }

    void optionsCardValuesRunOutIntoTexts()
    {
        // Values are matched to texts by position. Only "A" has one, so "B" and "C" use their own
        // texts as values, and so does "D", which is added later without a value.
        OptionsSettingCard card({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}, {1}, QIcon(),
                                QStringLiteral("Options"));
        QList<QVariant> values;
        // Each button carries its option's value as a dynamic property, so the values can be read
        // in the order of the group.
        for (QAbstractButton *button : card.buttonGroup()->buttons())
            values.append(button->property("lqw-option-value"));
        QCOMPARE(values, (QList<QVariant>{1, QStringLiteral("B"), QStringLiteral("C")}));
        card.addOption(QStringLiteral("D"));
        QCOMPARE(card.buttonGroup()->buttons().last()->property("lqw-option-value"), QVariant(QStringLiteral("D")));
    }

    void optionsCardClicksAndUnknownValues()
    {
        OptionsSettingCard card({QStringLiteral("A"), QStringLiteral("B")}, {1, 2}, QIcon(), QStringLiteral("Options"));
        QSignalSpy values(&card, &OptionsSettingCard::valueChanged);
        const QList<QAbstractButton *> buttons = card.buttonGroup()->buttons();
        // The first option is already selected, so clicking it again reports nothing.
        buttons.at(0)->click();
        QCOMPARE(values.count(), 0);
        buttons.at(1)->click();
        QCOMPARE(values.count(), 1);
        QCOMPARE(values.at(0).at(0), QVariant(2));
        QCOMPARE(card.choiceLabel()->text(), QStringLiteral("B"));
        card.setValue(2);
        QCOMPARE(values.count(), 1);
        // A value without an option is still stored and reported. It then matches no button, so
        // both end up unchecked and the choice label is empty.
        card.setValue(42);
        QCOMPARE(values.count(), 2);
        QVERIFY(!buttons.at(0)->isChecked());
        QVERIFY(!buttons.at(1)->isChecked());
        QCOMPARE(card.choiceLabel()->text(), QString());
    }

    void optionsCardEqualValuesAndLateOptions()
    {
        OptionsSettingCard card({QStringLiteral("First"), QStringLiteral("Twin")}, {5, 5}, QIcon(),
                                QStringLiteral("Options"));
        card.addOption(QStringLiteral("Other"), 6);
        // The card starts at 5, so setting 5 directly would be no change. Going through 6 makes
        // the next call a real one that has to update the buttons.
        card.setValue(6);
        card.setValue(5);
        const QList<QAbstractButton *> buttons = card.buttonGroup()->buttons();
        QVERIFY(buttons.at(0)->isChecked());
        // Both options hold 5, so both are checked; the label takes the text of the first match.
        QVERIFY(buttons.at(1)->isChecked());
        QCOMPARE(card.choiceLabel()->text(), QStringLiteral("First"));

        OptionsSettingCard late(QIcon(), QStringLiteral("Late"));
        late.setValue(3);
        // The value 3 was set while there were no options. An option that matches it later is not
        // selected, and the value stays 3. An option picks itself only while the value is still
        // invalid.
        late.addOption(QStringLiteral("Three"), 3);
        QVERIFY(!late.buttonGroup()->buttons().at(0)->isChecked());
        QCOMPARE(late.choiceLabel()->text(), QString());
        QCOMPARE(late.value(), QVariant(3));
    }

    void bindersKeepCardAndItemInStep_data()
    {
        QTest::addColumn<QString>("binder");
        QTest::addColumn<QString>("step");
        // Three binders times six steps give 18 rows. The "initial" step has no branch of its own:
        // the checks made right after binding are its whole content.
        for (const char *binder : {"switch", "range", "options"})
            for (const char *step : {"initial", "user change", "item change", "pre-blocked card", "item destroyed",
                                     "card destroyed"})
                QTest::addRow("%s %s", binder, step) << binder << step;
    }
    void bindersKeepCardAndItemInStep()
    {
        QFETCH(QString, binder);
        QFETCH(QString, step);
        const bool isSwitch = binder == QLatin1String("switch");
        const bool isOptions = binder == QLatin1String("options");
        const bool isRange = !isSwitch && !isOptions;
        ConfigItem *item = nullptr;
        if (isSwitch)
            item = new ConfigItem(QStringLiteral("Test"), QStringLiteral("Switch"), true);
        else if (isOptions)
            item = new OptionsConfigItem(QStringLiteral("Test"), QStringLiteral("Options"), 2, {1, 2, 3});
        else
            item = new RangeConfigItem(QStringLiteral("Test"), QStringLiteral("Range"), 12, 10, 20);
        // Item and card have separate owners so that a step can destroy either one first. At the
        // end of the test locals go in reverse order: the signal spy, then the card, then the
        // item.
        std::unique_ptr<ConfigItem> itemOwner(item);
        std::unique_ptr<QWidget> cardOwner;
        SwitchSettingCard *switchCard = nullptr;
        RangeSettingCard *rangeCard = nullptr;
        OptionsSettingCard *optionsCard = nullptr;
        // Each branch sets the typed pointer and the owner in one expression. Just one of the
        // three typed pointers is non-null, and the code further down picks it by the same flags.
        if (isSwitch)
            cardOwner.reset(switchCard = new SwitchSettingCard(QIcon(), QStringLiteral("Switch")));
        else if (isOptions)
            cardOwner.reset(optionsCard = new OptionsSettingCard({QStringLiteral("A"), QStringLiteral("B"),
                                                                  QStringLiteral("C")},
                                                                 {1, 2, 3}, QIcon(), QStringLiteral("Options")));
        else
            cardOwner.reset(rangeCard = new RangeSettingCard(QIcon(), QStringLiteral("Range")));
        // Created before the binding, so a write from the card into the item during binding would
        // be counted.
        QSignalSpy itemValues(item, &ConfigItem::valueChanged);
        const auto cardValue = [&]() -> QVariant {
            if (isSwitch)
                return QVariant(switchCard->isChecked());
            if (isOptions)
                return optionsCard->value();
            return QVariant(rangeCard->value());
        };
        std::unique_ptr<QSignalSpy> cardSignals;
        if (isSwitch)
            cardSignals.reset(new QSignalSpy(switchCard, &SwitchSettingCard::checkedChanged));
        else if (isOptions)
            cardSignals.reset(new QSignalSpy(optionsCard, &OptionsSettingCard::valueChanged));
        else
            cardSignals.reset(new QSignalSpy(rangeCard, &RangeSettingCard::valueChanged));

        if (isSwitch)
            bindSwitchSettingCard(switchCard, item);
        else if (isOptions)
            bindOptionsSettingCard(optionsCard, static_cast<OptionsConfigItem *>(item));
        else
            bindRangeSettingCard(rangeCard, static_cast<RangeConfigItem *>(item));
        // Binding writes nothing back into the item.
        QCOMPARE(itemValues.count(), 0);
        // The items start at true, 2 and 12. Binding has to carry these values over to the card,
        // the item being the source at that moment.
        QCOMPARE(cardValue(), item->value());
        if (isRange) {
            QCOMPARE(rangeCard->minimum(), 10);
            QCOMPARE(rangeCard->maximum(), 20);
            QCOMPARE(rangeCard->valueLabel()->text(), QStringLiteral("12"));
        }
        // Taking over the item's value may itself have made the card emit; clearing leaves only
        // what the step causes.
        cardSignals->clear();
        // Differs from the start value in each case: true to false, 2 to 3, 12 to 15. An equal
        // value would emit nothing and the counts below would mean little.
        const QVariant other = isSwitch ? QVariant(false) : (isOptions ? QVariant(3) : QVariant(15));

        if (step == QLatin1String("user change")) {
            if (isSwitch)
                switchCard->switchButton()->setChecked(false);
            else if (isOptions)
                optionsCard->buttonGroup()->buttons().at(2)->click();
            else
                rangeCard->slider()->setValue(15);
            // One action by the user gives one signal from the card and one from the item. A
            // second one on either side would mean that the item's change was sent back as a new
            // change.
            QCOMPARE(cardSignals->count(), 1);
            QCOMPARE(itemValues.count(), 1);
            QCOMPARE(item->value(), other);
        } else if (step == QLatin1String("item change")) {
            item->setValue(other);
            // When the item leads, the card follows silently. If it emitted, the binder would take
            // that for a user change and write to the item again.
            QCOMPARE(cardSignals->count(), 0);
            QCOMPARE(cardValue(), other);
            if (isOptions) {
                QCOMPARE(optionsCard->choiceLabel()->text(), QStringLiteral("C"));
                // An unknown value comes back as the first option.
                item->setValue(99);
                QCOMPARE(optionsCard->value(), QVariant(1));
                QVERIFY(optionsCard->buttonGroup()->buttons().at(0)->isChecked());
            }
            if (isRange) {
                QCOMPARE(rangeCard->valueLabel()->text(), QStringLiteral("15"));
                // A value the item corrects comes back to the card corrected.
                rangeCard->slider()->setMaximum(100);
                // The slider now allows 90, so the value gets as far as the item, whose own range
                // ends at 20. The item stores 20, and that goes back to the card although the card
                // itself had accepted 90.
                rangeCard->slider()->setValue(90);
                QCOMPARE(item->value(), QVariant(20));
                QCOMPARE(rangeCard->value(), 20);
            }
        } else if (step == QLatin1String("pre-blocked card")) {
            cardOwner->blockSignals(true);
            item->setValue(other);
            // The card was blocked before the change and must still be blocked after it. A binder
            // that blocks signals while updating has to restore the earlier state and not simply
            // unblock.
            QVERIFY(cardOwner->signalsBlocked());
            QCOMPARE(cardValue(), other);
        } else if (step == QLatin1String("item destroyed")) {
            // With the item gone the card has to work on by itself: it still takes the value and
            // emits once, and nothing may reach the destroyed item.
            itemOwner.reset();
            if (isSwitch)
                switchCard->setChecked(false);
            else if (isOptions)
                optionsCard->setValue(3);
            else
                rangeCard->setValue(15);
            QCOMPARE(cardSignals->count(), 1);
            QCOMPARE(cardValue(), other);
        } else if (step == QLatin1String("card destroyed")) {
            // The spy watches the card, so it is released first. The item's change afterwards must
            // not touch the deleted card.
            cardSignals.reset();
            cardOwner.reset();
            item->setValue(other);
            QCOMPARE(item->value(), other);
        }
    }

    void bindersIgnoreNullArguments()
    {
        ConfigItem item(QStringLiteral("Test"), QStringLiteral("Null"), true);
        SwitchSettingCard card(QIcon(), QStringLiteral("Switch"));
        // Binding with a null on either side does nothing at all, so the item and the card that
        // were passed separately stay unconnected.
        bindSwitchSettingCard(nullptr, &item);
        bindSwitchSettingCard(&card, nullptr);
        bindRangeSettingCard(nullptr, nullptr);
        item.setValue(false);
        QVERIFY(!card.isChecked());
        // This is the telling half: the card goes to true and the item keeps false, so no link was
        // made by the calls above.
        card.setChecked(true);
        QCOMPARE(item.value(), QVariant(false));
    }

    void comboCardFillsFromItsItem_data()
    {
        QTest::addColumn<bool>("acrylic");
        QTest::newRow("plain") << false;
        QTest::newRow("acrylic") << true;
    }
    void comboCardFillsFromItsItem()
    {
        QFETCH(bool, acrylic);
        OptionsConfigItem item(QStringLiteral("Look"), QStringLiteral("Mode"), 2, {1, 2});
        // Starts recording before the card exists, so that anything the card writes into the item
        // while filling its entries would show up in the log.
        LumoraQt::test::SignalRecorder itemLog;
        itemLog.recordAll(&item);
        SettingComboCard made = settingMakeComboCard(
            acrylic, &item, {QStringLiteral("One"), QStringLiteral("Two"), QStringLiteral("Three")});
        // Three texts over two options: two entries; filling wrote nothing into the item.
        QCOMPARE(made.comboBox->count(), 2);
        QCOMPARE(made.comboBox->itemData(0), QVariant(1));
        QCOMPARE(made.comboBox->itemText(1), QStringLiteral("Two"));
        QCOMPARE(made.comboBox->currentIndex(), 1);
        QCOMPARE(made.configItem(), &item);
        QCOMPARE(item.value(), QVariant(2));
        QVERIFY(itemLog.emissions().isEmpty());
        // The acrylic variant reports the same name as the plain one, so both rows expect the same
        // text here.
        QCOMPARE(made.card->property("lqw").toString(), QStringLiteral("ComboBoxSettingCard"));
        QCOMPARE(made.card->actionLayout()->indexOf(made.comboBox), 0);
    }

    void comboCardTable_data()
    {
        QTest::addColumn<bool>("acrylic");
        QTest::addColumn<QString>("step");
        // Its meaning depends on the step: for "choose" it is the index of an entry, for "item"
        // and "card" it is a value of the item. So 1 picks the second entry in one row and means
        // option 1 in another.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("index");
        QTest::addColumn<QVariant>("itemValue");
        QTest::addColumn<QStringList>("log");
        for (const bool acrylic : {false, true}) {
            const char *kind = acrylic ? "acrylic" : "plain";
            // The recorder connects after the card, so it hears a signal only once the card's
            // own slot on it returned: the item's change shows before the index change that
            // caused it. What counts is that each signal comes once and the card emits none.
            // The item holds 3, which has no entry (two texts over three options).
            QTest::addRow("%s: start without entry", kind)
                << acrylic << QStringLiteral("none") << QVariant() << -1 << QVariant(3) << QStringList();
            // Index 1 is the entry for option 2, so the item goes from 3 to 2. The item's signal
            // comes before the index signal, because the card writes the item from its slot on the
            // index change.
            QTest::addRow("%s: choosing an entry writes the item", kind)
                << acrylic << QStringLiteral("choose") << QVariant(1) << 1 << QVariant(2)
                << QStringList{QStringLiteral("combo.placeholderTextChanged"), QStringLiteral("combo.currentTextChanged"),
                               QStringLiteral("item.valueChanged"), QStringLiteral("combo.currentIndexChanged")};
            // Here the order turns round: the card's slot on the item's change runs first and
            // moves the combo box, so the combo signals are all recorded before the item's own.
            QTest::addRow("%s: an outside change selects its entry", kind)
                << acrylic << QStringLiteral("item") << QVariant(1) << 0 << QVariant(1)
                << QStringList{QStringLiteral("combo.placeholderTextChanged"), QStringLiteral("combo.currentTextChanged"),
                               QStringLiteral("combo.currentIndexChanged"), QStringLiteral("item.valueChanged")};
            QTest::addRow("%s: the card's setValue selects and writes", kind)
                << acrylic << QStringLiteral("card") << QVariant(2) << 1 << QVariant(2)
                << QStringList{QStringLiteral("combo.placeholderTextChanged"), QStringLiteral("combo.currentTextChanged"),
                               QStringLiteral("item.valueChanged"), QStringLiteral("combo.currentIndexChanged")};
            // There is no entry for 7, so the card neither moves the selection nor writes the
            // item: the index stays at -1, the item at 3 and the log empty.
            QTest::addRow("%s: the card ignores a value without entry", kind)
                << acrylic << QStringLiteral("card") << QVariant(7) << -1 << QVariant(3) << QStringList();
        }
    }
    void comboCardTable()
    {
        QFETCH(bool, acrylic);
        QFETCH(QString, step);
        QFETCH(QVariant, value);
        QFETCH(int, index);
        QFETCH(QVariant, itemValue);
        QFETCH(QStringList, log);
        OptionsConfigItem item(QStringLiteral("Look"), QStringLiteral("Mode"), 3, {1, 2, 3});
        SettingComboCard made = settingMakeComboCard(acrylic, &item, {QStringLiteral("One"), QStringLiteral("Two")});
        QCOMPARE(made.comboBox->count(), 2);
        // The item holds 3 but only options 1 and 2 got a text, so nothing is selected. Each step
        // therefore starts from "no entry".
        QCOMPARE(made.comboBox->currentIndex(), -1);
        LumoraQt::test::SignalRecorder recorder;
        // Recording starts after construction, so signals from filling the card are not in the
        // log. The card is recorded as well, to prove that it emits nothing of its own.
        recorder.recordAll(made.comboBox);
        recorder.recordAll(made.card.get());
        recorder.recordAll(&item);
        if (step == QStringLiteral("choose"))
            made.comboBox->setCurrentIndex(value.toInt());
        else if (step == QStringLiteral("item"))
            item.setValue(value);
        else if (step == QStringLiteral("card"))
            made.setValue(value);
        QStringList names;
        for (const auto &emission : recorder.emissions()) {
            // Senders are told apart by address. Anything that is neither the item nor the combo
            // box is named as the card, and no expected log contains such a name.
            const QString who = emission.sender == &item ? QStringLiteral("item")
                                : emission.sender == made.comboBox ? QStringLiteral("combo")
                                                                   : QStringLiteral("card");
            names << who + QLatin1Char('.') + QString::fromLatin1(emission.signal);
        }
        // Compares names and order at once, and on failure prints the whole recorded sequence.
        QVERIFY2(names == log, qPrintable(names.join(QLatin1Char(' '))));
        QCOMPARE(made.comboBox->currentIndex(), index);
        QCOMPARE(item.value(), itemValue);
    }

    void comboCardOutsideValueWithoutEntryKeepsTheSelection()
    {
        OptionsConfigItem item(QStringLiteral("Look"), QStringLiteral("Mode"), 1, {1, 2, 3});
        ComboBoxSettingCard card(&item, QIcon(), QStringLiteral("Mode"), QString(),
                                 {QStringLiteral("One"), QStringLiteral("Two")});
        QCOMPARE(card.comboBox()->currentIndex(), 0);
        QSignalSpy indexSpy(card.comboBox(), &ComboBox::currentIndexChanged);
        // 3 is a valid option that has no text and so no entry. The item keeps it, while the combo
        // box stays at index 0 without a signal; selection and item may thus differ after an
        // outside change.
        item.setValue(3);
        QCOMPARE(item.value(), QVariant(3));
        QCOMPARE(card.comboBox()->currentIndex(), 0);
        QCOMPARE(indexSpy.count(), 0);
    }

    void comboCardOutlivesItsItem()
    {
        auto *item = new OptionsConfigItem(QStringLiteral("Look"), QStringLiteral("Mode"), 1, {1, 2});
        ComboBoxSettingCard card(item, QIcon(), QStringLiteral("Mode"), QString(),
                                 {QStringLiteral("One"), QStringLiteral("Two")});
        delete item;
        // The card does not own the item and notices its end: the getter returns null and not a
        // dangling pointer.
        QCOMPARE(card.configItem(), nullptr);
        // Choosing and setting go on without the item (ASan watches for a write through it).
        card.comboBox()->setCurrentIndex(1);
        // Looking up a value needs only the entries, which keep their data in the combo box, so 1
        // is still found at index 0 after the item is gone.
        card.setValue(1);
        QCOMPARE(card.comboBox()->currentIndex(), 0);
    }

    void comboCardWithoutItem()
    {
        AcrylicComboBoxSettingCard card(nullptr, QIcon(), QStringLiteral("Mode"), QString(), {QStringLiteral("One")});
        // Entries pair a text with an option of the item. Without an item there are no options, so
        // the one text given produces no entry.
        QCOMPARE(card.comboBox()->count(), 0);
        QCOMPARE(card.configItem(), nullptr);
        // Even the text itself is no usable value here, as there is no entry to match it; the call
        // passes without effect and the index stays at -1.
        card.setValue(QStringLiteral("One"));
        QCOMPARE(card.comboBox()->currentIndex(), -1);
        QCOMPARE(card.property("lqw").toString(), QStringLiteral("ComboBoxSettingCard"));
    }
};

// As the class with Q_OBJECT is defined in this source file, its generated code has to be included
// after the definition.
TMSL_TEST_MAIN(TstSettingCard)
#include "tst_setting_card.moc"
