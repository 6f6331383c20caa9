#pragma once

#include <cstdint>

// What an impact at speed s does: nothing below 20, then (s - 20) x s x 5 with s capped at 60.
float impactDamage(float speed);
// Loudness of the collision sound and strength of the feedback jolt for a damage: 50 to 100.
uint32_t impactLoudness(float damage);
// Sparks thrown by an impact: one more than damage x 0.005, at most 41; none for a pedestrian
// or below speed 5.
int32_t impactSparkCount(float damage, float speed, bool pedestrian);
