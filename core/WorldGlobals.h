#pragma once

class CObjectHeader;
template <typename T> class CPtrList;

// The current world's objects, published by the editor's current view.
extern CPtrList<CObjectHeader>*
    gMissionObjects;                 // placed objects; a position in it is a save-file reference
extern CObjectHeader* gViewedObject; // the object the 3D view follows, or null
