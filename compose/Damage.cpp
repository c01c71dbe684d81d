/*
 * Finds the rectangles a surface needs drawn again. Each call to Track moves the last set of
 * changes into changedBefore_ and collects new ones from the sprites and texts that differ, so it
 * has to run once per frame and before ToRedraw. ToRedraw then joins one or both sets, depending
 * on the surface's age.
 */
#include "compose/Damage.h"

void AreaList::Add(QRect area)
{
    if (area.isEmpty())
        return;
    // Overlapping areas become one, so that no pixel is drawn twice and each
    // area costs one pass through the layers.
    for (std::size_t i = 0; i < count_;) {
        if (areas_[i].intersects(area)) {
            area |= areas_[i];
            areas_[i] = areas_[--count_];
            // The grown area may now reach areas already passed over, so the search starts again
            // from the first.
            i = 0;
        } else {
            ++i;
        }
    }
    areas_[count_++] = area;
}

void AreaList::AddAll(const AreaList& other)
{
    for (const QRect& area : other.Areas())
        Add(area);
}

void Damage::Track(const FramePlan& before, const FramePlan& now, QRect surface)
{
    surface_ = surface;
    changedBefore_ = changed_;
    changed_.Clear();
    if (!before.Valid) {
        changed_.Add(surface_);
        return;
    }
    for (std::size_t i = 0; i < FramePlan::SpriteCount; ++i)
        Mark(before.Sprites[i].Area(), now.Sprites[i].Area(), !(before.Sprites[i] == now.Sprites[i]));
    Mark(before.ScoreArea, now.ScoreArea, before.Score != now.Score);
    Mark(before.FrameRateArea, now.FrameRateArea, before.FrameRate != now.FrameRate);
}

std::span<const QRect> Damage::ToRedraw(int age)
{
    redrawn_.Clear();
    if (age == 1 || age == 2) {
        redrawn_.AddAll(changed_);
        if (age == 2)
            redrawn_.AddAll(changedBefore_);
    } else {
        // An age of 0, or one beyond the two frames remembered, takes the whole surface.
        redrawn_.Add(surface_);
    }
    return redrawn_.Areas();
}

void Damage::Mark(QRect before, QRect now, bool changed)
{
    if (!changed)
        return;
    // Both places count: the old one must be uncovered and the new one painted.
    changed_.Add(before & surface_);
    changed_.Add(now & surface_);
}
