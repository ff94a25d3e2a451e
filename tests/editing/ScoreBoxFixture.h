#pragma once

#include "desk/GuiApplication.h"
#include "editing/ScoreEditBox.h"
#include "model/ScoringFormat.h"
#include "model/Tournament.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

// A window with an edit before the score box and one after it, as the
// dialog has, and a tournament of the chosen sport with one scoring format.
// Everything a person does goes through key and mouse events on whatever
// holds the focus.
class ScoreBoxTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { EnsureGuiApplication(); }

    // `sport` with a format of `numSets` sets of `setType`, the last of
    // `lastSetType` (-1: the same as the others).
    void Build(int sport, int numSets, int setType, int lastSetType = -1) {
        T.InitSport(sport, ttRacquetLeague);
        Format = T.ScoringFormats().Add();
        Format->SetID(1);
        Format->SetNumSets(numSets);
        Format->SetSetType(setType);
        Format->SetLastSetType(lastSetType < 0 ? setType : lastSetType);
        auto* layout = new QVBoxLayout(&Window);
        Before = new QLineEdit(&Window);
        Box = new TScoreEditBox(&Window);
        After = new QLineEdit(&Window);
        layout->addWidget(Before);
        layout->addWidget(Box);
        layout->addWidget(After);
        Box->setFixedSize(309, 65);
        Box->SetTournament(&T);
        Box->SetScoringFormat(Format);
        Box->SetAutoComplete(true);
        Box->ResetAutoScore();
        Window.show();
        Window.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&Window));
        Before->setFocus();
    }

    // Tab from the edit before the box: the editor opens on set 1, team 1.
    void Enter() {
        Key(Qt::Key_Tab);
        ASSERT_TRUE(Box->EditBox()->hasFocus());
    }

    static void Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }
    // Characters as typed; '\r' is the Enter key.
    static void Type(const QString& text) {
        for (QChar c : text) {
            if (c == QLatin1Char('\r'))
                Key(Qt::Key_Return);
            else
                QTest::keyClicks(QApplication::focusWidget(), QString(c));
        }
    }
    static void Type(const char* text) { Type(QString::fromLatin1(text)); }

    void Click(const QPoint& pos) { QTest::mouseClick(Box, Qt::LeftButton, Qt::NoModifier, pos); }

    int Set(int setNr, int row) const { return Box->Score().Get(setNr, row); }
    QPoint At() const { return Box->EditPosition(); }

    TTournament T;
    TScoringFormat* Format = nullptr;
    QWidget Window;
    QLineEdit* Before = nullptr;
    TScoreEditBox* Box = nullptr;
    QLineEdit* After = nullptr;
};
