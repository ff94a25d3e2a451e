/*
 * Reads the desk's command line before any application object exists. Options the application
 * object takes for itself, with any value that follows them, are taken out first. The rest go to a
 * command-line parser that knows help and the two port options. The result says whether to run,
 * print help or refuse, and help and refusals come back as text for the caller to print.
 * SetupApplication is separate and needs the application object to exist.
 */
#include "app/DeskProgram.h"

#include "desk/MainWindow.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QFileInfo>

namespace {

// The options the application object takes for itself. They may come
// with one dash or two, and a value either as the next argument or after
// "=".
struct TQtOption {
    const char16_t* Name;
    bool TakesValue;
};

// Names are listed without dashes. True marks an option whose value, when not joined with '=', is
// the next argument, and that argument is skipped as well.
constexpr TQtOption QtOptions[] = {
    {u"platform", true},        {u"platformpluginpath", true},
    {u"platformtheme", true},   {u"plugin", true},
    {u"qwindowgeometry", true}, {u"qwindowtitle", true},
    {u"qwindowicon", true},     {u"geometry", true},
    {u"title", true},           {u"icon", true},
    {u"display", true},         {u"name", true},
    {u"session", true},         {u"style", true},
    {u"stylesheet", true},      {u"qmljsdebugger", true},
    {u"reverse", false},        {u"widgetcount", false},
    {u"sync", false},           {u"nograb", false},
    {u"dograb", false},
};

// Strips one or two leading dashes and everything from the first '=', then compares the rest
// exactly: '--style=fusion' gives 'style' and '-reverse' gives 'reverse'. When there is no '=',
// indexOf gives -1 and left(-1) keeps the whole name. A lone '-', or anything not starting with
// '-', never matches.
const TQtOption* QtOption(const QString& argument) {
    if (!argument.startsWith(u'-') || argument.size() < 2)
        return nullptr;
    QString name = argument.mid(argument.startsWith(u"--") ? 2 : 1);
    name = name.left(name.indexOf(u'='));
    for (const TQtOption& option : QtOptions) {
        if (name == QStringView(option.Name))
            return &option;
    }
    return nullptr;
}

// A port option: a number within [min, 65535]; the reason when it is not.
QString PortOption(const QCommandLineParser& parser, const QString& name, int min, int& port) {
    // An option that was not given leaves `port` at its default and reports nothing.
    if (!parser.isSet(name))
        return QString();
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    // toInt fails on anything but a number, so '--server-port=abc' is refused the same way as
    // '--server-port=70000'. `min` is 1 for the server port and 0 for the push port.
    if (!ok || value < min || value > 65535)
        return QStringLiteral("--%1 wants a port number from %2 to 65535").arg(name).arg(min);
    port = value;
    return QString();
}

} // namespace

TDeskCommandLine TDeskCommandLine::Parse(const QStringList& arguments) {
    // Messages name the program by file name only, so '/usr/bin/orvane-desk' gives 'orvane-desk'.
    // An empty list or an empty first argument falls back to that same name.
    const QString program = arguments.isEmpty() || arguments.first().isEmpty()
                                ? QStringLiteral("orvane-desk")
                                : QFileInfo(arguments.first()).fileName();
    TDeskCommandLine result;
    // Captures `result` by reference, so a refusal returns whatever was already filled in, with
    // the reason and a hint to --help as its text.
    auto refuse = [&](const QString& why) {
        result.Action = Refuse;
        result.Text = program + QStringLiteral(": ") + why + QLatin1Char('\n') +
                      QStringLiteral("Try '%1 --help' for the options.\n").arg(program);
        return result;
    };

    // The parser expects the program name first, as on a real command line.
    QStringList own{program};
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // The separator and everything after it go to the parser as they stand. The parser takes
        // what follows '--' as positional, so it is refused below.
        if (argument == u"--") {
            own += arguments.mid(i);
            break;
        }
        if (const TQtOption* qt = QtOption(argument)) {
            // '-style fusion' skips 'fusion' as well, while '-style=fusion' is a single argument.
            // A value-taking option at the very end skips past the end, which only ends the loop.
            if (qt->TakesValue && !argument.contains(u'='))
                ++i;
            continue;
        }
        own << argument;
    }

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("The match-control desk."));
    const QCommandLineOption help(
        {QStringLiteral("h"), QStringLiteral("?"), QStringLiteral("help")},
        QStringLiteral("Displays these options and exits."));
    const QString serverPort = QStringLiteral("server-port");
    const QString pushPort = QStringLiteral("push-port");
    parser.addOption(help);
    parser.addOption(
        {serverPort, QStringLiteral("The planner's port (default 9911)."), QStringLiteral("port")});
    parser.addOption({pushPort,
                      QStringLiteral("The port the desk listens on for the planner "
                                     "(default 9910; 0 picks a free one)."),
                      QStringLiteral("port")});
    // Unknown options, and a port option given without its value, fail here with the parser's own
    // text.
    if (!parser.parse(own))
        return refuse(parser.errorText());
    if (parser.isSet(help)) {
        result.Action = ShowHelp;
        // The parser names the running program only once there is an
        // application object; here there is none yet.
        const QString text = parser.helpText();
        // The parser's first line, its usage line, is replaced by one naming the program. Its
        // description and option list follow from the first line break on.
        result.Text = QStringLiteral("Usage: %1 [options]").arg(program) +
                      text.mid(text.indexOf(u'\n')) +
                      QStringLiteral("\nQt's own options (-platform, -style, ...) are taken "
                                     "as well.\n");
        return result;
    }
    if (!parser.positionalArguments().isEmpty())
        return refuse(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    // The server port is checked first, and the push port only when the server port passes, so a
    // refusal names exactly one option.
    QString why = PortOption(parser, serverPort, 1, result.Options.ServerPort);
    if (why.isEmpty())
        why = PortOption(parser, pushPort, 0, result.Options.PushPort);
    if (!why.isEmpty())
        return refuse(why);
    return result;
}

// Must run after the application object is constructed, before any window is made.
void DeskProgram::SetupApplication() {
    QApplication::setApplicationName(TfrmMain::Title());
    QApplication::setFont(TfrmMain::DeskFont());
}
