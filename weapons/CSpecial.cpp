#include "weapons/CSpecial.h"

#include "core/ArchiveStream.h"
#include "core/CGameClock.h"
#include "core/KeywordTable.h"
#include "weapons/WeaponFileKeywords.h"

#include <cstring>
#include <string>

namespace
{
const KeywordEntry gFirstLoadoutKeywords[] = {
    {"SuCCLeR_Special_1", 0}, {"Chaff_Special_1", 1}, {"Flare_Special_1", 2},
    {"Fire-X_Special_1", 3},  {"NO2_Special_1", 4},   {nullptr, CSpecial::NO_KIND},
};
const KeywordEntry gSecondLoadoutKeywords[] = {
    {"SuCCLeR_Special_2", 0}, {"Chaff_Special_2", 1}, {"Flare_Special_2", 2},
    {"Fire-X_Special_2", 3},  {"NO2_Special_2", 4},   {nullptr, CSpecial::NO_KIND},
};
const KeywordTable gFirstLoadoutTable(gFirstLoadoutKeywords);
const KeywordTable gSecondLoadoutTable(gSecondLoadoutKeywords);
} // namespace

int32_t readSpecialKeyword(const char* text)
{
    const size_t length = text != nullptr ? std::strlen(text) : 0;
    for (const KeywordTable* table : {&gFirstLoadoutTable, &gSecondLoadoutTable})
    {
        CRecordCursor cursor(reinterpret_cast<const uint8_t*>(text), length);
        const int32_t code = table->nextKeyword(cursor);
        if (code != CSpecial::NO_KIND)
        {
            return code;
        }
    }
    return CSpecial::NO_KIND;
}

const char* CSpecial::fileNameOf(int32_t specialKind)
{
    static const char* const names[KIND_COUNT] = {"gspsccl1.wdf", "gspchaf1.wdf", "gspflar1.wdf",
                                                  "gspfire2.wdf", "gspno2_2.wdf"};
    return specialKind >= 0 && specialKind < KIND_COUNT ? names[specialKind] : "";
}

CSpecial::CSpecial(CObjectHeader* vehicle, int32_t specialKind, int32_t units)
    : owner(vehicle), kind(specialKind)
{
    loadFile(fileNameOf(kind));
    chargesPerUnit = maxCharges;
    maxCharges *= units;
    charges *= units;
}

bool CSpecial::loadFile(const char* fileName)
{
    const CRecord record = openWeaponFile(fileName);
    if (!record)
    {
        return false;
    }
    CRecordCursor cursor = record.cursor();
    for (int32_t code = gWeaponFileTable.nextKeyword(cursor); code != WDF_END;
         code = gWeaponFileTable.nextKeyword(cursor))
    {
        if (code != WDF_WEAPON_NAME)
        {
            continue;
        }
        char text[256] = {};
        recScanf(cursor, "%255s", text);      // the name is not used
        gWeaponFileTable.nextKeyword(cursor); // the opening brace, taken unchecked
        for (int32_t inner = gWeaponFileTable.nextKeyword(cursor);
             inner != WDF_END && inner != WDF_CLOSE; inner = gWeaponFileTable.nextKeyword(cursor))
        {
            if (inner == WDF_WEAPON_COCKPIT_NAME)
            {
                readCockpitName(cursor, cockpitName, sizeof(cockpitName));
            }
            else if (inner == WDF_MAX_AMMO && recScanf(cursor, "%i", &charges) == 1)
            {
                maxCharges = charges;
            }
            else if (inner == WDF_FIRING_SOUND)
            {
                recScanf(cursor, "%255s", text); // heard only through a sound manager
            }
        }
    }
    return true;
}

bool CSpecial::activate(float)
{
    const double now = gGameClock.elapsedTime();
    if (now - lastUseTime < LOCK_TIME)
    {
        return false;
    }
    lastUseTime = now;
    charges -= 1;
    if (charges < 0)
    {
        charges = 0;
        return false;
    }
    return true;
}

void CSpecial::setCharges(int32_t count)
{
    charges = count < 0 ? 0 : (count > maxCharges ? maxCharges : count);
}

bool CSpecial::transfer(FILE* stream, bool saving, bool text)
{
    return serializeInt(stream, charges, saving, text) &&
           serializeInt(stream, maxCharges, saving, text);
}

float CSpecial::fraction() const
{
    return maxCharges == 0 ? -1.0f : static_cast<float>(charges) / static_cast<float>(maxCharges);
}
