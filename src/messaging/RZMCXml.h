#pragma once

#include "messaging/KestroXML.h"

#include <QString>

// The envelope of every request, push and reply between the desk and the
// planner: KESTROXML with the groups Header, Action and Client. The same
// class builds the elements of the tournament snapshot.
class TRZMCXml : public TKestroXml {
public:
    // An empty message for receiving; the group references stay empty until a load.
    TRZMCXml();
    // A message ready to send: the envelope with the action, the password and
    // the tournament code (the "Unicode" item); empty values are not written.
    TRZMCXml(const QString& action, const QString& password, const QString& tournamentCode);

    TXMLNode* HeaderNode() const { return FXmlHeader; }
    TXMLNode* ActionNode() const { return FXmlAction; }
    void SetActionNode(TXMLNode* node) { FXmlAction = node; }
    TXMLNode* ClientNode() const { return FXmlClient; }

    // An item of the Action group, typed by the value; raise EKestroError
    // "No Action Node" without an Action group, as the result adders do.
    TXMLNode* AddActionData(const QString& id, const QString& value);
    TXMLNode* AddActionData(const QString& id, int value);
    TXMLNode* AddActionData(const QString& id, bool value);
    TXMLNode* AddActionData(const QString& id, const char* value) = delete;

    // Reply items; raise EKestroError "No Action Node" without an Action group.
    void AddActionResult(const QString& action, int result, const QString& message);
    void AddActionResult(const QString& action, int result);
    void AddActionResultCode(int resultCode);

    // The first non-loopback IPv4 address of this machine, "127.0.0.1" when
    // there is none.
    static QString LocalIPv4Address();

    // --- snapshot builders: each finds (or appends) its entity group under
    // the Tournament group, appends one child group and returns it.
    TXMLNode* AddSetting(TXMLNode* tournament, int id, const QString& value);
    TXMLNode* AddSetting(TXMLNode* tournament, int id, int value);
    TXMLNode* AddSetting(TXMLNode* tournament, int id, bool value);
    TXMLNode* AddSetting(TXMLNode* tournament, int id, double value);
    TXMLNode* AddSetting(TXMLNode* tournament, int id, const char* value) = delete;
    TXMLNode* AddTournamentDay(TXMLNode* tournament, int id, TDateTime date);
    TXMLNode* AddScoringFormat(TXMLNode* tournament, int id, const QString& name, int numSets,
                               int setType, int lastSetType, int score, bool isDefault);
    TXMLNode* AddLeagueScoringFormat(TXMLNode* tournament, int id, const QString& name,
                                     bool isDefault);
    TXMLNode* AddLeagueScoringFormatItem(TXMLNode* tournament, int id, int leagueScoringFormatId,
                                         int matchTypeId, int scoringFormatId);
    TXMLNode* AddLocation(TXMLNode* tournament, int id, const QString& name);
    TXMLNode* AddCourt(TXMLNode* tournament, int id, const QString& name);
    TXMLNode* AddOfficial(TXMLNode* tournament, int id, const QString& name);
    TXMLNode* AddLeague(TXMLNode* tournament, int id, const QString& name);
    TXMLNode* AddEvent(TXMLNode* tournament, int id, const QString& name);
    TXMLNode* AddStage(TXMLNode* tournament, int id, const QString& name, int eventId,
                       int stageType, int displayOrder);
    TXMLNode* AddDraw(TXMLNode* tournament, int id, int eventId, const QString& name);
    TXMLNode* AddTeam(TXMLNode* tournament, int id, const QString& name);
    TXMLNode* AddPlayer(TXMLNode* tournament, int id);
    TXMLNode* AddTeamPlayer(TXMLNode* tournament, int teamId, int playerId);
    TXMLNode* AddPayment(TXMLNode* tournament, int id, double amount);
    TXMLNode* AddEntry(TXMLNode* tournament, int id, int eventId, int player1Id);
    TXMLNode* AddStageEntry(TXMLNode* tournament, int id, int stageId, int entryId);
    TXMLNode* AddLink(TXMLNode* tournament, int id, int drawId, int position, const QString& name);
    TXMLNode* AddMatch(TXMLNode* tournament, int id, int drawId, int planningId);
    TXMLNode* AddPlayerMatch(TXMLNode* tournament, int id, int teamMatchId, int matchTypeId,
                             int matchTypeNo);
    // A "Set" in the "Sets" group of a match; "TB" only when tiebreak >= 0.
    TXMLNode* AddSet(TXMLNode* match, int team1Score, int team2Score, int tiebreakScore);

protected:
    void AfterLoad() override;

private:
    // The entity group `group` under `tournament`, created at the end when missing,
    // with a new child group `child` appended to it.
    TXMLNode* AddEntity(TXMLNode* tournament, const QString& group, const QString& child);
    // The Action group, or EKestroError "No Action Node".
    TXMLNode* Action() const;

    TXMLNode* FXmlHeader = nullptr;
    TXMLNode* FXmlAction = nullptr;
    TXMLNode* FXmlClient = nullptr;
};
