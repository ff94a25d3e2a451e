/*
 * Turns the matches of a match list into table cells. The MatchCells helpers give the text for one
 * kind of column and the home and away views of a match; ReverseHomeAway swaps which team counts
 * as home. TMatchListModel reads its rows from its source through MatchAt, and it answers display,
 * tip and accessible-text requests, plus its own match and tag roles, per column tag. A row beyond
 * the source, or a model without a source, gives empty data.
 */
#include "desk/MatchListModel.h"

#include "core/DateTime.h"
#include "model/Court.h"
#include "model/Draw.h"
#include "model/Match.h"
#include "model/MatchList.h"
#include "model/Player.h"
#include "model/SubMatch.h"

namespace MatchCells {

namespace {

TCountry* SourceCountry(const TMatch* source) {
    // Follows source match, entry, first player and country; any missing link gives null.
    if (!source || !source->Entry() || !source->Entry()->Player1())
        return nullptr;
    return source->Entry()->Player1()->Country();
}

QString CountedScore(const TMatch* m) {
    // The counted scores are swapped when the match is reversed: Team1 3 and Team2 1, reversed,
    // reads "1-3".
    const int home = m->ReverseHomeAway() ? m->Team2CalcScore() : m->Team1CalcScore();
    const int away = m->ReverseHomeAway() ? m->Team1CalcScore() : m->Team2CalcScore();
    // Nothing has been counted yet, so the cell stays blank rather than showing "0-0".
    if (m->Team1CalcScore() == 0 && m->Team2CalcScore() == 0)
        return QString();
    QString text = QStringLiteral("%1-%2").arg(home).arg(away);
    // One undecided rubber (Winner 0) is enough to mark the score as provisional, for example
    // "(2-1)".
    for (const TSubMatch* s : m->SubMatches()) {
        if (s->Winner() == 0)
            return QLatin1Char('(') + text + QLatin1Char(')');
    }
    return text;
}

} // namespace

QString Text(const TMatch* m, int tag, bool storedScore) {
    if (!m)
        return QString();
    switch (tag) {
    case tagDraw:
        return m->Draw() ? m->Draw()->DrawName() : QString();
    case tagNumber:
        return m->MatchNrStr();
    case tagHome:
        return m->Team1(false, false, true);
    case tagAway:
        return m->Team2(false, false, true);
    case tagTime:
        return m->PlayTimeAsString();
    case tagCourt:
        return m->Court() ? m->Court()->Name() : QString();
    case tagLocation:
        return m->CalcLocation() ? m->CalcLocation()->Name() : QString();
    case tagRound:
        return m->RoundName();
    case tagScore:
        // The stored score is shown instead of the counted one; when reversed, its reversed form
        // is used.
        if (storedScore)
            return m->ReverseHomeAway() ? m->ReverseScore() : m->Score();
        return CountedScore(m);
    default:
        return QString();
    }
}

// Winner 1 is Team1. In a reversed match home is Team2, so home has won when Winner is 2.
bool HomeWon(const TMatch* m) {
    return m->Winner() == (m->ReverseHomeAway() ? 2 : 1);
}
bool AwayWon(const TMatch* m) {
    return m->Winner() == (m->ReverseHomeAway() ? 1 : 2);
}

TCountry* HomeCountry(const TMatch* m) {
    return SourceCountry(m->ReverseHomeAway() ? m->Source2() : m->Source1());
}

TCountry* AwayCountry(const TMatch* m) {
    return SourceCountry(m->ReverseHomeAway() ? m->Source1() : m->Source2());
}

// True when GetScores(1, 1) or GetScores(1, 2) disagree with the counted scores of Team1 and
// Team2.
bool StoredScoreDiffers(const TMatch* m) {
    return m->GetScores(1, 1) != m->Team1CalcScore() || m->GetScores(1, 2) != m->Team2CalcScore();
}

// 0 means no line, 1 means the time changed and 3 means the date changed. The first row, with no
// previous match, gives 0. The date is checked first, so a new day gives 3 even when the time of
// day is the same.
int SeparatorKind(const TMatch* previous, const TMatch* match) {
    if (!previous || !match)
        return 0;
    if (DateTimeUtils::DateOf(previous->PlayTime()) != DateTimeUtils::DateOf(match->PlayTime()))
        return 3;
    return previous->PlayTime() != match->PlayTime() ? 1 : 0;
}

} // namespace MatchCells

TMatch* TMatchListModel::MatchAt(int row) const {
    // Out-of-range rows give null. This can happen while the view still holds an old count during
    // a reset.
    if (!FSource || row < 0 || row >= FSource->Count())
        return nullptr;
    return FSource->GetMatch(row);
}

QString TMatchListModel::IconColumnTip(int tag) {
    switch (tag) {
    case MatchCells::tagMatchIcon:
        return tr("Team match");
    case MatchCells::tagNote:
        return tr("Note: the match has a note; point at the icon to read it");
    case MatchCells::tagFormPrinted:
        return tr("Printer: the match form is printed");
    case MatchCells::tagComposition:
        return tr("Printer: the composition is printed; tick: all rubbers are complete");
    default:
        return QString();
    }
}

QVariant TMatchListModel::headerData(int section, Qt::Orientation orientation, int role) const {
    // Only the icon columns have header tips; the other columns fall back to the base model.
    if (role == Qt::ToolTipRole && orientation == Qt::Horizontal && section >= 0 &&
        section < Columns().size()) {
        const QString tip = IconColumnTip(Column(section).Tag);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    return TKestroListModel::headerData(section, orientation, role);
}

QVariant TMatchListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= Columns().size())
        return QVariant();
    const TMatch* m = MatchAt(index.row());
    if (!m)
        return QVariant();
    const int tag = Column(index.column()).Tag;
    switch (role) {
    case Qt::DisplayRole:
        return MatchCells::Text(m, tag, FStoredScore);
    case Qt::ToolTipRole:
        // The note column's tip is the note itself.
        if (tag == MatchCells::tagNote) {
            const QString note = m->Note().trimmed();
            return note.isEmpty() ? QVariant() : QVariant(note);
        }
        return QVariant();
    case Qt::AccessibleTextRole: {
        // The pictures in the icon columns, in words.
        switch (tag) {
        case MatchCells::tagNote:
            return m->Note().trimmed().isEmpty() ? QString() : tr("Note");
        case MatchCells::tagFormPrinted:
            return m->MatchFormPrinted() ? tr("Match form printed") : QString();
        case MatchCells::tagComposition: {
            QStringList words;
            if (m->CompositionPrinted())
                words << tr("Composition printed");
            if (m->SubMatchesComplete())
                words << tr("Rubbers complete");
            return words.join(QStringLiteral(", "));
        }
        default:
            // For text columns the spoken text is the same as the display text.
            return MatchCells::Text(m, tag, FStoredScore);
        }
    }
    case MatchRole:
        // The match is passed as an untyped pointer. The receiver must cast it back, and it stays
        // valid only as long as the source list keeps the match.
        return QVariant::fromValue(static_cast<void*>(const_cast<TMatch*>(m)));
    case TagRole:
        return tag;
    default:
        return QVariant();
    }
}
