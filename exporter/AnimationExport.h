#pragma once

#include "exporter/ExportTypes.h"
#include "exporter/host/SaaTypes.h"

#include <optional>
#include <vector>

constexpr float FLOAT_TOLERANCE = 0.0001f;

bool nearlyEqual(float a, float b);

// Throws CSceneRefused, before anything is sampled, when vertex animation would sample more keys
// per object over the play range than a mesh file can count, or the SRT range has more frames
// than the host can number. SRT keys are counted after their reduction.
void checkPlayRange();
// Samples the model's rotation, scaling and translation at every frame of the play range; throws
// CSceneRefused as soon as a list that reduces as sampled keeps more keys than a mesh file counts.
void exportAnimations(const SAA_Elem& scene, const SAA_Elem& model, ExportedObject& record);
RotationKey eulerToQuaternion(float time, float rx, float ry, float rz);
void reduceKeys(ExportedSrtAnim& anim);
// Resamples the texture's offset and scale curves on one time line; none when nothing is keyed.
std::optional<ExportedUvAnim> exportUvAnimation(const SAA_Elem& scene, const SAA_Elem& texture);
int compareUvAnims(const std::optional<ExportedUvAnim>& a, const std::optional<ExportedUvAnim>& b);
// Samples the mesh's world positions at every frame of the play range; vertexOf maps each
// control vertex, in polygon order, to its mesh vertex.
void exportVertexAnimation(const SAA_Elem& scene,
                           const SAA_Elem& model,
                           ExportedObject& record,
                           const std::vector<int>& vertexOf);
int compareFloats(float a, float b);
