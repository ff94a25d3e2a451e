#pragma once

#include <QString>

#include <cstdint>

// A colour as the settings store keeps it: 0x00BBGGRR.
using TColor = std::uint32_t;

// The desk's user settings. Of them RZServer, the planner server's address,
// and FollowPlannerChanges are persisted; the rest keep their defaults for
// the whole run.
// Load and Save never fail: a store that cannot be read or written leaves the
// values as they are.
class TConfiguration {
public:
    // The per-user store: organisation "Kestro", application "Nalto Network"
    // (on Linux under XDG_CONFIG_HOME).
    TConfiguration();
    // A store in the given INI file instead.
    explicit TConfiguration(const QString& settingsFile);

    void Load();
    void Save();
    void DefaultValues() {}

    const QString& RZServer() const { return FRZServer; }
    void SetRZServer(const QString& value) { FRZServer = value; }
    // Whether the desk loads the planner's changes as they are announced
    // (on unless turned off). Stored only while off, so a store written
    // with the default holds RZServer alone.
    bool FollowPlannerChanges() const { return FFollowPlannerChanges; }
    void SetFollowPlannerChanges(bool value) { FFollowPlannerChanges = value; }
    bool MatchLine() const { return FMatchLine; }
    void SetMatchLine(bool value) { FMatchLine = value; }

    bool Maximized() const { return FMaximized; }
    bool KleurWedstrijden() const { return FKleurWedstrijden; }
    bool ShowMatchFlags() const { return FShowMatchFlags; }
    bool ShowMatchSearch() const { return FShowMatchSearch; }
    bool SetScreenSize() const { return FSetScreenSize; }
    bool WColWidths() const { return FWColWidths; }
    bool CheckNextMatchScheduled() const { return FCheckNextMatchScheduled; }
    int NaamDisplay() const { return FNaamDisplay; }
    int LastNameFormat() const { return FLastNameFormat; }
    int FirstNameFormat() const { return FFirstNameFormat; }
    int DatumDisplay() const { return FDatumDisplay; }
    int TimeFormat() const { return FTimeFormat; }
    int ScoreSheetShading() const { return FScoreSheetShading; }
    int LastUsed() const { return FLastUsed; }
    int PlayerWidth() const { return FPlayerWidth; }
    int PlayerHeight() const { return FPlayerHeight; }
    int FormWidth() const { return FFormWidth; }
    int FormHeight() const { return FFormHeight; }
    const QString& MatchColWidth1() const { return FMatchColWidth1; }
    const QString& MatchColWidth2() const { return FMatchColWidth2; }
    const QString& MatchColWidth3() const { return FMatchColWidth3; }
    const QString& BmpDir() const { return FBmpDir; }
    bool Changed() const { return FChanged; }
    TColor clWedstrijdNW() const { return FclWedstrijdNW; }
    TColor clWedstrijdNWS() const { return FclWedstrijdNWS; }
    TColor clWedstrijdWS() const { return FclWedstrijdWS; }
    TColor clWedstrijdWSS() const { return FclWedstrijdWSS; }
    TColor clWedstrijdAW() const { return FclWedstrijdAW; }
    TColor clWedstrijdAWS() const { return FclWedstrijdAWS; }
    TColor clWedstrijdPL() const { return FclWedstrijdPL; }
    TColor clWedstrijdPLS() const { return FclWedstrijdPLS; }
    TColor clWedstrijdBT() const { return FclWedstrijdBT; }

    // Never set by the desk; names a group under the application's key.
    const QString& SportName() const { return FSportName; }
    // The store's key: \Software\Kestro\Nalto Network\ and the sport name.
    const QString& KeyPath() const { return FKeyPath; }

private:
    QString FSettingsFile;
    QString FSportName;
    QString FKeyPath;

    QString FRZServer;
    bool FFollowPlannerChanges = true;
    bool FMatchLine = true;
    bool FMaximized = true;
    bool FKleurWedstrijden = true;
    bool FShowMatchFlags = true;
    bool FShowMatchSearch = true;
    bool FSetScreenSize = false;
    bool FWColWidths = false;
    bool FCheckNextMatchScheduled = false;
    int FNaamDisplay = 1;
    int FLastNameFormat = 1;
    int FFirstNameFormat = 1;
    int FDatumDisplay = 0;
    int FTimeFormat = 0;
    int FScoreSheetShading = 2;
    int FLastUsed = 0;
    int FPlayerWidth = 0;
    int FPlayerHeight = 0;
    int FFormWidth = 0;
    int FFormHeight = 0;
    QString FMatchColWidth1;
    QString FMatchColWidth2;
    QString FMatchColWidth3;
    QString FBmpDir;
    bool FChanged = false;
    TColor FclWedstrijdNW = 0xFF0000;  // blue
    TColor FclWedstrijdNWS = 0xFFFF00; // aqua
    TColor FclWedstrijdWS = 0x008000;  // green
    TColor FclWedstrijdWSS = 0x00FF00; // lime
    TColor FclWedstrijdAW = 0x000000;  // black
    TColor FclWedstrijdAWS = 0xFFFFFF; // white
    TColor FclWedstrijdPL = 0x0000FF;  // red
    TColor FclWedstrijdPLS = 0x0080FF; // orange
    TColor FclWedstrijdBT = 0x0000FF;  // red
    // Kept from the settings' original shape; nothing reads or sets them.
    [[maybe_unused]] bool FTussenTijd = false;
    [[maybe_unused]] int FTussenTijdP = 0;
    [[maybe_unused]] int FTussenTijdA = 0;
};
