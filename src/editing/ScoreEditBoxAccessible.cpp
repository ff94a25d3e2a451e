// Assistive tools see the score box as a group of its name lines and set
// cells, each named by what is drawn there; the in-place editor is there
// too, as the line edit it is.
#include "editing/ScoreEditBox.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QLineEdit>
#include <QPointer>

namespace {

// Uses the box's own translation context, so these strings are translated together with the box's
// texts.
QString Tr(const char* text) {
    return QCoreApplication::translate("TScoreEditBox", text);
}

// An item is a name line (side, line) or a cell (set, row), identified by
// a key that stays the same while the layout keeps it.
struct TItem {
    bool IsCell = false;
    int A = 0; // side or set
    int B = 0; // line or row

    int Key() const { return (IsCell ? 1000 : 100) + A * 10 + B; }
    // Reverses Key: 1032 is a cell, and the remaining 32 gives A 3 and B 2; 121 is not a cell, and
    // the remaining 21 gives A 2 and B 1.
    static TItem FromKey(int key) {
        TItem item;
        item.IsCell = key >= 1000;
        const int rest = key - (item.IsCell ? 1000 : 100);
        item.A = rest / 10;
        item.B = rest % 10;
        return item;
    }
};

// The order is side 1's name lines, then side 2's (only while names are shown), then each set's
// rows 1 and 2, plus row 3 while the tie-break row is on. It is rebuilt on every call, so
// positions follow layout changes at once.
QList<TItem> ItemsOf(const TScoreEditBox* box) {
    QList<TItem> items;
    if (box->ShowNames()) {
        for (int side = 1; side <= 2; ++side) {
            const int lines = int(box->NameLines(side).size());
            for (int line = 1; line <= lines; ++line)
                items.append({false, side, line});
        }
    }
    for (int s = 1; s <= box->NumSets(); ++s) {
        for (int row = 1; row <= (box->TieBreak() ? 3 : 2); ++row)
            items.append({true, s, row});
    }
    return items;
}

class TScoreItemAccessible : public QAccessibleInterface {
public:
    // Only the box and the key are kept; where the item stands is looked up again on every use.
    TScoreItemAccessible(TScoreEditBox* box, int key) : FBox(box), FKey(key) {}

    // An item goes invalid once the layout drops its key, e.g. the row-3 cells when the tie-break
    // row is turned off.
    bool isValid() const override { return Position() >= 0; }
    // Items are drawn by the box, not widgets, so there is no object behind them.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FBox ? FBox->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(FBox.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return QString();
        // Name gives what is drawn there; Description gives where the item is and what the box
        // marks on it.
        const TItem item = TItem::FromKey(FKey);
        if (t == QAccessible::Name) {
            if (item.IsCell)
                return FBox->CellText(item.A, item.B);
            const QStringList lines = FBox->NameLines(item.A);
            // The bound check keeps the index inside the list the box gives for that side now.
            return item.B <= lines.size() ? lines[item.B - 1] : QString();
        }
        if (t != QAccessible::Description)
            return QString();
        if (item.IsCell) {
            const QString row = item.B == 1   ? Tr("team 1")
                                : item.B == 2 ? Tr("team 2")
                                              : Tr("tie-break");
            QString d = Tr("Set %1, %2").arg(item.A).arg(row);
            // Only the two team rows carry the set's marking; the tie-break row is never described
            // as invalid.
            if (item.B != 3 && FBox->IsSetMarked(item.A))
                d += Tr(", not a valid set score");
            return d;
        }
        QString d = item.A == 1 ? Tr("Team 1") : Tr("Team 2");
        if (FBox->Winner() == item.A)
            d += Tr(", winner");
        if (FBox->ContradictedSide() == item.A)
            d += Tr(", the score does not give this side the match");
        return d;
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return QRect();
        const TItem item = TItem::FromKey(FKey);
        const QRect r =
            item.IsCell ? FBox->CellRect(item.A, item.B) : FBox->NameLineRect(item.A, item.B);
        // Box coordinates are mapped to the screen, as QAccessibleInterface::rect expects.
        return QRect(FBox->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override {
        return TItem::FromKey(FKey).IsCell ? QAccessible::Cell : QAccessible::StaticText;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        const TItem item = TItem::FromKey(FKey);
        // Only cells take focus, and a cell is focused while the editor has focus on it:
        // EditPosition's x is the set and y the row, the same pair as A and B.
        if (item.IsCell) {
            s.focusable = true;
            s.focused =
                FBox->EditBox()->hasFocus() && FBox->EditPosition() == QPoint(item.A, item.B);
        }
        return s;
    }

    // Where the item stands among the box's items now; -1 once the layout
    // no longer has it.
    int Position() const {
        if (!FBox)
            return -1;
        // A linear search of a freshly built list; with at most 7 sets of 3 rows plus 4 name lines
        // the list stays short.
        const QList<TItem> items = ItemsOf(FBox);
        for (int i = 0; i < items.size(); ++i) {
            if (items[i].Key() == FKey)
                return i;
        }
        return -1;
    }

private:
    // QPointer becomes null when the box is destroyed, so Position returns -1 and the item reports
    // itself invalid instead of reaching the widget.
    QPointer<TScoreEditBox> FBox;
    int FKey;
};

// Item interfaces are created on first request and kept by key in FItems, so an item keeps its
// interface across layout changes while its index may move.
class TScoreEditBoxAccessible : public QAccessibleWidget {
public:
    explicit TScoreEditBoxAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Grouping) {}
    // Every cached item was registered, so deleteAccessibleInterface removes each one from the
    // registry and deletes it with the box's interface.
    ~TScoreEditBoxAccessible() override {
        for (QAccessible::Id id : std::as_const(FItems))
            QAccessible::deleteAccessibleInterface(id);
    }

    // The editor (a widget child, while shown) comes first, then the items.
    int childCount() const override {
        return QAccessibleWidget::childCount() + int(ItemsOf(Box()).size());
    }
    QAccessibleInterface* child(int index) const override {
        // With the editor shown there is one widget child, so index 0 is the editor and index 1 is
        // the first item; with it hidden, index 0 is the first item.
        const int widgets = QAccessibleWidget::childCount();
        if (index < widgets)
            return index >= 0 ? QAccessibleWidget::child(index) : nullptr;
        const QList<TItem> items = ItemsOf(Box());
        if (index - widgets >= items.size())
            return nullptr;
        const int key = items[index - widgets].Key();
        // Reusing the cached id hands out the same interface each time the same key is asked for.
        auto it = FItems.constFind(key);
        if (it != FItems.cend())
            return QAccessible::accessibleInterface(*it);
        auto* item = new TScoreItemAccessible(Box(), key);
        // Registration gives the id under which the item is found again here and deleted in the
        // destructor.
        FItems.insert(key, QAccessible::registerAccessibleInterface(item));
        return item;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = FItems.cbegin(); it != FItems.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child) {
                // Every interface in FItems was created as a TScoreItemAccessible; its index is
                // its current position after the widget children, or -1 once the layout no longer
                // has it.
                const int position = static_cast<const TScoreItemAccessible*>(child)->Position();
                return position < 0 ? -1 : QAccessibleWidget::childCount() + position;
            }
        }
        // Anything not cached here is one of the widget children, i.e. the editor.
        return QAccessibleWidget::indexOfChild(child);
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // x and y are screen coordinates; the editor is tested first because it lies over the cell
        // it edits.
        const QPoint local = Box()->mapFromGlobal(QPoint(x, y));
        if (Box()->EditBox()->isVisible() && Box()->EditBox()->geometry().contains(local))
            return QAccessible::queryAccessibleInterface(Box()->EditBox());
        for (int i = 0; i < childCount(); ++i) {
            QAccessibleInterface* c = child(i);
            if (c && c->rect().contains(QPoint(x, y)))
                return c;
        }
        return nullptr;
    }

private:
    TScoreEditBox* Box() const { return static_cast<TScoreEditBox*>(widget()); }

    // Mutable because child, a const method, fills the cache.
    mutable QHash<int, QAccessible::Id> FItems;
};

QAccessibleInterface* ScoreEditBoxFactory(const QString& key, QObject* object) {
    // Qt calls factories with the object's class name; returning nullptr for anything else lets
    // other factories and the default handling serve it.
    if (key == QLatin1String("TScoreEditBox") && object && object->isWidgetType())
        return new TScoreEditBoxAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void InstallScoreEditBoxAccessibility() {
    // The static's initializer runs only once, so repeated calls install the factory a single
    // time.
    static const bool installed = [] {
        QAccessible::installFactory(ScoreEditBoxFactory);
        return true;
    }();
    (void)installed;
}
