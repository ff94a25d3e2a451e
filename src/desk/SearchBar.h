#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class TImageList;
class TKestroComboBoxEx;

// The bar above the match lists: the team search with "Previous" and
// "Next", the location filter, and "Login" and "Refresh" at the right.
class TSearchBar : public QWidget {
    Q_OBJECT
public:
    TSearchBar(const TImageList* smallImages, QWidget* parent = nullptr);

    QLineEdit* edtMatchSearch() const { return FSearch; }
    QPushButton* btnMatchSearchPrevious() const { return FPrevious; }
    QPushButton* btnMatchSearchNext() const { return FNext; }
    TKestroComboBoxEx* cbMatchLocation() const { return FLocation; }
    QPushButton* btnLogin() const { return FLogin; }
    QPushButton* btnRefresh() const { return FRefresh; }

    // Tints the search box and shows "No match" when nothing matched; the
    // list's selection stays, so this is what tells the search missed.
    void SetNoMatch(bool noMatch);
    bool NoMatch() const { return FNoMatchShown; }

signals:
    void SearchChanged();
    void SearchPrevious();
    void SearchNext();
    void LocationChanged();
    void Login();
    void Refresh();

private:
    QLineEdit* FSearch;
    QPushButton* FPrevious;
    QPushButton* FNext;
    QLabel* FNoMatch;
    bool FNoMatchShown = false;
    QLabel* FLocationLabel;
    TKestroComboBoxEx* FLocation;
    QPushButton* FLogin;
    QPushButton* FRefresh;
};
