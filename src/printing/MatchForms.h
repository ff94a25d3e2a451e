#pragma once

#include "core/DateTime.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class TfrmMain;
class TKestroComboBoxEx;
class TLocation;
class TMatchList;
class TTournament;
class TTournamentDay;

// Previews the forms of the team matches in `list`, in its order: one
// table-tennis match form per team match for table tennis (sport 3), the
// team match details report for every other sport. The report takes the
// current printer's paper; printing is done from the preview.
void PrintMatchList(QWidget* parent, TTournament& tournament, TMatchList& list);

// "Match Forms": the forms of one tournament day's open team matches in a
// time window, optionally at one location, in one run.
class TfrmMatchForms : public QDialog {
    Q_OBJECT
public:
    // `mainWindow` gives the small images; without it the lists show none.
    TfrmMatchForms(TTournament& tournament, TfrmMain* mainWindow, QWidget* parent = nullptr);
    ~TfrmMatchForms() override;

    // Opens the dialog over `mainWindow` and waits for it; true when it
    // closed with OK (after the preview).
    static bool Execute(TfrmMain& mainWindow, TTournament& tournament);

    // The team matches of `day` to print: no winner yet, played from `from`
    // to `to` (times of day, both included, to the millisecond) and, when
    // `location` is given, at that computed location; sorted by time and
    // match order.
    static void CollectMatches(TTournament& tournament, const TTournamentDay* day, TDateTime from,
                               TDateTime to, const TLocation* location, TMatchList& list);
    // "8:05", "08:05" and " 8:05" as a time of day; false for anything else.
    static bool ParseTime(const QString& text, TDateTime& time);

    // Prints the chosen day's forms and closes with OK; nothing happens
    // without a chosen day. A time that does not parse stops with "Not a
    // valid time" and focuses its field.
    void Button1Click();

    // The chosen day, or nullptr.
    TTournamentDay* SelectedDay() const;

    // The controls, by the names the operator's documentation uses.
    QTreeWidget* lvDay() const { return FDays; }
    QLineEdit* Time1() const { return FTime1; }
    QLineEdit* Time2() const { return FTime2; }
    TKestroComboBoxEx* cbLocation() const { return FLocation; }
    QPushButton* Button1() const { return FOk; }
    QPushButton* Button2() const { return FCancel; }

private:
    void FormCreate();
    void BuildLayout();
    void FillDays();
    void FillLocations();
    void LoadSettings();
    void SaveSettings();

    TTournament& FTournament;
    TfrmMain* FMain = nullptr;
    QTreeWidget* FDays = nullptr;
    QLineEdit* FTime1 = nullptr;
    QLineEdit* FTime2 = nullptr;
    TKestroComboBoxEx* FLocation = nullptr;
    QPushButton* FOk = nullptr;
    QPushButton* FCancel = nullptr;
};
