/*
 * Runs the rzsys command-line tool as a child process in a fresh temporary directory and checks
 * its exit codes, stdout and stderr. Each test gets a new directory from the fixture, with two
 * input files already written, and drives the tool only through Run. A clean run exits with 0, an
 * archive failure with 1 and a bad command line with 2. The usage messages go to stderr, and
 * extracted data goes to stdout unless -o names a file.
 */
#include "RawArchive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// What one tool run gave back. ExitCode stays -1 until Rzsys fills it in.
struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// Starts the tool at RZSYS_PATH with workDir as its working directory and waits up to 60 seconds.
// A timeout is recorded as a test failure, but whatever the process gave is still returned.
TRun Rzsys(const QStringList& args, const QString& workDir) {
    QProcess p;
    p.setWorkingDirectory(workDir);
    p.start(QStringLiteral(RZSYS_PATH), args);
    if (!p.waitForFinished(60000))
        ADD_FAILURE() << "rzsys did not finish";
    return {p.exitCode(), p.readAllStandardOutput(), p.readAllStandardError()};
}

// ASSERT_TRUE needs a void function, so a failed open aborts only this helper. The caller keeps
// running.
void WriteFile(const QString& name, const QByteArray& data) {
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

class RzsysTool : public testing::Test {
protected:
    // Gives each test a 1000-byte file and a 6-byte file whose name is not ASCII. This checks that
    // names reach the tool and come back in its output as UTF-8.
    void SetUp() override {
        WriteFile(Dir.filePath(QStringLiteral("flags.bmp")), QByteArray("BM").repeated(500));
        WriteFile(Dir.filePath(QStringLiteral("\u00e9t\u00e9.txt")), "summer");
    }
    TRun Run(const QStringList& args) { return Rzsys(args, Dir.path()); }

    QTemporaryDir Dir;
};

TEST_F(RzsysTool, CreateListExtract) {
    for (const char* mode : {"store", "fast", "good", "zlib"}) {
        SCOPED_TRACE(mode);
        const QString m = QLatin1String(mode);
        ASSERT_EQ(Run({QStringLiteral("create"), QStringLiteral("A.DAT"), QStringLiteral("--mode"),
                       m, QStringLiteral("--dir-version"), QStringLiteral("102"),
                       QStringLiteral("flags.bmp"), QStringLiteral("\u00e9t\u00e9.txt")})
                      .ExitCode,
                  0);
        // The listed mode number is the position of the mode name in this list, so store is 0 and
        // zlib is 3.
        const int modeNr = QStringList{QStringLiteral("store"), QStringLiteral("fast"),
                                       QStringLiteral("good"), QStringLiteral("zlib")}
                               .indexOf(m);
        const TRun list = Run({QStringLiteral("list"), QStringLiteral("A.DAT")});
        EXPECT_EQ(list.ExitCode, 0);
        // Each listed line holds the name, an empty field, the original size and the mode number,
        // separated by tabs.
        EXPECT_EQ(list.Out, "flags.bmp\t\t1000\t" + QByteArray::number(modeNr) +
                                "\n\xc3\xa9t\xc3\xa9.txt\t\t6\t" + QByteArray::number(modeNr) +
                                "\n");
        // The entry is asked for in capitals but stored in lower case, so the lookup must ignore
        // case. With no -o, the data comes out on stdout.
        const TRun out = Run({QStringLiteral("extract"), QStringLiteral("A.DAT"),
                              QStringLiteral("FLAGS.BMP")});
        EXPECT_EQ(out.ExitCode, 0);
        EXPECT_EQ(out.Out, QByteArray("BM").repeated(500));
        EXPECT_EQ(Run({QStringLiteral("extract"), QStringLiteral("A.DAT"),
                       QStringLiteral("\u00e9t\u00e9.txt"), QStringLiteral("-o"),
                       QStringLiteral("copy.txt")})
                      .ExitCode,
                  0);
        QFile copy(Dir.filePath(QStringLiteral("copy.txt")));
        ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
        EXPECT_EQ(copy.readAll(), "summer");
    }
}

TEST_F(RzsysTool, ArchiveErrorsExitWithOne) {
    // A file whose leading bytes the reader refuses as a directory version. The failure must leave
    // stdout empty.
    WriteFile(Dir.filePath(QStringLiteral("bad.dat")), QByteArray("\x65\0\0\0", 4) +
                                                           QByteArray(20, '\0'));
    const TRun bad = Run({QStringLiteral("list"), QStringLiteral("bad.dat")});
    EXPECT_EQ(bad.ExitCode, 1);
    EXPECT_EQ(bad.Err, "Version error.\n");
    EXPECT_TRUE(bad.Out.isEmpty());
    ASSERT_EQ(Run({QStringLiteral("create"), QStringLiteral("A.DAT"), QStringLiteral("flags.bmp")})
                  .ExitCode,
              0);
    const TRun missing = Run({QStringLiteral("extract"), QStringLiteral("A.DAT"),
                              QStringLiteral("nothing.bmp")});
    EXPECT_EQ(missing.ExitCode, 1);
    EXPECT_FALSE(missing.Err.isEmpty());
    EXPECT_EQ(Run({QStringLiteral("list"), QStringLiteral("none.dat")}).ExitCode, 1);

    // A directory entry whose data block lies beyond the end of the file.
    TRawArchive far = TRawArchive::Stored(QStringLiteral("flags.bmp"), QString(), "BM");
    // Places the entry's data 1 MiB in, past the end of the small file. Listing reads only the
    // directory, so it still succeeds. Extracting then fails when it reads the block's header.
    far.Entries[0].Position = 1 << 20;
    WriteFile(Dir.filePath(QStringLiteral("far.dat")), far.Bytes());
    EXPECT_EQ(Run({QStringLiteral("list"), QStringLiteral("far.dat")}).ExitCode, 0);
    const TRun beyond = Run({QStringLiteral("extract"), QStringLiteral("far.dat"),
                             QStringLiteral("flags.bmp")});
    EXPECT_EQ(beyond.ExitCode, 1);
    EXPECT_EQ(beyond.Err, "Cannot read header\n");
    EXPECT_TRUE(beyond.Out.isEmpty());
}

TEST_F(RzsysTool, UsageErrorsExitWithTwo) {
    const QStringList cases[] = {
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("list")},
        {QStringLiteral("extract"), QStringLiteral("A.DAT")},
        {QStringLiteral("extract"), QStringLiteral("A.DAT"), QStringLiteral("x"),
         QStringLiteral("-o")},
        {QStringLiteral("create"), QStringLiteral("A.DAT")},
        {QStringLiteral("create"), QStringLiteral("A.DAT"), QStringLiteral("--mode"),
         QStringLiteral("best"), QStringLiteral("flags.bmp")},
        {QStringLiteral("create"), QStringLiteral("A.DAT"), QStringLiteral("--dir-version"),
         QStringLiteral("101"), QStringLiteral("flags.bmp")},
    };
    for (const QStringList& args : cases) {
        SCOPED_TRACE(args.join(u' ').toStdString());
        const TRun r = Run(args);
        EXPECT_EQ(r.ExitCode, 2);
        EXPECT_TRUE(r.Err.startsWith("usage:"));
    }
    // None of the create cases may leave a partial archive behind.
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("A.DAT"))));
}

} // namespace
