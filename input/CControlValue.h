#pragma once

#include "core/CNamedHeap.h"
#include "core/CRefCounted.h"

#include <cstdint>

// How a control value follows its input: a press fires once per push, a hold follows the button,
// an analog value is signed.
constexpr int32_t BINDTYPE_PRESS = 1;
constexpr int32_t BINDTYPE_HOLD = 2;
constexpr int32_t BINDTYPE_ANALOG = 3;

constexpr float PRESSED_THRESHOLD = 0.75f; // values strictly above it count as pressed

extern CNamedHeap gControlsHeap; // "Controls": controls records, control values and bindings

// One slot's value of a controls record: 0.0 or 1.0 for the button kinds, normally -1.0 to 1.0
// for the analog kind.
class CControlValue : public CRefCounted
{
  public:
    NAMED_HEAP_ALLOCATION(gControlsHeap)

    explicit CControlValue(int32_t kind) : m_kind(kind) {}

    virtual float getValue() const { return m_value; }
    virtual void setValue(float value) { m_value = value; }
    virtual int32_t getKind() const { return m_kind; }
    virtual bool isPressed() const { return m_value > PRESSED_THRESHOLD; }

  protected:
    float m_value = 0.0f;

  private:
    int32_t m_kind;
};
