// The running game as a screen reader finds it through AT-SPI: the picture named and
// described, the points as text that follows the game, the menus, and the Description
// dialog's text box named; and a game played under Orca itself, checked by what Orca
// said it spoke. The accessibility bus runs on a private session bus of the scenario's
// own; where it cannot start, the scenarios are skipped, saying why.
#include "PlayThrough.h"
#include "harness/AccessibilityBus.h"
#include "harness/Autopilot.h"
#include "harness/Orca.h"

#include <X11/keysym.h>

#include <functional>

namespace {

constexpr auto TreeTimeout = 10s;
constexpr auto SpeechTimeout = 10s;
// A change of the points is spoken within this, counted from when the picture showed it.
constexpr auto PointsSpokenWithin = 500ms;
// Long enough to hear anything said of a picture that stands still.
constexpr auto QuietLook = 3s;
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
    virtual AccessibilityBus::Launch BusLaunch() const { return AccessibilityBus::Launch::WhenAskedFor; }

    void SetUp() override
    {
        PlayThrough::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        try {
            bus_ = std::make_unique<AccessibilityBus>(WorkDir(), BusLaunch());
        } catch (const AccessibilityBus::Unavailable& reason) {
            GTEST_SKIP() << "no accessibility bus to read the game from: " << reason.what();
        }
    }

    void TearDown() override
    {
        // The game goes first, while the bus it talks to is still there; the screen reader next.
        PlayThrough::TearDown();
        orca_.reset();
        bus_.reset();
    }

    Game& StartGameOnTheBus()
    {
        GameEnvironment environment;
        environment.more = bus_->ClientEnvironment();
        if (orca_ != nullptr) {
            const auto locale = orca_->LocaleEnvironment();
            environment.more.insert(environment.more.end(), locale.begin(), locale.end());
        }
        return StartGame(environment);
    }

    AccessibilityBus& Bus() { return *bus_; }
    std::unique_ptr<Orca> orca_;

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

// With Orca running: what it said, as its log tells it.
class HeardThroughOrca : public ScreenReader {
protected:
    AccessibilityBus::Launch BusLaunch() const override { return AccessibilityBus::Launch::Immediately; }

    void SetUp() override
    {
        ScreenReader::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        try {
            orca_ = std::make_unique<Orca>(Bus(), Server().DisplayName(), WorkDir());
        } catch (const Orca::Unavailable& reason) {
            GTEST_SKIP() << "no Orca to listen with: " << reason.what();
        } catch (const std::exception& error) {
            FAIL() << error.what();
        }
    }

    // Waits until Orca has said `text` after the first `from` utterances; its place, or nothing.
    std::optional<std::size_t> Heard(const std::string& text, std::size_t from, std::chrono::milliseconds timeout = SpeechTimeout)
    {
        std::optional<std::size_t> found;
        WaitUntil(
            [&] {
                spoken_ = orca_->Spoken();
                for (std::size_t i = from; i < spoken_.size() && !found; ++i) {
                    if (spoken_[i].text == text)
                        found = i;
                }
                return found.has_value();
            },
            timeout);
        return found;
    }
    std::size_t SaidSoFar()
    {
        spoken_ = orca_->Spoken();
        return spoken_.size();
    }
    const std::vector<Orca::Utterance>& Said() const { return spoken_; }
    std::string WhatWasSaid() const { return "\nOrca said:\n" + Orca::Listed(spoken_); }

    // The picture named, then the one short sentence of what it is and how to steer.
    void ExpectThePictureIntroduced(std::optional<std::size_t> named)
    {
        ASSERT_TRUE(named) << "the picture was not named" << WhatWasSaid();
        ASSERT_TRUE(WaitUntil([&] { return SaidSoFar() > *named + 1; }, SpeechTimeout))
            << "nothing said after the picture's name" << WhatWasSaid();
        const std::string& sentence = Said()[*named + 1].text;
        EXPECT_NE(sentence.find("řídíte šipkami vlevo a vpravo nebo klávesami H a L"), std::string::npos) << sentence;
        EXPECT_EQ(sentence.find(". "), std::string::npos) << "more than one sentence: " << sentence;
        EXPECT_EQ(sentence.find("bodů"), std::string::npos) << "the rules, which belong to the Description: " << sentence;
    }

private:
    std::vector<Orca::Utterance> spoken_;
};

TEST_F(HeardThroughOrca, APlayerHearsThePointsThePauseAndEveryCommand)
{
    Game& game = StartGameOnTheBus();
    const std::string named = "Hrací plocha plátno";
    ExpectThePictureIntroduced(Heard(named, 0));
    ASSERT_FALSE(HasFatalFailure());

    std::size_t from = SaidSoFar();
    Keys().Tap(XK_n, {XK_Control_L});
    const auto newGame = Heard("Nová hra", from);
    ASSERT_TRUE(newGame) << "Ctrl+N was not answered" << WhatWasSaid();

    // Steered with the arrows through Orca, as a player would.
    Autopilot pilot(Server(), game, Keys());
    const Autopilot::Outcome outcome = pilot.RunOverADog(HitTimeout);
    ASSERT_TRUE(outcome.hit) << "no dog was run over: the picture never jumped up";
    const std::chrono::milliseconds seen =
        std::chrono::duration_cast<std::chrono::milliseconds>(outcome.seenAt.time_since_epoch()) % std::chrono::hours(24);
    from = SaidSoFar();
    Keys().Tap(XK_Return);
    ASSERT_TRUE(Heard("Pozastaveno", from)) << "Enter did not say the game is paused" << WhatWasSaid();

    // The points the game shows now, paused, were said last; the dog's were said as the
    // picture showed it, and each change once.
    std::optional<std::string> score;
    ASSERT_TRUE(TreeShows([&](const AccessibleTree& tree) { return (score = ScoreText(tree)).has_value(); })) << LastSeen();
    std::vector<Orca::Utterance> points;
    for (std::size_t i = *newGame; i < Said().size(); ++i) {
        if (Said()[i].text.rfind(ScorePrefix, 0) == 0)
            points.push_back(Said()[i]);
    }
    ASSERT_FALSE(points.empty()) << "the points were never said" << WhatWasSaid();
    EXPECT_EQ(points.back().text, *score) << WhatWasSaid();
    for (std::size_t i = 1; i < points.size(); ++i)
        EXPECT_NE(points[i].text, points[i - 1].text) << "said twice" << WhatWasSaid();
    const auto late = [&](const Orca::Utterance& said) { return said.at - seen; };
    const auto forTheDog = std::find_if(points.begin(), points.end(),
                                        [&](const Orca::Utterance& said) { return late(said) > -PointsSpokenWithin; });
    ASSERT_NE(forTheDog, points.end()) << "the dog's points, seen at " << seen.count() << " ms, were never said" << WhatWasSaid();
    RecordProperty("dog_points_said_after_ms", std::to_string(late(*forTheDog).count()));
    EXPECT_LE(late(*forTheDog), PointsSpokenWithin)
        << "the dog's points, seen at " << seen.count() << " ms, were said " << late(*forTheDog).count() << " ms later"
        << WhatWasSaid();

    for (const auto& [key, answer] : {std::pair{XK_Return, "Hra pokračuje"}, std::pair{XK_Return, "Pozastaveno"},
                                      std::pair{XK_z, "Zvuky vypnuty"}, std::pair{XK_z, "Zvuky zapnuty"}}) {
        from = SaidSoFar();
        if (key == XK_z)
            Keys().Tap(key, {XK_Control_L});
        else
            Keys().Tap(key);
        EXPECT_TRUE(Heard(answer, from)) << "no '" << answer << "'" << WhatWasSaid();
    }

    // Back from the Description, the picture's name and its short sentence again.
    from = SaidSoFar();
    Keys().Tap(XK_F1);
    ASSERT_TRUE(Heard("Popis dialog", from)) << WhatWasSaid();
    from = SaidSoFar();
    Keys().Tap(XK_Escape);
    ExpectThePictureIntroduced(Heard(named, from));

    // Paused, nothing changes, and nothing is said.
    from = SaidSoFar();
    Wait(QuietLook);
    EXPECT_EQ(SaidSoFar(), from) << "said while nothing changed" << WhatWasSaid();
    RecordProperty("orca_said", Orca::Listed(Said()));
}

TEST_F(ScreenReader, FindsThePictureNamedAndItsPointsFollowTheGame)
{
    Game& game = StartGameOnTheBus();
    // The game starts paused: nothing can be run over yet, and the points are 0.
    ASSERT_TRUE(TreeShows([&](const AccessibleTree& tree) { return ScoreText(tree).has_value(); }))
        << "no picture named '" << PictureName << "' with a score text in it" << LastSeen();
    const AccessibleNode& picture = Tree()[*Tree().Find("canvas", PictureName)];
    for (const char* told : {"kole", "silnici", "šipkami vlevo a vpravo", "H a L"})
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
