/*
 * Moves, draws and ends one spinning fire sprite. update does its own ageing and movement and
 * leaves size, alpha and the sine and cosine of the angle ready for draw, which turns them into
 * one screen-facing quad. onHit passes on the damage and ends the particle. The particles share
 * one counted material and two lookup tables, which the constructor sets up when they are missing.
 */
#include "weapons/CFlameParticle.h"

#include "core/ArchiveStream.h"
#include "core/CEntity.h"
#include "core/CRandom.h"
#include "display/CCameraView.h"
#include "display/CDisplayManager.h"
#include "display/CMaterial.h"
#include "effects/CEffectManager.h"
#include "effects/EffectGlobals.h"
#include "meshes/CFogController.h"
#include "physics/CDamageManager.h"
#include "terrain/SegmentHit.h"
#include "vehicles/CCombatVehicle.h"
#include "weapons/CWeaponSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>

CMaterial* gFlameMaterial = nullptr;
int32_t gFlameParticleCounter = 0;
// Only the first entry is -1, the rest start at zero. Filling the tables puts 0 there, so the test
// in the constructor succeeds just once.
float gFlameGrowCurve[CFlameParticle::TABLE_SIZE] = {-1.0f};
float gFlameWaveTable[CFlameParticle::TABLE_SIZE] = {-1.0f};

namespace
{
constexpr float FULL_TURN = 6.28318f;
constexpr float PI = 3.14159265f;
constexpr int32_t FIRE_SHIELD = 1;
constexpr int32_t ADDITIVE_TEXTURE = 14;

void fillTables()
{
    for (int i = 0; i < CFlameParticle::TABLE_SIZE; ++i)
    {
        // The index steps by 3 degrees here, so the curve climbs from 0 to about 0.95 at entry 29,
        // slowly at first. The wave below steps by 6 degrees and stays between 0 and 1, with its
        // peak at entry 15.
        gFlameGrowCurve[i] = 1.0f - std::cos(static_cast<float>(i) * PI / 60.0f);
        gFlameWaveTable[i] = std::sin(static_cast<float>(i) * PI / 30.0f);
    }
}

// A fire-shield bit in the vehicle's shields, without flashing it.
bool hasFireShield(CCombatVehicle& vehicle)
{
    const CWeaponSystem* rack = vehicle.weaponSystem.get();
    if (rack == nullptr)
    {
        return false;
    }
    for (int i = 0; i < rack->shieldCount; ++i)
    {
        if ((rack->getShieldKind(i) & FIRE_SHIELD) != 0)
        {
            return true;
        }
    }
    return false;
}

uint8_t edgeCode(const CClipRect& clip, float x, float y)
{
    // A point beyond a corner carries one horizontal and one vertical bit; a point exactly on an
    // edge counts as inside.
    uint8_t code = x < clip.left ? CLIP_LEFT : x > clip.right ? CLIP_RIGHT : 0;
    code |= y < clip.top ? CLIP_TOP : y > clip.bottom ? CLIP_BOTTOM : 0;
    return code;
}

// The random part runs from 0 to 0.333 s, so a least value of 0.2 gives 0.2 to 0.533 s.
float puffDelay(float least) { return static_cast<float>(crtRand() % 1000) / 3000.0f + least; }
} // namespace

CFlameParticle::CFlameParticle(
    CHierarchyNode* launcher, float speed, float flightSeconds, float hitDamage, bool aimAssist)
    : CProjectile(launcher, nullptr, aimAssist)
{
    // The first particle keeps the reference the material was made with and later ones add their
    // own, to match the one release in each destructor.
    if (gFlameMaterial == nullptr)
    {
        gFlameMaterial = new CMaterial();
        gFlameMaterial->textures[0] =
            gDisplayManager != nullptr ? gDisplayManager->findTexture("pfx_flam.tga", 1, 0) : -1;
    }
    else
    {
        gFlameMaterial->addRef();
    }
    maxSpeed = speed;
    acceleration = CVector3{};
    flightTime = flightSeconds;
    damage = hitDamage;
    angle = static_cast<float>(crtRand() % 1000 - 500) / 500.0f * FULL_TURN;
    spinDirection = static_cast<uint8_t>(crtRand() & 1);
    puffTimer = puffDelay(0.2f);
    // Must come before growth is worked out below, which reads the wave table.
    if (gFlameGrowCurve[0] == -1.0f || gFlameWaveTable[0] == -1.0f)
    {
        fillTables();
    }
    // Successive particles read entries 4 apart, so neighbours in the jet differ in size. Entry 4
    // holds sin 24 degrees = 0.41 and gives a growth of 2.1.
    gFlameParticleCounter += 4;
    growth = (gFlameWaveTable[gFlameParticleCounter % TABLE_SIZE] * 0.5f + 0.5f) * 3.0f;
}

CFlameParticle::~CFlameParticle()
{
    // The last particle clears the pointer, so that the next one makes a new material rather than
    // adding a reference to a deleted one.
    if (gFlameMaterial->release() == 0)
    {
        gFlameMaterial = nullptr;
    }
}

CMaterial* CFlameParticle::getMaterial() const { return gFlameMaterial; }

void CFlameParticle::afterStep(float) {}

void CFlameParticle::update(float dt)
{
    if (!isAlive())
    {
        return;
    }
    age += dt;
    if (age > flightTime)
    {
        expire();
        return;
    }
    // The share of the flight that is over. A flight time of zero counts as finished, which avoids
    // the division.
    const float t = flightTime > 0.0f ? std::min(age / flightTime, 1.0f) : 1.0f;
    CVector3 own;
    transform.rotateVector(own, CVector3{0.0f, 0.0f, maxSpeed});
    CVector3 carried;
    // The carrier's velocity is read again on each step, so a sprite already in the air follows
    // the vehicle when it speeds up or brakes.
    if (CEntity* carrier = asEntity(source.get()))
    {
        carrier->getVelocity(carried);
    }
    velocity = vectorAdd(carried, own);
    position = vectorAdd(position, vectorScale(dt, velocity));
    // At t = 1 the index would be 30, one past the table, hence the limit. With a growth of 2,
    // entry 15 gives a size of about 1.59 halfway through the flight and entry 29 about 2.9 at its
    // end.
    size =
        growth * gFlameGrowCurve[std::min(static_cast<int>(t * TABLE_SIZE), TABLE_SIZE - 1)] + 1.0f;
    puffTimer -= dt;
    if (puffTimer <= 0.0f)
    {
        puffTimer = puffDelay(0.1f);
        if (gEffectManager != nullptr)
        {
            gEffectManager->spawn(PUFF_KIND, &position, nullptr, nullptr, 0.0f);
        }
    }
    // The angle is brought back by one turn at most, and only at the end it is moving towards.
    if (spinDirection != 0)
    {
        angle += spinRate * dt;
        angle = angle > FULL_TURN ? angle - FULL_TURN : angle;
    }
    else
    {
        angle -= spinRate * dt;
        angle = angle < 0.0f ? angle + FULL_TURN : angle;
    }
    angleSine = std::sin(angle);
    angleCosine = std::cos(angle);
    alpha = static_cast<int32_t>((1.0f - t) * 255.0f);
}

void CFlameParticle::draw(const CMatrix43&, CView* view)
{
    auto* camera = dynamic_cast<CCameraView*>(view);
    if (!isAlive() || camera == nullptr)
    {
        return;
    }
    const CClipRect& clip = *camera->clipRect;
    CVector3 p;
    camera->worldToViewPoint(p, position);
    // Written as a negation so that a depth that is not a number is rejected as well.
    if (!(p.z >= clip.near && p.z <= clip.far))
    {
        return;
    }
    float centre[4];
    camera->projectPoint(centre, p);
    // The table starts 50 units behind the eye: a depth of 100 reads entry 150. Depths before the
    // table, or a missing controller, give 255; depths past its end give 0.
    const int fogIndex = static_cast<int>(std::lround(p.z)) + 50;
    const uint8_t fog = fogIndex < 0 ? 255
                        : fogIndex < FOG_TABLE_SIZE && camera->fogController
                            ? camera->fogController->fogTable[fogIndex]
                        : fogIndex < FOG_TABLE_SIZE ? 255
                                                    : 0;
    float extent[4];
    camera->projectPointCentred(extent, CVector3{size, size, p.z});
    const float hw = extent[0] / 2.0f;
    const float hh = -extent[1] / 2.0f;
    // The corners (-hw, -hh), (-hw, hh), (hw, hh), (hw, -hh) turned by the angle.
    const float corners[4][2] = {{-hw, -hh}, {-hw, hh}, {hw, hh}, {hw, -hh}};
    const float uv[4][2] = {{0.0f, 1.0f}, {0.0f, 0.0f}, {1.0f, 0.0f}, {1.0f, 1.0f}};
    const std::optional<uint16_t> first = camera->vertexPool->alloc(4);
    // With no room for four vertices the sprite is left out of this frame.
    if (!first)
    {
        return;
    }
    // Alpha goes into the top byte over plain white, so 127 gives 0x7FFFFFFF and the texture keeps
    // its own colours.
    const uint32_t colour = static_cast<uint32_t>(std::clamp(alpha, 0, 255)) << 24 | 0xFFFFFFu;
    for (uint16_t i = 0; i < 4; ++i)
    {
        const float x = centre[0] + corners[i][0] * angleCosine - corners[i][1] * angleSine;
        const float y = centre[1] + corners[i][0] * angleSine + corners[i][1] * angleCosine;
        Vertex& v = (*camera->vertexPool)[static_cast<uint16_t>(*first + i)];
        v = Vertex{};
        v.x = x;
        v.y = y;
        v.z = p.z;
        v.rhw = 1.0f / p.z;
        v.colour = colour;
        v.fog = fog;
        v.state = VERTEX_PROJECTED;
        v.clipCode = edgeCode(clip, x, y);
        v.texCoords[0] = {uv[i][0], uv[i][1]};
    }
    const uint16_t n = *first;
    const PolygonRecord quad = {4,
                                {n, static_cast<uint16_t>(n + 1), static_cast<uint16_t>(n + 2),
                                 static_cast<uint16_t>(n + 3)}};
    camera->setRenderState(ADDITIVE_TEXTURE, gFlameMaterial->textures[0], -1, 8);
    camera->finishPolygons(&quad, 1, true);
    // The quad names its vertices by pool index, so the pool may be emptied only after
    // finishPolygons has used them.
    camera->vertexPool->reset();
}

void CFlameParticle::onHit(SegmentHit& hit)
{
    if (gEffectManager != nullptr)
    {
        gEffectManager->spawn(PUFF_KIND, &hit.point, nullptr, nullptr, 0.0f);
    }
    auto* vehicle = hit.object != nullptr && hit.object->isKindOf(CCombatVehicle::TAG)
                        ? dynamic_cast<CCombatVehicle*>(hit.object)
                        : nullptr;
    // A fire shield stops only the damage; the puff above and the end of the particle below happen
    // on any hit.
    if (vehicle != nullptr && !hasFireShield(*vehicle) && gDamageManager != nullptr)
    {
        gDamageManager->applyDamage(vehicle, hit.ignoreObject, damage, true, &hit.normal, true);
    }
    die();
}

bool CFlameParticle::save(FILE* stream)
{
    // The order of the fields is the format: load reads the same sequence after the kind. Either
    // chain stops at its first failure, and a failed load leaves the fields it has already read
    // changed.
    return writeInt(stream, SAVE_KIND) && writeInt(stream, alpha) && writeFloat(stream, size) &&
           writeFloat(stream, spinRate) && writeFloat(stream, angle) &&
           writeFloat(stream, angleSine) && writeFloat(stream, angleCosine) &&
           writeBool(stream, spinDirection) && writeFloat(stream, puffTimer) &&
           CProjectile::save(stream);
}

bool CFlameParticle::load(FILE* stream)
{
    return readInt(stream, alpha) && readFloat(stream, size) && readFloat(stream, spinRate) &&
           readFloat(stream, angle) && readFloat(stream, angleSine) &&
           readFloat(stream, angleCosine) && readBool(stream, spinDirection) &&
           readFloat(stream, puffTimer) && CProjectile::load(stream);
}
