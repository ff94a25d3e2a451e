#pragma once

#include <QIcon>
#include <QPixmap>
#include <QSize>

#include <vector>

class QImage;
class QPainter;

// Images of one size addressed by index, as the desk's image lists are: an
// index without an image draws nothing, so a caller never has to check.
class TImageList {
public:
    TImageList(int width, int height);

    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    QSize Size() const { return {FWidth, FHeight}; }
    // One past the highest index that may hold an image.
    int Count() const { return int(FImages.size()); }
    bool HasImage(int index) const;

    void Clear();
    // Puts an image at `index`, scaled to the list's size when it differs.
    void Set(int index, const QPixmap& pixmap);
    // Cuts a strip into images of the list's size, left to right, appended
    // after the last index; a rest narrower than one image is dropped.
    // Returns how many images were added.
    int AddStrip(const QImage& strip);

    // A null pixmap for an index without an image.
    const QPixmap& Pixmap(int index) const;
    QIcon Icon(int index) const;
    void Draw(QPainter& painter, int x, int y, int index) const;

private:
    int FWidth;
    int FHeight;
    std::vector<QPixmap> FImages;
};
