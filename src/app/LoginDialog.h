#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class TConfiguration;

// Asks for the planner server and the password and checks them with a
// login: OK stays in the dialog with the reason until the server accepts,
// then stores the server in the configuration.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    // Sends the login; returns 1 on success, else the failure code.
    using TLogin = std::function<int(const QString& server, const QString& password)>;

    TfrmLogin(TConfiguration& configuration, TLogin login, QWidget* parent = nullptr);

    QLineEdit* edtRZServer() const { return FServer; }
    QLineEdit* edtPassword() const { return FPassword; }
    QPushButton* Button2() const { return FOk; }
    QPushButton* Button1() const { return FCancel; }

    // OK: the login, and the dialog closes only when it succeeded.
    void Button2Click();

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
};
