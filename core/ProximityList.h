#pragma once

#include <cstdint>

class CAttachedEffect;
class CHierarchyNode;
template <typename T> class CList;

// The attached effects that react to objects coming near them.
extern CList<CAttachedEffect>* gProximityList;

// Tells every listed effect of a kind in kindMask whose sphere holds the source's world position.
// Effects may leave the list while they are told: the walk runs over a snapshot.
void notifyNearbyObjects(CHierarchyNode* source, uint32_t kindMask);
