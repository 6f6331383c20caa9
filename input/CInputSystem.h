#pragma once

// Switches the updating of the control bindings on and off.
class CInputSystem
{
  public:
    void setEnabled(bool on) { enabled = on; }

    bool enabled = true;
};

extern CInputSystem* gInputSystem; // null until the editor sets up input
