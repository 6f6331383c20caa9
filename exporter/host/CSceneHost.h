#pragma once

#include "exporter/host/SaaTypes.h"

// The modeller's scene interface: one operation per host call the plug-in makes, with the host's
// meanings. Every operation returns SI_SUCCESS or an error and answers through its pointers.
// Count queries come before the array queries of that count; control vertices are listed polygon
// after polygon; once a frame is made current, transforms and deformed geometry answer for it.
// The plug-in receives the host as its custom context and only ever calls these operations.
class CSceneHost
{
  public:
    virtual ~CSceneHost() = default;

    // Start and custom values.
    virtual SI_Error sceneInitInternal(const char* version) = 0;
    virtual SI_Error customContextGetCustomValueList(SAA_Elem* list) = 0;
    virtual SI_Error
    cusvalGetStateValue(const SAA_Elem& list, const char* name, SAA_Boolean* value) = 0;
    virtual SI_Error cusvalGetFloatValue(const SAA_Elem& list, const char* name, float* value) = 0;
    virtual SI_Error cusvalGetStringLength(const SAA_Elem& list, const char* name, int* length) = 0;
    virtual SI_Error
    cusvalGetStringValue(const SAA_Elem& list, const char* name, int length, char* value) = 0;

    // Scenes, database, time.
    virtual SI_Error databaseLoad(const char* path, SAA_Elem* database) = 0;
    virtual SI_Error sceneCreate(SAA_Elem* scene) = 0;
    virtual SI_Error sceneGetCurrent(SAA_Elem* scene) = 0;
    virtual SI_Error sceneSetCurrent(const SAA_Elem& scene) = 0;
    virtual SI_Error sceneClear(const SAA_Elem& scene) = 0;
    virtual SI_Error sceneLoad(const SAA_Elem& database, const char* name, SAA_Elem* scene) = 0;
    virtual SI_Error sceneGetNbModels(const SAA_Elem& scene, int* count) = 0;
    virtual SI_Error sceneGetModels(const SAA_Elem& scene, int count, SAA_Elem* models) = 0;
    virtual SI_Error sceneGetPlayCtrlStartFrame(const SAA_Elem& scene, int* frame) = 0;
    virtual SI_Error sceneGetPlayCtrlEndFrame(const SAA_Elem& scene, int* frame) = 0;
    virtual SI_Error sceneSetPlayCtrlCurrentFrame(const SAA_Elem& scene, int frame) = 0;
    virtual SI_Error frame2Seconds(const SAA_Elem& scene, int frame, float* seconds) = 0;

    // Models.
    virtual SI_Error
    elementGetNameLength(const SAA_Elem& scene, const SAA_Elem& element, int* length) = 0;
    virtual SI_Error
    elementGetName(const SAA_Elem& scene, const SAA_Elem& element, int length, char* name) = 0;
    virtual SI_Error
    elementIsValid(const SAA_Elem& scene, const SAA_Elem& element, SAA_Boolean* valid) = 0;
    virtual SI_Error modelGetRoot(const SAA_Elem& scene, const SAA_Elem& model, SAA_Elem* root) = 0;
    virtual SI_Error
    modelGetNbChildren(const SAA_Elem& scene, const SAA_Elem& model, int* count) = 0;
    virtual SI_Error modelGetChildren(const SAA_Elem& scene,
                                      const SAA_Elem& model,
                                      int count,
                                      SAA_Elem* children) = 0;
    virtual SI_Error modelGetType(const SAA_Elem& scene, const SAA_Elem& model, int* type) = 0;
    virtual SI_Error modelGetMatrix(const SAA_Elem& scene,
                                    const SAA_Elem& model,
                                    int coordSys,
                                    float matrix[4][4]) = 0;
    virtual SI_Error modelGetRotation(const SAA_Elem& scene,
                                      const SAA_Elem& model,
                                      int coordSys,
                                      float* x,
                                      float* y,
                                      float* z) = 0;
    virtual SI_Error modelGetScaling(const SAA_Elem& scene,
                                     const SAA_Elem& model,
                                     int coordSys,
                                     float* x,
                                     float* y,
                                     float* z) = 0;
    virtual SI_Error modelGetTranslation(const SAA_Elem& scene,
                                         const SAA_Elem& model,
                                         int coordSys,
                                         float* x,
                                         float* y,
                                         float* z) = 0;
    // The number of elements of a kind related to a model; the plug-in asks for materials.
    virtual SI_Error relationGetNbElementsExtended(const SAA_Elem& scene,
                                                   const SAA_Elem& model,
                                                   int relation,
                                                   int kind,
                                                   int flags,
                                                   int extra,
                                                   int* count) = 0;

    // Meshes.
    virtual SI_Error
    meshGetNbPolygons(const SAA_Elem& scene, const SAA_Elem& model, int* count) = 0;
    virtual SI_Error meshGetPolygons(const SAA_Elem& scene,
                                     const SAA_Elem& model,
                                     int geometry,
                                     int count,
                                     SAA_SubElem* polygons) = 0;
    virtual SI_Error polygonGetNbCtrlVertices(const SAA_Elem& scene,
                                              int count,
                                              const SAA_SubElem* polygons,
                                              int* vertexCounts) = 0;
    virtual SI_Error polygonGetCtrlVertices(const SAA_Elem& scene,
                                            int count,
                                            const SAA_SubElem* polygons,
                                            const int* vertexCounts,
                                            SAA_SubElem* vertices) = 0;
    // Colours as four byte lists, one entry per control vertex.
    virtual SI_Error polyCtrlVertexGetColors(const SAA_Elem& scene,
                                             const SAA_Elem& model,
                                             int count,
                                             const SAA_SubElem* vertices,
                                             uint8_t* red,
                                             uint8_t* green,
                                             uint8_t* blue,
                                             uint8_t* alpha) = 0;
    virtual SI_Error ctrlVertexGetPositions(const SAA_Elem& scene,
                                            const SAA_Elem& model,
                                            int count,
                                            const SAA_SubElem* vertices,
                                            SAA_DVector* positions) = 0;
    virtual SI_Error ctrlVertexGetNormals(const SAA_Elem& scene,
                                          const SAA_Elem& model,
                                          int count,
                                          const SAA_SubElem* vertices,
                                          SAA_DVector* normals) = 0;
    virtual SI_Error ctrlVertexGetUVTxtCoords(const SAA_Elem& scene,
                                              const SAA_Elem& model,
                                              int count,
                                              const SAA_SubElem* vertices,
                                              int set,
                                              float* u,
                                              float* v) = 0;
    // Texture coordinates the host computes for a texture's own projection.
    virtual SI_Error polyCtrlVertexComputeUVTxtCoords(const SAA_Elem& scene,
                                                      const SAA_Elem& model,
                                                      const SAA_Elem& texture,
                                                      int count,
                                                      const SAA_SubElem* vertices,
                                                      float* u,
                                                      float* v) = 0;
    virtual SI_Error polygonGetMaterials(const SAA_Elem& scene,
                                         const SAA_Elem& model,
                                         int count,
                                         const SAA_SubElem* polygons,
                                         SAA_Elem* materials) = 0;
    // Per polygon its number of textures; total is their sum.
    virtual SI_Error polygonGetNbTexture2D(const SAA_Elem& scene,
                                           const SAA_Elem& model,
                                           int count,
                                           const SAA_SubElem* polygons,
                                           int* textureCounts,
                                           int* total) = 0;
    virtual SI_Error polygonGetTexture2D(const SAA_Elem& scene,
                                         const SAA_Elem& model,
                                         int count,
                                         const SAA_SubElem* polygons,
                                         int total,
                                         SAA_Elem* textures) = 0;

    // Materials.
    virtual SI_Error
    materialGetShadingModel(const SAA_Elem& scene, const SAA_Elem& material, int* model) = 0;
    virtual SI_Error materialGetAmbient(
        const SAA_Elem& scene, const SAA_Elem& material, float* r, float* g, float* b) = 0;
    virtual SI_Error materialGetDiffuse(
        const SAA_Elem& scene, const SAA_Elem& material, float* r, float* g, float* b) = 0;
    virtual SI_Error materialGetSpecular(
        const SAA_Elem& scene, const SAA_Elem& material, float* r, float* g, float* b) = 0;
    virtual SI_Error
    materialGetTransparency(const SAA_Elem& scene, const SAA_Elem& material, float* value) = 0;
    virtual SI_Error
    materialGetReflection(const SAA_Elem& scene, const SAA_Elem& material, float* value) = 0;
    virtual SI_Error
    materialGetRefractiveIndex(const SAA_Elem& scene, const SAA_Elem& material, float* value) = 0;

    // Textures.
    virtual SI_Error
    texture2DGetMapping(const SAA_Elem& scene, const SAA_Elem& texture, int* mapping) = 0;
    virtual SI_Error
    texture2DGetUScale(const SAA_Elem& scene, const SAA_Elem& texture, float* value) = 0;
    virtual SI_Error
    texture2DGetVScale(const SAA_Elem& scene, const SAA_Elem& texture, float* value) = 0;
    virtual SI_Error
    texture2DGetUOffset(const SAA_Elem& scene, const SAA_Elem& texture, float* value) = 0;
    virtual SI_Error
    texture2DGetVOffset(const SAA_Elem& scene, const SAA_Elem& texture, float* value) = 0;
    virtual SI_Error
    texture2DGetRepeats(const SAA_Elem& scene, const SAA_Elem& texture, int* u, int* v) = 0;
    virtual SI_Error
    texture2DGetAlternate(const SAA_Elem& scene, const SAA_Elem& texture, SAA_Boolean* value) = 0;
    virtual SI_Error
    texture2DGetUVSwap(const SAA_Elem& scene, const SAA_Elem& texture, SAA_Boolean* value) = 0;
    virtual SI_Error texture2DGetUVWrapping(const SAA_Elem& scene,
                                            const SAA_Elem& texture,
                                            SAA_Boolean* u,
                                            SAA_Boolean* v) = 0;
    virtual SI_Error
    texture2DGetPicNameLength(const SAA_Elem& scene, const SAA_Elem& texture, int* length) = 0;
    virtual SI_Error
    texture2DGetPicName(const SAA_Elem& scene, const SAA_Elem& texture, int length, char* name) = 0;
    virtual SI_Error
    texture2DGetCropMin(const SAA_Elem& scene, const SAA_Elem& texture, int* u, int* v) = 0;
    virtual SI_Error
    texture2DGetCropMax(const SAA_Elem& scene, const SAA_Elem& texture, int* u, int* v) = 0;
    virtual SI_Error
    texture2DFcurveGetUOffset(const SAA_Elem& scene, const SAA_Elem& texture, SAA_Elem* fcurve) = 0;
    virtual SI_Error
    texture2DFcurveGetVOffset(const SAA_Elem& scene, const SAA_Elem& texture, SAA_Elem* fcurve) = 0;
    virtual SI_Error
    texture2DFcurveGetUScale(const SAA_Elem& scene, const SAA_Elem& texture, SAA_Elem* fcurve) = 0;
    virtual SI_Error
    texture2DFcurveGetVScale(const SAA_Elem& scene, const SAA_Elem& texture, SAA_Elem* fcurve) = 0;

    // F-curves.
    virtual SI_Error
    fcurveGetInterpolation(const SAA_Elem& scene, const SAA_Elem& fcurve, int* kind) = 0;
    virtual SI_Error fcurveGetNbKeys(const SAA_Elem& scene, const SAA_Elem& fcurve, int* count) = 0;
    virtual SI_Error
    fcurveGetKeys(const SAA_Elem& scene, const SAA_Elem& fcurve, int count, SAA_SubElem* keys) = 0;
    virtual SI_Error
    fcurveKeyGetTime(const SAA_Elem& scene, const SAA_SubElem& key, float* time) = 0;
    virtual SI_Error
    fcurveKeyGetValue(const SAA_Elem& scene, const SAA_SubElem& key, float* value) = 0;
    virtual SI_Error
    fcurveEval(const SAA_Elem& scene, const SAA_Elem& fcurve, float time, float* value) = 0;

    // Status bar: level 1 progress, level 2 warnings and errors.
    virtual SI_Error statusBarSet(const char* text, int level) = 0;
};
