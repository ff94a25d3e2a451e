#pragma once

#include <QStatusBar>

class QLabel;
class QToolButton;
class TImageList;

// The window's status bar: the club name and the connection image, which
// shows whether a request to the planner is running.
class TDeskStatusBar : public QStatusBar {
    Q_OBJECT
public:
    TDeskStatusBar(const TImageList* smallImages, QWidget* parent = nullptr);

    void SetClubName(const QString& name);
    QString ClubName() const;
    // 264 idle, 265 busy.
    void SetConnectionImage(int index);
    int ConnectionImage() const { return FConnectionImage; }
    QToolButton* dxBarBtnConnection() const { return FConnection; }

private:
    const TImageList* FImages;
    QLabel* FClub;
    QToolButton* FConnection;
    int FConnectionImage = -1;
};
