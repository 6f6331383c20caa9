#pragma once

class CEntity;

// The one gate of the path searches, shared by every actor because the search pool is: the
// actor whose search continues over several frames, whether a search was refused, and whether
// one ran. The tactic driver clears the two flags between frames.
extern CEntity* gSearchOwner;
extern bool gSearchRefused;
extern bool gSearchRan;
