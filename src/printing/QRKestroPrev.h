#pragma once

#include <QDialog>

#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QTimer;
class QToolBar;
class TImageList;
class TQRPreview;
class TQRPrinter;
class TQuickRep;

// The print preview of every report: pages, zoom, paging, printer set-up,
// printing and the exports.
class TQRKestroPreview : public QDialog {
    Q_OBJECT
public:
    // Shows `report` modally (through TDeskDialogs::Exec, so tests can drive
    // it), generating its pages while the window is up; returns on close.
    static void ShowModal(TQuickRep& report, QWidget* parent);

    // A window on the pages of `report`; StartGeneration fills them.
    explicit TQRKestroPreview(TQuickRep& report, QWidget* parent = nullptr);
    ~TQRKestroPreview() override;

    TQuickRep& Report() const { return FQuickrep; }
    TQRPrinter& QRPrinter() const { return *fQRPrinter; }
    TQRPreview* QRPreview() const { return FPreview; }
    QToolBar* ToolBar() const { return FToolBar; }
    // Generation progress and page information.
    QLabel* dxBarStatic1() const { return FStatic1; }
    QLabel* dxBarStatic2() const { return FStatic2; }
    // A toolbar button by its name ("dxBtnPrint"); nullptr for another name.
    QAction* Button(const QString& name) const;

    // Generation runs one record per pass of the event loop, so pages show
    // while the rest are made and the window stays responsive.
    void StartGeneration();
    bool Generating() const;
    // Makes the remaining pages at once.
    void FinishGeneration();

    // Goes to a page (ignored outside 1..page count) and shows where we are.
    void SelectPage(int pageNumber);
    void UpdateInfo();

    // "Print Preview - " and the printer's name, or "(no printer)".
    static QString CaptionFor(const QString& printerName);

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

private:
    struct TButtonDef;
    static const TButtonDef Buttons[];

    void FormCreate();
    void FormShow();
    void BuildToolBar();
    void RebuildCaption();
    void GenerateStep();
    void PreviewClosed();

    void QRPreviewPageAvailable();
    void QRPreviewProgressUpdate(int progress);

    void dxBtnZoomFitClick();
    void dxBtnZoom100Click();
    void dxBtnZoomwidthClick();
    void dxBtnZoomInClick();
    void dxBtnZoomOutClick();
    void dxBtnFirstPageClick();
    void dxBtnPrevPageClick();
    void dxBtnNextPageClick();
    void dxBtnLastPageClick();
    void dxBtnGotoPageClick();
    void dxBtnPrintSetupClick();
    void dxBtnPrintClick();
    void dxBtnExportPDFClick();
    void dxBtnExportXLSClick();
    void dxBtnExportWordClick();
    void dxBtnExportHTMLClick();
    void dxBtnExportTXTClick();
    void dxBtnExportCSVClick();
    void dxBtnCloseClick();

    void ReleaseZoomToggles();
    void ExportThroughFilter(const QString& extension);
    // False when the file exists and the operator keeps it.
    bool ConfirmReplace(const QString& fileName);

    TQuickRep& FQuickrep;
    TQRPrinter* fQRPrinter;
    int LastProgress = 0;
    bool FShown = false;
    bool FClosedTold = false;

    std::unique_ptr<TImageList> FImages;
    TQRPreview* FPreview = nullptr;
    QToolBar* FToolBar = nullptr;
    QActionGroup* FZoomGroup = nullptr;
    QLabel* FStatic1 = nullptr;
    QLabel* FStatic2 = nullptr;
    QTimer* FGenerator = nullptr;
};
