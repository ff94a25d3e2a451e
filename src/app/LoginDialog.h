#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TConfiguration;

// Asks for the planner server and the password and checks them with a
// login: OK stays in the dialog with the reason until the server accepts,
// then stores the server in the configuration. While the login runs the
// fields and OK are disabled and Cancel (Escape, the close box) abandons
// the request instead of closing the dialog.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    // Sends the login; returns 1 on success, else the failure code, or
    // TDeskSession::LoginCancelled when the request was abandoned.
    using TLogin = std::function<int(const QString& server, const QString& password)>;

    TfrmLogin(TConfiguration& configuration, TLogin login, QWidget* parent = nullptr);

    QLineEdit* edtRZServer() const { return FServer; }
    QLineEdit* edtPassword() const { return FPassword; }
    QPushButton* Button2() const { return FOk; }
    QPushButton* Button1() const { return FCancel; }

    QLabel* lblStatus() const { return FStatus; }

    // OK: the login, and the dialog closes only when it succeeded.
    void Button2Click();

    // The login's request runs (true) or is over (false).
    void SetBusy(bool busy);
    bool Busy() const { return FBusy; }
    // What the request has come to, under the fields.
    void SetProgress(const QString& text);

signals:
    // Cancel while the login runs.
    void CancelRequested();

public slots:
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TConfiguration& FConfiguration;
    TLogin FLogin;
    QLabel* FServerLabel;
    QLabel* FPasswordLabel;
    QLineEdit* FServer;
    QLineEdit* FPassword;
    QPushButton* FOk;
    QPushButton* FCancel;
    QLabel* FStatus;
    bool FBusy = false;
};
