/*
 * Tests the desk configuration: its built-in defaults, a server name that a fresh instance reads
 * back from the per-user store after Save, a Load that keeps a value the store lacks, and a store
 * path that can be neither read nor created. A namespace-scope initializer points the per-user
 * config home at a temporary folder before any test runs, so instances built without a path read
 * and write there. Tests that pass their own path use their own temporary folders and never touch
 * that store.
 */
#include "app/RZCfg.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

namespace {

// The per-user store of this test run, set before anything opens a store (the
// settings paths are fixed at the first use).
QTemporaryDir& ConfigHome() {
    // A function-local static, so the folder is created on first call and lives until the program
    // exits, outliving every test.
    static QTemporaryDir dir;
    return dir;
}
// Runs during static initialization of this file, before the test runner starts; the bool exists
// only to force the lambda to run.
const bool ConfigHomeSet = [] {
    // Qt takes its per-user settings location on Unix from this variable, which is why it must be
    // set before the first store is opened.
    qputenv("XDG_CONFIG_HOME", ConfigHome().path().toLocal8Bit());
    return true;
}();

TEST(Configuration, Defaults) {
    // Built without Load, so every getter shows the compiled-in default.
    const TConfiguration c;
    EXPECT_EQ(c.RZServer(), QString());
    EXPECT_TRUE(c.MatchLine());
    EXPECT_TRUE(c.Maximized());
    EXPECT_TRUE(c.KleurWedstrijden());
    EXPECT_TRUE(c.ShowMatchFlags());
    EXPECT_TRUE(c.ShowMatchSearch());
    EXPECT_FALSE(c.SetScreenSize());
    EXPECT_FALSE(c.WColWidths());
    EXPECT_FALSE(c.CheckNextMatchScheduled());
    EXPECT_FALSE(c.Changed());
    const int ints[] = {c.NaamDisplay(),  c.LastNameFormat(), c.FirstNameFormat(),
                        c.DatumDisplay(), c.TimeFormat(),     c.ScoreSheetShading(),
                        c.LastUsed(),     c.PlayerWidth(),    c.PlayerHeight(),
                        c.FormWidth(),    c.FormHeight()};
    // Matched to ints by position; the index streamed on failure names the entry, e.g. index 5 is
    // ScoreSheetShading, expected to be 2.
    const int expected[] = {1, 1, 1, 0, 0, 2, 0, 0, 0, 0, 0};
    for (size_t i = 0; i < std::size(ints); ++i)
        EXPECT_EQ(ints[i], expected[i]) << i;
    for (const QString& s : {c.MatchColWidth1(), c.MatchColWidth2(), c.MatchColWidth3(), c.BmpDir()})
        EXPECT_TRUE(s.isEmpty());
    const TColor colours[] = {c.clWedstrijdNW(),  c.clWedstrijdNWS(), c.clWedstrijdWS(),
                              c.clWedstrijdWSS(), c.clWedstrijdAW(),  c.clWedstrijdAWS(),
                              c.clWedstrijdPL(),  c.clWedstrijdPLS(), c.clWedstrijdBT()};
    // Compared as raw values in the same order as colours.
    const TColor expectedColours[] = {0xFF0000, 0xFFFF00, 0x008000, 0x00FF00, 0x000000,
                                      0xFFFFFF, 0x0000FF, 0x0080FF, 0x0000FF};
    for (size_t i = 0; i < std::size(colours); ++i)
        EXPECT_EQ(colours[i], expectedColours[i]) << i;
    EXPECT_EQ(c.SportName(), QString());
    EXPECT_EQ(c.KeyPath(), QStringLiteral("\\Software\\Kestro\\Nalto Network\\"));
}

// First start, a confirmed server, the next start: the one persisted value
// lands in the per-user store.
TEST(Configuration, RZServerSurvivesARestart) {
    // First start against the redirected home, where no file exists yet, so the server is empty.
    TConfiguration first;
    first.Load();
    EXPECT_EQ(first.RZServer(), QString());
    first.SetRZServer(QStringLiteral("planner1"));
    first.Save();

    TConfiguration next;
    next.Load();
    EXPECT_EQ(next.RZServer(), QStringLiteral("planner1"));

    // The store is an INI file named after the organisation and application under the redirected
    // home.
    const QString file = ConfigHome().filePath(QStringLiteral("Kestro/Nalto Network.conf"));
    ASSERT_TRUE(QFile::exists(file));
    QSettings raw(file, QSettings::IniFormat);
    EXPECT_EQ(raw.value(QStringLiteral("RZServer")).toString(), QStringLiteral("planner1"));
    // Save writes only this one key and nothing of the other settings.
    EXPECT_EQ(raw.allKeys(), QStringList{QStringLiteral("RZServer")});
}

// Load on a path with no file leaves a value set in memory before it untouched.
TEST(Configuration, MissingValueLeavesRZServer) {
    QTemporaryDir dir;
    TConfiguration c(dir.filePath(QStringLiteral("empty.conf")));
    c.SetRZServer(QStringLiteral("typed"));
    c.Load();
    EXPECT_EQ(c.RZServer(), QStringLiteral("typed"));
}

TEST(Configuration, UnusableStoreIsIgnored) {
    QTemporaryDir dir;
    // A store path below a regular file can be neither read nor created.
    QFile blocker(dir.filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Both the folder and the file lie below a regular file, so nothing can be created there.
    TConfiguration c(dir.filePath(QStringLiteral("file/sub/rz.conf")));
    c.SetRZServer(QStringLiteral("planner2"));
    EXPECT_NO_THROW(c.Save());
    TConfiguration fresh(dir.filePath(QStringLiteral("file/sub/rz.conf")));
    EXPECT_NO_THROW(fresh.Load());
    // Nothing was written, so a fresh instance sees the default.
    EXPECT_EQ(fresh.RZServer(), QString());
}

} // namespace
