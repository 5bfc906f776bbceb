// The presentation layer's own rules: the display hand-over, the waits, the
// keys as pollKey returns them, and line input at a prompt.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include "tests/support/scripted_devices.h"

namespace qm::test {
namespace {

bool cellInverted(const Page& page, TextCursor cell) {
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            if (page.at((cell.column - 1) * 8 + x, (cell.row - 1) * 8 + y) != 15) return false;
        }
    }
    return true;
}

struct PresentationTest : ::testing::Test {
    ScriptedRig rig;
    Presentation& layer = rig.layer;
    ScriptedHost& host = rig.host;

    void SetUp() override { layer.openScreen(); }

    // readLine on a thread of its own, so that an editor that never returns (a
    // Tab typing space after space that the value rule takes back) fails the
    // run instead of hanging it. That thread can be neither stopped nor joined.
    std::string readLineOrFail() {
        std::packaged_task<std::string()> task([this] { return layer.readLine(); });
        std::future<std::string> line = task.get_future();
        std::thread editing(std::move(task));
        if (line.wait_for(std::chrono::seconds(20)) == std::future_status::timeout) {
            ADD_FAILURE() << "readLine did not return within 20 s";
            std::fflush(nullptr);
            std::_Exit(EXIT_FAILURE);
        }
        editing.join();
        return line.get();
    }

    // Types the text a key every 50 ms, as a player would at a prompt.
    void typeWhileWaiting(std::string text) {
        host.onSleep = [this, text, next = std::size_t{0}, last = host.now](std::uint32_t now) mutable {
            if (next < text.size() && now - last >= 50) {
                last = now;
                rig.type(std::string_view(&text[next++], 1));
            }
        };
    }
};

TEST_F(PresentationTest, ShowsContinuouslyUntilTheFirstFrameThenOnlyWhenAsked) {
    EXPECT_EQ(layer.autoDisplay(), AutoDisplay::On);
    host.advance(64);  // four passes: every second one shows the page
    EXPECT_EQ(rig.display.showings, 2);

    layer.printText("HELLO", false);
    layer.presentFrame();
    EXPECT_EQ(layer.autoDisplay(), AutoDisplay::Off);
    EXPECT_EQ(textRow(rig.display.shown, 1).substr(0, 5), "HELLO");
    const int afterHandOver = rig.display.showings;

    layer.clearScreen();
    layer.printText("UNSEEN", true);
    layer.waitForKeyOrSeconds(8);  // plenty of background passes, none shows
    EXPECT_EQ(rig.display.showings, afterHandOver);
    EXPECT_EQ(textRow(rig.display.shown, 1).substr(0, 6), "HELLO ");

    const std::uint64_t sleepsBefore = host.sleeps;
    layer.presentFrame();  // with display off: shown at once, without waiting
    EXPECT_EQ(host.sleeps, sleepsBefore);
    EXPECT_EQ(rig.display.showings, afterHandOver + 1);
    EXPECT_EQ(textRow(rig.display.shown, 1).substr(0, 6), "UNSEEN");
}

TEST_F(PresentationTest, ReadLineShowsThePageWhileTypingAndOnceMoreAtTheEnd) {
    layer.presentFrame();
    layer.printText("? ", false);
    typeWhileWaiting("ok\r");
    const int before = rig.display.showings;
    EXPECT_EQ(layer.readLine(), "ok");
    EXPECT_GE(rig.display.showings, before + 4);  // about every 33 ms for 150 ms, and the last
    EXPECT_EQ(layer.autoDisplay(), AutoDisplay::Off);
    // the last showing has the line ended and no cursor mark
    EXPECT_EQ(textRow(rig.display.shown, 1).substr(0, 5), "? ok ");
    EXPECT_EQ(layer.textCursor(), (TextCursor{2, 1}));
}

TEST_F(PresentationTest, ReadLineMarksTheCursorCellWhileWaiting) {
    layer.printText("? ", false);
    bool markSeen = false;
    host.onSleep = [&](std::uint32_t) {
        markSeen = markSeen || cellInverted(layer.page(), layer.textCursor());
        rig.type("\r");
    };
    layer.readLine();
    EXPECT_TRUE(markSeen);
    EXPECT_FALSE(cellInverted(layer.page(), TextCursor{1, 3}));
}

TEST_F(PresentationTest, WaitForSecondsWithoutAKeySleepsInStepsOfNine) {
    const std::uint32_t start = host.now;
    layer.waitForKeyOrSeconds(8);
    EXPECT_EQ(host.now - start, 8000u);
    EXPECT_EQ(host.sleeps, 889u);  // 888 of 9 ms and a last one of 8 ms
}

TEST_F(PresentationTest, WaitsEndOnlyOnKeysPressedAfterThemAndTakeNothing) {
    rig.type("a");
    host.onSleep = [&](std::uint32_t now) {
        if (now >= 90) layer.keyPressed();  // Shift alone
    };
    layer.waitForKey();
    EXPECT_GE(host.now, 90u);
    EXPECT_EQ(layer.pollKey(), "a");
    EXPECT_EQ(layer.pollKey(), "");  // Shift left nothing behind

    host.onSleep = [&](std::uint32_t now) {
        if (now >= 45) rig.type("w");
    };
    const std::uint32_t start = host.now;
    layer.waitForKeyOrSeconds(8);
    EXPECT_LT(host.now - start, 100u);
    EXPECT_EQ(layer.pollKey(), "w");
}

TEST_F(PresentationTest, PollKeyYieldsAndReturnsExtendedKeysAsTwoCharacters) {
    EXPECT_EQ(layer.pollKey(), "");
    EXPECT_EQ(host.yields, 1u);
    rig.typeExtended(72);
    EXPECT_EQ(layer.pollKey(), std::string("\0\x48", 2));
}

TEST_F(PresentationTest, SixteenKeysWithoutAPollLoseTheLast) {
    rig.type("abcdefghijklmnop");
    std::string out;
    for (std::string key = layer.pollKey(); !key.empty(); key = layer.pollKey()) out += key;
    EXPECT_EQ(out, "abcdefghijklmno");
}

struct LineCase {
    const char* name;
    std::string keys;
    std::string result;
    std::string shown;  // row 1 after the prompt "? "
    friend void PrintTo(const LineCase& line, std::ostream* out) { *out << line.name; }
};

class ReadLineRules : public PresentationTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(ReadLineRules, TypedKeysGiveTheLineAndTheEcho) {
    const LineCase& c = GetParam();
    layer.printText("? ", false);
    typeWhileWaiting(c.keys + "\r");
    EXPECT_EQ(readLineOrFail(), c.result);
    EXPECT_EQ(textRow(layer.page(), 1).substr(2, c.shown.size()), c.shown);
    EXPECT_EQ(textRow(layer.page(), 1).substr(2 + c.shown.size(), 4), "    ");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReadLineRules,
    ::testing::Values(LineCase{"CommaIsEchoedAndTakenBack", "a,b", "ab", "ab"},
                      LineCase{"QuotedCommaStays", "\"a,b\"", "a,b", "\"a,b\""},
                      LineCase{"NothingAfterTheClosingQuote", "\"a\"b", "a", "\"a\""},
                      LineCase{"BackspaceRemovesTheLast", "abc\bd", "abd", "abd"},
                      LineCase{"BackspaceWithNothingTyped", "\b\bx", "x", "x"},
                      LineCase{"TabFillsToTheNextMultipleOfEight", "ab\tc", "ab      c", "ab      c"},
                      LineCase{"TabOnAMultipleOfEightGivesEight", "\tc", "        c", "        c"},
                      LineCase{"TabAfterTheClosingQuoteTypesNothing", "\"ab\"\tc", "ab", "\"ab\""},
                      LineCase{"TabAfterAClosingQuoteOnATabStop", "\"abcdef\"\t", "abcdef", "\"abcdef\""},
                      LineCase{"ControlCodesArePassedOver",
                               std::string("a\n\x0b\x0c\x1c\x1d\x1e\x1f"
                                           "b"),
                               "ab", "ab"},
                      LineCase{"EnterAloneGivesTheEmptyLine", "", "", ""}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(PresentationTest, BellPausesAQuarterSecond) {
    rig.type("\a\r");
    layer.readLine();
    EXPECT_GE(host.sleptMs, 250u);
    EXPECT_LT(host.sleptMs, 300u);
}

TEST_F(PresentationTest, ExtendedKeysAreNotTyped) {
    rig.typeExtended(75);
    rig.type("x\r");
    EXPECT_EQ(layer.readLine(), "x");
}

TEST_F(PresentationTest, AtMost255CharactersAreTyped) {
    typeWhileWaiting(std::string(300, 'k') + "\r");
    EXPECT_EQ(readLineOrFail(), std::string(255, 'k'));
}

// A Tab counts its spaces before typing them; each is then typed as any
// character is, so the ones past the 255th are passed over.
TEST_F(PresentationTest, TabNearTheLimitTypesOnlyUpTo255) {
    struct Case {
        std::size_t typed;
        std::string result;
    };
    const Case cases[] = {
        {247, std::string(247, 'k') + " x"},
        {254, std::string(254, 'k') + " "},
        {255, std::string(255, 'k')},
    };
    for (const Case& c : cases) {
        typeWhileWaiting(std::string(c.typed, 'k') + "\tx\r");
        EXPECT_EQ(readLineOrFail(), c.result) << c.typed;
    }
}

TEST_F(PresentationTest, BackspaceRestoresThePageAfterScrolling) {
    for (int row = 1; row <= 23; ++row) layer.printText("ROW " + std::to_string(row), true);
    layer.printText("? ", false);
    const Page before = layer.page();
    const std::string keys = std::string(40, 'm') + std::string(40, '\b');
    bool compared = false;
    host.onSleep = [&, next = std::size_t{0}](std::uint32_t) mutable {
        if (next < keys.size()) {
            rig.type(std::string_view(&keys[next++], 1));
            return;
        }
        // typing past column 40 scrolled the page; the Backspaces put it back
        for (int row = 1; row <= 24; ++row) EXPECT_EQ(textRow(layer.page(), row), textRow(before, row)) << row;
        compared = true;
        rig.type("\r");
    };
    EXPECT_EQ(layer.readLine(), "");
    EXPECT_TRUE(compared);
}

TEST_F(PresentationTest, EndingTheProgramReleasesEveryWait) {
    host.onSleep = [&](std::uint32_t now) {
        if (now > 50) layer.requestEnd();
    };
    EXPECT_THROW(layer.waitForKey(), ProgramEnd);
    EXPECT_THROW(layer.readLine(), ProgramEnd);
    EXPECT_THROW(layer.waitForKeyOrSeconds(8), ProgramEnd);
    EXPECT_THROW(layer.pollKey(), ProgramEnd);
    EXPECT_THROW(layer.presentFrame(), ProgramEnd);
}

}  // namespace
}  // namespace qm::test
