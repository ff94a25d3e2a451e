#pragma once

#include <QWidget>

class TImageList;

// Shows one image of an image list, at the list's image size.
class TImageListPicture : public QWidget {
    Q_OBJECT
public:
    explicit TImageListPicture(QWidget* parent = nullptr);

    const TImageList* ImageList() const { return FImageList; }
    // Also takes the list's image size.
    void SetImageList(const TImageList* list);
    int ImageIndex() const { return FImageIndex; }
    void SetImageIndex(int index);

    QSize sizeHint() const override { return size(); }

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const TImageList* FImageList = nullptr;
    int FImageIndex = -1;
};
