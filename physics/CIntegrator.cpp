/*
 * Carves six aligned working vectors out of one block and advances the state vector in place by
 * one of four explicit schemes. Each scheme asks the subclass's derivative for slopes at the state
 * or at a trial point in temporary, then adds the weighted slopes to the state. The slope vectors
 * are reused from step to step, so derivative has to write all n entries on each call.
 */
#include "physics/CIntegrator.h"

#include <cstdint>

namespace
{

constexpr uintptr_t VECTOR_ALIGNMENT = 32;

// Moves p up to the next multiple of 32, or leaves it if it is on one already: address 100 gives
// (100 + 31) & ~31 = 128. The mask works only while the alignment is a power of two.
float* alignUp(unsigned char* p)
{
    const uintptr_t address = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (address + VECTOR_ALIGNMENT - 1) & ~(VECTOR_ALIGNMENT - 1);
    return reinterpret_cast<float*>(p + (aligned - address));
}

} // namespace

CIntegrator::CIntegrator(int count) : variableCount(count)
{
    // Six vectors of n floats, each allowed up to 32 bytes of padding before it.
    const size_t bytes = (4 * static_cast<size_t>(count) + VECTOR_ALIGNMENT) * 6;
    workBlock = std::make_unique<unsigned char[]>(bytes); // zero-filled
    float* vectors[6];
    unsigned char* cursor = workBlock.get();
    for (float*& vector : vectors)
    {
        vector = alignUp(cursor);
        cursor = reinterpret_cast<unsigned char*>(vector + count);
    }
    for (int i = 0; i < 4; ++i)
    {
        slope[i] = vectors[i];
    }
    temporary = vectors[4];
    state = vectors[5];
}

void CIntegrator::setMethod(int method)
{
    switch (method)
    {
    case METHOD_EULER:
        stepper = &CIntegrator::stepEuler;
        break;
    case METHOD_RUNGE_KUTTA:
        stepper = &CIntegrator::stepRungeKutta4;
        break;
    default:
        stepper = &CIntegrator::stepPredictor;
        break;
    }
    secondaryStepper = &CIntegrator::stepIncrement;
}

void CIntegrator::stepEuler(float dt)
{
    float* k1 = slope[0];
    derivative(state, k1);
    for (int i = 0; i < variableCount; ++i)
    {
        state[i] += dt * k1[i];
    }
}

void CIntegrator::stepPredictor(float dt)
{
    float* k1 = slope[0];
    derivative(state, k1);
    for (int i = 0; i < variableCount; ++i)
    {
        temporary[i] = state[i] + dt * k1[i];
    }
    // The second slope overwrites the first in k1, so the update below uses the predicted point's
    // slope alone.
    derivative(temporary, k1);
    for (int i = 0; i < variableCount; ++i)
    {
        state[i] += dt * k1[i];
    }
}

void CIntegrator::stepIncrement(float dt)
{
    float* k1 = slope[0];
    derivative(state, k1);
    for (int i = 0; i < variableCount; ++i)
    {
        temporary[i] = dt * k1[i];
    }
    derivative(temporary, k1);
    for (int i = 0; i < variableCount; ++i)
    {
        state[i] += dt * k1[i];
    }
}

void CIntegrator::stepRungeKutta4(float dt)
{
    const float h = 0.5f * dt;
    const float s = static_cast<float>(dt / 6.0);
    float* k1 = slope[0];
    float* k2 = slope[1];
    float* k3 = slope[2];
    float* k4 = slope[3];
    derivative(state, k1);
    for (int i = 0; i < variableCount; ++i)
    {
        temporary[i] = state[i] + h * k1[i];
    }
    derivative(temporary, k2);
    for (int i = 0; i < variableCount; ++i)
    {
        temporary[i] = state[i] + h * k2[i];
    }
    derivative(temporary, k3);
    for (int i = 0; i < variableCount; ++i)
    {
        temporary[i] = state[i] + dt * k3[i];
    }
    derivative(temporary, k4);
    for (int i = 0; i < variableCount; ++i)
    {
        // The weights 1, 2, 2, 1 add up to 6, which the dt / 6 in s cancels: four equal slopes k
        // move the state by dt * k.
        state[i] += s * (k1[i] + 2.0f * (k2[i] + k3[i]) + k4[i]);
    }
}
