/*
 * Names the key codes the brushes test and looks them up in gKeyState, which holds one byte per
 * code.
 */
#pragma once

#include "input/CInputSystem.h"

#include <cstdint>

// DirectInput codes of the keys the 3D brushes read from the keyboard state.
constexpr uint8_t KEY_LEFT_SHIFT = 0x2A;
constexpr uint8_t KEY_RIGHT_SHIFT = 0x36;
constexpr uint8_t KEY_LEFT_CONTROL = 0x1D;
constexpr uint8_t KEY_RIGHT_CONTROL = 0x9D;
constexpr uint8_t KEY_DELETE = 0xD3;
constexpr uint8_t KEY_R = 0x13;
constexpr uint8_t KEY_CAPS_LOCK = 0x3A;
constexpr uint8_t KEY_PAD_2 = 0x50;
constexpr uint8_t KEY_PAD_3 = 0x51;
constexpr uint8_t KEY_PAD_4 = 0x4B;
constexpr uint8_t KEY_PAD_6 = 0x4D;
constexpr uint8_t KEY_PAD_8 = 0x48;
constexpr uint8_t KEY_PAD_9 = 0x49;

// DirectInput sets the top bit of a key's byte while the key is held. Without a key state all keys
// count as up, so callers need no null check of their own.
inline bool keyDown(uint8_t code) { return gKeyState != nullptr && (gKeyState[code] & 0x80) != 0; }
inline bool shiftDown() { return keyDown(KEY_LEFT_SHIFT) || keyDown(KEY_RIGHT_SHIFT); }
inline bool controlDown() { return keyDown(KEY_LEFT_CONTROL) || keyDown(KEY_RIGHT_CONTROL); }
