// A mission loaded over another gives what loading it into a fresh editor gives: the first
// mission's objects, lights, roads, paths and carried strokes are gone. A load that stops in a
// damaged block leaves the mission the editor had.
#include "tests/ai/StripMesh.h"
#include "tests/editor/ScriptedEditorRun.h"

#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <vector>

namespace
{

struct MissionReloadTest : ScriptedEditorRun
{
    void SetUp() override
    {
        ScriptedEditorRun::SetUp();
        platform.processes().setRunsPrograms(false);
        const std::vector<std::string> lines = sampleLines();
        // "small": the sample's settings and audio (lines 1-108) and its first object (156-170);
        // no road, path, user entity, light or script.
        writeLines("data/small.msa", lines, {{1, 108}, {156, 170}});
        // "damaged": the same, but the file ends inside the object block.
        writeLines("data/damaged.msa", lines, {{1, 108}, {156, 165}});
    }

    static std::vector<std::string> sampleLines()
    {
        std::ifstream in(std::string(GS_DATA_DIR) + "/sample.msa");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
        {
            lines.push_back(line);
        }
        return lines;
    }

    void writeLines(const std::string& name,
                    const std::vector<std::string>& lines,
                    const std::vector<std::pair<size_t, size_t>>& ranges) const
    {
        std::ostringstream out;
        for (const auto& [first, last] : ranges)
        {
            for (size_t n = first; n <= last && n <= lines.size(); ++n)
            {
                out << lines[n - 1] << '\n';
            }
        }
        folder.write(name, out.str());
    }

    // Loads each mission in turn into a fresh editor, saves as "<out>/m" and gives the mission
    // text and the link file written.
    std::string loadAllThenSave(const std::vector<std::string>& missions, const std::string& out)
    {
        std::filesystem::create_directories(folder / out);
        std::string script;
        for (const std::string& mission : missions)
        {
            script += "command 40002\nfile " + folder / ("data/" + mission) + "\nframe\n";
        }
        script += "command 57603\nfile " + folder / (out + "/m") + "\nanswer no\nframe\nquit\n";
        runScript(script, 0);
        return folder.read(out + "/m.msa") + "\n--- link file ---\n" + folder.read(out + "/m.IXP");
    }

    static size_t count(const std::string& text, const std::string& what)
    {
        size_t n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        {
            ++n;
        }
        return n;
    }
};

TEST_F(MissionReloadTest, AMissionLoadedOverAnotherSavesAsItsFreshLoad)
{
    const std::string freshSample = loadAllThenSave({"sample.msa"}, "fresh_sample");
    const std::string freshSmall = loadAllThenSave({"small.msa"}, "fresh_small");
    // The sample writes its 15 objects and what the editor places with them.
    ASSERT_EQ(count(freshSample, "Object_Header {"), 17u);
    ASSERT_EQ(count(freshSmall, "Object_Header {"), 1u);
    struct Case
    {
        std::vector<std::string> missions;
        const std::string& expected;
    };
    const Case cases[] = {
        {{"sample.msa", "sample.msa"}, freshSample},
        {{"sample.msa", "small.msa"}, freshSmall},
        {{"small.msa", "sample.msa"}, freshSample},
        {{"sample.msa", "small.msa", "sample.msa"}, freshSample},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string saved = loadAllThenSave(c.missions, "over" + std::to_string(n++));
        EXPECT_EQ(saved, c.expected) << c.missions.front() << " then " << c.missions.back();
    }
    EXPECT_EQ(count(freshSmall, "Road {") + count(freshSmall, "Path {") +
                  count(freshSmall, "Light_Object_Header {") + count(freshSmall, "User_Header {"),
              0u);
}

// The 2D map's object layer draws every object with XOR strokes: the first mission's objects left
// beside the second's would wipe out the markers of the objects they share places with.
TEST_F(MissionReloadTest, TheMapShowsTheObjectsOfAMissionLoadedOverAnother)
{
    const std::string load = "command 40002\nfile " + folder / "data/sample.msa" + "\nframe\n";
    const std::string map = "key Esc\nframe\ncommand 148\nframe\nframe\nscreenshot ";
    runScript(load + map + folder / "once.png" + "\nquit\n", 0);
    runScript(load + load + map + folder / "twice.png" + "\nquit\n", 0);
    const std::string once = folder.read("once.png");
    ASSERT_FALSE(once.empty());
    EXPECT_TRUE(once == folder.read("twice.png"));
}

TEST_F(MissionReloadTest, ADamagedMissionLoadedOverAnotherLeavesTheOneLoaded)
{
    const std::string fresh = loadAllThenSave({"sample.msa"}, "fresh");
    const std::string saved = loadAllThenSave({"sample.msa", "damaged.msa"}, "over");
    EXPECT_EQ(saved, fresh);
    bool reported = false;
    for (const RecordedMessageBox& box : platform.userInterface().messageBoxes())
    {
        reported = reported || box.text.rfind("Error loading file!", 0) == 0;
    }
    EXPECT_TRUE(reported);
}

// A mission whose AI_Mesh block names its mesh with a folder keeps it through a save under another
// name: the block names the file the mesh is read from, the mesh is never written as an object,
// and the saved mission loads it again.
TEST_F(MissionReloadTest, ASaveUnderAnotherNameKeepsTheAIMesh)
{
    folder.write("data/nav.aim", StripMesh(2).bytes());
    const std::vector<std::string> lines = sampleLines();
    writeLines("data/head.msa", lines, {{1, 108}});
    writeLines("data/tail.msa", lines, {{156, 170}});
    folder.write("data/meshed.msa", folder.read("data/head.msa") +
                                        "AI_Mesh {\n\tfile: \"./nav.aim\"\n}\n" +
                                        folder.read("data/tail.msa"));
    std::filesystem::create_directories(folder / "out");
    runScript("command 40002\nfile " + folder / "data/meshed.msa" +
                  "\nframe\ncommand 57603\nfile " + folder / "out/m" +
                  "\nanswer no\nframe\ncommand 40002\nfile " + folder / "out/m.msa" +
                  "\nframe\nquit\n",
              0);
    const std::string saved = folder.read("out/m.msa");
    EXPECT_EQ(count(saved, "AI_Mesh {\n\tfile: \"./nav.aim\"\n}\n"), 1u) << saved;
    EXPECT_EQ(count(saved, "nav.aim"), 1u);
    EXPECT_EQ(count(saved, "Object_Header {"), 1u);
    for (const RecordedMessageBox& box : platform.userInterface().messageBoxes())
    {
        EXPECT_EQ(box.text.find("Linked Mesh"), std::string::npos) << box.text;
    }
    EXPECT_EQ(gFailedCommands, 0);
}

} // namespace
