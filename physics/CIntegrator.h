#pragma once

#include "core/CRefCounted.h"

#include <cstdint>
#include <memory>

// Advances a vector of n floats over a time step with an explicit scheme; the subclass supplies
// the time derivative. All working vectors live in one zero-filled block made at construction,
// each on a 32-byte boundary, so a step allocates nothing.
class CIntegrator : public CRefCounted
{
  public:
    static constexpr int METHOD_EULER = 0;
    static constexpr int METHOD_PREDICTOR = 1;
    static constexpr int METHOD_RUNGE_KUTTA = 2;

    explicit CIntegrator(int variableCount);

    // Writes into out the time derivative of the n variables at state.
    virtual void derivative(const float* at, float* out) = 0;

    // 0 Euler, 2 fourth-order Runge-Kutta, anything else the predictor.
    void setMethod(int method);
    void step(float dt) { (this->*stepper)(dt); }
    // The increment step, used to apply a second set of forces after the main step.
    void stepSecondary(float dt) { (this->*secondaryStepper)(dt); }

    void stepEuler(float dt);
    // The slope at the predicted end of the step replaces the first one.
    void stepPredictor(float dt);
    // Evaluates the slope at the increment alone (the state is not added to it).
    void stepIncrement(float dt);
    void stepRungeKutta4(float dt);

    const int32_t variableCount;

  protected:
    float* state = nullptr;
    float* temporary = nullptr;

  private:
    using Stepper = void (CIntegrator::*)(float);

    std::unique_ptr<unsigned char[]> workBlock;
    float* slope[4] = {};
    Stepper stepper = &CIntegrator::stepEuler;
    Stepper secondaryStepper = &CIntegrator::stepIncrement;
};
