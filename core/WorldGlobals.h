#pragma once

class CObjectHeader;
template <typename T> class CList;
template <typename T> class CPtrList;

// The current world's objects, published by the editor's current view.
extern CPtrList<CObjectHeader>*
    gMissionObjects;                 // placed objects; a position in it is a save-file reference
extern CObjectHeader* gViewedObject; // the object the 3D view follows, or null
// Objects updated every 3D frame; the list holds a reference to each. Null before a world is set
// up.
extern CList<CObjectHeader>* gUpdateList;
// Objects drawn every 3D frame. Null before a world is set up.
extern CList<CObjectHeader>* gDrawList;
