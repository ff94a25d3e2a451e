#pragma once

#include <QString>

#include <functional>
#include <optional>

class QDialog;
class QWidget;

enum class TMessageKind { Information, Warning, Error, Confirmation };
enum class TMessageButtons { Ok, YesNo };
enum class TMessageAnswer { Ok, Yes, No, Cancel };

struct TMessageRequest {
    TMessageKind Kind = TMessageKind::Information;
    TMessageButtons Buttons = TMessageButtons::Ok;
    QString Text;
};

struct TFileRequest {
    bool Save = false;
    QString Caption;
    QString Directory;
    QString Filter;
};

struct TInputRequest {
    QString Caption;
    QString Prompt;
    QString Text; // the answer offered
};

// The one door through which the desk asks the operator anything modal:
// message boxes, questions, file names and its own dialogs. Tests install
// handlers that answer in place of a person, so GUI tests run unattended.
class TDeskDialogs {
public:
    // Shows a message box titled with the application's name. A parent of
    // nullptr centres it on the screen.
    static TMessageAnswer Message(QWidget* parent, TMessageKind kind, const QString& text,
                                  TMessageButtons buttons = TMessageButtons::Ok);
    static void Error(QWidget* parent, const QString& text) {
        Message(parent, TMessageKind::Error, text);
    }
    // True for Yes.
    static bool Ask(QWidget* parent, TMessageKind kind, const QString& text) {
        return Message(parent, kind, text, TMessageButtons::YesNo) == TMessageAnswer::Yes;
    }
    // An empty string when the operator cancels.
    static QString FileName(QWidget* parent, const TFileRequest& request);
    // A one-line answer; nothing when the operator cancels.
    static std::optional<QString> InputText(QWidget* parent, const TInputRequest& request);
    // Runs a modal dialog and returns its result code.
    static int Exec(QDialog& dialog);
    // How many boxes and dialogs this door shows right now (a test's
    // handler standing in for one counts): the operator is busy with them.
    static int OpenCount();

    // Test seam: while a handler is set, nothing is shown and the handler's
    // answer is taken. The dialog handler runs with the dialog shown (not
    // modal) and returns its result; it may drive the dialog's controls.
    using TMessageHandler = std::function<TMessageAnswer(const TMessageRequest&)>;
    using TFileHandler = std::function<QString(const TFileRequest&)>;
    using TDialogHandler = std::function<int(QDialog&)>;
    using TInputHandler = std::function<std::optional<QString>(const TInputRequest&)>;
    static void SetMessageHandler(TMessageHandler handler);
    static void SetFileHandler(TFileHandler handler);
    static void SetDialogHandler(TDialogHandler handler);
    static void SetInputHandler(TInputHandler handler);
};
