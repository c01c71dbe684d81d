// A pixel ratio the game cannot draw at, through Qt's scale factor: the game ends at once,
// as without a display, with one Czech line on stderr and exit code 1, rather than an error
// box that cannot be laid out or a window that takes all the memory.
#include "PlayThrough.h"

#include <algorithm>
#include <string>

namespace {

constexpr auto ExitTimeout = 10000ms;

struct BadRatio {
    const char* name;
    const char* scaleFactor;
};

}  // namespace

class UndrawablePixelRatio : public PlayThrough, public testing::WithParamInterface<BadRatio> {};

TEST_P(UndrawablePixelRatio, EndsTheGameWithOneLineAndExitCodeOne)
{
    Game& game = StartGame(GameEnvironment{.display = false,
                                           .more = {"DISPLAY=" + Server().DisplayName(),
                                                    std::string("QT_SCALE_FACTOR=") + GetParam().scaleFactor}});
    const std::optional<ExitStatus> status = game.WaitForExit(ExitTimeout);
    ASSERT_TRUE(status) << "at QT_SCALE_FACTOR=" << GetParam().scaleFactor << " the game does not end";
    EXPECT_TRUE(status->exited) << "the game died of signal " << status->code;
    EXPECT_EQ(status->code, 1);
    const std::string errors = game.ErrorOutput();
    EXPECT_EQ(errors, std::string("cyklobuch: při poměru pixelů obrazovky ") + GetParam().scaleFactor
                          + " nelze hru vykreslit.\n");
    EXPECT_TRUE(game.OtherWindows().empty()) << "a window opened";
}

INSTANTIATE_TEST_SUITE_P(MissingPieces, UndrawablePixelRatio,
                         testing::Values(BadRatio{"Zero", "0"}, BadRatio{"Negative", "-1"},
                                         BadRatio{"Thousand", "1000"}),
                         [](const auto& info) { return std::string(info.param.name); });
