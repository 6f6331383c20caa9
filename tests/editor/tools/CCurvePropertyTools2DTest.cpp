#include "editor/tools/CCurvePropertyTools2D.h"

#include "editor/tools/RoadTypes.h"
#include "tests/editor/tools/CurveBuilders.h"
#include "tests/editor/tools/CurveToolFixture.h"

namespace
{

struct CCurvePropertyTools2DTest : CurveToolFixture
{
    void SetUp() override
    {
        CurveToolFixture::SetUp();
        readRoadTypes("3\n\"Dirt\", \"rd11_d11.bmp\", 1\n\"Two lane\", \"ra22_a22.bmp\", 2\n"
                      "\"Track\", \"rt11_t11.bmp\", 1\n");
    }

    void answer(bool ok, const std::map<int, std::string>& texts)
    {
        ScriptedDialog dialog;
        dialog.ok = ok;
        dialog.texts = texts;
        ui.queueDialog(dialog);
    }

    const DialogField& lastField(int controlId) const
    {
        for (const DialogField& field : ui.dialogs().back().fields)
        {
            if (field.controlId == controlId)
            {
                return field;
            }
        }
        throw std::runtime_error("no such field");
    }
};

} // namespace

// At zoom 8 the curve's points lie on map points (20, 10) and (60, 10).
TEST_F(CCurvePropertyTools2DTest, EditLabelRenamesThePickedPathOnOkOnly)
{
    getPathList().push_back(pathThrough({{160, 0, 80}, {480, 0, 80}}));
    CEditCurve& path = *getPathList()[0];
    sendCommand(40123);
    EXPECT_EQ(getCurrentTool2DType(), 18);
    EXPECT_NE(gLayers2D & LAYER_PATHING, 0u);

    click(200, 200); // no curve there: no dialog
    EXPECT_TRUE(ui.dialogs().empty());

    answer(true, {});
    click(60, 10);
    ASSERT_EQ(ui.dialogs().size(), 1u);
    EXPECT_EQ(ui.dialogs()[0].templateId, 156);
    EXPECT_EQ(lastField(1007).text, "Untitled");
    EXPECT_STREQ(path.getName(), "Untitled");

    answer(false, {{1007, "Lost"}});
    click(20, 10);
    EXPECT_STREQ(path.getName(), "Untitled");

    answer(false, {});
    frameAt(20, 10, MOUSE_BUTTON_LEFT);
    frameAt(20, 10, MOUSE_BUTTON_LEFT); // a button still held after the dialog opens no other
    EXPECT_EQ(ui.dialogs().size(), 3u);
    frameAt(20, 10, 0);

    answer(true, {{1007, std::string(39, 'w')}}); // after Cancel the next click opens it again
    click(20, 10);
    ASSERT_EQ(ui.dialogs().size(), 4u);
    EXPECT_EQ(std::string(path.getName()), std::string(39, 'w'));
    // A label the link file cannot keep whole, or the mission file as one word, is refused.
    for (const std::string& refused : {std::string(40, 'x'), std::string("North road")})
    {
        answer(true, {{1007, refused}});
        click(20, 10);
        EXPECT_EQ(std::string(path.getName()), std::string(39, 'w'));
    }
}

TEST_F(CCurvePropertyTools2DTest, EditPropertiesSetsTheLabelAndTheRoadType)
{
    getRoadList().push_back(roadThrough({{160, 0, 80}, {480, 0, 80}}));
    CEditCurve& road = *getRoadList()[0];
    road.roadType = 1;
    sendCommand(40124);
    EXPECT_EQ(getCurrentTool2DType(), 30);
    const struct
    {
        bool ok;
        std::map<int, std::string> texts;
        const char* name;
        int32_t type;
    } cases[] = {
        {true, {}, "Untitled", 1}, // opened with the label and the type, kept by OK
        {true, {{1007, "Ring"}, {1226, "Track"}}, "Ring", 2},
        {false, {{1007, "Lost"}, {1226, "Dirt"}}, "Ring", 2},
        {true, {{1226, "No such type"}}, "Ring", -1},
        {true, {{1226, "Dirt"}}, "Ring", 0},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        answer(c.ok, c.texts);
        click(60, 10);
        EXPECT_EQ(ui.dialogs().back().templateId, 201);
        EXPECT_STREQ(road.getName(), c.name);
        EXPECT_EQ(road.roadType, c.type);
    }
    EXPECT_EQ(lastField(1226).choices, (std::vector<std::string>{"Dirt", "Two lane", "Track"}));
}

// Two types of one name: keeping the name keeps the road's own type.
TEST_F(CCurvePropertyTools2DTest, EditPropertiesKeepsATypeThatSharesItsName)
{
    readRoadTypes("2\n\"Dirt\", \"rd11_d11.bmp\", 1\n\"Dirt\", \"rd22_d22.bmp\", 2\n");
    getRoadList().push_back(roadThrough({{160, 0, 80}, {480, 0, 80}}));
    getRoadList()[0]->roadType = 1;
    sendCommand(40124);
    answer(true, {});
    click(20, 10);
    EXPECT_EQ(lastField(1226).text, "Dirt");
    EXPECT_EQ(getRoadList()[0]->roadType, 1);
}
