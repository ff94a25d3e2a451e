/*
 * Builds a fixed-height warning bar: an image from the small image list, a bold text label that
 * takes the spare width, and Retry and Details buttons at the right. The bar starts hidden;
 * ShowWarning puts in the text and shows it. Clicks on the two buttons are forwarded to the bar's
 * Retry and Details signals, and paintEvent draws the bar's own pink fill and red border behind
 * its children.
 */
#include "desk/WarningBar.h"

#include "desk/DeskImages.h"
#include "desk/ImageListPicture.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

TWarningBar::TWarningBar(const TImageList* smallImages, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlWarning"));
    setFixedHeight(29);
    FPicture = new TImageListPicture(this);
    FPicture->SetImageList(smallImages);
    FPicture->SetImageIndex(DeskImage::Warning);
    FLabel = new QLabel(tr("information"), this);
    FLabel->setObjectName(QStringLiteral("lblWarning"));
    QFont bold = FLabel->font();
    bold.setBold(true);
    FLabel->setFont(bold);
    FRetry = new QPushButton(tr("Retry"), this);
    FRetry->setObjectName(QStringLiteral("btnWarningSubmit"));
    FDetails = new QPushButton(tr("Details"), this);
    FDetails->setObjectName(QStringLiteral("btnWarningDetails"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 6, 2);
    layout->setSpacing(8);
    layout->addWidget(FPicture);
    // Stretch factor 1 gives all spare width to the label, so long messages push nothing off and
    // the buttons stay right-aligned.
    layout->addWidget(FLabel, 1);
    layout->addWidget(FRetry);
    layout->addWidget(FDetails);
    connect(FRetry, &QPushButton::clicked, this, &TWarningBar::Retry);
    connect(FDetails, &QPushButton::clicked, this, &TWarningBar::Details);
    // Hidden from the start, so the bar takes no room in its parent's layout until ShowWarning is
    // called.
    hide();
}

void TWarningBar::ShowWarning(const QString& text) {
    FLabel->setText(text);
    show();
}

void TWarningBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setPen(QColor(0xE2, 0x65, 0x66));
    p.setBrush(QColor(0xF8, 0xD4, 0xD4));
    // The rectangle is shrunk by one pixel at the right and bottom because a one-pixel pen on
    // rect() would put those edges just outside the widget; for a 200 by 29 bar the border runs
    // from 0 to 199 and 0 to 28.
    p.drawRect(rect().adjusted(0, 0, -1, -1));
}
