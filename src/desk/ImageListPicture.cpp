/*
 * A fixed-size widget that paints one index of a TImageList at its origin. It does not own the
 * list. Setting a list resizes the widget to the list's image size, and a left-button release
 * inside the widget emits Clicked.
 */
#include "desk/ImageListPicture.h"

#include "desk/ImageList.h"

#include <QMouseEvent>
#include <QPainter>

TImageListPicture::TImageListPicture(QWidget* parent) : QWidget(parent) {
    setFixedSize(32, 32);
}

void TImageListPicture::SetImageList(const TImageList* list) {
    FImageList = list;
    if (list)
        setFixedSize(list->Size());
    update();
}

void TImageListPicture::SetImageIndex(int index) {
    FImageIndex = index;
    update();
}

void TImageListPicture::paintEvent(QPaintEvent*) {
    // Until a list is set, nothing is painted and the widget keeps its 32 x 32 size.
    if (!FImageList)
        return;
    QPainter p(this);
    FImageList->Draw(p, 0, 0, FImageIndex);
}

void TImageListPicture::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // A press that is dragged off the widget before release does not count as a click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit Clicked();
}
