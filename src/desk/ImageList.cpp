/*
 * Keeps images of one fixed size in a vector indexed by slot, where a default-constructed (null)
 * pixmap marks an empty slot. Set and AddStrip fill slots and grow the vector as needed. Pixmap,
 * Icon and Draw each go through HasImage, so an empty or out-of-range index gives a null pixmap,
 * an empty icon or no drawing.
 */
#include "desk/ImageList.h"

#include <QImage>
#include <QPainter>

TImageList::TImageList(int width, int height) : FWidth(width), FHeight(height) {}

bool TImageList::HasImage(int index) const {
    return index >= 0 && index < Count() && !FImages[size_t(index)].isNull();
}

void TImageList::Clear() {
    FImages.clear();
}

void TImageList::Set(int index, const QPixmap& pixmap) {
    // A negative index is ignored rather than stored.
    if (index < 0)
        return;
    if (index >= Count())
        FImages.resize(size_t(index) + 1);
    // A pixmap of another size is stretched to exactly the list's size without keeping its aspect
    // ratio, so every stored image matches Width x Height; a 32 x 32 pixmap in a 21 x 14 list is
    // squeezed to 21 x 14.
    FImages[size_t(index)] = pixmap.size() == Size() ? pixmap
                                                     : pixmap.scaled(Size(), Qt::IgnoreAspectRatio,
                                                                     Qt::SmoothTransformation);
}

int TImageList::AddStrip(const QImage& strip) {
    if (strip.isNull() || FWidth <= 0 || FHeight <= 0)
        return 0;
    // Integer division drops any remainder: a 100-pixel strip in a 21-wide list gives 4 images,
    // and the last 16 columns are ignored.
    const int n = strip.width() / FWidth;
    const int first = Count();
    FImages.resize(size_t(first + n));
    for (int i = 0; i < n; ++i) {
        // A strip taller than the list is cut at the top rows, as a list of
        // fixed image height takes them.
        const QImage tile = strip.copy(i * FWidth, 0, FWidth, FHeight);
        FImages[size_t(first + i)] = QPixmap::fromImage(tile);
    }
    return n;
}

const QPixmap& TImageList::Pixmap(int index) const {
    static const QPixmap none;
    return HasImage(index) ? FImages[size_t(index)] : none;
}

QIcon TImageList::Icon(int index) const {
    return HasImage(index) ? QIcon(FImages[size_t(index)]) : QIcon();
}

void TImageList::Draw(QPainter& painter, int x, int y, int index) const {
    if (HasImage(index))
        painter.drawPixmap(x, y, FImages[size_t(index)]);
}
