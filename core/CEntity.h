#pragma once

#include "core/CNetObject.h"
#include "meshes/CMeshFile.h"

#include <cstdint>
#include <memory>

class CCollisionVolume;
struct CRecordCursor;
struct EntityBlock;
class CRigidBody;
class CSurfaceSound;
struct MeshFrame;

constexpr int MISSION_NAME_SIZE = 256; // 255 characters and the terminator
constexpr int NET_STATE_SIZE = 21;     // bytes of an entity's network state record

// An object a mission places: geometry from its data block, team and money, life-cycle flags,
// an optional rigid body, and its mission text.
class CEntity : public CNetObject
{
  public:
    static constexpr uint32_t TAG = typeTag("ENTY");
    static constexpr uint32_t DESTROYED = 0x80000000u;
    static constexpr uint32_t ACTIVATED = 0x40000000u;
    static constexpr uint32_t KILLED = 0x20000000u;
    static constexpr uint32_t OPTION_MOBILE = 0x1;
    static constexpr uint32_t OPTION_PRIVATE_GEOMETRY = 0x2;

    // Reads the header and data block at cursor (a copy of it: the caller's cursor stays);
    // unreadable data shows as a cleared alive byte.
    CEntity(const char* objectName, const CRecordCursor* cursor, uint32_t flag);
    ~CEntity() override;

    bool isKindOf(uint32_t tag) const override;
    void update(float dt) override;
    void applyPendingMotion(int argument) override;
    bool isHeaderType(const char* blockName) const override;
    void writeText(FILE* file) const override;
    bool load(FILE* stream) override;
    bool save(FILE* stream) override;
    int reservedQuery(int argument) override;
    void die() override;

    virtual void activate();
    virtual bool isTarget();
    virtual bool isTargetableBy(CEntity* other, int argument);
    virtual bool isVisibleTo(bool strict);
    virtual uint32_t labelColour();
    virtual bool resolveReferences();
    virtual void weaponFileHook(int argument);
    virtual float getMass();
    virtual void getVelocity(CVector3& out);
    virtual void getAcceleration(CVector3& out);
    virtual void getAngularVelocity(CVector3& out);
    virtual float getSpeed();
    virtual void setBodyPosition(const CVector3& position);
    virtual void setBodyTransform(const CMatrix43& matrix,
                                  const CVector3& velocity,
                                  const CVector3& angularVelocity);
    virtual void setVelocity(const CVector3& velocity);
    virtual void setAcceleration(const CVector3& acceleration);
    virtual void syncFromBody();
    virtual void extrapolate(float dt);
    virtual int unpackNetState(const uint8_t* record, int size, double time);
    virtual int packNetState(uint8_t* record, int capacity, int word1, int word2);
    virtual void updateRemoteState();
    virtual void destroy(int ignored);
    virtual void respawnHook();
    virtual void getTransform(CMatrix43& out);
    virtual CEntity* getOperator();
    virtual CEntity* getVehicle();
    virtual float getTurnFactor();
    virtual bool checkDestroyed();
    virtual void afterNetUpdate();
    // Something collided with the entity.
    virtual void collisionHook(CEntity* other);
    // A hit on a breakaway volume: the contact point, the impulse and the mass of the body.
    virtual void onCollision(const CVector3& point, const CVector3& impulse, float mass);
    virtual bool hasStrChassis();
    virtual void releaseReferences();

    void setOrientationAngles(float yaw, float pitch, float roll);
    void getOrientationAngles(float& yaw, float& pitch, float& roll) const;
    float getCash() const { return cash; }
    const char* getMissionName() const { return missionName; }
    // Copies at most 255 characters.
    void setMissionName(const char* text);
    bool isActivated() const { return (stateFlags & ACTIVATED) != 0; }
    void recordCollision(
        int32_t flag, int32_t value, const CVector3& point, const CVector3& vector, CEntity* other);
    void setKillCredit(CEntity* entity);
    CEntity* getKillCredit();
    // The caller's reference passes to the entity; null only releases the current body.
    void setRigidBody(CRigidBody* body);
    void getPointVelocity(CVector3& out, const CVector3& point);
    void predictPosition(CVector3& out, float dt);
    CVector3 position() const;

    char missionName[MISSION_NAME_SIZE] = "Untitled";
    int32_t aiMeshNode = -1;
    std::unique_ptr<CCollisionVolume> collisionTree;
    const MeshFrame* collisionFrame = nullptr; // borrowed from the geometry
    int32_t reservedInteger = 1;
    int32_t invulnerable = 0; // 1: damage leaves the entity alone
    float editAngles[3] = {};
    std::unique_ptr<char[]> fileName;
    int32_t team = 0;
    int32_t previousTeam = 0;
    uint32_t stateFlags = 0;
    uint8_t rigid = 0;
    int32_t destructionType = 0;
    uint32_t options = 0;
    int32_t collisionFlag = 0;
    int32_t collisionValue = 0;
    CVector3 collisionPoint;
    CVector3 collisionVector;
    CVector3 rigidBodyOrigin; // body reference point in the entity's own axes
    CEntity* collidedWith = nullptr;
    CRigidBody* rigidBody = nullptr; // counted
    // The sound type the object file names, null for none.
    const CSurfaceSound* surfaceSound = nullptr;
    double lastStateTime = 0.0;
    float cash = -1.0f;
    float driverCash = -1.0f;
    CRef<CMeshFile> geometry;
    CEntity* killCredit = nullptr; // counted
    double activationTime = 0.0;
    CVector3 samplePosition;
    CVector3 estimatedVelocity;
    CVector3 estimatedAcceleration;

  protected:
    // The Driver and Driver_ID lines of the object block; vehicles write their driver's.
    virtual void writeDriverLines(FILE* file) const;
    bool readEntityData(CRecordCursor cursor);
    bool loadChassisFile(const char* name);
    void useGeometry(CRef<CMeshFile> meshFile);

  private:
    // Does what an entity data block asks for, in its order; false once a geometry file cannot
    // be used (the entity has died).
    bool applyBlock(const EntityBlock& block);
    bool loadGeometry(const std::string& meshName);
};

// The program's list of live entities, one link per entity.
class CEntityLink : public CRefCounted
{
  public:
    explicit CEntityLink(CEntity* linked);
    ~CEntityLink() override;

    CEntityLink* next = nullptr;
    CEntityLink* previous = nullptr;
    CEntity* entity; // counted
};

class CEntityList : public CRefCounted
{
  public:
    ~CEntityList() override;

    void pushFront(CEntityLink* link);
    // Unlinks the entity's link and releases it; false when the entity has none.
    bool remove(const CEntity* entity);

    CEntityLink* first = nullptr;
    CEntityLink* last = nullptr;
    int32_t count = 0;
};

extern CEntityList* gWorldObjects;

// Yaw, pitch and roll of a rotation, stored as (pitch, roll, yaw).
CVector3 eulerFromMatrix(const CMatrix43& matrix);
void extrapolateTransform(float dt,
                          CMatrix43& matrix,
                          CVector3& velocity,
                          const CVector3& angularVelocity,
                          const CVector3& acceleration);

// Entity references in save files are positions in gMissionObjects, -1 for none.
bool serializeEntityRef(FILE* stream, CEntity*& entity, bool writing, bool textMode);
bool saveEntityRef(FILE* stream, CEntity* entity, bool textMode);
CEntity* loadEntityRef(FILE* stream, bool textMode);
int32_t loadEntityIndex(FILE* stream, bool textMode);
CEntity* entityFromIndex(int32_t index);
