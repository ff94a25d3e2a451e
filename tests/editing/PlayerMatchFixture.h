#pragma once

#include "desk/RubberWindow.h"

#include "core/DateTime.h"
#include "editing/PlayerMatch.h"
#include "editing/ScoreEditBox.h"
#include "desk/KestroComboBoxEx.h"
#include "model/Country.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <memory>

// The desk's window over the small league (see RubberWindow) with the
// player match dialog opened on a rubber of the selected team match, as a
// double-click opens it. Alpha also has Eva Zeta (no order), and there are
// two officials, and rubbers are best of three games. Everything the
// operator does goes through key and mouse events.
class PlayerMatchDialog : public RubberWindow {
protected:
    void SetUp() override {
        RubberWindow::SetUp();
        Eva = Member(Home, QStringLiteral("Zeta"), QStringLiteral("Eva"), 2, 5, 0);
        Uma = AddOfficial(QStringLiteral("Ument"), QStringLiteral("Uma"), "GER");
        Jo = AddOfficial(QStringLiteral("Judge"), QStringLiteral("Jo"), nullptr);
        // Badminton, best of three games to 21: the format every rubber
        // without one of its own gets (the list made it when it showed them).
        Format = L.T.ScoringFormats().DefaultScoring();
        Format->SetNumSets(3);
        Format->SetSetType(0);
        Format->SetLastSetType(0);
        Saves.clear();
    }

    void TearDown() override {
        D.reset();
        RubberWindow::TearDown();
    }

    TOfficial* AddOfficial(const QString& last, const QString& first, const char* country) {
        TOfficial* o = L.T.Officials().Add();
        o->SetID(L.T.Officials().Count());
        o->SetName(last);
        o->SetFirstName(first);
        if (country)
            o->SetCountry(L.T.Countries().FindKestroCode(QString::fromLatin1(country)));
        return o;
    }

    // Selects the rubber's row and opens the dialog on it, active.
    TfrmPlayerMatch& Open(TSubMatch* r) {
        EXPECT_TRUE(List()->SelectSubMatch(r));
        D = std::make_unique<TfrmPlayerMatch>(&W, &W);
        D->SetMatch(r);
        D->show();
        D->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(D.get()));
        // The widgets learn of the activation only from the events.
        QApplication::processEvents();
        return *D;
    }

    // Chooses an item of a drop-down list by typing the start of its
    // caption, as an operator does; the pause before starts a new search.
    void Pick(QComboBox* combo, const char* prefix) {
        const QDateTime now = Clock.CurrentDateTime();
        Clock.Advance(2000);
        Clock.SetNow(now);
        combo->setFocus();
        QTest::keyClicks(combo, QString::fromUtf8(prefix));
    }

    static void Key(Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); }
    // Characters as typed into whatever has the focus; '\r' is Enter.
    static void Type(const char* text) {
        for (const char* c = text; *c; ++c) {
            if (*c == '\r')
                Key(Qt::Key_Return);
            else
                QTest::keyClicks(QApplication::focusWidget(), QString(QLatin1Char(*c)));
        }
    }
    // Focuses the score box on set 1 and types a result.
    void TypeScore(const char* keys) {
        D->ScoreEditBox1()->SetFocus();
        Type(keys);
    }
    void ClickOk() { QTest::mouseClick(D->Button2(), Qt::LeftButton); }

    // What the combo shows, item by item.
    static QStringList Items(const QComboBox* combo) {
        QStringList items;
        for (int i = 0; i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    static TDateTime Minutes(double m) { return m / (24.0 * 60.0); }
    TDateTime Now() const { return DateTimeUtils::FromQDateTime(Clock.CurrentDateTime()); }

    std::unique_ptr<TfrmPlayerMatch> D;
    TScoringFormat* Format = nullptr;
    TPlayer* Eva = nullptr;
    TOfficial* Uma = nullptr;
    TOfficial* Jo = nullptr;
};
