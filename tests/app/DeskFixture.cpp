#include "DeskFixture.h"

#include "app/LoginDialog.h"

#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

bool DeskFixture::LoginWith(const QString& password) {
    bool accepted = false;
    TDeskDialogs::SetDialogHandler([&](QDialog& dialog) {
        auto* login = qobject_cast<TfrmLogin*>(&dialog);
        if (!login)
            return int(QDialog::Rejected);
        login->edtRZServer()->setText(QStringLiteral("127.0.0.1"));
        QTest::keyClicks(login->edtPassword(), password);
        QTest::mouseClick(login->Button2(), Qt::LeftButton);
        if (login->result() != QDialog::Accepted)
            QTest::mouseClick(login->Button1(), Qt::LeftButton);
        accepted = login->result() == QDialog::Accepted;
        return login->result();
    });
    FDesk->Login();
    TDeskDialogs::SetDialogHandler({});
    return accepted;
}

QStringList DeskFixture::LogLines() const {
    QFile file(FDesk->ActivityLog().FileName());
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLatin1(file.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}
