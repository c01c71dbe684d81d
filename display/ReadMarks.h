#pragma once

#include <array>
#include <optional>

// Which puts of the shared images the X server may not have read yet, and the request whose
// reply will say that it has: the read mark. The server answers requests in order, so a reply
// speaks for every put sent before its request and for none sent after it. Requests are
// counted by the connection's sequence numbers, which wrap around.
class ReadMarks {
public:
    static constexpr int ImageCount = 2;

    // The image went out in request `sequence`. True when a mark should follow at once:
    // another image, the one the next frame is drawn on, has a put no mark in flight answers for.
    bool Put(int index, unsigned int sequence);
    // A mark went out as request `sequence`. Returns the mark it replaces, whose reply nobody
    // awaits any more.
    std::optional<unsigned int> Sent(unsigned int sequence);
    // Whether a mark must go out before the image can be awaited: it has a put that no mark
    // in flight answers for.
    bool MarkWanted(int index) const;
    // The mark whose reply says the server has read every put of the image, taken out of
    // flight; none when it has read them already. Only once no mark is wanted for the image.
    std::optional<unsigned int> ToAwait(int index);
    // The mark's reply came: the server has read every put before it.
    void Answered(unsigned int mark);

private:
    bool Covered(int index) const;

    // Each image's last put that the server may not have read yet.
    std::array<std::optional<unsigned int>, ImageCount> unread_{};
    std::optional<unsigned int> inFlight_;
};
