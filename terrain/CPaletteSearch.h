#pragma once

#include "core/CVector3.h"

#include <cstdint>
#include <vector>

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

  private:
    // Neighbours kept per entry: enough for the normals close to it; a search reaching past
    // them searches the whole palette.
    static constexpr int NEIGHBOURS_KEPT = 16;

    // The entry's nearest neighbours sorted by distance (made on its first use as a guess).
    void sortNeighbours(int entry);

    int m_count;
    int m_kept; // neighbours kept per entry
    const CVector3* m_palette;
    bool m_finite;          // every entry is a finite vector
    double m_longest = 0.0; // the largest squared length of an entry
    int m_guess = 0;
    std::vector<bool> m_sorted;
    // Per entry, m_kept neighbours: each one's distance and index, nearest first.
    std::vector<float> m_distance;
    std::vector<uint8_t> m_neighbour;
    std::vector<int16_t> m_hint; // per previous entry, the equal entry of this palette or -1
};
