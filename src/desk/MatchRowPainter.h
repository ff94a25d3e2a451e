#pragma once

#include <QString>
#include <QStyledItemDelegate>

class TCountry;
class TImageList;
struct TSportSettings;

// What the three match lists share when they paint.
struct TMatchListContext {
    const TImageList* SmallImages = nullptr;
    const TImageList* Flags = nullptr;
    const TSportSettings* Sport = nullptr;
    // Row separator lines (the configuration's MatchLine).
    bool MatchLine = true;
    // The trimmed text of the last search; its matches are marked.
    QString MatchSearchText;
};

// Paints the rows of a match list cell by cell, each column by its tag.
class TMatchRowPainter : public QStyledItemDelegate {
    Q_OBJECT
public:
    TMatchRowPainter(const TMatchListContext* context, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // Colours of a row.
    static QColor Background(bool selected, bool highlight, const QPalette& palette);

    // The whole text of a cell that is drawn cut (clipped or ending in an
    // ellipsis), else empty: a tip shows it on hover.
    QString CutText(const QStyleOptionViewItem& option, const QModelIndex& index) const;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

private:
    void DrawTeam(QPainter& p, const QRect& cell, const QString& text, bool home, bool bold,
                  const TCountry* country, const QColor& textColour, const QFont& font) const;
    void DrawIcon(QPainter& p, const QRect& cell, int index) const;

    const TMatchListContext* FContext;
};
