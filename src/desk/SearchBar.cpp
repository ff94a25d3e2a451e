/*
 * Builds the search bar as one horizontal row: a search box with Previous and Next, a hidden "No
 * match" label, a location combo box with its label, and Login and Refresh pushed to the right
 * edge. Each child's user action is forwarded to one of the bar's own signals, so owners connect
 * to the bar and never to its children. After construction, SetNoMatch keeps the bar's one piece
 * of state, FNoMatchShown, in step with the search box tint and the label's visibility.
 */
#include "desk/SearchBar.h"

#include "desk/DeskImages.h"
#include "desk/ImageList.h"
#include "desk/KestroComboBoxEx.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TSearchBar::TSearchBar(const TImageList* smallImages, QWidget* parent) : QWidget(parent) {
    FSearch = new QLineEdit(this);
    FSearch->setObjectName(QStringLiteral("edtMatchSearch"));
    FSearch->setPlaceholderText(tr("Search"));
    FSearch->setAccessibleName(tr("Search"));
    FSearch->setFixedWidth(113);
    FSearch->setClearButtonEnabled(false);
    // The leading search icon is added only when an image list is given; with a null list the box
    // stays plain.
    if (smallImages)
        FSearch->addAction(smallImages->Icon(DeskImage::Search), QLineEdit::LeadingPosition);

    FPrevious = new QPushButton(tr("Previous"), this);
    FPrevious->setObjectName(QStringLiteral("btnMatchSearchPrevious"));
    FNext = new QPushButton(tr("Next"), this);
    FNext->setObjectName(QStringLiteral("btnMatchSearchNext"));
    // Both buttons share one fixed width so Previous and Next line up whatever their translated
    // captions.
    for (QPushButton* b : {FPrevious, FNext})
        b->setFixedWidth(75);

    FNoMatch = new QLabel(tr("No match"), this);
    FNoMatch->setObjectName(QStringLiteral("lblNoMatch"));
    FNoMatch->setVisible(false);
    // Its room stays when hidden, so the location box does not jump.
    QSizePolicy keep = FNoMatch->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    FNoMatch->setSizePolicy(keep);

    FLocation = new TKestroComboBoxEx(this);
    FLocation->setObjectName(QStringLiteral("cbMatchLocation"));
    FLocation->SetSorted(false);
    FLocation->SetImages(smallImages);
    FLocation->setFixedWidth(192);
    FLocation->setMaxVisibleItems(20);
    FLocationLabel = new QLabel(tr("Location:"), this);
    FLocationLabel->setBuddy(FLocation);

    FLogin = new QPushButton(tr("Login"), this);
    FLogin->setObjectName(QStringLiteral("btnLogin"));
    FRefresh = new QPushButton(tr("Refresh"), this);
    FRefresh->setObjectName(QStringLiteral("btnRefresh"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(4, 1, 4, 1);
    layout->setSpacing(4);
    layout->addWidget(FSearch);
    layout->addWidget(FPrevious);
    layout->addWidget(FNext);
    layout->addWidget(FNoMatch);
    layout->addSpacing(12);
    layout->addWidget(FLocationLabel);
    layout->addWidget(FLocation);
    // The stretch takes all spare width, so Login and Refresh stay at the right edge and
    // everything before them keeps its fixed size.
    layout->addStretch(1);
    layout->addWidget(FLogin);
    layout->addWidget(FRefresh);

    // textChanged fires on every edit, programmatic ones included; SearchChanged carries no text,
    // so receivers read it through edtMatchSearch.
    connect(FSearch, &QLineEdit::textChanged, this, &TSearchBar::SearchChanged);
    connect(FPrevious, &QPushButton::clicked, this, &TSearchBar::SearchPrevious);
    connect(FNext, &QPushButton::clicked, this, &TSearchBar::SearchNext);
    connect(FLocation, &TKestroComboBoxEx::Change, this, &TSearchBar::LocationChanged);
    connect(FLogin, &QPushButton::clicked, this, &TSearchBar::Login);
    connect(FRefresh, &QPushButton::clicked, this, &TSearchBar::Refresh);
}

void TSearchBar::SetNoMatch(bool noMatch) {
    // Repeating the current state does nothing, so callers can report the result of every search
    // without extra repaints.
    if (noMatch == FNoMatchShown)
        return;
    FNoMatchShown = noMatch;
    QPalette pal = FSearch->palette();
    if (noMatch)
        pal.setColor(QPalette::Base, QColor(255, 214, 214));
    else
        pal = QPalette();
    FSearch->setPalette(pal);
    FNoMatch->setVisible(noMatch);
}
