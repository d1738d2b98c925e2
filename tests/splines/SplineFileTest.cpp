/*
 * Checks how spline files are turned into the records of a SplineState, and which records remain
 * when a read fails. Each test builds a file as a list of lines, one value per line, with the
 * spline count first and then ten header values and the coordinates for each spline. It writes the
 * file, reads it into a state and compares the fields, the counts and the camera and look-at
 * indices. Errors are observed through a recording message box object, whose list grows across
 * reads unless a test clears it. The last test edits the list directly, without a file.
 */
#include "splines/SplineFile.h"
#include "SplineFiles.h"
#include "support/RecordingMessageBoxes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Expected when the data ends before the values promised by the count and the headers have been
// read.
const char* const READ_ERROR = "Error reading from the spline data file";

// The one looping order-3 spline through four points, 5000 to 25000 ms, drawn in red.
std::vector<std::string> exampleSpline() {
    return splineLines({"1", "1", "3", "3", "100", "5000", "25000", "1", "0", "0"},
                       {0, 0, 0, 10, 0, 0, 10, 10, 0, 0, 10, 5});
}

// A spline whose header fields can be replaced one by one; two control points.
struct Header {
    std::string visible = "0";
    std::string loop = "0";
    std::string order = "2";
    std::string lastIndex = "1";
    std::string resolution = "20";
    std::string startTime = "0";
    std::string endTime = "1000";
};

// Coordinates follow the header three to a point. A caller that changes lastIndex must pass
// (lastIndex + 1) * 3 of them to get a complete spline; the default six match the default last
// index of 1.
std::vector<std::string> spline(const Header& h, std::vector<std::string> coordinates = {
                                                     "1", "2", "3", "4", "5", "6"}) {
    std::vector<std::string> lines = {h.visible,   h.loop,    h.order, h.lastIndex, h.resolution,
                                      h.startTime, h.endTime, "0.5",   "0.25",      "0.125"};
    lines.insert(lines.end(), coordinates.begin(), coordinates.end());
    return lines;
}

void expectPoint(const Vector& v, float x, float y, float z) {
    EXPECT_FLOAT_EQ(v.x, x);
    EXPECT_FLOAT_EQ(v.y, y);
    EXPECT_FLOAT_EQ(v.z, z);
}

using SplineFileTest = SplineFiles;

TEST_F(SplineFileTest, ReadsTheExampleSpline) {
    const std::string path = writeLines("example.spn", join({{"1"}, exampleSpline()}));
    SplineState state;
    RecordingMessageBoxes messages;

    ASSERT_TRUE(readSplineFile(state, path, messages));
    EXPECT_TRUE(messages.messages.empty());
    EXPECT_EQ(state.splineCount, 1);
    EXPECT_EQ(state.cameraSpline, 0);
    EXPECT_EQ(state.lookAtSpline, 0);

    const Spline* s = state.splines.find(0);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->visible);
    EXPECT_TRUE(s->loop);
    EXPECT_EQ(s->order, 3);
    EXPECT_EQ(s->lastIndex, 3);
    EXPECT_EQ(s->resolution, 100);
    EXPECT_EQ(s->startTime, 5000.0f);
    EXPECT_EQ(s->endTime, 25000.0f);
    // The running window starts out equal to the times in the file.
    EXPECT_EQ(s->windowStart, 5000.0f);
    EXPECT_EQ(s->windowEnd, 25000.0f);
    EXPECT_EQ(s->colour[0], 1.0f);
    EXPECT_EQ(s->colour[1], 0.0f);
    EXPECT_EQ(s->colour[2], 0.0f);
    expectPoint(s->controlPoints[0], 0, 0, 0);
    expectPoint(s->controlPoints[1], 10, 0, 0);
    expectPoint(s->controlPoints[2], 10, 10, 0);
    expectPoint(s->controlPoints[3], 0, 10, 5);
}

TEST_F(SplineFileTest, CountsDecideCameraAndLookAtSplines) {
    struct Case {
        int count;
        int cameraSpline;
        int lookAtSpline;
    };
    // The camera takes the last spline and the look-at target the first, so a single spline serves
    // as both. With no splines both indices are -1.
    for (const Case c : {Case{0, -1, -1}, Case{1, 0, 0}, Case{2, 1, 0}, Case{3, 2, 0}}) {
        std::vector<std::string> lines = {std::to_string(c.count)};
        for (int i = 0; i < c.count; ++i) {
            lines = join({lines, exampleSpline()});
        }
        SplineState state;
        RecordingMessageBoxes messages;
        EXPECT_TRUE(readSplineFile(state, writeLines("count.spn", lines), messages));
        EXPECT_TRUE(messages.messages.empty());
        EXPECT_EQ(state.splineCount, c.count);
        EXPECT_EQ(state.cameraSpline, c.cameraSpline) << c.count << " splines";
        EXPECT_EQ(state.lookAtSpline, c.lookAtSpline) << c.count << " splines";
        // Keys run from 0 to count - 1, so the count itself must find nothing.
        EXPECT_EQ(state.splines.find(c.count), nullptr);
        if (c.count > 0) {
            EXPECT_NE(state.splines.find(c.count - 1), nullptr);
        }
    }
}

TEST_F(SplineFileTest, SwitchesAreTrueForAnyNonZeroInteger) {
    struct Case {
        const char* text;
        bool value;
    };
    // Leading blanks are skipped and parsing stops at the first character that doesn't fit. "0x1"
    // therefore reads as 0, and text without digits is 0 as well.
    const Case cases[] = {{"1", true},    {"2", true}, {"-1", true}, {"0", false},
                          {"abc", false}, {"", false}, {" 7", true}, {"0x1", false}};
    for (const Case& c : cases) {
        Header h;
        h.visible = c.text;
        h.loop = c.text;
        SplineState state;
        RecordingMessageBoxes messages;
        ASSERT_TRUE(
            readSplineFile(state, writeLines("switch.spn", join({{"1"}, spline(h)})), messages));
        const Spline* s = state.splines.find(0);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->visible, c.value) << '"' << c.text << '"';
        EXPECT_EQ(s->loop, c.value) << '"' << c.text << '"';
    }
}

TEST_F(SplineFileTest, NumbersReadLikeAtoiAndAtof) {
    Header h;
    // Trailing text is ignored, so this is 3. A field without a number, such as the resolution
    // below, becomes 0 and is not reported.
    h.order = "  3 points";
    h.lastIndex = "+2";
    h.resolution = "text";
    h.startTime = "1.5e3ms";
    // An end time before the start time is accepted as it stands.
    h.endTime = " -250.75";
    SplineState state;
    RecordingMessageBoxes messages;
    const auto path =
        writeLines("numbers.spn",
                   join({{"1"}, spline(h, {"0x10", "1e-2", "", ".5", "-.5", "7", "1", "2", "3"})}));
    ASSERT_TRUE(readSplineFile(state, path, messages));
    const Spline* s = state.splines.find(0);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->order, 3);
    EXPECT_EQ(s->lastIndex, 2);
    EXPECT_EQ(s->resolution, 0);
    EXPECT_EQ(s->startTime, 1500.0f);
    EXPECT_EQ(s->endTime, -250.75f);
    // Hexadecimal works for floating-point values, unlike for the integer switches: "0x10" is 16.
    // The empty third line gives 0 for z.
    expectPoint(s->controlPoints[0], 16, 0.01f, 0);
    expectPoint(s->controlPoints[1], 0.5f, -0.5f, 7);
    expectPoint(s->controlPoints[2], 1, 2, 3);
}

TEST_F(SplineFileTest, ReadsAtMostThirtyTwoCharactersAtATime) {
    // 31 characters and the newline: read whole.
    Header whole;
    // 27 blanks and 4 digits make 31 characters, which fill one read of 32 together with the
    // newline.
    whole.startTime = std::string(27, ' ') + "5000";
    ASSERT_EQ(whole.startTime.size(), 31u);
    // 32 characters and the newline: the value, then the newline alone as an empty line (0) for
    // the next field, and every later field one line further on.
    Header split = whole;
    // One more blank fills the read with text alone, so the newline is left for the next read.
    split.startTime = std::string(28, ' ') + "5000";
    ASSERT_EQ(split.startTime.size(), 32u);

    SplineState state;
    RecordingMessageBoxes messages;
    ASSERT_TRUE(
        readSplineFile(state, writeLines("whole.spn", join({{"1"}, spline(whole)})), messages));
    const Spline* s = state.splines.find(0);
    EXPECT_EQ(s->startTime, 5000.0f);
    EXPECT_EQ(s->endTime, 1000.0f);
    EXPECT_EQ(s->colour[0], 0.5f);

    // The last coordinate line is left over and not read.
    ASSERT_TRUE(
        readSplineFile(state, writeLines("split.spn", join({{"1"}, spline(split)})), messages));
    EXPECT_TRUE(messages.messages.empty());
    s = state.splines.find(0);
    EXPECT_EQ(s->startTime, 5000.0f);
    // This is the leftover newline, read as an empty line. The real end time, 1000, has slipped
    // into the first colour part.
    EXPECT_EQ(s->endTime, 0.0f);
    EXPECT_EQ(s->colour[0], 1000.0f);
    EXPECT_EQ(s->colour[1], 0.5f);
    EXPECT_EQ(s->colour[2], 0.25f);
    // 0.125 was meant as the third colour part. With the points also one line late, the final
    // coordinate, 6, is what remains unread.
    expectPoint(s->controlPoints[0], 0.125f, 1, 2);
    expectPoint(s->controlPoints[1], 3, 4, 5);
}

TEST_F(SplineFileTest, LongLineRemainderIsTheNextValue) {
    // 28 blanks and "1000" use up the first read, so the second one begins at "250" and ends at
    // the newline.
    Header h;
    // 32 characters of the first piece, then "250" as the end time.
    h.startTime = std::string(28, ' ') + "1000" + "250";
    std::vector<std::string> lines = spline(h);
    lines.erase(lines.begin() + 6); // the end-time line: the remainder stands in for it
    SplineState state;
    RecordingMessageBoxes messages;
    ASSERT_TRUE(readSplineFile(state, writeLines("long.spn", join({{"1"}, lines})), messages));
    const Spline* s = state.splines.find(0);
    EXPECT_EQ(s->startTime, 1000.0f);
    EXPECT_EQ(s->endTime, 250.0f);
    // The last point is in its proper place, which shows that the remainder took up exactly one
    // field and the later ones did not shift.
    expectPoint(s->controlPoints[1], 4, 5, 6);
}

TEST_F(SplineFileTest, CarriageReturnLineEndsReadLikeNewlines) {
    Header h;
    // With CR and LF the line is 33 characters long. If the carriage return counted towards the
    // limit of 32, the line would be split and the later fields would shift in the DOS file only.
    h.startTime = std::string(27, ' ') + "5000"; // 31 characters before CR LF
    // The example spline comes second so that a shift in the first spline would also spoil the
    // values of the next.
    const auto lines = join({{"2"}, spline(h), exampleSpline()});
    SplineState unix, dos;
    RecordingMessageBoxes messages;
    ASSERT_TRUE(readSplineFile(unix, writeLines("unix.spn", lines), messages));
    ASSERT_TRUE(readSplineFile(dos, writeLines("dos.spn", lines, "\r\n"), messages));
    EXPECT_TRUE(messages.messages.empty());
    for (int key = 0; key < 2; ++key) {
        const Spline* a = unix.splines.find(key);
        const Spline* b = dos.splines.find(key);
        EXPECT_EQ(a->order, b->order);
        EXPECT_EQ(a->lastIndex, b->lastIndex);
        EXPECT_EQ(a->startTime, b->startTime);
        EXPECT_EQ(a->endTime, b->endTime);
        for (int j = 0; j <= a->lastIndex; ++j) {
            expectPoint(b->controlPoints[j], a->controlPoints[j].x, a->controlPoints[j].y,
                        a->controlPoints[j].z);
        }
    }
}

TEST_F(SplineFileTest, LastLineWithoutNewlineIsRead) {
    std::string text;
    for (const std::string& line : join({{"1"}, exampleSpline()})) {
        text += line + "\n";
    }
    // Drops the final newline, so the file ends directly after the z coordinate of the last point.
    text.pop_back();
    SplineState state;
    RecordingMessageBoxes messages;
    ASSERT_TRUE(readSplineFile(state, writeText("nonewline.spn", text), messages));
    EXPECT_FLOAT_EQ(state.splines.find(0)->controlPoints[3].z, 5.0f);
}

TEST_F(SplineFileTest, MissingAndEmptyFilesChangeNothing) {
    SplineState state;
    RecordingMessageBoxes messages;
    ASSERT_TRUE(readSplineFile(
        state, writeLines("good.spn", join({{"2"}, exampleSpline(), exampleSpline()})), messages));

    struct Case {
        std::string path;
        const char* message;
    };
    // A folder is reported in the same way as an absent file. The empty file does open, but has no
    // count line to read, so it gets the read error.
    const Case cases[] = {{(folder / "absent.spn").string(), "Spline File didn't open"},
                          {folder.string(), "Spline File didn't open"},
                          {writeText("empty.spn", ""), READ_ERROR}};
    for (const Case& c : cases) {
        // Clearing first makes the size check below count the messages of this case alone.
        messages.messages.clear();
        EXPECT_FALSE(readSplineFile(state, c.path, messages)) << c.path;
        ASSERT_EQ(messages.messages.size(), 1u) << c.path;
        EXPECT_EQ(messages.messages[0].text, c.message);
        EXPECT_EQ(messages.messages[0].caption, "Error");
        EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);
        // The two splines of the earlier good read must survive each failure, along with the
        // camera index.
        EXPECT_EQ(state.splineCount, 2);
        EXPECT_EQ(state.cameraSpline, 1);
        EXPECT_NE(state.splines.find(1), nullptr);
    }
}

// A damaged file: reading stops at the fault and keeps only the splines read whole before it;
// a bad count refuses the whole file.
TEST_F(SplineFileTest, DamagedFilesAreReportedAndNeverOverrun) {
    const std::vector<std::string> good = spline(Header());
    // Builds a spline with one header field changed. The parameter is a plain function pointer, so
    // the lambdas passed to it can't capture anything.
    auto with = [](void (*change)(Header&)) {
        Header h;
        change(h);
        return spline(h);
    };
    // Keeps the first lines of a spline. With 10 header lines, a cut at 4 ends after the last
    // index, 12 ends within the first point and 14 within the second.
    auto cut = [](std::vector<std::string> lines, std::size_t keep) {
        lines.resize(keep);
        return lines;
    };
    // A spline of `good` takes 16 lines: the second one starts on line 18 and its order is on
    // line 20, its last index on line 21 and its first coordinate on line 28.
    struct Case {
        const char* name;
        std::vector<std::string> lines;
        std::string message;
        int kept; // -1: the file is refused and the state keeps its earlier splines
    };
    const Case cases[] = {
        {"negative count", join({{"-1"}, good}),
         "Bad spline count on line 1 of the spline data file: it must be 0 to 1000", -1},
        {"absurd count", join({{"2000000000"}, good}),
         "Bad spline count on line 1 of the spline data file: it must be 0 to 1000", -1},
        {"count beyond int", join({{"99999999999999999999"}, good}),
         "Bad spline count on line 1 of the spline data file: it must be 0 to 1000", -1},
        {"count larger than the file holds", join({{"1000"}, good, good}), READ_ERROR, 2},
        {"ends inside the header", join({{"2"}, good, cut(good, 4)}), READ_ERROR, 1},
        {"ends inside the points", join({{"2"}, good, cut(good, 14)}), READ_ERROR, 1},
        {"ends inside the first spline", join({{"1"}, cut(good, 12)}), READ_ERROR, 0},
        {"ends right after the count", {"3"}, READ_ERROR, 0},
        {"last index above 99", join({{"2"}, good, with([](Header& h) { h.lastIndex = "100"; })}),
         "Bad last control point index on line 21 of the spline data file: it must be 0 to 99", 1},
        {"negative last index", join({{"2"}, good, with([](Header& h) { h.lastIndex = "-1"; })}),
         "Bad last control point index on line 21 of the spline data file: it must be 0 to 99", 1},
        {"last index beyond int",
         join({{"2"}, good, with([](Header& h) { h.lastIndex = "77777777777777"; })}),
         "Bad last control point index on line 21 of the spline data file: it must be 0 to 99", 1},
        {"order 0", join({{"2"}, good, with([](Header& h) { h.order = std::string("0"); })}),
         "Bad spline order on line 20 of the spline data file: it must be 1 to 10", 1},
        {"negative order", join({{"2"}, good, with([](Header& h) { h.order = "-3"; })}),
         "Bad spline order on line 20 of the spline data file: it must be 1 to 10", 1},
        {"order 11", join({{"2"}, good, with([](Header& h) { h.order = "11"; })}),
         "Bad spline order on line 20 of the spline data file: it must be 1 to 10", 1},
        {"huge order", join({{"1"}, with([](Header& h) { h.order = "2147483647"; })}),
         "Bad spline order on line 4 of the spline data file: it must be 1 to 10", 0},
        {"infinite coordinate",
         join({{"2"}, good, spline(Header(), {"inf", "0", "0", "0", "0", "0"})}),
         "Bad number on line 28 of the spline data file", 1},
        {"NaN coordinate", join({{"2"}, good, spline(Header(), {"0", "0", "0", "0", "nan", "0"})}),
         "Bad number on line 32 of the spline data file", 1},
        {"coordinate beyond float",
         join({{"2"}, good, spline(Header(), {"0", "0", "0", "0", "0", "1e39"})}),
         "Bad number on line 33 of the spline data file", 1},
        {"infinite time", join({{"1"}, with([](Header& h) { h.endTime = "-INFINITY"; })}),
         "Bad number on line 8 of the spline data file", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh state and message list, so neither records nor messages carry
        // over from the case before.
        SplineState state;
        RecordingMessageBoxes messages;
        // Three splines from an earlier read, to show which records survive.
        ASSERT_TRUE(readSplineFile(state, writeLines("before.spn", join({{"3"}, good, good, good})),
                                   messages));

        // The read reports failure even when some splines were kept, so a caller can't take false
        // to mean that the state is unchanged.
        EXPECT_FALSE(readSplineFile(state, writeLines("damaged.spn", c.lines), messages));
        ASSERT_EQ(messages.messages.size(), 1u);
        EXPECT_EQ(messages.messages[0].text, c.message);
        EXPECT_EQ(messages.messages[0].caption, "Error");
        EXPECT_EQ(messages.messages[0].icon, MessageIcon::Error);

        // A refused file leaves the three earlier splines. In the other cases the count drops to
        // the splines completed before the fault, for example 1 when the second of two is bad.
        const int count = c.kept < 0 ? 3 : c.kept;
        EXPECT_EQ(state.splineCount, count);
        EXPECT_EQ(state.cameraSpline, count - 1);
        // The look-at index stays on the first spline while there is one. With none left it
        // becomes -1, as does the camera index through count - 1.
        EXPECT_EQ(state.lookAtSpline, count == 0 ? -1 : 0);
        // Earlier records beyond the new count must be gone, and so must the record of the spline
        // that was being read when the fault came.
        EXPECT_EQ(state.splines.find(count), nullptr);
        for (int key = 0; key < count; ++key) {
            const Spline* s = state.splines.find(key);
            ASSERT_NE(s, nullptr);
            // The survivors must be complete: a last index of 1, and a second point that holds the
            // final coordinates of its spline.
            EXPECT_EQ(s->lastIndex, 1);
            EXPECT_EQ(s->order, 2);
            expectPoint(s->controlPoints[1], 4, 5, 6);
        }
    }
}

TEST_F(SplineFileTest, LimitsThemselvesAreAccepted) {
    Header h;
    h.order = "10";
    h.lastIndex = "99";
    std::vector<std::string> coordinates;
    // A last index of 99 means 100 points, so 300 coordinates. Each value equals its position,
    // which puts 297, 298 and 299 in the last point.
    for (int i = 0; i < 300; ++i) {
        coordinates.push_back(std::to_string(i));
    }
    SplineState state;
    RecordingMessageBoxes messages;
    ASSERT_TRUE(readSplineFile(
        state, writeLines("limits.spn", join({{"1"}, spline(h, coordinates)})), messages));
    EXPECT_TRUE(messages.messages.empty());
    const Spline* s = state.splines.find(0);
    EXPECT_EQ(s->order, 10);
    EXPECT_EQ(s->lastIndex, 99);
    expectPoint(s->controlPoints[99], 297, 298, 299);
}

TEST_F(SplineFileTest, RereadingResizesTheList) {
    const auto one = exampleSpline();
    SplineState state;
    RecordingMessageBoxes messages;
    ASSERT_TRUE(
        readSplineFile(state, writeLines("four.spn", join({{"4"}, one, one, one, one})), messages));
    // Points the look-at index at the last of the four splines, a key that no longer exists after
    // the shorter file is read.
    state.lookAtSpline = 3;
    ASSERT_TRUE(readSplineFile(state, writeLines("two.spn", join({{"2"}, one, one})), messages));
    EXPECT_EQ(state.splineCount, 2);
    EXPECT_EQ(state.cameraSpline, 1);
    // An index past the new end is brought back to the last remaining spline, 1, rather than reset
    // to the first.
    EXPECT_EQ(state.lookAtSpline, 1);
    EXPECT_NE(state.splines.find(1), nullptr);
    EXPECT_EQ(state.splines.find(2), nullptr);

    ASSERT_TRUE(
        readSplineFile(state, writeLines("three.spn", join({{"3"}, one, one, one})), messages));
    EXPECT_EQ(state.splineCount, 3);
    EXPECT_EQ(state.cameraSpline, 2);
    // Growing again must create the record that the shorter file had removed.
    EXPECT_NE(state.splines.find(2), nullptr);
    EXPECT_TRUE(messages.messages.empty());
}

TEST_F(SplineFileTest, LoadSplinesReadsThePath) {
    SplineState state;
    RecordingMessageBoxes messages;
    loadSplines(state, writeLines("load.spn", join({{"1"}, exampleSpline()})), messages);
    EXPECT_EQ(state.splineCount, 1);
    EXPECT_TRUE(messages.messages.empty());

    // The outcome of this call is seen only through the message list, which was empty before, so
    // exactly one message must be there now.
    loadSplines(state, (folder / "absent.spn").string(), messages);
    ASSERT_EQ(messages.messages.size(), 1u);
    EXPECT_EQ(messages.messages[0].text, "Spline File didn't open");
}

TEST(DeleteSpline, RenumbersLaterSplinesAndShutdownEmptiesTheList) {
    SplineState state;
    for (int i = 0; i < 3; ++i) {
        // The resolution serves as a mark, 0, 10 and 20, that tells which spline a key refers to
        // after renumbering.
        createSpline(state, i).resolution = 10 * i;
    }
    // The count is set by hand after the records are created, and deleteSpline then works from it.
    state.splineCount = 3;

    deleteSpline(state, 1);
    EXPECT_EQ(state.splineCount, 2);
    ASSERT_NE(state.splines.find(1), nullptr);
    // The spline marked 20 has moved from key 2 to key 1, closing the gap so that keys stay
    // consecutive.
    EXPECT_EQ(state.splines.find(1)->resolution, 20);
    EXPECT_EQ(state.splines.find(2), nullptr);

    // No spline has key 5, so the call must change nothing; lowering the count here would lose a
    // valid spline.
    deleteSpline(state, 5);
    EXPECT_EQ(state.splineCount, 2);

    // Going from the last key down means that no deletion renumbers a spline still to be deleted.
    // Counting upwards would skip splines as they move down.
    for (int k = state.splineCount - 1; k >= 0; --k) {
        deleteSpline(state, k);
    }
    EXPECT_EQ(state.splineCount, 0);
    EXPECT_EQ(state.splines.find(0), nullptr);
}

} // namespace
