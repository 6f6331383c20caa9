#pragma once

#include "core/CHierarchyNode.h"

class CLight;

// A hierarchy node that carries a light; the light leaves the terrain with the node.
class CLightNode : public CHierarchyNode
{
  public:
    explicit CLightNode(CLight* carried); // takes its own reference
    ~CLightNode() override;

    CLight* light; // counted
};
