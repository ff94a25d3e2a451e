// Assistive tools see the court strip as a list whose items are the tiles,
// each named by its label and marked busy while a rubber is on the court.
#include "desk/CourtOverview.h"

#include "model/Court.h"
#include "model/Tournament.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace {

// Represents one tile, bound to its index in the tournament's courts rather than to a court
// pointer. It reports itself invalid once that index is past the end or the strip is gone;
// QPointer turns FStrip null when the strip is destroyed.
class TCourtTileAccessible : public QAccessibleInterface {
public:
    TCourtTileAccessible(TCourtOverview* strip, int index) : FStrip(strip), FIndex(index) {}

    bool isValid() const override { return Court() != nullptr; }
    // A tile is not a QObject; the strip's interface registers it and keeps its Id.
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FStrip ? FStrip->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        // The parent is the strip's own interface, which CourtOverviewFactory creates.
        return QAccessible::queryAccessibleInterface(FStrip.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        const TCourt* court = Court();
        if (!court)
            return QString();
        switch (t) {
        case QAccessible::Name:
            return TCourtOverview::TileLabel(court, FIndex);
        case QAccessible::Description:
            // The description is "busy" while a sub-match is on the court, otherwise "free",
            // translated under the strip's context.
            return court->SubMatch() ? QCoreApplication::translate("TCourtOverview", "busy")
                                     : QCoreApplication::translate("TCourtOverview", "free");
        default:
            return QString();
        }
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!FStrip)
            return QRect();
        const QRect r = FStrip->ItemRect(FIndex);
        // ItemRect is in strip coordinates; assistive tools get screen coordinates.
        return QRect(FStrip->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override {
        QAccessible::State s;
        const TCourt* court = Court();
        if (!court) {
            s.invalid = true;
            return s;
        }
        s.focusable = true;
        s.selectable = true;
        s.busy = court->SubMatch() != nullptr;
        // FStrip is non-null here, because Court() returns a court only when the strip exists.
        // Selection follows the tracked court, focus only while the strip holds focus, and dimmed
        // courts count as disabled.
        s.focused = FStrip->hasFocus() && FStrip->MouseCourt() == court;
        s.selected = FStrip->MouseCourt() == court;
        s.disabled = FStrip->IsDimmed(court);
        return s;
    }

private:
    const TCourt* Court() const {
        if (!FStrip || !FStrip->Tournament())
            return nullptr;
        return FStrip->Tournament()->Courts().Items(FIndex);
    }

    QPointer<TCourtOverview> FStrip;
    int FIndex;
};

class TCourtOverviewAccessible : public QAccessibleWidget {
public:
    explicit TCourtOverviewAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::List) {}
    ~TCourtOverviewAccessible() override {
        // Deletes every tile interface this list registered.
        for (QAccessible::Id id : std::as_const(FChildren))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override {
        const TTournament* t = Strip()->Tournament();
        return t ? t->Courts().Count() : 0;
    }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        auto it = FChildren.constFind(index);
        if (it != FChildren.cend())
            return QAccessible::accessibleInterface(*it);
        // Tile interfaces are made on first request and cached by index, so repeated asks return
        // the same interface and Id.
        auto* tile = new TCourtTileAccessible(Strip(), index);
        FChildren.insert(index, QAccessible::registerAccessibleInterface(tile));
        return tile;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = FChildren.cbegin(); it != FChildren.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < childCount() ? it.key() : -1;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Assistive tools give screen coordinates; they are mapped to the strip before the hit
        // test.
        const QPoint local = Strip()->mapFromGlobal(QPoint(x, y));
        const TCourt* court = Strip()->ItemAt(local);
        return court ? child(court->Index()) : nullptr;
    }
    QAccessibleInterface* focusChild() const override {
        const TCourt* court = Strip()->MouseCourt();
        return Strip()->hasFocus() && court ? child(court->Index()) : nullptr;
    }

private:
    TCourtOverview* Strip() const { return static_cast<TCourtOverview*>(widget()); }

    mutable QHash<int, QAccessible::Id> FChildren;
};

// Qt asks with the object's class name, which Q_OBJECT makes "TCourtOverview" for the strip.
QAccessibleInterface* CourtOverviewFactory(const QString& key, QObject* object) {
    if (key == QLatin1String("TCourtOverview") && object && object->isWidgetType())
        return new TCourtOverviewAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void InstallCourtOverviewAccessibility() {
    // A function-local static is initialised only once, so every strip constructor may call this.
    static const bool installed = [] {
        QAccessible::installFactory(CourtOverviewFactory);
        return true;
    }();
    (void)installed;
}
