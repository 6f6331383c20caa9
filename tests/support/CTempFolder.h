/*
 * Gives a test a private folder on disk: the constructor creates it under a unique name, write()
 * and read() take names relative to it, and the destructor deletes the whole tree.
 */
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

// A fresh folder under the system's temporary folder, removed with everything in it at the end of
// the test. cd() makes it the working directory until the folder goes.
class CTempFolder
{
  public:
    CTempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "gs-test-XXXXXX").string();
        // mkdtemp fills in the X's inside the string itself, so afterwards pattern holds the real
        // path.
        if (mkdtemp(pattern.data()) == nullptr)
        {
            throw std::runtime_error("cannot make a temporary folder");
        }
        m_path = pattern;
    }
    CTempFolder(const CTempFolder&) = delete;
    CTempFolder& operator=(const CTempFolder&) = delete;
    ~CTempFolder()
    {
        // m_previous stays empty unless cd() ran. Leaving the folder comes before deleting it, so
        // the process is not left in a removed working directory.
        if (!m_previous.empty())
        {
            std::filesystem::current_path(m_previous);
        }
        std::filesystem::remove_all(m_path);
    }

    const std::string& path() const { return m_path; }
    std::string operator/(const std::string& name) const { return m_path + "/" + name; }

    void cd()
    {
        m_previous = std::filesystem::current_path().string();
        std::filesystem::current_path(m_path);
    }

    void write(const std::string& name, const std::string& bytes) const
    {
        const std::filesystem::path file = m_path + "/" + name;
        // ofstream creates no folders, so a name such as "voiceover/SPEECH.WAV" needs its parent
        // made first.
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << bytes;
    }

    std::string read(const std::string& name) const
    {
        std::ifstream in(m_path + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

  private:
    std::string m_path;
    std::string m_previous;
};
