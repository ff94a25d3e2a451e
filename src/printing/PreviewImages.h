#pragma once

class TImageList;

// The preview window's own image list: the indexes its toolbar buttons name
// and the pictures behind them. Icons of the Tango set (public domain)
// rendered from SVG, and our own drawings for what the set lacks (the zoom
// steps, PDF and comma-separated files).
namespace PreviewImage {

constexpr int Size = 22; // Tango's toolbar size

constexpr int Print = 1;
constexpr int PrintSetup = 2;
constexpr int ZoomIn = 3;
constexpr int ZoomOut = 4;
constexpr int LastPage = 5;
constexpr int FirstPage = 6;
constexpr int NextPage = 7;
constexpr int PreviousPage = 8;
constexpr int Close = 9;
constexpr int GotoPage = 10;
constexpr int Zoom100 = 11;
constexpr int ZoomFit = 12;
constexpr int ZoomWidth = 13;
constexpr int ExportText = 14;
constexpr int ExportExcel = 15;
constexpr int ExportHtml = 16;
constexpr int ExportWord = 17;
constexpr int ExportCsv = 18;
constexpr int ExportPdf = 19;

// Every index above with its picture; `list` should be Size x Size.
void Fill(TImageList& list);

} // namespace PreviewImage
