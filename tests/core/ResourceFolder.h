#pragma once

#include "core/ResourceFiles.h"
#include "tests/support/CTempFolder.h"
#include "tests/support/VmzWriter.h"

// A working directory of our own for the resource file system, shut down with the test.
class CResourceFolder : public CTempFolder
{
  public:
    CResourceFolder() { cd(); }
    ~CResourceFolder() { shutdownFileSystem(); }

    void writeArchive(const std::string& name, const std::vector<VmzEntry>& entries) const
    {
        write(name, buildVmz(entries));
    }
    void start() const { initFileSystem("cache.ini"); }
};
