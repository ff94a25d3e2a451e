#pragma once

#include "core/DateTime.h"
#include "model/Collection.h"
#include "model/MatchList.h"

#include <QString>

#include <cstdint>

class TClub;
class TCountry;
class TEntry;
class TEvent;
class TLocation;
class TPayment;
class TStageEntry;
class TTeamPlayer;

// The memberships of a player (the teams it plays for) or of a team (its players).
class TTeamPlayerList : public TRefList<TTeamPlayer> {
public:
    TTeamPlayer* GetTeamPlayer(int index) const { return Items(index); }
    // The first membership whose player is `player`; nullptr for nullptr.
    TTeamPlayer* FindPlayer(const TPlayer* player) const;
    // Gender (unless the event is for both), then rank in the team with 0
    // last, then last and first name.
    void SortGenderPlayerOrder(const TEvent* event);
};

class TEntryList : public TRefList<TEntry> {
public:
    TEntry* GetEntry(int index) const { return Items(index); }
};

// A player (PlayerType 1) or a team (PlayerType 2).
class TPlayer : public TCollectionItem {
public:
    enum { ptPlayer = 1, ptTeam = 2 };
    ~TPlayer() override;

    int PlayerType() const { return FPlayerType; }
    void SetPlayerType(int value) { FPlayerType = value; }
    bool IsTeam() const { return FPlayerType == ptTeam; }

    // Last name of a player, name of a team.
    const QString& Name() const { return FName; }
    // Trims; a player's last name then follows the tournament's LastNameFormat.
    void SetName(const QString& value);
    const QString& FirstName() const { return FFirstName; }
    // Trims, then follows the tournament's FirstNameFormat.
    void SetFirstName(const QString& value);
    const QString& MiddleName() const { return FMiddleName; }
    void SetMiddleName(const QString& value) { FMiddleName = value; }
    bool HasAsianName() const { return FHasAsianName; }
    void SetHasAsianName(bool value) { FHasAsianName = value; }
    const QString& MemberID() const { return FMemberID; }
    void SetMemberID(const QString& value);
    // 0 unknown, 1 male, 2 female.
    int Gender() const { return FGender; }
    void SetGender(int value) { FGender = value; }
    TCountry* Country() const { return FCountry; }
    void SetCountry(TCountry* value);
    TClub* Club() const { return FClub; }
    void SetClub(TClub* value);
    int BackNr() const { return FBackNr; }
    void SetBackNr(int value) { FBackNr = value; }
    bool IsPlaying() const { return FIsPlaying; }
    void SetIsPlaying(bool value) { FIsPlaying = value; }
    TDateTime LastTimeOnCourt() const { return FLastTimeOnCourt; }
    void SetLastTimeOnCourt(TDateTime value) { FLastTimeOnCourt = value; }
    bool CheckedIn() const { return FCheckedIn; }
    void SetCheckedIn(bool value) { FCheckedIn = value; }

    const TTeamPlayerList& TeamPlayers() const { return FTeamPlayers; }
    const TSubMatchList& SubMatches() const { return FSubMatches; }
    const TEntryList& Entries() const { return FEntries; }
    const TRefList<TPayment>& Payments() const { return FPayments; }

    // "Last, First Middle".
    QString GetLFName() const;
    // "First Middle Last".
    QString GetFLName() const;
    // By the tournament's PlayerNameFormat: 0 last name first, 1 first name first.
    QString GetFormatName() const;
    QString GetInitialName() const;
    // Family name first, without comma.
    QString GetAsianName() const;

    // Minutes of rest still due after the last rubber.
    int BreakTime() const;
    void Save();
    // Raises the delete event, then removes and destroys the player.
    void Delete();

private:
    friend class TTeamPlayer;
    friend class TSubMatch;
    friend class TEntry;
    friend class TClub;
    friend class TPayment;

    int FPlayerType = ptPlayer;
    QString FName;
    QString FFirstName;
    QString FMiddleName;
    bool FHasAsianName = false;
    QString FMemberID;
    int FGender = 0;
    TCountry* FCountry = nullptr;
    TClub* FClub = nullptr;
    int FBackNr = 0;
    TTeamPlayerList FTeamPlayers;
    TSubMatchList FSubMatches;
    TEntryList FEntries;
    TRefList<TPayment> FPayments;
    bool FIsPlaying = false;
    TDateTime FLastTimeOnCourt = 0;
    bool FCheckedIn = false;
};

using TPlayers = TCollection<TPlayer>;

// A player's membership in a team.
class TTeamPlayer : public TCollectionItem {
public:
    ~TTeamPlayer() override;

    TPlayer* Player() const { return FPlayer; }
    void SetPlayer(TPlayer* value);
    TPlayer* Team() const { return FTeam; }
    void SetTeam(TPlayer* value);
    // Bit set; 0 is stored as 1.
    int Role() const { return FRole; }
    void SetRole(int value) { FRole = value == 0 ? 1 : value; }
    // Rank of the player in the team; 0 = none.
    int PlayerOrder() const { return FPlayerOrder; }
    void SetPlayerOrder(int value) { FPlayerOrder = value; }
    bool IsPlayer() const { return (FRole & 0x1) || (FRole & 0x4); }
    // The membership was withdrawn. No snapshot item carries it yet, so it
    // is false unless set.
    bool WithDrawn() const { return FWithDrawn; }
    void SetWithDrawn(bool value) { FWithDrawn = value; }
    void Save();

private:
    TPlayer* FPlayer = nullptr;
    TPlayer* FTeam = nullptr;
    int FRole = 1;
    int FPlayerOrder = 0;
    bool FWithDrawn = false;
};

class TTeamPlayers : public TCollection<TTeamPlayer> {
public:
    using TCollection::TCollection;
    TTeamPlayer* ItemByTeamPlayer(const TPlayer* team, const TPlayer* player) const;
};

// A team's (or a pair's) entry in an event.
class TEntry : public TCollectionItem {
public:
    ~TEntry() override;

    TEvent* Event() const { return FEvent; }
    void SetEvent(TEvent* value);
    TPlayer* Player1() const { return FPlayer1; }
    void SetPlayer1(TPlayer* value);
    TPlayer* Player2() const { return FPlayer2; }
    void SetPlayer2(TPlayer* value);
    bool PartnerWanted() const { return FPartnerWanted; }
    void SetPartnerWanted(bool value) { FPartnerWanted = value; }

    const TRefList<TStageEntry>& StageEntries() const { return FStageEntries; }
    // The draw nodes holding this entry.
    const TMatchList& Matches() const { return FMatches; }

    QString Caption(bool showCountry) const;
    QString InitialCaption(bool showCountry) const;
    // Puts the partner of the gender the tournament shows first in front.
    void ShowWomenFirst();

private:
    friend class TStageEntry;
    friend class TMatch;

    QString MakeCaption(bool showCountry, bool initials) const;

    TEvent* FEvent = nullptr;
    TPlayer* FPlayer1 = nullptr;
    TPlayer* FPlayer2 = nullptr;
    bool FPartnerWanted = false;
    TRefList<TStageEntry> FStageEntries;
    TMatchList FMatches;
};

using TEntries = TCollection<TEntry>;

class TClub : public TCollectionItem {
public:
    ~TClub() override;

    const QString& Name() const { return FName; }
    void SetName(const QString& value) { FName = value; }
    const QString& Abbreviation() const { return FAbbreviation; }
    void SetAbbreviation(const QString& value) { FAbbreviation = value; }
    const QString& Address() const { return FAddress; }
    void SetAddress(const QString& value) { FAddress = value; }
    const QString& PostalCode() const { return FPostalCode; }
    void SetPostalCode(const QString& value) { FPostalCode = value; }
    const QString& City() const { return FCity; }
    void SetCity(const QString& value) { FCity = value; }
    const QString& Phone() const { return FPhone; }
    void SetPhone(const QString& value) { FPhone = value; }
    const QString& Email() const { return FEmail; }
    void SetEmail(const QString& value) { FEmail = value; }
    TCountry* Country() const { return FCountry; }
    void SetCountry(TCountry* value);
    TLocation* Location() const { return FLocation; }
    void SetLocation(TLocation* value);

    const TRefList<TPlayer>& Players() const { return FPlayers; }
    const TRefList<TPlayer>& Teams() const { return FTeams; }

private:
    friend class TPlayer;

    QString FName, FAbbreviation, FAddress, FPostalCode, FCity, FPhone, FEmail;
    TCountry* FCountry = nullptr;
    TLocation* FLocation = nullptr;
    TRefList<TPlayer> FPlayers;
    TRefList<TPlayer> FTeams;
};

using TClubs = TCollection<TClub>;

// A payment by a player; carried for the planner.
class TPayment : public TCollectionItem {
public:
    ~TPayment() override;

    TPlayer* Player() const { return FPlayer; }
    void SetPlayer(TPlayer* value);
    // Fixed point, four decimals.
    std::int64_t Amount() const { return FAmount; }
    void SetAmount(std::int64_t value) { FAmount = value; }
    TDateTime PaymentDate() const { return FPaymentDate; }
    void SetPaymentDate(TDateTime value) { FPaymentDate = value; }
    int PaymentType() const { return FPaymentType; }
    void SetPaymentType(int value) { FPaymentType = value; }
    const QString& Code() const { return FCode; }
    void SetCode(const QString& value) { FCode = value; }

private:
    TPlayer* FPlayer = nullptr;
    std::int64_t FAmount = 0;
    TDateTime FPaymentDate = 0;
    int FPaymentType = 0;
    QString FCode;
};

using TPayments = TCollection<TPayment>;
