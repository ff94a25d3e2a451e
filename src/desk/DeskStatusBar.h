#pragma once

#include <QStatusBar>

class QLabel;
class QToolButton;
class TImageList;

// The window's status bar: the club name, the connection image, which
// shows whether a request to the planner is running, and when the desk was
// last brought up to date with the planner.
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
    // "Updated 19:42", or what went wrong since.
    void SetUpdateText(const QString& text);
    QString UpdateText() const;

private:
    const TImageList* FImages;
    QLabel* FClub;
    QToolButton* FConnection;
    QLabel* FUpdate;
    int FConnectionImage = -1;
};
