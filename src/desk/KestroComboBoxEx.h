#pragma once

#include <QComboBox>
#include <QString>

class TImageList;

// A drop-down list of captions with images and data, with a type-ahead
// search: characters typed within a second of each other form a prefix, and
// the first item whose caption starts with it (ignoring case) is chosen.
class TKestroComboBoxEx : public QComboBox {
    Q_OBJECT
public:
    explicit TKestroComboBoxEx(QWidget* parent = nullptr);

    // Sorting by caption; on at creation. Switching it on sorts at once.
    bool Sorted() const { return FSorted; }
    void SetSorted(bool value);
    // Suspends sorting and repainting while the items are filled; the
    // outermost EndUpdate sorts once (when Sorted) and repaints.
    void BeginUpdate();
    void EndUpdate();

    void SetImages(const TImageList* images) { FImages = images; }
    const TImageList* Images() const { return FImages; }
    // Adds an item (image -1 for none), in sorted place when Sorted and not
    // inside an update; returns its index.
    int AddItem(const QString& caption, int imageIndex, const void* data);
    // nullptr for an item without data or an index outside the list.
    void* ItemData(int index) const;
    template <class T> T* ItemObject(int index) const { return static_cast<T*>(ItemData(index)); }
    int ItemIndex() const { return currentIndex(); }
    void SetItemIndex(int index) { setCurrentIndex(index); }

    const QString& SearchString() const { return FSearchString; }

signals:
    // The operator chose an item, from the list or by typing. Setting the
    // index from code does not raise it.
    void Change();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // Typing into the open list searches as typing into the closed box does.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The type-ahead search for a key; false for a key it does not take.
    bool TypeAhead(QKeyEvent* event);
    void SortItems();
    int SortedPosition(const QString& caption) const;

    QString FSearchString;
    qint64 FTickCount = 0;
    bool FSorted = true;
    int FUpdateCount = 0;
    const TImageList* FImages = nullptr;
};
