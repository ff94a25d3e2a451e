/*
 * A combo box whose items carry a caption, an icon from an optional TImageList, a void* under
 * DataRole and the image index under ImageRole. While Sorted, items are kept in caption order.
 * AddItem does this by binary-search insertion; after a BeginUpdate/EndUpdate batch, SortItems
 * rebuilds the whole list instead. Keys sent to the closed box and to the open popup both reach
 * TypeAhead. TypeAhead joins the keys into a prefix and selects the first item whose caption
 * starts with it, then emits Change.
 */
#include "desk/KestroComboBoxEx.h"

#include "core/Clock.h"
#include "desk/ImageList.h"

#include <QAbstractItemView>
#include <QKeyEvent>

#include <algorithm>
#include <vector>

namespace {

constexpr int DataRole = Qt::UserRole + 1;
constexpr int ImageRole = Qt::UserRole + 2;
constexpr qint64 TypeAheadPauseMs = 1000;

// Orders captions ignoring case, then breaks ties case-sensitively, so "abc" and "ABC" still have
// a fixed order relative to each other.
int CompareCaptions(const QString& a, const QString& b) {
    const int r = QString::compare(a, b, Qt::CaseInsensitive);
    return r != 0 ? r : QString::compare(a, b, Qt::CaseSensitive);
}

} // namespace

TKestroComboBoxEx::TKestroComboBoxEx(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    // Change is tied to activated, which only user interaction raises, so setCurrentIndex from
    // code stays silent.
    connect(this, &QComboBox::activated, this, [this](int) { emit Change(); });
    // The open list has the keyboard; its own search only moves the
    // highlight. This filter, installed after the popup's own, sees the
    // keys first.
    view()->installEventFilter(this);
}

void TKestroComboBoxEx::SetSorted(bool value) {
    FSorted = value;
    if (FSorted && FUpdateCount == 0)
        SortItems();
}

void TKestroComboBoxEx::BeginUpdate() {
    // Only the outermost BeginUpdate turns painting off; nested calls just raise the count.
    if (FUpdateCount++ == 0)
        setUpdatesEnabled(false);
}

void TKestroComboBoxEx::EndUpdate() {
    // An EndUpdate without a matching BeginUpdate is ignored, so the count never goes below zero.
    if (FUpdateCount <= 0)
        return;
    if (--FUpdateCount > 0)
        return;
    if (FSorted)
        SortItems();
    setUpdatesEnabled(true);
}

int TKestroComboBoxEx::SortedPosition(const QString& caption) const {
    // An upper-bound binary search that relies on the items already being sorted. Because "<= 0"
    // moves past equal captions, a new item goes after existing equals. Inserting "b" into [a, b,
    // c] checks mid 1 ("b", go right), then mid 2 ("c", go left), and returns 2.
    int lo = 0, hi = count();
    while (lo < hi) {
        const int mid = (lo + hi) / 2;
        if (CompareCaptions(itemText(mid), caption) <= 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

int TKestroComboBoxEx::AddItem(const QString& caption, int imageIndex, const void* data) {
    // Inside an update the item is appended; the outermost EndUpdate sorts the whole list once.
    const int index = FSorted && FUpdateCount == 0 ? SortedPosition(caption) : count();
    const QIcon icon = FImages ? FImages->Icon(imageIndex) : QIcon();
    insertItem(index, icon, caption);
    // The pointer is stored as a void* variant and handed back unchanged by ItemData; the combo
    // box does not own what it points to.
    setItemData(index, QVariant::fromValue(const_cast<void*>(data)), DataRole);
    setItemData(index, imageIndex, ImageRole);
    return index;
}

void* TKestroComboBoxEx::ItemData(int index) const {
    if (index < 0 || index >= count())
        return nullptr;
    return itemData(index, DataRole).value<void*>();
}

void TKestroComboBoxEx::SortItems() {
    struct TItem {
        QString Caption;
        QIcon Icon;
        QVariant Data, Image;
    };
    std::vector<TItem> items;
    items.reserve(size_t(count()));
    for (int i = 0; i < count(); ++i)
        items.push_back({itemText(i), itemIcon(i), itemData(i, DataRole), itemData(i, ImageRole)});
    // The current item is remembered by caption and data, because its index moves with the sort.
    const QString current = currentIndex() >= 0 ? itemText(currentIndex()) : QString();
    const QVariant currentData =
        currentIndex() >= 0 ? itemData(currentIndex(), DataRole) : QVariant();
    // A stable sort keeps items with equal captions in their existing relative order.
    std::stable_sort(items.begin(), items.end(), [](const TItem& a, const TItem& b) {
        return CompareCaptions(a.Caption, b.Caption) < 0;
    });
    // Signals are blocked while the list is cleared and refilled, so listeners see no intermediate
    // index changes. The earlier blocking state is restored afterwards.
    const bool blocked = blockSignals(true);
    const int wasCurrent = currentIndex();
    clear();
    int newCurrent = -1;
    for (int i = 0; i < int(items.size()); ++i) {
        const TItem& item = items[size_t(i)];
        addItem(item.Icon, item.Caption);
        setItemData(i, item.Data, DataRole);
        setItemData(i, item.Image, ImageRole);
        // The first item matching both the old caption and the old data becomes current again. If
        // nothing was current before, the index stays -1.
        if (wasCurrent >= 0 && newCurrent < 0 && item.Caption == current &&
            item.Data == currentData)
            newCurrent = i;
    }
    setCurrentIndex(newCurrent);
    blockSignals(blocked);
}

void TKestroComboBoxEx::keyPressEvent(QKeyEvent* event) {
    if (!TypeAhead(event))
        QComboBox::keyPressEvent(event);
}

bool TKestroComboBoxEx::eventFilter(QObject* watched, QEvent* event) {
    if (watched == view() && event->type() == QEvent::KeyPress &&
        TypeAhead(static_cast<QKeyEvent*>(event))) {
        // The highlight of the open list follows the chosen item.
        if (currentIndex() >= 0)
            view()->setCurrentIndex(
                model()->index(currentIndex(), modelColumn(), rootModelIndex()));
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

bool TKestroComboBoxEx::TypeAhead(QKeyEvent* event) {
    const QString text = event->text();
    const bool backspace = event->key() == Qt::Key_Backspace;
    // Ctrl and Alt combinations are left to normal handling even when they produce text.
    const bool printable = !text.isEmpty() && text.at(0).isPrint() &&
                           !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!backspace && !printable)
        return false;
    const qint64 now = TClock::Instance().MonotonicMs();
    // A pause of more than one second starts a new prefix. For example, "a" then "b" 500 ms later
    // searches "ab", but "b" 1.5 s after "a" searches "b".
    if (now - FTickCount > TypeAheadPauseMs)
        FSearchString.clear();
    FTickCount = now;
    if (backspace)
        FSearchString.chop(1);
    else
        FSearchString += text;
    // The key is consumed even when no caption matches, so it never reaches the standard QComboBox
    // key handling.
    event->accept();
    const int n = int(FSearchString.size());
    for (int i = 0; i < count(); ++i) {
        // When Backspace empties the prefix, n is 0, an empty left part equals the empty prefix,
        // and the first item is chosen.
        if (QString::compare(itemText(i).left(n), FSearchString, Qt::CaseInsensitive) == 0) {
            setCurrentIndex(i);
            emit Change();
            return true;
        }
    }
    return true;
}
