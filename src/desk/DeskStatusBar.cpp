/*
 * Builds the status bar from left to right: a club label fixed at 200 pixels, a flat connection
 * button, and an update label that takes the remaining width. The setters and getters read and
 * write those widgets directly. The constructor sets the connection image once, so ConnectionImage
 * never reports -1 after construction.
 */
#include "desk/DeskStatusBar.h"

#include "desk/DeskImages.h"
#include "desk/ImageList.h"

#include <QLabel>
#include <QToolButton>

TDeskStatusBar::TDeskStatusBar(const TImageList* smallImages, QWidget* parent)
    : QStatusBar(parent), FImages(smallImages) {
    setSizeGripEnabled(true);
    FClub = new QLabel(this);
    FClub->setFixedWidth(200);
    FClub->setContentsMargins(4, 0, 4, 0);
    addWidget(FClub);
    FConnection = new QToolButton(this);
    FConnection->setObjectName(QStringLiteral("dxBarBtnConnection"));
    FConnection->setAutoRaise(true);
    FConnection->setFocusPolicy(Qt::NoFocus);
    FConnection->setIconSize(QSize(16, 16));
    FConnection->setToolTip(tr("Connection"));
    FConnection->setAccessibleName(tr("Connection"));
    addWidget(FConnection);
    FUpdate = new QLabel(this);
    FUpdate->setObjectName(QStringLiteral("lblUpdated"));
    FUpdate->setContentsMargins(4, 0, 4, 0);
    addWidget(FUpdate, 1);
    SetConnectionImage(DeskImage::ConnectionIdle);
}

void TDeskStatusBar::SetUpdateText(const QString& text) {
    FUpdate->setText(text);
}

QString TDeskStatusBar::UpdateText() const {
    return FUpdate->text();
}

void TDeskStatusBar::SetClubName(const QString& name) {
    FClub->setText(name);
}

QString TDeskStatusBar::ClubName() const {
    return FClub->text();
}

void TDeskStatusBar::SetConnectionImage(int index) {
    FConnectionImage = index;
    // Without an image list the button gets an empty icon; the accessible description says busy
    // only for ConnectionBusy and idle for every other index.
    FConnection->setIcon(FImages ? FImages->Icon(index) : QIcon());
    FConnection->setAccessibleDescription(index == DeskImage::ConnectionBusy ? tr("busy")
                                                                             : tr("idle"));
}
