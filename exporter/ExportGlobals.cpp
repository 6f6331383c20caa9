/*
 * Holds the state shared by the whole export and the helpers for failures, logging, status display
 * and text. Failures take two routes: a bad host answer is thrown as an exception, while
 * reportError logs, displays and records a status and lets the caller go on. Log lines gather in
 * one atomic file, which appears under its path only once closeLog commits it.
 */
#include "exporter/ExportGlobals.h"

#include "exporter/CAtomicFile.h"

#include <cctype>
#include <cstdarg>
#include <cstdio>

CSceneHost* gHost = nullptr;

bool gObjectSort = false;
bool gExportDB = false;
bool gExportTextures = false;
bool gExportLooping = false;
bool gExportSRTAnims = false;
bool gExportUVAnims = false;
bool gExportVertexAnims = false;
bool gExportNormalAverage = false;
float gScaleFactor = 1.0f;
bool gScaling = false;
bool gExportBSP = false;
bool gExportBinary = false;
std::string gExportPath;

std::vector<ExportedObject> gExportedObjectData;
std::vector<ExportedMaterial> gMaterials;
int gStartFrame = 0;
int gEndFrame = 0;
int gHandleObject = -1;
bool gVertexColours = false;
int gExportStatus = EXPORT_OK;

namespace
{

CAtomicFile gLog;
std::string gLogPath;

} // namespace

CHostCallError::CHostCallError(SI_Error result, const char* call)
    : std::runtime_error(call), status(result)
{
}

void checkHostCall(SI_Error result, const char* call)
{
    // The exception's message is the call's source text, which SAA_CALL supplies by stringising
    // its argument.
    if (result != SI_SUCCESS)
    {
        throw CHostCallError(result, call);
    }
}

bool openLog(const std::string& path, std::string& reason)
{
    gLogPath = path;
    if (gLog.open(path))
    {
        return true;
    }
    reason = gLog.reason();
    return false;
}

bool closeLog(std::string& reason)
{
    // With no log open there is nothing to commit, which counts as success.
    if (!gLog.isOpen() || gLog.commit())
    {
        return true;
    }
    reason = gLog.reason();
    return false;
}

void logLine(const std::string& text)
{
    if (gLog.isOpen())
    {
        // The result can be ignored here: a failed write marks the file as failed, so the commit
        // in closeLog reports it.
        gLog.write(text + "\n");
    }
}

void showStatus(const std::string& text, int level)
{
    // The status bar is only a display: its own answer changes nothing.
    gHost->statusBarSet(text.c_str(), level);
}

void reportError(const std::string& text, int status)
{
    logLine(text);
    showStatus(text, 2);
    // Later errors keep the first status: 46 followed by 70 leaves 46.
    if (gExportStatus == EXPORT_OK)
    {
        gExportStatus = status;
    }
}

std::string format(const char* pattern, ...)
{
    va_list args;
    va_start(args, pattern);
    va_list again;
    // The measuring pass consumes args, so the writing pass needs its own copy.
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, pattern, args);
    va_end(args);
    std::string text(length > 0 ? static_cast<size_t>(length) : 0, '\0');
    if (length > 0)
    {
        // The extra byte is the string's own terminator: for "42" the length is 2 and the limit 3.
        std::vsnprintf(text.data(), text.size() + 1, pattern, again);
    }
    va_end(again);
    return text;
}

std::string joinPath(const std::string& folder, const std::string& name)
{
    // Adding a slash to an empty folder would turn a relative name into one at the root.
    if (folder.empty())
    {
        return name;
    }
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool equalsNoCase(const std::string& a, const std::string& b)
{
    // With equal lengths, a matching prefix is the whole text.
    return a.size() == b.size() && startsWithNoCase(a, b);
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
    {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

bool startsWithNoCase(const std::string& text, const std::string& prefix)
{
    if (prefix.size() > text.size())
    {
        return false;
    }
    for (size_t i = 0; i < prefix.size(); ++i)
    {
        // tolower is undefined for negative values other than EOF, hence the casts.
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
        {
            return false;
        }
    }
    return true;
}
