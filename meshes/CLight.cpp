#include "meshes/CLight.h"

#include "core/CHierarchyNode.h"
#include "display/CMaterial.h"
#include "meshes/CMesh.h"
#include "meshes/MeshFrame.h"

#include <cmath>

CLight::CLight(const char* lightName, int32_t lightTag, CHierarchyNode* ownerNode)
    : CNamedObject(lightName), owner(ownerNode), tag(lightTag)
{
}

bool CLight::isAlive() const { return owner == nullptr || owner->isAlive(); }

void CLight::updateFade()
{
    if (fadeTime < 0.0)
    {
        red = baseRed;
        blue = baseBlue;
        green = baseGreen;
    }
}

CPointLight::CPointLight(const char* lightName, int32_t lightTag, CHierarchyNode* ownerNode)
    : CLight(lightName, lightTag, ownerNode)
{
}

CPointLight* CPointLight::constructFromFrame(const char* lightName,
                                             int32_t lightTag,
                                             CHierarchyNode* ownerNode,
                                             const MeshFrame* frame,
                                             int32_t beam)
{
    CPointLight* light = new CPointLight(lightName, lightTag, ownerNode);
    light->beamTexture = beam;
    const CMaterial* material = frame->mesh ? frame->mesh->firstMaterial() : nullptr;
    if (material != nullptr)
    {
        light->baseRed = 255.0f * material->red;
        light->baseGreen = 255.0f * material->green;
        light->baseBlue = 255.0f * material->blue;
    }
    const MeshFrame* reach = findFrameByName("ldistance", const_cast<MeshFrame*>(frame), 0, false);
    if (reach != nullptr)
    {
        const CVector3 from(frame->transform.m[3][0], frame->transform.m[3][1],
                            frame->transform.m[3][2]);
        const CVector3 to(reach->transform.m[3][0], reach->transform.m[3][1],
                          reach->transform.m[3][2]);
        light->range = vectorSubtract(to, from).length();
    }
    light->updateFade();
    return light;
}
