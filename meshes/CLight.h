#pragma once

#include "core/CNamedObject.h"

#include <cstdint>

class CHierarchyNode;
struct MeshFrame;

// A light that hangs on an owner node: the owner's world position is the light's position.
class CLight : public CNamedObject
{
  public:
    CLight(const char* lightName, int32_t lightTag, CHierarchyNode* ownerNode);

    bool isAlive() const override;
    virtual int32_t getKind() const { return 0; }
    int32_t getTag() const { return tag; }
    // Brings the current colour to the base colour when no fade runs.
    void updateFade();

    CHierarchyNode* owner; // not counted
    float range = 0.0f;
    bool enabled = true;
    bool drawsBeam = false;
    int32_t tag;
    float baseRed = 255.0f;
    float baseBlue = 255.0f;
    float baseGreen = 255.0f;
    int32_t beamTexture = -1;
    int32_t lastPass = 0;
    float fadeRateRed = 1.0f;
    float fadeRateBlue = 1.0f;
    float fadeRateGreen = 1.0f;
    double fadeTime = -1.0;
    float red = 255.0f;
    float blue = 255.0f;
    float green = 255.0f;
};

class CPointLight : public CLight
{
  public:
    CPointLight(const char* lightName, int32_t lightTag, CHierarchyNode* ownerNode);

    int32_t getKind() const override { return 2; }

    // A light from a mesh frame: colour from the frame mesh's first material, range the
    // distance to the frame's child "ldistance".
    static CPointLight* constructFromFrame(const char* lightName,
                                           int32_t lightTag,
                                           CHierarchyNode* ownerNode,
                                           const MeshFrame* frame,
                                           int32_t beam);
};
