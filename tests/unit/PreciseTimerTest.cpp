/*
 * Checks that a timer fires once, no earlier than its moment, and that the event loop keeps
 * delivering events while it waits. Each test arms a timer whose callback records the firing in
 * local variables, then pumps the Qt event loop through a helper until a condition holds, and only
 * then compares what was recorded.
 */
#include "frames/PreciseTimer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

using Clock = std::chrono::steady_clock;

// Runs the event loop until `done` holds, or a generous while has passed.
template <typename Done>
bool RunUntil(Done done)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    // Asks once more after the loop, so a condition met in the last pass counts even if the five
    // seconds are over.
    return done();
}

// Notes when the event posted to it is handled.
class Receiver : public QObject {
public:
    explicit Receiver(std::vector<const char*>& log) : log_(log) {}
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        log_.push_back("event");
        return true;
    }

private:
    std::vector<const char*>& log_;
};

}  // namespace

TEST(PreciseTimer, FiresOnceAtItsMomentAndHandlesEventsUntilThen)
{
    std::vector<const char*> log;
    Clock::time_point firedAt;
    PreciseTimer timer([&] {
        firedAt = Clock::now();
        log.push_back("fired");
    });
    Receiver receiver(log);
    const Clock::time_point moment = Clock::now() + 30ms;
    timer.StartAt(moment);
    QCoreApplication::postEvent(&receiver, new QEvent(QEvent::User));
    ASSERT_TRUE(RunUntil([&] { return !timer.Active(); }));
    // Delivers an event that is still queued after the firing, so a late one shows up as a wrong
    // order in the log.
    QCoreApplication::processEvents();
    EXPECT_GE(firedAt, moment);
    EXPECT_EQ(log, (std::vector<const char*>{"event", "fired"}));
}

TEST(PreciseTimer, ANewMomentReplacesTheOldOneAndStopCancels)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds first;
        std::optional<std::chrono::milliseconds> second;  // none: stopped instead
        int fires;
    };
    // The 60 s moments lie far beyond the 5 s that RunUntil allows, so a firing seen in time can
    // only come from the second StartAt.
    const Case cases[] = {
        {"moved sooner", 60s, 20ms, 1},
        {"moved to a moment already past", 60s, -5ms, 1},
        {"stopped", 20ms, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        int fires = 0;
        PreciseTimer timer([&] { ++fires; });
        timer.StartAt(Clock::now() + c.first);
        if (c.second) {
            timer.StartAt(Clock::now() + *c.second);
            EXPECT_TRUE(RunUntil([&] { return fires > 0; })) << c.name;
        } else {
            timer.Stop();
        }
        // Long enough for a stopped or a duplicated firing to show.
        const Clock::time_point settled = Clock::now() + 60ms;
        RunUntil([&] { return Clock::now() >= settled; });
        EXPECT_EQ(fires, c.fires) << c.name;
    }
}
