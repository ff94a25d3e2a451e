/*
 * Routes every modal question through one place: each call first counts itself open, then either
 * hands the request to a handler a test has installed or shows the real Qt dialog and maps its
 * result. The handlers live in function-local statics, so each exists from its first use and stays
 * until it is replaced. The open count rises and falls around the whole call, the handler's run
 * included.
 */
#include "desk/DeskDialogs.h"

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Each handler starts empty, and every entry point reads an empty handler as a request to show the
// real dialog.
TDeskDialogs::TMessageHandler& MessageHandler() {
    static TDeskDialogs::TMessageHandler handler;
    return handler;
}
TDeskDialogs::TFileHandler& FileHandler() {
    static TDeskDialogs::TFileHandler handler;
    return handler;
}
TDeskDialogs::TDialogHandler& DialogHandler() {
    static TDeskDialogs::TDialogHandler handler;
    return handler;
}
TDeskDialogs::TInputHandler& InputHandler() {
    static TDeskDialogs::TInputHandler handler;
    return handler;
}

// The number of calls into this file that have not yet returned; nested calls each add one, so a
// handler that asks a question of its own sees 2.
int gOpen = 0;

// Counts what is shown through the door, handled by a test or not.
struct TOpen {
    TOpen() { ++gOpen; }
    ~TOpen() { --gOpen; }
    TOpen(const TOpen&) = delete;
    TOpen& operator=(const TOpen&) = delete;
};

} // namespace

int TDeskDialogs::OpenCount() {
    return gOpen;
}

TMessageAnswer TDeskDialogs::Message(QWidget* parent, TMessageKind kind, const QString& text,
                                     TMessageButtons buttons) {
    // The guard is built before the handler check, so a test's handler counts as an open box while
    // it runs.
    const TOpen open;
    if (MessageHandler())
        return MessageHandler()(TMessageRequest{kind, buttons, text});
    QMessageBox box(parent);
    box.setWindowTitle(QApplication::applicationDisplayName());
    box.setText(text);
    switch (kind) {
    case TMessageKind::Information:
        box.setIcon(QMessageBox::Information);
        break;
    case TMessageKind::Warning:
        box.setIcon(QMessageBox::Warning);
        break;
    case TMessageKind::Error:
        box.setIcon(QMessageBox::Critical);
        break;
    case TMessageKind::Confirmation:
        box.setIcon(QMessageBox::Question);
        break;
    }
    // Yes is the default button, so Enter answers Yes.
    if (buttons == TMessageButtons::YesNo) {
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
        box.setDefaultButton(QMessageBox::Yes);
    } else {
        box.setStandardButtons(QMessageBox::Ok);
    }
    switch (box.exec()) {
    case QMessageBox::Ok:
        return TMessageAnswer::Ok;
    case QMessageBox::Yes:
        return TMessageAnswer::Yes;
    case QMessageBox::No:
        return TMessageAnswer::No;
    // Any result other than the three standard buttons set above comes back as Cancel.
    default:
        return TMessageAnswer::Cancel;
    }
}

QString TDeskDialogs::FileName(QWidget* parent, const TFileRequest& request) {
    const TOpen open;
    if (FileHandler())
        return FileHandler()(request);
    // Whoever saves asks about replacing a file itself: it may still add a
    // suffix the dialog never saw.
    return request.Save ? QFileDialog::getSaveFileName(parent, request.Caption, request.Directory,
                                                       request.Filter, nullptr,
                                                       QFileDialog::DontConfirmOverwrite)
                        : QFileDialog::getOpenFileName(parent, request.Caption, request.Directory,
                                                       request.Filter);
}

std::optional<QString> TDeskDialogs::InputText(QWidget* parent, const TInputRequest& request) {
    const TOpen open;
    if (InputHandler())
        return InputHandler()(request);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, request.Caption, request.Prompt,
                                               QLineEdit::Normal, request.Text, &ok);
    // ok tells a cancelled dialog apart from an accepted empty answer, which comes back as an
    // empty string rather than nothing.
    if (!ok)
        return std::nullopt;
    return text;
}

int TDeskDialogs::Exec(QDialog& dialog) {
    const TOpen open;
    // The dialog is shown, not run modally, so the handler can work its controls and return at
    // once; it is hidden afterwards so it does not stay on screen.
    if (DialogHandler()) {
        dialog.show();
        const int result = DialogHandler()(dialog);
        dialog.hide();
        return result;
    }
    return dialog.exec();
}

// Passing an empty std::function brings the real dialog back, since each entry point tests its
// handler for emptiness.
void TDeskDialogs::SetMessageHandler(TMessageHandler handler) {
    MessageHandler() = std::move(handler);
}
void TDeskDialogs::SetFileHandler(TFileHandler handler) {
    FileHandler() = std::move(handler);
}
void TDeskDialogs::SetDialogHandler(TDialogHandler handler) {
    DialogHandler() = std::move(handler);
}
void TDeskDialogs::SetInputHandler(TInputHandler handler) {
    InputHandler() = std::move(handler);
}
