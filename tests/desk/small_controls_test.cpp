/*
 * Tests for small desk pieces: TIntegerList and its index errors, and the type-ahead search and
 * deferred sorting of TKestroComboBoxEx. They also cover how TImageListPicture takes its size,
 * that every named DeskImage index is painted, and the exchange dialog's progress text. Widget
 * tests share a fixture that ensures a GUI application once per suite, and the type-ahead timing
 * runs on a fixed clock the test advances by hand.
 */
#include "GuiApplication.h"

#include "support/FixedClock.h"
#include "core/KestroError.h"
#include "desk/DeskImages.h"
#include "desk/ExchangeProgress.h"
#include "desk/ImageList.h"
#include "desk/ImageListPicture.h"
#include "desk/IntegerList.h"
#include "desk/KestroComboBoxEx.h"

#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Turns a UTF-8 literal into a QString for comparison.
QString S(const char* text) {
    return QString::fromUtf8(text);
}

class SmallControls : public ::testing::Test {
protected:
    // Widgets can only be made once the application object exists.
    static void SetUpTestSuite() { EnsureGuiApplication(); }
};

// A combo with the captions in the given order, unsorted.
void Fill(TKestroComboBoxEx& combo, std::initializer_list<const char*> captions) {
    // Unsorted, so each item's index is its position in `captions`.
    combo.SetSorted(false);
    for (const char* c : captions)
        combo.AddItem(S(c), -1, nullptr);
}

} // namespace

TEST(IntegerList, AddInsertRemoveAndIndexErrors) {
    TIntegerList list;
    EXPECT_EQ(list.Add(30), 0);
    list.Add(20);
    list.Add(30);
    // The list goes [30] → [30,20,30] → [5,30,20,30] → [5,30,20,30,7]; inserting at Count()
    // appends.
    list.Insert(0, 5);
    list.Insert(list.Count(), 7);
    EXPECT_EQ(list.IndexOf(30), 1);
    // Only the first of two equal entries goes.
    EXPECT_EQ(list.Remove(30), 1);
    EXPECT_EQ(list.Count(), 4);
    EXPECT_EQ(list.IndexOf(30), 2);
    EXPECT_EQ(list.Remove(99), -1);
    list.SetItems(0, 6);
    EXPECT_EQ(list[0], 6);
    // Valid indexes are now 0..3, so Items(4) throws. Insert allows up to Count(), which is 4, so
    // Insert(6) throws, and a negative index throws too.
    EXPECT_THROW(list.Items(4), EKestroError);
    EXPECT_THROW(list.Insert(6, 1), EKestroError);
    EXPECT_THROW(list.SetItems(-1, 1), EKestroError);
}

TEST_F(SmallControls, TypeAheadFindsCaptionsByPrefixWithinASecond) {
    // The combo times its search by this clock, which moves only when the test advances it.
    TFixedClock clock(QDateTime(QDate(2024, 3, 9), QTime(10, 0)));
    TKestroComboBoxEx combo;
    Fill(combo, {"Arena", "Court hall", "Community centre", "club house"});
    QSignalSpy changes(&combo, &TKestroComboBoxEx::Change);

    // 'c' matches "Court hall" (index 1) first in list order.
    QTest::keyClick(&combo, Qt::Key_C);
    EXPECT_EQ(combo.currentIndex(), 1);
    clock.Advance(500);
    QTest::keyClick(&combo, Qt::Key_O);
    EXPECT_EQ(combo.SearchString(), S("co"));
    EXPECT_EQ(combo.currentIndex(), 1);
    clock.Advance(300);
    // "com" moves on to "Community centre" (index 2); each of the three keys raised Change once.
    QTest::keyClick(&combo, Qt::Key_M);
    EXPECT_EQ(combo.currentIndex(), 2);
    EXPECT_EQ(changes.count(), 3);

    // After a pause the search starts again; case does not matter.
    clock.Advance(1001);
    // 1001 ms is past the one-second window, so "CL" starts a new search and finds "club house" in
    // spite of case.
    QTest::keyClicks(&combo, S("CL"));
    EXPECT_EQ(combo.currentIndex(), 3);

    // A prefix that matches nothing changes nothing.
    QTest::keyClick(&combo, Qt::Key_X);
    EXPECT_EQ(combo.currentIndex(), 3);
    // C selected "Court hall" and L selected "club house", two more changes; "clx" matches nothing
    // and adds none, which gives five.
    EXPECT_EQ(changes.count(), 5);

    // Backspace on an empty search string chooses the first item.
    clock.Advance(2000);
    // After the 2000 ms pause the search string is empty, and Backspace selects item 0.
    QTest::keyClick(&combo, Qt::Key_Backspace);
    EXPECT_EQ(combo.SearchString(), QString());
    EXPECT_EQ(combo.currentIndex(), 0);
}

TEST_F(SmallControls, SortedComboSortsOnceAtTheEndOfAnUpdate) {
    TKestroComboBoxEx combo;
    EXPECT_TRUE(combo.Sorted());
    int a = 1, b = 2, c = 3;
    combo.BeginUpdate();
    combo.AddItem(S("delta"), -1, &a);
    combo.AddItem(S("Bravo"), -1, &b);
    combo.AddItem(S("alpha"), -1, &c);
    EXPECT_EQ(combo.itemText(0), S("delta")); // not yet
    // Sorting ignores case (alpha, Bravo, delta), and each item's object moves with its text, so
    // &a ends up beside "delta" at index 2.
    combo.EndUpdate();
    EXPECT_EQ(combo.itemText(0), S("alpha"));
    EXPECT_EQ(combo.itemText(1), S("Bravo"));
    EXPECT_EQ(combo.ItemObject<int>(2), &a);
    // Outside an update a new item goes to its sorted place.
    combo.AddItem(S("charlie"), -1, nullptr);
    // "charlie" goes between Bravo and delta, which pushes delta to index 3.
    EXPECT_EQ(combo.itemText(2), S("charlie"));
    EXPECT_EQ(combo.ItemData(2), nullptr);
    // An index past the end gives nullptr rather than an error.
    EXPECT_EQ(combo.ItemData(9), nullptr);
}

TEST_F(SmallControls, PictureTakesTheSizeOfItsImageList) {
    TImageListPicture picture;
    // Before it has an image list, the picture is 32 by 32.
    EXPECT_EQ(picture.size(), QSize(32, 32));
    TImageList list(16, 16);
    QPixmap red(16, 16);
    red.fill(Qt::red);
    list.Set(3, red);
    picture.SetImageList(&list);
    picture.SetImageIndex(3);
    // Setting a 16 by 16 list resizes the picture to match.
    EXPECT_EQ(picture.size(), QSize(16, 16));
    const QImage shown = picture.grab().toImage();
    EXPECT_EQ(shown.pixelColor(8, 8), QColor(Qt::red));
}

// Every index the windows name shows a picture that is not blank, the court
// tile of "no sport yet" and every busy overlay included.
TEST_F(SmallControls, EveryNamedImageIndexHasAPicture) {
    TImageList small(16, 16), large(32, 32);
    DeskImage::FillSmall(small);
    DeskImage::FillLarge(large);
    using namespace DeskImage;
    const int smallIndexes[] = {MatchTennis, MatchBadminton, MatchSquash, MatchTableTennis, Court,
                                Location, Official, Refresh, Day, Warning, RubberSingles,
                                RubberDoubles, Complete, Printed, Note, Previous, Next, MenSingles,
                                WomenSingles, MenDoubles, WomenDoubles, MixedDoubles, Man, Woman,
                                Search, ConnectionIdle, ConnectionBusy};
    std::vector<int> largeIndexes = {AnyCourt, TeamMatch, TennisCourt, BadmintonCourt,
                                     SquashCourt, TableTennisTable, NotePage};
    // Every busy overlay from BusyFirst to BusyLast, both included, is checked.
    for (int i = BusyFirst; i <= BusyLast; ++i)
        largeIndexes.push_back(i);
    auto painted = [](const TImageList& list, int index) {
        // An index counts as painted only if it holds an image with at least one pixel of non-zero
        // alpha.
        if (!list.HasImage(index))
            return false;
        const QImage image = list.Pixmap(index).toImage();
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (qAlpha(image.pixel(x, y)) > 0)
                    return true;
        return false;
    };
    for (int i : smallIndexes)
        EXPECT_TRUE(painted(small, i)) << "small " << i;
    for (int i : largeIndexes)
        EXPECT_TRUE(painted(large, i)) << "large " << i;
}

// The texts the box shows, by what is known of the reply.
TEST(ExchangeProgressText, ReceivedOfTheAnnouncedTotal) {
    // 1536 / 1024 is 1.5 kB, and 8808038 / 1048576 shows as 8.4 MB. With an unknown total (-1)
    // only the received amount is shown, and with nothing received the text is empty. Received is
    // capped at the total, so 900 of 800 shows as 800.
    struct Case {
        const char* name;
        qint64 received, total;
        const char* text;
    } const cases[] = {
        {"nothing yet", 0, -1, ""},
        {"total unknown", 1536, -1, "Receiving 1.5 kB"},
        {"bytes", 0, 800, "Receiving 0 bytes of 800 bytes"},
        {"megabytes", 1258291, 8808038, "Receiving 1.2 MB of 8.4 MB"},
        {"complete", 8808038, 8808038, "Receiving 8.4 MB of 8.4 MB"},
        {"never past the total", 900, 800, "Receiving 800 bytes of 800 bytes"},
    };
    // The current default locale is saved, and the C locale gives '.' as the decimal point; the
    // saved default is restored once all cases have run.
    const QLocale was;
    QLocale::setDefault(QLocale::c());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TfrmExchangeProgress::ProgressText(c.received, c.total), S(c.text));
    }
    QLocale::setDefault(was);
}
