#include "harness/Autopilot.h"

#include "harness/Scene.h"

#include <X11/keysym.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Rows where a dog is still ahead of the handlebars, and the hit window of the rules:
// the front wheel must run strictly inside the dog, so aim it at the dog's middle.
constexpr int ApproachTop = 200;
constexpr int ApproachBottom = HandlebarsY;
constexpr int BikeXBelowDogCentre = 75;
constexpr int Slack = 6;
constexpr auto Poll = std::chrono::milliseconds(8);
constexpr auto BumpWatch = std::chrono::seconds(10);

}  // namespace

void Autopilot::Hold(KeySym key, bool& held, bool want)
{
    if (held == want)
        return;
    want ? keys_.Down(key) : keys_.Up(key);
    held = want;
}

void Autopilot::Steer(int towards)
{
    Hold(XK_Left, left_, towards < 0);
    Hold(XK_Right, right_, towards > 0);
}

Autopilot::Outcome Autopilot::RunOverADog(std::chrono::milliseconds timeout)
{
    Outcome outcome;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const int ratio = game_.PixelRatio();
    while (std::chrono::steady_clock::now() < deadline && !outcome.hit) {
        const QImage shown = game_.Picture();
        const QImage picture = LogicalPixels(shown, ratio);
        if (BumpShown(picture)) {
            outcome.hit = true;
            outcome.seenAt = std::chrono::system_clock::now();
            outcome.atHit = shown;
            outcome.aboveAtHit = game_.AbovePicture(BumpRows * ratio);
            break;
        }
        const std::optional<int> bike = BikeX(picture);
        const auto dogs = DogSpans(picture, ApproachTop, ApproachBottom);
        if (bike && !dogs.empty()) {
            // The dog nearest the handlebars sideways is the one to go for.
            const auto nearest = std::min_element(dogs.begin(), dogs.end(), [&](const auto& a, const auto& b) {
                return std::abs((a.first + a.second) / 2 - BikeXBelowDogCentre - *bike)
                       < std::abs((b.first + b.second) / 2 - BikeXBelowDogCentre - *bike);
            });
            const int target = (nearest->first + nearest->second) / 2 - BikeXBelowDogCentre;
            Steer(std::abs(target - *bike) <= Slack ? 0 : target - *bike);
        }
        server_.Pump(Poll);
    }
    Steer(0);
    // The bump lasts a tenth of a second, or longer on a busy machine; watch it out.
    const auto watchEnd = std::chrono::steady_clock::now() + BumpWatch;
    while (outcome.hit && !outcome.bumpEnded && std::chrono::steady_clock::now() < watchEnd) {
        server_.Pump(Poll);
        outcome.bumpEnded = !BumpShown(game_.LogicalPicture());
    }
    return outcome;
}
