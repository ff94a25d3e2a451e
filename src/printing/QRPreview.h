#pragma once

#include <QScrollArea>

class TQRPrinter;
class TQRPreview;

// The sheet of paper the viewer shows: the current page at the viewer's
// zoom, white with a thin shadow. Assistive tools see the texts drawn on the
// page as its children.
class TQRPreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit TQRPreviewPage(TQRPreview& viewer);

    TQRPreview& Viewer() const { return FViewer; }
    // The page's rectangle in this widget (the margins around it show the
    // background).
    QRect PageRect() const;
    // The texts of the page shown, and where one of them lies in this widget.
    int TextCount() const;
    QString Text(int index) const;
    QRect TextRect(int index) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    TQRPreview& FViewer;
};

// The page viewer of the print preview: one page of a TQRPrinter at a zoom,
// centred on a tinted background. A zoom of 100 shows the paper at its real
// size on the screen. The zoom may follow the viewport, fitting the whole
// page or its width; resizing re-applies that.
class TQRPreview : public QScrollArea {
    Q_OBJECT
public:
    enum class TZoomMode { Fixed, FitPage, FitWidth };
    static constexpr int MinZoom = 10;
    static constexpr int MaxZoom = 500;
    // Background between page and viewport edge, in pixels.
    static constexpr int Margin = 12;

    explicit TQRPreview(QWidget* parent = nullptr);

    // The pages shown; not owned.
    void SetQRPrinter(const TQRPrinter* printer);
    const TQRPrinter* QRPrinter() const { return FPrinter; }
    int PageCount() const;

    // 1-based. A number outside 1..PageCount() is ignored, so stepping past
    // either end stays where it is.
    int PageNumber() const { return FPageNumber; }
    void SetPageNumber(int number);

    // Percent. SetZoom fixes it (clamped to MinZoom..MaxZoom); the two
    // others follow the viewport from now on.
    int Zoom() const { return FZoom; }
    void SetZoom(int percent);
    void ZoomToFit();
    void ZoomToWidth();
    TZoomMode ZoomMode() const { return FZoomMode; }
    // Re-applies a following zoom to the viewport's present size.
    void UpdateZoom();

    // The page's size on the screen at the present zoom.
    QSize PagePixels() const;
    // The printer got pages or finished: show them.
    void PagesChanged();

    TQRPreviewPage* PageWidget() const { return FPage; }

    static QColor BackgroundColour();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QSizeF PagePixelsAt(double percent) const;
    void ApplyZoom(int percent);
    void PageContentChanged();

    const TQRPrinter* FPrinter = nullptr;
    TQRPreviewPage* FPage;
    int FPageNumber = 1;
    int FZoom = 100;
    TZoomMode FZoomMode = TZoomMode::Fixed;
};

// Registers the accessible interface of TQRPreviewPage (once per process).
void InstallPreviewAccessibility();
