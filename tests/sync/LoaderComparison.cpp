/*
 * Loads the same snapshot bytes two ways: once through the parsed XML tree and TTreeSnapshotLoader
 * into FTree, and once through TSnapshotRecords and TSnapshotLoader into FStreamed. Every hook
 * call of each load is recorded as text. Load returns an empty string when both agree. Otherwise
 * it describes where errors, hook calls, settings 1005/1006 or the dumped tournaments first
 * differ.
 */
#include "LoaderComparison.h"

#include "TournamentDump.h"

#include "TreeSnapshotLoader.h"
#include "core/KestroError.h"
#include "model/SubMatch.h"
#include "sync/SnapshotLoader.h"
#include "sync/SnapshotRecords.h"

#include <QStringList>

namespace {

// What a load told its hooks, in order.
struct TTold {
    QStringList Lines;

    // Both loaders' hook types get the same lines. OnCleared also installs a rubber-save logger on
    // the tournament, so only saves made after clearing are logged.
    template <class Hooks> Hooks Make(TTournament& t) {
        Hooks h;
        h.OnCleared = [this, &t] {
            Lines << QStringLiteral("cleared");
            t.OnSaveSubMatch = [this](TSubMatch* s) {
                Lines << QStringLiteral("saved rubber %1 %2 %3 %4")
                             .arg(s->ID())
                             .arg(s->Score())
                             .arg(s->Team1Player1() ? s->Team1Player1()->ID() : 0)
                             .arg(s->Team1Player2() ? s->Team1Player2()->ID() : 0);
            };
        };
        h.OnTournamentCode = [this](const QString& code) {
            Lines << QStringLiteral("code ") + code;
        };
        h.OnTournamentName = [this] { Lines << QStringLiteral("name"); };
        h.OnSport = [this](int sport) { Lines << QStringLiteral("sport %1").arg(sport); };
        h.OnClubName = [this](const QString& club) { Lines << QStringLiteral("club ") + club; };
        h.OnLog = [this](const QString& line) { Lines << QStringLiteral("log ") + line; };
        return h;
    }
};

} // namespace

QString TLoaderComparison::Load(QByteArrayView bytes) {
    TTold treeTold, streamTold;
    QString treeError, streamError;
    try {
        TRZMCXml reply;
        reply.LoadFromBytes(bytes);
        TTreeSnapshotLoader::Load(FTree, reply, treeTold.Make<TTreeSnapshotLoader::THooks>(FTree));
    } catch (const EKestroError& e) {
        treeError = e.Message();
    }
    // Unhooked after each load so the lambda capturing a local TTold cannot outlive it.
    FTree.OnSaveSubMatch = nullptr;
    try {
        TSnapshotRecords records;
        // The records read decimals with the separator from a default TRZMCXml's local format
        // settings.
        records.Read(bytes, TRZMCXml().LocalFormatSettings().DecimalSeparator);
        TSnapshotLoader::Load(FStreamed, records,
                              streamTold.Make<TSnapshotLoader::THooks>(FStreamed));
    } catch (const EKestroError& e) {
        streamError = e.Message();
    }
    FStreamed.OnSaveSubMatch = nullptr;

    // Error messages must match exactly; when both loads failed the same way, nothing else is
    // compared.
    if (treeError != streamError)
        return QStringLiteral("tree load: \"%1\", streamed load: \"%2\"")
            .arg(treeError, streamError);
    if (!treeError.isEmpty())
        return QString();
    QString differences;
    if (treeTold.Lines != streamTold.Lines)
        differences +=
            QStringLiteral("hooks: ") + FirstDifferences(treeTold.Lines, streamTold.Lines) + u'\n';
    if (TTreeSnapshotLoader::Setting1005() != TSnapshotLoader::Setting1005() ||
        TTreeSnapshotLoader::Setting1006() != TSnapshotLoader::Setting1006())
        differences += QStringLiteral("settings 1005/1006 differ\n");
    const QString objects = FirstDifferences(DumpTournament(FTree), DumpTournament(FStreamed));
    if (!objects.isEmpty())
        differences += QStringLiteral("tournament: ") + objects;
    return differences;
}
