/*
 * Lets the user edit a list of folder paths shown as clickable cards, without touching the folders
 * on disk. ClickableWindow turns mouse events into hover and press states and a clicked signal,
 * and the two card types paint over its background. A click on the add card leads to the folder
 * chooser, a click on a folder card to a confirming Dialog whose yesSignal removes the card.
 * m_folderPaths and m_folderCards run in parallel, so both have to change together and in the same
 * order. Done compares the paths with the starting ones, emits folderChanged if they differ and
 * closes.
 */
#include "kit/dialog/folder_list_dialog.h"

#include "kit/dialog/dialog.h"
#include "kit/scroll/scroll_area.h"
#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include <algorithm>

namespace LumoraQt {

namespace {

bool folderListDark()
{
    return ThemeManager::instance()->effectiveTheme() == Theme::Dark;
}

// The theme is read at the moment of the call, so a card that stores the result keeps the colour
// of the theme it was created under.
QPixmap folderListImage(const QString &name, int size)
{
    const QPixmap picture(QStringLiteral(":/qlumorawidgets/images/folder_list_dialog/%1_%2.png")
                              .arg(name, folderListDark() ? QStringLiteral("white") : QStringLiteral("black")));
    // A picture that did not load is handed back null; the cards then simply draw no mark.
    if (picture.isNull())
        return picture;
    return picture.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

QFont folderCardFont(int pointSize, int weight)
{
    // Where the family is not installed the font database picks a replacement.
    QFont font(QStringLiteral("Microsoft YaHei"));
    font.setPointSize(pointSize);
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Returns an empty string when the user cancels, which showFileDialog() takes as no choice.
QString folderListPlatformChooser(QWidget *parent, const QString &caption, const QString &directory)
{
    return QFileDialog::getExistingDirectory(parent, caption, directory, QFileDialog::ShowDirsOnly);
}

} // namespace

// --- ClickableWindow ---

ClickableWindow::ClickableWindow(QWidget *parent)
    : QWidget(parent)
{
    setAttribute(Qt::WA_TranslucentBackground);
    // Frameless, but still a child: the window type bits stay those of a widget.
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    setFixedSize(292, 72);
}

// QWidget's own handler is not called: it would ignore the press and let it travel on to the
// parent.
void ClickableWindow::mousePressEvent(QMouseEvent *)
{
    m_pressed = true;
    update();
}

// The pressed state is cleared before the signal because a receiver may run an event loop, as both
// the chooser and the delete question do, and the card has to look released meanwhile. Other
// buttons change the look but emit nothing.
void ClickableWindow::mouseReleaseEvent(QMouseEvent *event)
{
    m_pressed = false;
    update();
    if (event->button() == Qt::LeftButton)
        Q_EMIT clicked();
}

void ClickableWindow::enterEvent(QEnterEvent *)
{
    m_entered = true;
    update();
}

void ClickableWindow::leaveEvent(QEvent *)
{
    m_entered = false;
    update();
}

void ClickableWindow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const bool dark = folderListDark();
    const QColor base = dark ? QColor(51, 51, 51) : QColor(204, 204, 204);
    // This return comes before the pressed test, so the pressed fill appears only while the
    // pointer is over the card.
    if (!m_entered) {
        painter.setBrush(base);
        painter.drawRoundedRect(QRectF(0, 0, width(), height()), 4, 4);
        return;
    }
    painter.setPen(QPen(base, 2));
    painter.setBrush(Qt::NoBrush);
    // Inset by half the pen's width, the 2 pixel frame covers pixels 0 to 2 and is not cut off at
    // the edge; the plain hover fill starts right inside it.
    painter.drawRect(QRectF(1, 1, width() - 2, height() - 2));
    painter.setPen(Qt::NoPen);
    if (m_pressed) {
        painter.setBrush(QColor(153, 153, 153));
        painter.drawRoundedRect(QRectF(5, 1, width() - 10, height() - 2), 2, 2);
    } else {
        painter.setBrush(dark ? QColor(24, 24, 24) : QColor(230, 230, 230));
        painter.drawRect(QRectF(2, 2, width() - 4, height() - 4));
    }
}

// --- FolderCard ---

FolderCard::FolderCard(const QString &folderPath, QWidget *parent)
    : ClickableWindow(parent)
    , m_folderPath(folderPath)
    , m_folderName(QFileInfo(folderPath).fileName())
    , m_closeMark(folderListImage(QStringLiteral("Close"), 12))
{
}

// The name is the part of the path after the last slash: "/data/photos" gives "photos", while "/"
// gives an empty name. At the fixed width of 292 it gets 244 pixels, so from x = 10 it ends at
// 254, short of the close mark at 268.
QString FolderCard::elidedName(int pointSize) const
{
    return QFontMetrics(folderCardFont(pointSize, 700)).elidedText(m_folderName, Qt::ElideRight, width() - 48);
}

QString FolderCard::elidedPath(int pointSize) const
{
    // Measured with the same font drawText() uses; a different size or weight would elide at the
    // wrong place.
    return QFontMetrics(folderCardFont(pointSize, 400)).elidedText(m_folderPath, Qt::ElideRight, width() - 24);
}

void FolderCard::drawText(QPainter *painter, int nameX, int namePointSize, int pathX, int pathPointSize)
{
    // Drawn as plain strings: a folder named "<b>x</b>" shows exactly that.
    painter->setFont(folderCardFont(namePointSize, 700));
    // Here 30 is the text's baseline, whereas the path below is placed by a rectangle whose top is
    // 37.
    painter->drawText(nameX, 30, elidedName(namePointSize));
    painter->setFont(folderCardFont(pathPointSize, 400));
    painter->drawText(QRect(pathX, 37, width() - 16, 18), Qt::AlignLeft, elidedPath(pathPointSize));
}

void FolderCard::paintEvent(QPaintEvent *event)
{
    // The base class opens and ends its own painter on this widget, so it has to finish before the
    // next one starts. Its background would also cover the text if it ran later.
    ClickableWindow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(folderListDark() ? Qt::white : Qt::black);
    if (!isPressed()) {
        drawText(&painter, 10, 9, 10, 8);
        painter.drawPixmap(width() - 24, 20, m_closeMark);
    } else {
        // While pressed, the text is one point smaller and 2 pixels further in, and the mark moves
        // 2 pixels left and up.
        drawText(&painter, 12, 8, 12, 7);
        painter.drawPixmap(width() - 26, 18, m_closeMark);
    }
}

// --- AddFolderCard ---

AddFolderCard::AddFolderCard(QWidget *parent)
    : ClickableWindow(parent)
    , m_plusMark(folderListImage(QStringLiteral("Add"), 22))
{
}

void AddFolderCard::paintEvent(QPaintEvent *event)
{
    ClickableWindow::paintEvent(event);
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The mark shrinks by 4 pixels and is centred again: a 22 pixel wide one sits at x = 135, and
    // at 137 with 18 pixels when pressed.
    const int w = isPressed() ? m_plusMark.width() - 4 : m_plusMark.width();
    const int h = isPressed() ? m_plusMark.height() - 4 : m_plusMark.height();
    painter.drawPixmap(int(width() / 2.0 - w / 2.0), int(height() / 2.0 - h / 2.0), w, h, m_plusMark);
}

// --- FolderListDialog ---

FolderListDialog::FolderListDialog(const QList<QString> &folderPaths, const QString &title, const QString &content,
                                   QWidget *parent)
    : MaskDialogBase(parent)
    , m_title(title)
    , m_content(content)
    , m_startingPaths(folderPaths)
    , m_folderPaths(folderPaths)
    , m_chooser(&folderListPlatformChooser)
{
    m_vBoxLayout = new QVBoxLayout(widget());
    m_titleLabel = new QLabel(title, widget());
    m_titleLabel->setTextFormat(Qt::PlainText);
    m_contentLabel = new QLabel(content, widget());
    m_contentLabel->setTextFormat(Qt::PlainText);
    auto *area = new SingleDirectionScrollArea(Qt::Vertical, widget());
    m_scrollArea = area;
    // Has to exist before the cards, which are created as its children.
    m_scrollWidget = new QWidget(area);
    m_completeButton = new QPushButton(tr("Done"), widget());
    m_addFolderCard = new AddFolderCard(m_scrollWidget);
    for (const QString &path : folderPaths)
        m_folderCards.append(createFolderCard(path));
    initWidget();
}

// An empty chooser brings the platform's folder dialog back, so m_chooser can be called without a
// test.
void FolderListDialog::setFolderChooser(FolderChooser chooser)
{
    m_chooser = chooser ? std::move(chooser) : FolderChooser(&folderListPlatformChooser);
}

void FolderListDialog::initWidget()
{
    // Runs first because the widths read next are those adjustSize() sets after the styling.
    setQss();
    // 48 is the layout's two side margins of 24: a title 400 wide asks for 448, while labels up to
    // 304 leave it at 352.
    widget()->setFixedWidth(std::max({352, m_titleLabel->width() + 48, m_contentLabel->width() + 48}));

    // The cast relies on the constructor having created exactly this type; change both together.
    auto *area = static_cast<SingleDirectionScrollArea *>(m_scrollArea);
    area->resize(294, 72);
    area->setFixedWidth(294);
    area->setMaximumHeight(400);
    m_scrollWidget->resize(292, 72);
    m_scrollWidget->setFixedWidth(292);
    area->setViewportMargins(0, 0, 0, 0);
    area->setWidgetResizable(true);
    area->setWidget(m_scrollWidget);
    // The kit's area hides its horizontal overlay bar for good with this policy.
    area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    initLayout();
    connect(m_addFolderCard, &AddFolderCard::clicked, this, &FolderListDialog::showFileDialog);
    connect(m_completeButton, &QPushButton::clicked, this, &FolderListDialog::onButtonClicked);
}

void FolderListDialog::setQss()
{
    m_titleLabel->setObjectName(QStringLiteral("titleLabel"));
    m_contentLabel->setObjectName(QStringLiteral("contentLabel"));
    m_completeButton->setObjectName(QStringLiteral("completeButton"));
    m_scrollWidget->setObjectName(QStringLiteral("scrollWidget"));
    // Names and role are in place before the polishing, so that style rules matching them can
    // apply. The children are polished one by one, and the sizes are taken last, with the final
    // fonts.
    LumoraStyleSheet::setRole(this, QStringLiteral("FolderListDialog"));
    LumoraStyleSheet::polish(this);
    const QList<QWidget *> inner = findChildren<QWidget *>();
    for (QWidget *child : inner)
        LumoraStyleSheet::polish(child);
    m_titleLabel->adjustSize();
    m_contentLabel->adjustSize();
    m_completeButton->adjustSize();
}

void FolderListDialog::initLayout()
{
    m_vBoxLayout->setContentsMargins(24, 24, 24, 24);
    // Ties the panel to its size hint, so it grows and shrinks when adjustWidgetSize() changes the
    // list's height.
    m_vBoxLayout->setSizeConstraint(QLayout::SetFixedSize);
    m_vBoxLayout->setAlignment(Qt::AlignTop);
    m_vBoxLayout->setSpacing(0);

    auto *textLayout = new QVBoxLayout;
    textLayout->setContentsMargins(0, 0, 0, 0);
    textLayout->setSpacing(6);
    textLayout->addWidget(m_titleLabel, 0, Qt::AlignTop);
    textLayout->addWidget(m_contentLabel, 0, Qt::AlignTop);
    m_vBoxLayout->addLayout(textLayout);
    m_vBoxLayout->addSpacing(12);

    auto *scrollRow = new QHBoxLayout;
    scrollRow->setAlignment(Qt::AlignCenter);
    scrollRow->setContentsMargins(4, 0, 4, 0);
    scrollRow->addWidget(m_scrollArea, 1, Qt::AlignCenter);
    m_vBoxLayout->addLayout(scrollRow);
    m_vBoxLayout->addSpacing(24);

    auto *buttonRow = new QHBoxLayout;
    buttonRow->setContentsMargins(0, 0, 0, 0);
    buttonRow->addStretch(1);
    buttonRow->addWidget(m_completeButton, 0, Qt::AlignRight);
    m_vBoxLayout->addLayout(buttonRow);

    m_scrollLayout = new QVBoxLayout(m_scrollWidget);
    m_scrollLayout->setAlignment(Qt::AlignTop);
    m_scrollLayout->setContentsMargins(0, 0, 0, 0);
    m_scrollLayout->setSpacing(8);
    // The add card goes in first and stays on top; folder cards follow in list order.
    m_scrollLayout->addWidget(m_addFolderCard, 0, Qt::AlignTop);
    for (FolderCard *card : std::as_const(m_folderCards))
        m_scrollLayout->addWidget(card, 0, Qt::AlignTop);
    adjustWidgetSize();
}

// Each folder card takes 72 pixels plus a gap of 8, and the add card the last 72: no folders give
// 72, two give 232, four give 392. Five would need 472, so the area stays at 400 and scrolls. Call
// it after m_folderCards has changed.
void FolderListDialog::adjustWidgetSize()
{
    m_scrollArea->setFixedHeight(qMin(400, 80 * int(m_folderCards.size()) + 72));
}

// Only builds and connects the card; the caller puts it into m_folderCards and the layout.
FolderCard *FolderListDialog::createFolderCard(const QString &folderPath)
{
    auto *card = new FolderCard(folderPath, m_scrollWidget);
    connect(card, &FolderCard::clicked, this, [this, card] { showDeleteFolderCardDialog(card); });
    return card;
}

void FolderListDialog::showFileDialog()
{
    const QPointer<FolderListDialog> self(this);
    const QString path = m_chooser(this, tr("Choose folder"), QStringLiteral("./"));
    // The chooser runs its own event loop; the dialog may be gone when it returns.
    if (!self || path.isEmpty() || m_folderPaths.contains(path))
        return;
    FolderCard *card = createFolderCard(path);
    m_scrollLayout->addWidget(card, 0, Qt::AlignTop);
    // A child created after its parent became visible starts hidden.
    card->show();
    m_folderPaths.append(path);
    m_folderCards.append(card);
    adjustWidgetSize();
}

void FolderListDialog::showDeleteFolderCardDialog(FolderCard *card)
{
    const QString content = tr("If you delete the ") + QLatin1Char('"') + card->folderName() + QLatin1Char('"')
                            + tr(" folder and remove it from the list, the folder will no longer appear in the list, "
                                 "but will not be deleted.");
    // The question belongs to the window, not to the card, which may be deleted while the question
    // is open.
    const QPointer<Dialog> question = new Dialog(tr("Are you sure you want to delete the folder?"), content, window());
    // Runs inside exec(), before it returns. With this dialog as the context, the connection ends
    // if the dialog is destroyed.
    connect(question, &Dialog::yesSignal, this, [this, card] { deleteFolderCard(card); });
    question->exec();
    // The question's event loop may have destroyed this dialog, its window or the question.
    delete question.data();
}

void FolderListDialog::deleteFolderCard(FolderCard *card)
{
    const qsizetype index = m_folderCards.indexOf(card);
    // A card that is no longer in the list is left alone; up to here the pointer is only compared.
    if (index < 0)
        return;
    m_scrollLayout->removeWidget(card);
    m_folderCards.removeAt(index);
    // Removed by index rather than by value, as the starting list may hold a path twice: with /a,
    // /b, /a, deleting the third card must drop the third entry.
    m_folderPaths.removeAt(index);
    // The card's own click may still be on the stack.
    card->hide();
    card->deleteLater();
    adjustWidgetSize();
}

void FolderListDialog::onButtonClicked()
{
    QList<QString> before = m_startingPaths;
    QList<QString> after = m_folderPaths;
    // Sorted copies make the order irrelevant: removing /a from /a, /b and adding it again gives
    // /b, /a, which counts as unchanged. The signal still carries the list in its shown order.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    if (before != after) {
        // Disabled first, so that a second click handled by processEvents() cannot enter this
        // method again.
        setEnabled(false);
        const QPointer<FolderListDialog> self(this);
        QCoreApplication::processEvents();
        // A pending event may have deleted the dialog.
        if (!self)
            return;
        Q_EMIT folderChanged(m_folderPaths);
        // So may a receiver of the signal.
        if (!self)
            return;
    }
    // Done closes through reject() even after changes, so a caller learns of them from
    // folderChanged, not from the dialog's result.
    reject();
}

void FolderListDialog::showEvent(QShowEvent *event)
{
    // Undoes the disabling in onButtonClicked(), so a dialog shown again can be used.
    setEnabled(true);
    MaskDialogBase::showEvent(event);
}

} // namespace LumoraQt
