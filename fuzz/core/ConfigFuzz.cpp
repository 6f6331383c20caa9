// Reads the input as each of the three configuration files in turn.
#include "core/CGameConfig.h"
#include "core/CRecordCursor.h"
#include "platform/headless/CHeadlessPlatform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CHeadlessPlatform platform; // records the messages of refused values
    CPlatformScope scope(platform);
    CRef<CGameConfig> config = CRef<CGameConfig>::adopt(new CGameConfig);
    CRecordCursor settings(data, size);
    config->readSettings("vx9.cfg", settings);
    CRecordCursor performance(data, size);
    config->readPerformance(performance);
    CRecordCursor difficulty(data, size);
    config->readDifficulty(difficulty);
    return 0;
}
