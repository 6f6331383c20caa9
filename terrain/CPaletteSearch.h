#pragma once

#include "core/CVector3.h"
#include "terrain/CTerrain.h"

#include <bitset>
#include <cstdint>
#include <vector>

// Palette entries that some normal's search found without being the only answer: another entry's
// product equalled its own, or no product was positive.
using TiedEntries = std::bitset<PALETTE_ENTRIES>;

// The nearest palette entry of a run of normals (nearestPaletteEntry's answer: the first entry
// of the largest positive product), searched among the entries around the previous answer
// rather than among all of them. Neighbouring vertices have close normals, so the previous
// answer is near: any entry whose product could reach the previous answer's lies within a
// distance of it that follows from the normal's distance to it, and each entry keeps its
// nearest others sorted by their distance.
class CPaletteSearch
{
  public:
    // Keeps the palette pointer; the palette must not change while the search is used.
    CPaletteSearch(int count, const CVector3* palette);

    int nearest(const CVector3& normal);
    // Takes the entries of the palette the normals were last assigned from, so that a normal's
    // previous entry names where its search starts.
    void hintFrom(int count, const CVector3* previous);
    // The same answer, searched from the entry of this palette equal to the normal's previous
    // one, when there is one.
    int nearest(const CVector3& normal, int previous);
    // The same for the normal that `normal()` gives, called only when the previous entry does
    // not settle the answer (see keepUntied).
    template <typename F> int nearest(int previous, const F& normal)
    {
        if (m_unchanged && previous >= 0 && size_t(previous) < m_kept.size() &&
            m_kept[size_t(previous)] >= 0)
        {
            return m_kept[size_t(previous)];
        }
        return nearest(normal(), previous);
    }
    // With the previous palette's hint taken, and that palette's tied entries: when this palette
    // holds the same distinct entries in another order, a normal that has not changed since,
    // whose previous entry was not tied, is still that entry's alone, wherever it now lies.
    // False, keeping nothing, when the two differ in more than their order.
    bool keepUntied(const TiedEntries& previousTied);
    // Whether the normals asked for next are unchanged since the previous palette's assignment,
    // so that an untied previous entry is their answer without a search.
    void setUnchanged(bool unchanged) { m_unchanged = unchanged; }
    // The entries of this palette that an answer given so far was tied on.
    const TiedEntries& tied() const { return m_tied; }

  private:
    // Neighbours sorted on an entry's first use as a guess in a search from previous entries:
    // enough for the normals close to it; a search reaching past them has the rest sorted.
    static constexpr int NEIGHBOURS_FIRST = 16;

    // Sorts the entry's nearest neighbours, as many as asked, by distance.
    void sortNeighbours(int entry, int sorted);

    int m_count;
    int m_firstSort; // neighbours sorted on an entry's first use as a guess
    const CVector3* m_palette;
    bool m_finite;          // every entry is a finite vector
    double m_longest = 0.0; // the largest squared length of an entry
    int m_guess = 0;
    std::vector<uint8_t> m_sorted; // per entry, the neighbours sorted so far
    // Per entry, m_count neighbours (the first m_sorted of them sorted): each one's distance and
    // index, nearest first.
    std::vector<float> m_distance;
    std::vector<uint8_t> m_neighbour;
    std::vector<int16_t> m_hint; // per previous entry, the equal entry of this palette or -1
    // Per previous entry, the answer of an unchanged normal that had it, or -1: a search.
    std::vector<int16_t> m_kept;
    bool m_unchanged = false;
    TiedEntries m_tied;
};
