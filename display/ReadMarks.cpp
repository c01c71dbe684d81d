/*
 * Keeps each image's last unread put and the one mark in flight, and decides by comparing their
 * sequence numbers alone. Put and Sent record requests, MarkWanted and ToAwait tell what to wait
 * for, and Answered clears the puts made before the mark.
 */
#include "display/ReadMarks.h"

#include <cstddef>

namespace {

// Sequence numbers wrap: a request after another lies less than half the range ahead of it.
bool After(unsigned int later, unsigned int earlier)
{
    // The wrapped difference is read as signed: 2 - 4294967295 gives 3, so 2 comes after.
    return static_cast<int>(later - earlier) > 0;
}

}  // namespace

bool ReadMarks::Put(int index, unsigned int sequence)
{
    // The last put is enough: a mark sent after it answers for the earlier ones too.
    unread_[static_cast<std::size_t>(index)] = sequence;
    for (int other = 0; other < ImageCount; ++other) {
        if (other != index && !Covered(other))
            return true;
    }
    return false;
}

std::optional<unsigned int> ReadMarks::Sent(unsigned int sequence)
{
    const std::optional<unsigned int> replaced = inFlight_;
    inFlight_ = sequence;
    return replaced;
}

bool ReadMarks::MarkWanted(int index) const
{
    return !Covered(index);
}

std::optional<unsigned int> ReadMarks::ToAwait(int index)
{
    if (!unread_[static_cast<std::size_t>(index)])
        return std::nullopt;
    const std::optional<unsigned int> mark = inFlight_;
    inFlight_.reset();
    return mark;
}

void ReadMarks::Answered(unsigned int mark)
{
    for (std::optional<unsigned int>& unread : unread_) {
        if (unread && After(mark, *unread))
            unread.reset();
    }
}

bool ReadMarks::Covered(int index) const
{
    const std::optional<unsigned int> put = unread_[static_cast<std::size_t>(index)];
    return !put || (inFlight_ && After(*inFlight_, *put));
}
