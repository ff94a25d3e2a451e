// Assistive tools see a grid as a table of its cells, each named by the
// text drawn in it; a descendant adds what a cell's colour or image says.
#include "editing/KestroGrid.h"

#include <QAccessibleWidget>
#include <QHash>
#include <QPointer>

namespace {

// Holds the grid through a guarded pointer plus a column and row instead of a cell object, so it
// keeps working when the grid rebuilds its cells; it just turns invalid when its position no
// longer exists, for instance after Rows or Columns shrink or the grid is destroyed.
class TGridCellAccessible : public QAccessibleInterface {
public:
    TGridCellAccessible(TCustomKestroGrid* grid, int col, int row)
        : FGrid(grid), FCol(col), FRow(row) {}

    // The QPointer becomes null once the grid is destroyed, and Cells returns nullptr for a
    // position outside the current grid, so both cases read as invalid.
    bool isValid() const override { return FGrid && FGrid->Cells(FCol, FRow); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FGrid ? FGrid->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(FGrid.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        if (!isValid())
            return QString();
        if (t == QAccessible::Name)
            return FGrid->CellText(FCol, FRow);
        if (t == QAccessible::Description)
            return FGrid->CellDescription(FCol, FRow);
        return QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QRect r = FGrid->CellRect(FCol, FRow);
        if (r.isEmpty())
            return QRect();
        return QRect(FGrid->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // A cell in a fixed row counts as a column header even when it also lies in a fixed column, so
    // with one fixed row and one fixed column the corner (0,0) is a ColumnHeader and (0,3) is a
    // RowHeader.
    QAccessible::Role role() const override {
        if (isValid() && (FCol < FGrid->FixedCols() || FRow < FGrid->FixedRows()))
            return FRow < FGrid->FixedRows() ? QAccessible::ColumnHeader : QAccessible::RowHeader;
        return QAccessible::Cell;
    }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        // Only the current cell counts as selected and focused; the grid's Selection rectangle is
        // not reported here.
        const bool current = FGrid->Col() == FCol && FGrid->Row() == FRow;
        s.selected = current;
        s.focused = current && FGrid->hasFocus();
        // CellRect is empty for a cell scrolled out of view, so such a cell stays a child of the
        // table but is reported invisible.
        s.invisible = FGrid->CellRect(FCol, FRow).isEmpty();
        const int checked = FGrid->CellChecked(FCol, FRow);
        // A result of -1 leaves the cell without the checkable flag.
        if (checked >= 0) {
            s.checkable = true;
            s.checked = checked == 1;
        }
        return s;
    }

private:
    QPointer<TCustomKestroGrid> FGrid;
    int FCol;
    int FRow;
};

// Exposes the grid as a table whose children are all its cells. A cell's interface is created on
// first request and registered with QAccessible, so each position keeps one Id for as long as this
// table exists.
class TKestroGridAccessible : public QAccessibleWidget {
public:
    explicit TKestroGridAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Table) {}
    // Unregisters and deletes every cell interface this table registered, so none of them outlives
    // the table.
    ~TKestroGridAccessible() override {
        for (QAccessible::Id id : std::as_const(FCells))
            QAccessible::deleteAccessibleInterface(id);
    }

    // Cells row by row; the scroll bars are not a person's business here.
    int childCount() const override { return Grid()->Rows() * Grid()->Columns(); }
    QAccessibleInterface* child(int index) const override {
        const int columns = Grid()->Columns();
        if (index < 0 || index >= childCount() || columns == 0)
            return nullptr;
        // Children are numbered row by row: with 10 columns, index 23 is column 3, row 2. The
        // columns check guards the modulo and division.
        const int col = index % columns;
        const int row = index / columns;
        const quint64 key = Key(col, row);
        auto it = FCells.constFind(key);
        if (it != FCells.cend())
            return QAccessible::accessibleInterface(*it);
        auto* cell = new TGridCellAccessible(Grid(), col, row);
        // FCells is mutable because the const child() fills the cache.
        FCells.insert(key, QAccessible::registerAccessibleInterface(cell));
        return cell;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        // Searches only the cached cells, so a cell interface that was never handed out cannot be
        // found.
        for (auto it = FCells.cbegin(); it != FCells.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child) {
                // Splits the key back: the column sits in the upper 32 bits and the row in the
                // lower, so column 3, row 2 is stored as 0x0000000300000002.
                const int col = int(it.key() >> 32);
                const int row = int(it.key() & 0xFFFFFFFF);
                // A cached cell whose position fell outside the grid after a resize gets -1 rather
                // than a stale index.
                if (!Grid()->Cells(col, row))
                    return -1;
                return row * Grid()->Columns() + col;
            }
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // QAccessible passes screen coordinates, while ItemAt expects viewport coordinates.
        const QPoint local = Grid()->viewport()->mapFromGlobal(QPoint(x, y));
        const TKestroGridCell* cell = Grid()->ItemAt(local.x(), local.y());
        return cell ? child(cell->Row() * Grid()->Columns() + cell->Col()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        // While the grid lacks focus no cell is reported as the focus child; otherwise it is the
        // current cell.
        if (!Grid()->hasFocus())
            return nullptr;
        return child(Grid()->Row() * Grid()->Columns() + Grid()->Col());
    }

private:
    TCustomKestroGrid* Grid() const { return static_cast<TCustomKestroGrid*>(widget()); }
    static quint64 Key(int col, int row) { return (quint64(quint32(col)) << 32) | quint32(row); }

    mutable QHash<quint64, QAccessible::Id> FCells;
};

QAccessibleInterface* KestroGridFactory(const QString& key, QObject* object) {
    // QAccessible offers factories the object's class name and then the name of each base class,
    // so descendants of the grid also reach this key.
    if (key == QLatin1String("TCustomKestroGrid") && object && object->isWidgetType())
        return new TKestroGridAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void InstallKestroGridAccessibility() {
    // The function-local static runs the lambda only once, so repeated calls install the factory a
    // single time.
    static const bool installed = [] {
        QAccessible::installFactory(KestroGridFactory);
        return true;
    }();
    (void)installed;
}
