// Assistive tools see a previewed page as a document whose children are the
// texts drawn on it, in drawing order, each named by its text and placed where
// it shows on the screen.
#include "printing/QRPreview.h"

#include <QAccessibleWidget>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>

namespace {

// One text of the shown page, without a QObject of its own; it keeps only the page and an index,
// and reads its text and place anew on each call.
class TPageTextAccessible : public QAccessibleInterface {
public:
    TPageTextAccessible(TQRPreviewPage* page, int index) : FPage(page), FIndex(index) {}

    // Becomes invalid once the page widget is destroyed or the shown page has no text at FIndex,
    // as after turning to a page with fewer texts.
    bool isValid() const override { return FPage && FIndex < FPage->TextCount(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return FPage ? FPage->window()->windowHandle() : nullptr; }
    QList<std::pair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override {
        return QAccessible::queryAccessibleInterface(FPage.data());
    }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override {
        return t == QAccessible::Name && FPage ? FPage->Text(FIndex) : QString();
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid())
            return QRect();
        const QRect r = FPage->TextRect(FIndex);
        // TextRect is in page-widget coordinates; tools expect screen coordinates, so the corner
        // is mapped to global.
        return QRect(FPage->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::StaticText; }
    QAccessible::State state() const override {
        QAccessible::State s;
        s.readOnly = true;
        s.invalid = !isValid();
        // Offscreen when the text lies wholly outside the part of the page scrolled into view.
        if (FPage && !FPage->visibleRegion().intersects(FPage->TextRect(FIndex)))
            s.offscreen = true;
        return s;
    }

private:
    // A QPointer turns null when the widget goes, so a child interface outliving it sees no page.
    QPointer<TQRPreviewPage> FPage;
    int FIndex;
};

class TPreviewPageAccessible : public QAccessibleWidget {
public:
    explicit TPreviewPageAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::Document) {}
    // Each child registered in child() is deleted here by its id, together with the page's
    // interface.
    ~TPreviewPageAccessible() override {
        for (QAccessible::Id id : std::as_const(FChildren))
            QAccessible::deleteAccessibleInterface(id);
    }

    QString text(QAccessible::Text t) const override {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        return QCoreApplication::translate("TQRPreview", "Page %1")
            .arg(Page()->Viewer().PageNumber());
    }
    int childCount() const override { return Page()->TextCount(); }
    QAccessibleInterface* child(int index) const override {
        if (index < 0 || index >= childCount())
            return nullptr;
        // Children are cached by index, so repeated queries return the same registered interface;
        // an entry survives page turns and simply reads the new page's text at that index.
        auto it = FChildren.constFind(index);
        if (it != FChildren.cend())
            return QAccessible::accessibleInterface(*it);
        auto* text = new TPageTextAccessible(Page(), index);
        // Registration gives the interface the id that the destructor later uses to delete it.
        FChildren.insert(index, QAccessible::registerAccessibleInterface(text));
        return text;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        for (auto it = FChildren.cbegin(); it != FChildren.cend(); ++it) {
            if (QAccessible::accessibleInterface(it.value()) == child)
                return it.key() < childCount() ? it.key() : -1;
        }
        return -1;
    }
    QAccessibleInterface* childAt(int x, int y) const override {
        // Tools pass screen coordinates, while TextRect works in page-widget coordinates.
        const QPoint local = Page()->mapFromGlobal(QPoint(x, y));
        // The last drawn text is the one on top.
        for (int i = childCount() - 1; i >= 0; --i) {
            if (Page()->TextRect(i).contains(local))
                return child(i);
        }
        return nullptr;
    }

private:
    TQRPreviewPage* Page() const { return static_cast<TQRPreviewPage*>(widget()); }

    mutable QHash<int, QAccessible::Id> FChildren;
};

QAccessibleInterface* PreviewPageFactory(const QString& key, QObject* object) {
    // Only the page widget's class gets this interface; other objects fall through to other
    // factories.
    if (key == QLatin1String("TQRPreviewPage") && object && object->isWidgetType())
        return new TPreviewPageAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void InstallPreviewAccessibility() {
    // The initializer of a function-local static runs once, so constructing several viewers
    // installs the factory only once.
    static const bool installed = [] {
        QAccessible::installFactory(PreviewPageFactory);
        return true;
    }();
    (void)installed;
}
