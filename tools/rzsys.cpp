// rzsys: lists, extracts and creates resource archives.
#include "archive/Archive.h"
#include "archive/ArchiveWriter.h"
#include "core/KestroError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace {

// Exit statuses: 1 for any EKestroError from reading or writing archives and files, 2 whenever the
// arguments are wrong.
constexpr int ExitOk = 0;
constexpr int ExitArchiveError = 1;
constexpr int ExitUsage = 2;

// Thrown by the command parsers on malformed arguments; main turns it into the usage text and
// status 2.
struct EUsage {};

// Writes the bytes to stdout unchanged, with no newline added, so extracted file contents come out
// byte for byte.
void WriteOut(const QByteArray& bytes) {
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

void WriteErr(const QString& text) {
    // Adds the newline and converts the text to the local 8-bit encoding before writing it to
    // stderr.
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}

int Usage() {
    WriteErr(QStringLiteral(
        "usage: rzsys list ARCHIVE\n"
        "       rzsys extract ARCHIVE NAME [-o OUT]\n"
        "       rzsys create ARCHIVE [--mode store|fast|good|zlib] [--dir-version 102|103]\n"
        "                    [--fragment-size BYTES] FILE..."));
    return ExitUsage;
}

// Prints one line per archive entry, with name, path, size and compression mode separated by tabs,
// and builds all the output before writing any of it.
int List(const QStringList& args) {
    if (args.size() != 1)
        throw EUsage();
    TArchive archive;
    archive.Open(args[0]);
    QByteArray out;
    for (const TArchiveFATEntry& e : archive.FAT()) {
        out += e.Name.toUtf8() + '\t' + e.Path.toUtf8() + '\t' + QByteArray::number(e.Size) +
               '\t' + QByteArray::number(e.CompressMode) + '\n';
    }
    WriteOut(out);
    return ExitOk;
}

int Extract(const QStringList& args) {
    QStringList positional;
    std::optional<QString> output;
    // The -o option may come before, between or after the two positional arguments, but only once,
    // and it must be followed by a value.
    for (qsizetype i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-o")) {
            if (i + 1 >= args.size() || output)
                throw EUsage();
            output = args[++i];
        } else {
            positional << args[i];
        }
    }
    if (positional.size() != 2)
        throw EUsage();
    TArchive archive;
    archive.Open(positional[0]);
    const int index = archive.FilenameToIndex(positional[1]);
    // A negative index means the archive has no entry of that name.
    if (index < 0)
        throw EKestroError(QStringLiteral("%1: no such entry.").arg(positional[1]));
    const QByteArray data = archive.ExtractFile(index);
    if (!output) {
        WriteOut(data);
        return ExitOk;
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves any existing file untouched.
    QSaveFile file(*output);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EKestroError(QStringLiteral("Cannot write %1: %2").arg(*output, file.errorString()));
    return ExitOk;
}

// Unless options change them, the mode is good, the directory version 103 and the fragment size
// -1, which is passed on to Save unchanged. The first positional argument is the archive to write
// and every later one is a file to add, so at least one file is needed.
int Create(const QStringList& args) {
    TCompressMode mode = TCompressMode::Good;
    std::int32_t dirVersion = 103;
    std::int32_t fragmentSize = -1;
    QStringList positional;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool takesValue = a == QLatin1String("--mode") ||
                                a == QLatin1String("--dir-version") ||
                                a == QLatin1String("--fragment-size");
        if (!takesValue) {
            // Any other argument starting with two dashes is an unknown option.
            if (a.startsWith(QLatin1String("--")))
                throw EUsage();
            positional << a;
            continue;
        }
        if (i + 1 >= args.size())
            throw EUsage();
        const QString& v = args[++i];
        if (a == QLatin1String("--mode")) {
            const QStringList names = {QStringLiteral("store"), QStringLiteral("fast"),
                                       QStringLiteral("good"), QStringLiteral("zlib")};
            const qsizetype m = names.indexOf(v);
            if (m < 0)
                throw EUsage();
            // The position in names is cast to the mode, so the list order must match the order of
            // TCompressMode's values.
            mode = TCompressMode(m);
        } else if (a == QLatin1String("--dir-version")) {
            if (v != QLatin1String("102") && v != QLatin1String("103"))
                throw EUsage();
            dirVersion = v.toInt();
        } else {
            bool ok = false;
            // toInt fails on text that is not a whole number or does not fit in an int, and values
            // below 17 are rejected as well.
            fragmentSize = v.toInt(&ok);
            if (!ok || fragmentSize < 17)
                throw EUsage();
        }
    }
    if (positional.size() < 2)
        throw EUsage();
    TArchiveWriter writer;
    writer.SetDirectoryVersion(dirVersion);
    for (qsizetype i = 1; i < positional.size(); ++i) {
        QFile file(positional[i]);
        if (!file.open(QIODevice::ReadOnly))
            throw EKestroError(
                QStringLiteral("Cannot read %1: %2").arg(positional[i], file.errorString()));
        // Each entry is named by the file's name alone, with its directory dropped and an empty
        // path.
        writer.Add(QFileInfo(positional[i]).fileName(), QString(), file.readAll(), mode);
    }
    writer.Save(positional[0], fragmentSize);
    return ExitOk;
}

} // namespace

int main(int argc, char** argv) {
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.isEmpty())
        return Usage();
    // The command is removed so that each handler sees only its own arguments.
    const QString command = args.takeFirst();
    try {
        if (command == QLatin1String("list"))
            return List(args);
        if (command == QLatin1String("extract"))
            return Extract(args);
        if (command == QLatin1String("create"))
            return Create(args);
        return Usage();
    } catch (const EUsage&) {
        return Usage();
    } catch (const EKestroError& e) {
        WriteErr(e.Message());
        return ExitArchiveError;
    }
}
