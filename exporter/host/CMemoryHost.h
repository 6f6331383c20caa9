#pragma once

#include "exporter/host/CSceneHost.h"
#include "exporter/host/HostScene.h"

#include <map>
#include <string>
#include <variant>
#include <vector>

struct HostStatusMessage
{
    std::string text;
    int level = 0;
    bool operator==(const HostStatusMessage&) const = default;
};

// The scene interface over scenes held in memory. Scene 0 is the current scene at start; a
// database is a folder whose scenes/*.dsc files are scene descriptions.
class CMemoryHost : public CSceneHost
{
  public:
    explicit CMemoryHost(HostScene scene = HostScene());

    void setStateValue(const std::string& name, bool value);
    void setFloatValue(const std::string& name, float value);
    void setStringValue(const std::string& name, const std::string& value);
    void setInitStatus(SI_Error status);
    void setEchoStatus(bool echo); // also print status-bar messages to standard error
    const std::vector<HostStatusMessage>& statusMessages() const;

    SI_Error sceneInitInternal(const char* version) override;
    SI_Error customContextGetCustomValueList(SAA_Elem* list) override;
    SI_Error
    cusvalGetStateValue(const SAA_Elem& list, const char* name, SAA_Boolean* value) override;
    SI_Error cusvalGetFloatValue(const SAA_Elem& list, const char* name, float* value) override;
    SI_Error cusvalGetStringLength(const SAA_Elem& list, const char* name, int* length) override;
    SI_Error
    cusvalGetStringValue(const SAA_Elem& list, const char* name, int length, char* value) override;

    SI_Error databaseLoad(const char* path, SAA_Elem* database) override;
    SI_Error sceneCreate(SAA_Elem* scene) override;
    SI_Error sceneGetCurrent(SAA_Elem* scene) override;
    SI_Error sceneSetCurrent(const SAA_Elem& scene) override;
    SI_Error sceneClear(const SAA_Elem& scene) override;
    SI_Error sceneLoad(const SAA_Elem& database, const char* name, SAA_Elem* scene) override;
    SI_Error sceneGetNbModels(const SAA_Elem& scene, int* count) override;
    SI_Error sceneGetModels(const SAA_Elem& scene, int count, SAA_Elem* models) override;
    SI_Error sceneGetPlayCtrlStartFrame(const SAA_Elem& scene, int* frame) override;
    SI_Error sceneGetPlayCtrlEndFrame(const SAA_Elem& scene, int* frame) override;
    SI_Error sceneSetPlayCtrlCurrentFrame(const SAA_Elem& scene, int frame) override;
    SI_Error frame2Seconds(const SAA_Elem& scene, int frame, float* seconds) override;

    SI_Error
    elementGetNameLength(const SAA_Elem& scene, const SAA_Elem& element, int* length) override;
    SI_Error
    elementGetName(const SAA_Elem& scene, const SAA_Elem& element, int length, char* name) override;
    SI_Error
    elementIsValid(const SAA_Elem& scene, const SAA_Elem& element, SAA_Boolean* valid) override;
    SI_Error modelGetRoot(const SAA_Elem& scene, const SAA_Elem& model, SAA_Elem* root) override;
    SI_Error modelGetNbChildren(const SAA_Elem& scene, const SAA_Elem& model, int* count) override;
    SI_Error modelGetChildren(const SAA_Elem& scene,
                              const SAA_Elem& model,
                              int count,
                              SAA_Elem* children) override;
    SI_Error modelGetType(const SAA_Elem& scene, const SAA_Elem& model, int* type) override;
    SI_Error modelGetMatrix(const SAA_Elem& scene,
                            const SAA_Elem& model,
                            int coordSys,
                            float matrix[4][4]) override;
    SI_Error modelGetRotation(const SAA_Elem& scene,
                              const SAA_Elem& model,
                              int coordSys,
                              float* x,
                              float* y,
                              float* z) override;
    SI_Error modelGetScaling(const SAA_Elem& scene,
                             const SAA_Elem& model,
                             int coordSys,
                             float* x,
                             float* y,
                             float* z) override;
    SI_Error modelGetTranslation(const SAA_Elem& scene,
                                 const SAA_Elem& model,
                                 int coordSys,
                                 float* x,
                                 float* y,
                                 float* z) override;
    SI_Error relationGetNbElementsExtended(const SAA_Elem& scene,
                                           const SAA_Elem& model,
                                           int relation,
                                           int kind,
                                           int flags,
                                           int extra,
                                           int* count) override;

    SI_Error meshGetNbPolygons(const SAA_Elem& scene, const SAA_Elem& model, int* count) override;
    SI_Error meshGetPolygons(const SAA_Elem& scene,
                             const SAA_Elem& model,
                             int geometry,
                             int count,
                             SAA_SubElem* polygons) override;
    SI_Error polygonGetNbCtrlVertices(const SAA_Elem& scene,
                                      int count,
                                      const SAA_SubElem* polygons,
                                      int* vertexCounts) override;
    SI_Error polygonGetCtrlVertices(const SAA_Elem& scene,
                                    int count,
                                    const SAA_SubElem* polygons,
                                    const int* vertexCounts,
                                    SAA_SubElem* vertices) override;
    SI_Error polyCtrlVertexGetColors(const SAA_Elem& scene,
                                     const SAA_Elem& model,
                                     int count,
                                     const SAA_SubElem* vertices,
                                     uint8_t* red,
                                     uint8_t* green,
                                     uint8_t* blue,
                                     uint8_t* alpha) override;
    SI_Error ctrlVertexGetPositions(const SAA_Elem& scene,
                                    const SAA_Elem& model,
                                    int count,
                                    const SAA_SubElem* vertices,
                                    SAA_DVector* positions) override;
    SI_Error ctrlVertexGetNormals(const SAA_Elem& scene,
                                  const SAA_Elem& model,
                                  int count,
                                  const SAA_SubElem* vertices,
                                  SAA_DVector* normals) override;
    SI_Error ctrlVertexGetUVTxtCoords(const SAA_Elem& scene,
                                      const SAA_Elem& model,
                                      int count,
                                      const SAA_SubElem* vertices,
                                      int set,
                                      float* u,
                                      float* v) override;
    SI_Error polyCtrlVertexComputeUVTxtCoords(const SAA_Elem& scene,
                                              const SAA_Elem& model,
                                              const SAA_Elem& texture,
                                              int count,
                                              const SAA_SubElem* vertices,
                                              float* u,
                                              float* v) override;
    SI_Error polygonGetMaterials(const SAA_Elem& scene,
                                 const SAA_Elem& model,
                                 int count,
                                 const SAA_SubElem* polygons,
                                 SAA_Elem* materials) override;
    SI_Error polygonGetNbTexture2D(const SAA_Elem& scene,
                                   const SAA_Elem& model,
                                   int count,
                                   const SAA_SubElem* polygons,
                                   int* textureCounts,
                                   int* total) override;
    SI_Error polygonGetTexture2D(const SAA_Elem& scene,
                                 const SAA_Elem& model,
                                 int count,
                                 const SAA_SubElem* polygons,
                                 int total,
                                 SAA_Elem* textures) override;

    SI_Error
    materialGetShadingModel(const SAA_Elem& scene, const SAA_Elem& material, int* model) override;
    SI_Error materialGetAmbient(
        const SAA_Elem& scene, const SAA_Elem& material, float* r, float* g, float* b) override;
    SI_Error materialGetDiffuse(
        const SAA_Elem& scene, const SAA_Elem& material, float* r, float* g, float* b) override;
    SI_Error materialGetSpecular(
        const SAA_Elem& scene, const SAA_Elem& material, float* r, float* g, float* b) override;
    SI_Error
    materialGetTransparency(const SAA_Elem& scene, const SAA_Elem& material, float* value) override;
    SI_Error
    materialGetReflection(const SAA_Elem& scene, const SAA_Elem& material, float* value) override;
    SI_Error materialGetRefractiveIndex(const SAA_Elem& scene,
                                        const SAA_Elem& material,
                                        float* value) override;

    SI_Error
    texture2DGetMapping(const SAA_Elem& scene, const SAA_Elem& texture, int* mapping) override;
    SI_Error
    texture2DGetUScale(const SAA_Elem& scene, const SAA_Elem& texture, float* value) override;
    SI_Error
    texture2DGetVScale(const SAA_Elem& scene, const SAA_Elem& texture, float* value) override;
    SI_Error
    texture2DGetUOffset(const SAA_Elem& scene, const SAA_Elem& texture, float* value) override;
    SI_Error
    texture2DGetVOffset(const SAA_Elem& scene, const SAA_Elem& texture, float* value) override;
    SI_Error
    texture2DGetRepeats(const SAA_Elem& scene, const SAA_Elem& texture, int* u, int* v) override;
    SI_Error texture2DGetAlternate(const SAA_Elem& scene,
                                   const SAA_Elem& texture,
                                   SAA_Boolean* value) override;
    SI_Error
    texture2DGetUVSwap(const SAA_Elem& scene, const SAA_Elem& texture, SAA_Boolean* value) override;
    SI_Error texture2DGetUVWrapping(const SAA_Elem& scene,
                                    const SAA_Elem& texture,
                                    SAA_Boolean* u,
                                    SAA_Boolean* v) override;
    SI_Error
    texture2DGetPicNameLength(const SAA_Elem& scene, const SAA_Elem& texture, int* length) override;
    SI_Error texture2DGetPicName(const SAA_Elem& scene,
                                 const SAA_Elem& texture,
                                 int length,
                                 char* name) override;
    SI_Error
    texture2DGetCropMin(const SAA_Elem& scene, const SAA_Elem& texture, int* u, int* v) override;
    SI_Error
    texture2DGetCropMax(const SAA_Elem& scene, const SAA_Elem& texture, int* u, int* v) override;
    SI_Error texture2DFcurveGetUOffset(const SAA_Elem& scene,
                                       const SAA_Elem& texture,
                                       SAA_Elem* fcurve) override;
    SI_Error texture2DFcurveGetVOffset(const SAA_Elem& scene,
                                       const SAA_Elem& texture,
                                       SAA_Elem* fcurve) override;
    SI_Error texture2DFcurveGetUScale(const SAA_Elem& scene,
                                      const SAA_Elem& texture,
                                      SAA_Elem* fcurve) override;
    SI_Error texture2DFcurveGetVScale(const SAA_Elem& scene,
                                      const SAA_Elem& texture,
                                      SAA_Elem* fcurve) override;

    SI_Error
    fcurveGetInterpolation(const SAA_Elem& scene, const SAA_Elem& fcurve, int* kind) override;
    SI_Error fcurveGetNbKeys(const SAA_Elem& scene, const SAA_Elem& fcurve, int* count) override;
    SI_Error fcurveGetKeys(const SAA_Elem& scene,
                           const SAA_Elem& fcurve,
                           int count,
                           SAA_SubElem* keys) override;
    SI_Error fcurveKeyGetTime(const SAA_Elem& scene, const SAA_SubElem& key, float* time) override;
    SI_Error
    fcurveKeyGetValue(const SAA_Elem& scene, const SAA_SubElem& key, float* value) override;
    SI_Error
    fcurveEval(const SAA_Elem& scene, const SAA_Elem& fcurve, float time, float* value) override;

    SI_Error statusBarSet(const char* text, int level) override;

  private:
    struct SceneSlot
    {
        HostScene scene;
        int currentFrame = 0;
        int generation = 0; // raised on clear and load: older handles no longer resolve
        std::vector<std::vector<int>> children; // per model, its children's indices in file order
        std::vector<int> roots;                 // per model, the index of its topmost ancestor
    };
    using CustomValue = std::variant<bool, float, std::string>;

    static void indexChildren(SceneSlot& slot);
    SceneSlot* findScene(const SAA_Elem& scene);
    const HostModel* findModel(const SAA_Elem& scene, const SAA_Elem& model);
    const HostMaterial* findMaterial(const SAA_Elem& scene, const SAA_Elem& material);
    const HostTexture* findTexture(const SAA_Elem& scene, const SAA_Elem& texture);
    const HostFcurve* findCurve(const SAA_Elem& scene, const SAA_Elem& fcurve, float* still);
    const HostPolygon* findPolygon(const SAA_Elem& scene, const SAA_SubElem& polygon);
    SI_Error getCurve(const SAA_Elem& scene, const SAA_Elem& texture, int which, SAA_Elem* fcurve);
    SI_Error getSrt(const SAA_Elem& scene,
                    const SAA_Elem& model,
                    int coordSys,
                    int part,
                    float* x,
                    float* y,
                    float* z);
    SAA_Elem sceneHandle(int slot) const;
    SAA_Elem elementHandle(int kind, int slot, int index, int sub = 0) const;
    SAA_SubElem vertexHandle(const SAA_SubElem& polygon, int corner) const;
    HostVec3 cornerPosition(const SceneSlot& slot, const SAA_SubElem& vertex) const;
    HostVec3 cornerNormal(const SceneSlot& slot, const SAA_SubElem& vertex) const;
    void globalMatrix(const SceneSlot& slot, int model, double out[4][4]) const;
    template <typename T> SI_Error getValue(const SAA_Elem& list, const char* name, T& value);

    std::vector<SceneSlot> m_scenes;
    int m_current = 0;
    std::string m_databasePath;
    std::map<std::string, CustomValue> m_values;
    std::vector<HostStatusMessage> m_messages;
    SI_Error m_initStatus = SI_SUCCESS;
    bool m_echo = false;
};
