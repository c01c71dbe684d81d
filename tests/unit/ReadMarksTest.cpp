// The read marks of the X11 shared images, driven as X11SharedImage drives them, against a
// stand-in for the server that numbers the requests and answers them in order.

#include "display/ReadMarks.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>

namespace {

// Keeps the whole count of requests; the marks see the connection's 32 bits of it, as xcb gives them.
class Server {
public:
    explicit Server(std::uint64_t first) : next_(first) {}

    // What X11SharedImage::Present does after its put.
    void Present(int index)
    {
        const std::uint64_t put = next_++;
        lastPut_[static_cast<std::size_t>(index)] = put;
        if (marks_.Put(index, Low(put)))
            SendMark();
    }

    // What X11SharedImage::WaitUntilRead does; then the image may be drawn on, so every put of
    // it must come before a request whose reply was awaited.
    void WaitUntilRead(int index)
    {
        if (marks_.MarkWanted(index))
            SendMark();
        if (const std::optional<unsigned int> mark = marks_.ToAwait(index)) {
            const auto sent = marksSent_.find(*mark);
            ASSERT_NE(sent, marksSent_.end()) << "awaits the reply to request " << *mark << ", which is no mark";
            ASSERT_EQ(discarded_.count(sent->second), 0u) << "awaits mark " << sent->second << ", whose reply was discarded";
            answeredUpTo_ = std::max(answeredUpTo_, sent->second);
            marks_.Answered(*mark);
        }
        const std::optional<std::uint64_t> put = lastPut_[static_cast<std::size_t>(index)];
        if (put) {
            EXPECT_LT(*put, answeredUpTo_) << "image " << index << " is drawn on again, but no awaited reply answers for its put "
                                           << *put << " (the last awaited mark: " << answeredUpTo_ << ")";
        }
    }

private:
    static unsigned int Low(std::uint64_t request) { return static_cast<unsigned int>(request); }

    void SendMark()
    {
        const std::uint64_t mark = next_++;
        marksSent_[Low(mark)] = mark;
        if (const std::optional<unsigned int> replaced = marks_.Sent(Low(mark)))
            discarded_.insert(marksSent_.at(*replaced));
    }

    ReadMarks marks_;
    std::uint64_t next_;
    std::array<std::optional<std::uint64_t>, ReadMarks::ImageCount> lastPut_{};
    std::map<unsigned int, std::uint64_t> marksSent_;
    std::set<std::uint64_t> discarded_;
    std::uint64_t answeredUpTo_ = 0;  // a reply to mark n: every request before n was read
};

// Steps: "P0" presents image 0, "W1" waits until image 1 is read, to draw on it.
void Play(Server& server, const std::string& steps)
{
    std::istringstream words(steps);
    for (std::string step; words >> step;) {
        SCOPED_TRACE(step);
        const int index = step[1] - '0';
        if (step[0] == 'P')
            server.Present(index);
        else
            server.WaitUntilRead(index);
        if (testing::Test::HasFatalFailure())
            return;
    }
}

TEST(ReadMarks, AnImageIsDrawnOnAgainOnlyOnceTheServerHasReadEveryPutOfIt)
{
    const struct {
        const char* what;
        const char* steps;
    } cases[] = {
        {"frames drawn in turn", "W0 P0 W1 P1 W0 P0 W1 P1 W0 P0 W1"},
        {"frames that changed nothing show the last one again", "W0 P0 W1 P1 W0 P1 P1 W0 P0 W1 P0 P0 W1 P1 W0"},
        {"an image shown again after the mark that answers for its first show", "P0 P1 P0 W0 W1 P1 P0 P1 W1 W0"},
        {"the other image is awaited while this one has a later put", "P0 P1 P0 W1 W0 P1 P0 P1 W0 W1"},
        {"one image shown again and again", "P0 P0 W0 P0 P0 W0 W0 W1"},
    };
    // The connection's sequence numbers wrap after 2^32 requests: the wrap falls on every step of a case.
    constexpr std::uint64_t Wrap = std::uint64_t{std::numeric_limits<unsigned int>::max()} + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (std::uint64_t first = Wrap - 24; first <= Wrap + 1; ++first) {
            SCOPED_TRACE(testing::Message() << "first request " << first);
            Server server(first);
            Play(server, c.steps);
            if (HasFailure())
                return;
        }
    }
}

}  // namespace
