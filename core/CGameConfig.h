#pragma once

#include "core/CNamedObject.h"

#include <cstdint>
#include <cstdio>
#include <string>

struct CRecordCursor;

// The program's settings record: built-in defaults, then the configuration file "vx9.cfg", the
// difficulty file it names a level for ("dlevel.cfg") and the performance file "vx9perf.ini".
class CGameConfig : public CNamedObject
{
  public:
    static constexpr size_t MAX_TEXT_VALUE = 255; // characters of a directory or driver name

    CGameConfig();

    // Reads the configuration and performance files; false, after a message box, when the
    // configuration file is missing (the performance file is created empty when it is).
    bool loadFile() override;
    // Rewrites the template "config.def" with the live values, through "temp.tam" so that a
    // failure leaves the template as it was. True when there is no template.
    bool saveFile() override;
    void readDifficultyFile();

    // The readers behind loadFile, over one record's text; the name is for messages.
    void readSettings(const char* fileName, CRecordCursor& cursor);
    void readPerformance(CRecordCursor& cursor);
    void readDifficulty(CRecordCursor& cursor);
    // The damage multiplier of the difficulty level: its user factor for damage to an opponent of
    // the player's team, its AI factor otherwise. A level out of range takes medium's user factor.
    float getDamageScale(bool opponent) const;

    uint16_t farClippingPlane = 300;
    bool detailedLighting = true;
    bool forceFeedback = false;
    std::string soundBankDirectory;
    int32_t masterVolume = 100;
    int32_t speechVolume = 100;
    int32_t effectsVolume = 100;
    int32_t musicVolume = 100;
    int32_t audioQuality = 0;
    bool profanity = false;
    int32_t difficultyLevel = 1; // 0 easy, 1 medium, 2 hard
    // Damage multipliers: easy user, easy AI, medium user, medium AI, hard user, hard AI.
    float damageFactors[6] = {1.5f, 0.75f, 1.0f, 1.0f, 0.75f, 1.5f};
    bool frameRateDisplay = false;
    bool validate = false;
    bool textureLog = false;
    bool vehicleCollisions = false;
    bool bulletVehicleCollisions = true;
    bool bulletBuildingCollisions = true;
    bool windowed = false;
    bool blitFill = false;
    int32_t displayDeviceIndex = 0;
    int32_t screenWidth = 640;
    int32_t screenHeight = 480;
    int32_t screenDepth = 16; // bits per pixel
    bool waterReflections = false;
    bool environmentMaps = false;
    bool lightMaps = false;
    bool lensFlares = true;
    bool skidMarks = true;
    int32_t shadowDetail = 1;
    bool trilinearFiltering = true;
    bool mipMapping = true;
    bool antialiasing = false;
    int32_t vehicleDetail = 0; // 0..2
    int32_t effectsDetail = 0; // 0..2
    bool subtitles = false;
    float specialEffectsSlider = 1.0f;
    float carDetailSlider = 1.0f;
    bool teamPlay = false;
    bool entityViewLock = false; // set: the cameras do not cycle through the mission's objects
    bool networkGame = false;    // set by a networked game's session; never in the editor
    std::string configFileName = "vx9.cfg";
    std::string difficultyFileName = "dlevel.cfg";
    // The "Path" block's data directories; empty when not set.
    std::string objectsDirectory;
    std::string terrainsDirectory;
    std::string audioDirectory;
    std::string voiceoverDirectory;
    std::string texturesDirectory;
    std::string missionsDirectory;
    std::string asciiDirectory;
    std::string scriptDirectory;
    std::string displayDriverName; // empty when not set

  private:
    void readSetting(int32_t code, const char* fileName, CRecordCursor& cursor);
    void readCollisionBlock(CRecordCursor& cursor);
    void readPathBlock(const char* fileName, CRecordCursor& cursor);
    std::string* directoryOf(int32_t code);
    bool liveValue(int32_t code, int32_t& value) const;
    void writeTemplateLine(FILE* out, int32_t code, CRecordCursor& cursor) const;
};

// The downward acceleration of the world and its vector (0, -gGravity, 0).
extern float gGravity;
extern float gGravityVector[3];

extern CGameConfig* gGameConfig;

// What start-up ends with when the configuration cannot be read.
constexpr const char* CONFIG_MISSING_TEXT = "Configuration File is Missing";

// The program entry's step: gGameConfig from its defaults and the configuration files. False,
// with gGameConfig null, when they cannot be read; start-up then ends with CONFIG_MISSING_TEXT.
bool createGameConfig();
void destroyGameConfig();
