#pragma once

#include "platform/C3DDevice.h"

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

// A 3D device that writes down every state change, texture binding and draw it is asked for as a
// line of text, then does it. Textures are named by the labels a test gives their surfaces.
class CRecordingDevice : public C3DDevice
{
  public:
    using C3DDevice::C3DDevice;

    HRESULT32 setRenderState(uint32_t state, uint32_t value) override
    {
        record("RS %u=%u", state, value);
        return C3DDevice::setRenderState(state, value);
    }
    HRESULT32 setTextureStageState(uint32_t stage, uint32_t state, uint32_t value) override
    {
        record("TSS %u:%u=%u", stage, state, value);
        return C3DDevice::setTextureStageState(stage, state, value);
    }
    HRESULT32 setTexture(uint32_t stage, const CSurface* texture) override
    {
        const auto label = labels.find(texture);
        record("TEX %u %s", stage,
               texture == nullptr      ? "null"
               : label != labels.end() ? label->second.c_str()
                                       : "?");
        return C3DDevice::setTexture(stage, texture);
    }
    HRESULT32 drawPrimitive(uint32_t type, const TLVertex* vertices, uint32_t count) override
    {
        record("DRAW %u %u", type, count);
        drawnVertices.insert(drawnVertices.end(), vertices, vertices + count);
        return C3DDevice::drawPrimitive(type, vertices, count);
    }
    HRESULT32 drawIndexedPrimitive(uint32_t type,
                                   const TLVertex* vertices,
                                   uint32_t vertexCount,
                                   const uint16_t* indices,
                                   uint32_t indexCount) override
    {
        record("DRAWI %u %u %u", type, vertexCount, indexCount);
        for (uint32_t k = 0; k < indexCount; ++k)
        {
            drawnVertices.push_back(vertices[indices[k]]);
        }
        return C3DDevice::drawIndexedPrimitive(type, vertices, vertexCount, indices, indexCount);
    }

    // The calls recorded since the last take, which starts a new record.
    std::vector<std::string> take()
    {
        drawnVertices.clear();
        return std::exchange(calls, {});
    }
    // Only the texture bindings and draws, for tests about order rather than states.
    std::vector<std::string> takeDraws()
    {
        std::vector<std::string> draws;
        for (const std::string& call : take())
        {
            if (call.rfind("TEX", 0) == 0 || call.rfind("DRAW", 0) == 0)
            {
                draws.push_back(call);
            }
        }
        return draws;
    }

    std::map<const CSurface*, std::string> labels;
    std::vector<std::string> calls;
    std::vector<TLVertex> drawnVertices; // in draw order, indexed draws expanded

  private:
    template <typename... Args> void record(const char* format, Args... args)
    {
        char line[96];
        std::snprintf(line, sizeof line, format, args...);
        calls.emplace_back(line);
    }
};
