#pragma once

#include "TreeSnapshotLoader.h"

#include "messaging/RZMCXml.h"

#include <QHash>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <span>
#include <vector>

class TCountry;
class TMatch;
class TScore;
class TTournament;

// One pass over an element's children finds every wanted ITEM (the first of
// each name, names compared in any ASCII case) and its "Sets" group; looking
// each item up on its own would walk the children once per item.
class TTreeItems {
public:
    TTreeItems(std::span<const QStringView> names) : FNames(names), FSlots(names.size()) {}

    void Read(const TXMLNode* element);

    const TXMLNode* operator[](int i) const { return FSlots[size_t(i)]; }
    int Int(int i) const { return TXMLNode::TextAsInteger(FSlots[size_t(i)], 0); }
    bool Bool(int i) const { return TXMLNode::TextAsBoolean(FSlots[size_t(i)], false); }
    QString Str(int i) const { return FSlots[size_t(i)] ? FSlots[size_t(i)]->Text() : QString(); }
    TDateTime Date(int i) const { return TXMLNode::SubNodeAsDateTime(FSlots[size_t(i)], true); }
    double Float(int i, const TFormatSettings& fs) const {
        return TXMLNode::TextAsFloat(FSlots[size_t(i)], fs);
    }
    const TXMLNode* Sets() const { return FSets; }

private:
    std::span<const QStringView> FNames;
    std::vector<const TXMLNode*> FSlots;
    const TXMLNode* FSets = nullptr;
};

// Reads one snapshot into a cleared tournament; TSnapshotLoader::Load is
// its only user. The simple entity groups live in SnapshotReader.cpp, the
// settings, team matches, rubbers and the later passes in SnapshotLoader.cpp.
class TTreeReader {
public:
    TTreeReader(TTournament& t, const TRZMCXml& x, const TTreeSnapshotLoader::THooks& hooks)
        : T(t), X(x), H(hooks), FS(x.LocalFormatSettings()) {}

    void Run();

private:
    const TXMLNode* Group(QStringView name) const { return X.GetGroup(FTournament, name); }
    // Calls read(items, element) for every element of a group, its items
    // looked up by the given names; a missing group reads nothing.
    template <class F>
    void EachItem(QStringView group, std::span<const QStringView> names, F&& read) {
        const TXMLNode* g = Group(group);
        if (!g)
            return;
        TTreeItems s(names);
        for (const TXMLNode* child : g->Nodes()) {
            s.Read(child);
            read(s, child);
        }
    }
    void Log(const QString& line) const {
        if (H.OnLog)
            H.OnLog(line);
    }
    // The first few cases of a kind are logged one by one, the rest counted.
    static constexpr int MaxLoggedPerKind = 10;
    void Problem(const QString& kind, const QString& line);

    std::int64_t Money(double value, const QString& what);
    TCountry* Country(const QString& code);
    // Set scores beyond 0..MaxScore (tie-breaks -1..MaxScore) are read as
    // none and logged.
    static constexpr int MaxScore = 9999;
    void Scores(const TXMLNode* sets, bool withTiebreak, TScore& score);

    void Settings();
    void ApplySport(int sport);
    void Days();
    void ScoringFormats();
    void LeagueScoringFormats();
    void LeagueScoringFormatItems();
    void Locations();
    void Courts();
    void Officials();
    void Leagues();
    void Events();
    void Stages();
    void Draws();
    void Teams();
    void Players();
    void TeamPlayers();
    void Payments();
    void Entries();
    void StageEntries();
    void Links();
    void Matches();
    void SubMatches();
    void Sources();
    void CourtSubMatches();
    bool ReachesMatch(const TMatch* from, const TMatch* target);

    TTournament& T;
    const TRZMCXml& X;
    const TTreeSnapshotLoader::THooks& H;
    const TFormatSettings FS;
    const TXMLNode* FTournament = nullptr;
    QHash<QString, TCountry*> FCountries;
    QHash<QString, int> FProblems;
    std::vector<const TMatch*> FStack;
    QHash<const TMatch*, unsigned> FSeen;
    unsigned FStamp = 0;
};
