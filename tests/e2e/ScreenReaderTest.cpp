// The running game as a screen reader finds it through AT-SPI: the picture named and
// described, the points as text that follows the game, the menus, and the Description
// dialog's text box named. The accessibility bus runs on a private session bus of the
// scenario's own; where it cannot start, the scenarios are skipped, saying why.
#include "AccessibilityBus.h"
#include "Autopilot.h"
#include "PlayThrough.h"

#include <X11/keysym.h>

#include <functional>

namespace {

constexpr auto TreeTimeout = 10s;
constexpr auto HitTimeout = 12000ms;
const std::string PictureName = "Hrací plocha";
const std::string ScorePrefix = "Body: ";

// The points a score text names; nothing if it is not "Body: <whole number>".
std::optional<int> Points(const std::string& text)
{
    if (text.rfind(ScorePrefix, 0) != 0 || text.size() == ScorePrefix.size())
        return std::nullopt;
    try {
        std::size_t used = 0;
        const int points = std::stoi(text.substr(ScorePrefix.size()), &used);
        return used == text.size() - ScorePrefix.size() ? std::optional(points) : std::nullopt;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

}  // namespace

class ScreenReader : public PlayThrough {
protected:
    void SetUp() override
    {
        PlayThrough::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        try {
            bus_ = std::make_unique<AccessibilityBus>(WorkDir());
        } catch (const AccessibilityBus::Unavailable& reason) {
            GTEST_SKIP() << "no accessibility bus to read the game from: " << reason.what();
        }
    }

    void TearDown() override
    {
        // The game goes first, while the bus it talks to is still there.
        PlayThrough::TearDown();
        bus_.reset();
    }

    Game& StartGameOnTheBus()
    {
        GameEnvironment environment;
        environment.more = bus_->ClientEnvironment();
        return StartGame(environment);
    }

    // Reads the tree afresh until `seen` holds in it; false if it does not within ten seconds.
    bool TreeShows(const std::function<bool(const AccessibleTree&)>& seen)
    {
        return WaitUntil(
            [&] {
                tree_ = bus_->Read();
                return seen(tree_);
            },
            TreeTimeout);
    }
    const AccessibleTree& Tree() const { return tree_; }
    std::string LastSeen() const { return "\nthe tree as last read:\n" + tree_.Dump() + bus_->LastError(); }

    // The score text inside the picture, once the game is on the bus; nothing if there is none.
    std::optional<std::string> ScoreText(const AccessibleTree& tree) const
    {
        const auto picture = tree.Find("canvas", PictureName);
        if (!picture)
            return std::nullopt;
        const auto score = tree.FindUnder(*picture, "label");
        return score ? std::optional(tree[*score].name) : std::nullopt;
    }

private:
    std::unique_ptr<AccessibilityBus> bus_;
    AccessibleTree tree_;
};

TEST_F(ScreenReader, FindsThePictureNamedAndItsPointsFollowTheGame)
{
    Game& game = StartGameOnTheBus();
    // The game starts paused: nothing can be run over yet, and the points are 0.
    ASSERT_TRUE(TreeShows([&](const AccessibleTree& tree) { return ScoreText(tree).has_value(); }))
        << "no picture named '" << PictureName << "' with a score text in it" << LastSeen();
    const AccessibleNode& picture = Tree()[*Tree().Find("canvas", PictureName)];
    for (const char* told : {"řídítka", "psi", "výkal", "šipkami vlevo a vpravo", "Ctrl+N", "Enter"})
        EXPECT_NE(picture.description.find(told), std::string::npos)
            << "the picture's description does not tell of '" << told << "': '" << picture.description << "'";
    EXPECT_EQ(ScoreText(Tree()), "Body: 0") << LastSeen();

    Keys().Tap(XK_n, {XK_Control_L});
    Autopilot pilot(Server(), game, Keys());
    ASSERT_TRUE(pilot.RunOverADog(HitTimeout).hit) << "no dog was run over: the picture never jumped up";
    PauseAndSettle();

    // Paused, the points stand. Each dog run over gives 10 and each dropping takes 100, so
    // with at least one dog and fewer than ten run over since the new game, the points are a
    // multiple of 10 but not of 100, whatever dropping the bicycle went over meanwhile.
    std::optional<int> points;
    ASSERT_TRUE(TreeShows([&](const AccessibleTree& tree) {
        const auto text = ScoreText(tree);
        points = text ? Points(*text) : std::nullopt;
        return points.has_value();
    })) << "no score text of the form 'Body: <points>'"
        << LastSeen();
    EXPECT_EQ(*points % 10, 0) << "the score text names " << *points << " points";
    EXPECT_NE(*points % 100, 0) << "the score text names " << *points << " points after a dog was run over";
}

TEST_F(ScreenReader, FindsTheMenusAndTheDescriptionsTextBoxNamed)
{
    StartGameOnTheBus();
    ASSERT_TRUE(TreeShows([](const AccessibleTree& tree) { return tree.Find("menu bar", "").has_value(); }))
        << "no menu bar" << LastSeen();
    const std::size_t bar = *Tree().Find("menu bar", "");
    EXPECT_EQ(Tree().NamesUnder(bar, "menu item"), (std::vector<std::string>{"Soubor", "Nastavení", "Nápověda"}))
        << LastSeen();
    for (const char* item : {"Nová hra", "Pozastavit", "Konec", "Zvuky", "O programu", "Popis"})
        EXPECT_TRUE(Tree().FindUnder(bar, "menu item", item).has_value()) << "no menu item '" << item << "'" << LastSeen();

    Keys().Tap(XK_F1);
    ASSERT_TRUE(TreeShows([](const AccessibleTree& tree) {
        const auto dialog = tree.Find("dialog", "Popis");
        return dialog && tree.FindUnder(*dialog, "text", "Popis hry");
    })) << "no text box named 'Popis hry' in the dialog 'Popis'"
        << LastSeen();
    const auto dialog = Tree().Find("dialog", "Popis");
    const AccessibleNode& box = Tree()[*Tree().FindUnder(*dialog, "text", "Popis hry")];
    EXPECT_NE(box.text.find("Za přejetého psa získáte 10 bodů."), std::string::npos)
        << "the text box holds '" << box.text << "'";
}
