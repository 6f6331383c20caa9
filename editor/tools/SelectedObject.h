#pragma once

class CObjectHeader;

// The object the 3D brushes carry (one reference held), or null.
extern CObjectHeader* gSelectedObject;
