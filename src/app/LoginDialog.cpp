/*
 * Builds the login dialog: two labelled fields, OK, Cancel and a status line, with the server
 * filled in from the configuration and the dialog fixed in size. OK calls the login function the
 * dialog was given and acts on its code. Success stores the server and accepts, a cancelled login
 * leaves the dialog as it is, and any other code shows an error box. The dialog itself only ever
 * ends the busy state. SetBusy(true) comes from outside while the request runs: it disables the
 * fields and OK, and it turns Cancel, through reject, into the CancelRequested signal.
 */
#include "app/LoginDialog.h"

#include "app/RZCfg.h"
#include "desk/DeskDialogs.h"
#include "sync/DeskSession.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Answers '*' for the password mask character and passes every other hint to the base style.
class TPasswordStarStyle : public QProxyStyle {
public:
    // Owned by the dialog, which frees it after the box that uses it.
    explicit TPasswordStarStyle(QObject* owner) { setParent(owner); }
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return u'*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

TfrmLogin::TfrmLogin(TConfiguration& configuration, TLogin login, QWidget* parent)
    : QDialog(parent), FConfiguration(configuration), FLogin(std::move(login)) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(tr("Login"));
    // Removes the context-help button that some platforms add to dialog title bars.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    FServerLabel = new QLabel(tr("RZ Server:"), this);
    FServerLabel->setObjectName(QStringLiteral("Label1"));
    FPasswordLabel = new QLabel(tr("Password:"), this);
    FPasswordLabel->setObjectName(QStringLiteral("Label2"));
    FServer = new QLineEdit(this);
    FServer->setObjectName(QStringLiteral("edtRZServer"));
    FPassword = new QLineEdit(this);
    FPassword->setObjectName(QStringLiteral("edtPassword"));
    FPassword->setEchoMode(QLineEdit::Password);
    // One "*" per character typed, whatever mark the platform's style uses.
    FPassword->setStyle(new TPasswordStarStyle(this));
    // The password never leaves the box but through the login itself.
    FPassword->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhNoPredictiveText |
                                   Qt::ImhSensitiveData);
    for (QLineEdit* edit : {FServer, FPassword})
        edit->setFixedWidth(121);
    for (QLabel* label : {FServerLabel, FPasswordLabel})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Ties each label to its field, so the label's mnemonic or a click on it reaches the field.
    FServerLabel->setBuddy(FServer);
    FPasswordLabel->setBuddy(FPassword);

    FOk = new QPushButton(tr("OK"), this);
    FOk->setObjectName(QStringLiteral("Button2"));
    // As the default button, OK is pressed by Enter in either field.
    FOk->setDefault(true);
    FCancel = new QPushButton(tr("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("Button1"));
    FStatus = new QLabel(this);
    FStatus->setObjectName(QStringLiteral("lblStatus"));
    // Its line is kept while empty, so the fixed dialog does not jump.
    FStatus->setMinimumHeight(FStatus->fontMetrics().height());

    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(8);
    fields->setVerticalSpacing(8);
    fields->addWidget(FServerLabel, 0, 0);
    fields->addWidget(FServer, 0, 1);
    fields->addWidget(FPasswordLabel, 1, 0);
    fields->addWidget(FPassword, 1, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(FOk);
    buttons->addWidget(FCancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(14);
    layout->addLayout(fields);
    layout->addStretch(1);
    layout->addWidget(FStatus);
    layout->addLayout(buttons);

    connect(FOk, &QPushButton::clicked, this, &TfrmLogin::Button2Click);
    connect(FCancel, &QPushButton::clicked, this, &TfrmLogin::reject);

    // The password always starts empty; only the server is remembered.
    FServer->setText(FConfiguration.RZServer());
    // A fixed border: the dialog keeps its size.
    setFixedSize(sizeHint().expandedTo(QSize(249, 144)));
}

// When a server is already filled in, focus starts on the password, so only the password needs
// typing. Otherwise the dialog's default focus stays.
void TfrmLogin::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (!FServer->text().isEmpty())
        FPassword->setFocus();
}

void TfrmLogin::Button2Click() {
    // A call while a login runs does nothing, so one request is never started inside another.
    if (FBusy)
        return;
    const QString server = FServer->text();
    // The call returns only with the login's outcome. Without a login function, the code is 2,
    // which takes the error path below.
    const int code = FLogin ? FLogin(server, FPassword->text()) : 2;
    // Clears the busy state whatever the outcome, so the fields are enabled again before an error
    // box appears or the next try starts.
    SetBusy(false);
    // 1 is success, and the server is stored only then, so a server that failed to log in is never
    // kept.
    if (code == 1) {
        FConfiguration.SetRZServer(server);
        accept();
        return;
    }
    // Abandoned by the operator: nothing to explain, the dialog stays.
    if (code == TDeskSession::LoginCancelled)
        return;
    // Any other code is explained with the session's text for it, and the dialog stays open for
    // another try.
    TDeskDialogs::Message(this, TMessageKind::Error, TDeskSession::LoginErrorText(code));
}

void TfrmLogin::SetBusy(bool busy) {
    // A call with the state already in place does nothing, so focus and selection move only on a
    // real change.
    if (busy == FBusy)
        return;
    FBusy = busy;
    // Cancel stays enabled, because it is the only way to abandon the running request.
    for (QWidget* w :
         std::initializer_list<QWidget*>{FServerLabel, FPasswordLabel, FServer, FPassword, FOk})
        w->setEnabled(!busy);
    FStatus->setText(busy ? tr("Logging in...") : QString());
    if (busy) {
        // Focus goes to Cancel because the focused field has just been disabled, and Escape then
        // reaches reject.
        FCancel->setFocus();
    } else if (isVisible()) {
        // Back from busy, the password is selected so it can be retyped. A hidden dialog is left
        // alone.
        FPassword->setFocus();
        FPassword->selectAll();
    }
}

void TfrmLogin::SetProgress(const QString& text) {
    // Text arrives only while busy, and an empty text never wipes the current status line.
    if (FBusy && !text.isEmpty())
        FStatus->setText(text);
}

void TfrmLogin::reject() {
    // The dialog cannot close under its own request: Cancel abandons the
    // request, and the dialog stays for another try or another Cancel.
    if (FBusy) {
        emit CancelRequested();
        return;
    }
    // When not busy, Cancel, Escape and the close box close the dialog as rejected.
    QDialog::reject();
}
