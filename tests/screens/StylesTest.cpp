// The style files and their drawers on the recording device: the "buttons.def"
// reader and its errors, which definition or group applies to a control, the
// hover levels while buttons are drawn frame after frame, and the custom style's
// console assignments with their errors.
#include "screens/styles.h"

#include "engine2/Engine2Support.h"
#include "engine2/Painter8.h"
#include "engine2/UIClasses.h"
#include "engine2/UIrender.h"
#include "foundation/CmdProc.h"
#include "foundation/Console.h"
#include "screens/StyleFixtures.h"
#include "screens/customstyle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace dm::test {
namespace {

using testing::ElementsAre;

// ---- buttons.def ----

std::vector<TButtonStyle> Parse(std::string_view text, std::vector<std::string>* images = nullptr) {
    // Without a list, every image value gets handle 1. With a list, each value is appended and
    // gets its 1-based position as its handle. A value that repeats therefore gets a new handle
    // each time: "BTN" becomes both 1 and 3.
    return ParseButtonStyles(text, [images](std::string_view value) {
        if (images == nullptr) return 1;
        images->emplace_back(value);
        return static_cast<int>(images->size());
    });
}

// Every parse error is prefixed with "Buttons: syntax error - " and names the line it was found
// on.
TEST(ButtonsDef, ErrorsNameTheirLine) {
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"END", "unexpected end at line 1"},
        {"# styles\n\nBEGIN\nEND\nend\n", "unexpected end at line 5"},
        {"BEGIN\n  Begin\n", "nested definition at line 2"},
        {"BEGIN\nWIDTH=10\nSHINE=3\nEND", "unknown identifier - SHINE at line 3"},
        {"BEGIN\r\nWIDTH=10\r\nJUNK\r\nEND\r\n", "unknown identifier - JUNK at line 3"},
        {"BEGIN\nHEIGHT=twelve\nEND", "invalid number - TWELVE at line 2"},
        {"WIDTH=10\n", "no definition open for WIDTH at line 1"},
        {"BEGIN\nEND\n\nBEGIN\nWIDTH=3\n\n", "definition not ended at line 4"},
    };
    // The cases show the parser's rules. Blank lines and "#" lines still count when lines are
    // numbered. CRLF ends a line only once. Keywords are matched regardless of case. Words named
    // in errors are upper-cased (twelve becomes TWELVE). A definition left open is reported at its
    // BEGIN line.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ErrorOf([&] { Parse(c.text); }), std::string("Buttons: syntax error - ") + c.error);
    }
}

TEST(ButtonsDef, ReadsEveryKeyOfADefinition) {
    std::vector<std::string> images;
    // Spaces around keywords and around "=" are ignored, and "$" introduces a hexadecimal number,
    // so "offsety=$10" gives 16. The second, empty definition checks the defaults for a definition
    // with no keys.
    const auto styles =
        Parse("  begin  \n"
              "width=120\nHEIGHT = 28\noffsetX=-3\noffsety=$10\ntextoffsetx=2\ntextoffsety=-1\n"
              "opacity=300\ntimeup=0\ntimedown=-5\n"
              "image=btn\nimageover=btnOver,low\nimagedown=btn\nimagedefault=d\nimagefocused=f\n"
              "imagedisabled=x\n"
              "color=$FF102030\ncolorover=$FFFFFFFF\ncolordown=1\ncolorfocused=2\ncolordisabled=3\n"
              "shadow=$80000000\nshadowdisabled=4\nassign=ok\nASSIGN = Cancel\n"
              "end\n"
              "BEGIN\nEND\n",
              &images);
    ASSERT_EQ(styles.size(), 2u);
    const TButtonStyle& s = styles[0];
    EXPECT_EQ(std::tie(s.width, s.height, s.offsetX, s.offsetY, s.textOffsetX, s.textOffsetY),
              std::make_tuple(120, 28, -3, 16, 2, -1));
    // Opacity is clamped to 255. For example, 300 becomes 255.
    EXPECT_EQ(s.opacity, 255) << "levels above 255 would run into the colour bytes";
    EXPECT_EQ(std::tie(s.timeUp, s.timeDown), std::make_tuple(1, 1)) << "times below 1 become 1";
    EXPECT_EQ(std::tie(s.image, s.imageOver, s.imageDown, s.imageDefault, s.imageFocused, s.imageDisabled),
              std::make_tuple(1, 2, 3, 4, 5, 6));
    // Image values reach the resolver upper-cased and whole, including anything after a comma, as
    // in "BTNOVER,LOW".
    EXPECT_THAT(images, ElementsAre("BTN", "BTNOVER,LOW", "BTN", "D", "F", "X"));
    EXPECT_EQ(std::tie(s.color, s.colorOver, s.colorDown, s.colorFocused, s.colorDisabled, s.shadow,
                       s.shadowDisabled),
              std::make_tuple(0xFF102030u, 0xFFFFFFFFu, 1u, 2u, 3u, 0x80000000u, 4u));
    // Every ASSIGN appends its upper-cased name followed by a comma, so the list becomes
    // "OK,CANCEL,".
    EXPECT_EQ(s.assign, "OK,CANCEL,");
    EXPECT_EQ(std::tie(styles[1].timeUp, styles[1].timeDown), std::make_tuple(1, 1));
}

TEST(ButtonsDef, TheFirstDefinitionThatAppliesWins) {
    // Definition 0 assigns names and also has a size. Definitions 1 and 2 both match 100x20 by
    // size. Definition 3 only assigns "small".
    const auto styles = Parse("BEGIN\nASSIGN=OK\nASSIGN=Back\nWIDTH=100\nHEIGHT=20\nEND\n"
                              "BEGIN\nWIDTH=100\nHEIGHT=20\nEND\n"
                              "BEGIN\nWIDTH=100\nHEIGHT=20\nOFFSETX=7\nEND\n"
                              "BEGIN\nASSIGN=small\nEND\n");
    const struct {
        const char* name;
        int width, height;
        int definition; // -1 none
    } cases[] = {
        {"ok", 10, 10, 0},     {"BACK", 100, 20, 0},   {"OKAY", 100, 20, 1}, {"backok", 100, 20, 1},
        {"other", 100, 20, 1}, {"other", 100, 21, -1}, {"Small", 1, 1, 3},   {"", 0, 0, -1},
    };
    for (const auto& c : cases) {
        TUIButton button(0, 0, c.width, c.height, c.name, "", 1);
        const TButtonStyle* found = MatchButtonStyle(styles, button);
        // Turns the returned pointer into an index into the parsed vector, or -1 when nothing
        // matched.
        EXPECT_EQ(found == nullptr ? -1 : static_cast<int>(found - styles.data()), c.definition)
            << c.name << " " << c.width << "x" << c.height;
    }
}

// ---- drawing frame after frame ----

class StyleDrawing : public testing::Test {
protected:
    // env is declared before painter, so it is constructed first and the painter can take its
    // device and manager.
    StyleDrawing() : painter(env.device, env.manager) {
        UIReset();
        CmdReset();
        ConsoleReset();
        root = UICreate<TUIControl>(nullptr, 0, 0, 1024, 768);
    }
    ~StyleDrawing() override {
        UIReset();
        CmdReset();
    }
    // Draws a frame with the control under the mouse (or nothing) and returns the pictures drawn.
    int Frame(TUIControl* hovered) {
        {
            // Hover is set under the guard, and the guard is released before drawing starts.
            TUIGuard guard;
            UI().hover = hovered;
        }
        // Clearing the call log means only this frame's calls are counted. Each call logged as
        // "draw textured fan 4" is counted as one picture.
        env.device.ClearCalls();
        painter.BeginPaint(nullptr);
        DrawUI(painter, *root);
        painter.EndPaint();
        int pictures = 0;
        for (const std::string& call : env.device.Calls()) pictures += call == "draw textured fan 4";
        return pictures;
    }

    TTextureEnv env;
    TDXPainter8 painter;
    TUIControl* root = nullptr;
};

TEST_F(StyleDrawing, MainStyleButtonRaisesItsOverPictureWhileHovered) {
    WriteMainStyle();
    LoadButtonStyles();
    TUIButton* ok = UICreate<TUIButton>(root, 100, 100, 120, 28, "Ok", "OK", 1);
    ok->style = 2;
    // opacity 200, time up 100 and down 50: +40 a frame up, −80 down.
    std::vector<std::pair<int, int>> frames;
    for (int i = 0; i < 6; ++i) {
        const int pictures = Frame(ok);
        frames.emplace_back(ok->hoverLevel, pictures);
    }
    for (int i = 0; i < 4; ++i) {
        const int pictures = Frame(nullptr);
        frames.emplace_back(ok->hoverLevel, pictures);
    }
    // Each level is the one left after its frame. The first unhovered frame still leaves 120, so
    // it still draws two pictures.
    EXPECT_THAT(frames, ElementsAre(std::pair(40, 2), std::pair(80, 2), std::pair(120, 2), std::pair(160, 2),
                                    std::pair(200, 2), std::pair(200, 2), std::pair(120, 2), std::pair(40, 2),
                                    std::pair(0, 1), std::pair(0, 1)))
        << "IMAGE, then IMAGEOVER while the level is above 0";
    ok->pressed = true;
    EXPECT_EQ(Frame(ok), 2) << "pressed: IMAGE and IMAGEDOWN, no IMAGEOVER";

    ok->pressed = false;
    TUIButton* plain = UICreate<TUIButton>(root, 300, 100, 120, 28, "Plain", "Size", 1);
    plain->style = 2;
    plain->enabled = false;
    // The ok button now draws one picture and the disabled plain button draws one, which gives the
    // 1 + 1.
    EXPECT_EQ(Frame(nullptr), 1 + 1) << "the disabled picture stands in for IMAGE";
    TUIEditBox* box = UICreate<TUIEditBox>(root, 100, 200, 160, 24, "name", 1, 0xFFFFFFFF);
    box->style = 2;
    // The edit box in style 2 adds one picture to the two buttons' pictures.
    EXPECT_EQ(Frame(nullptr), 3);
}

TEST_F(StyleDrawing, MainStyleFileErrorsReachTheCaller) {
    WriteMainStyle();
    WriteText(TempDir() / "user/images/stylemain/buttons.def", "BEGIN\nIMAGE=okbtn\nEND\nEND\n");
    // An extra END reaches the caller of LoadButtonStyles as the same error that ParseButtonStyles
    // reports.
    EXPECT_EQ(ErrorOf(LoadButtonStyles), "Buttons: syntax error - unexpected end at line 4");
    WriteText(TempDir() / "user/images/stylemain/buttons.def", "BEGIN\nIMAGE=missing\nEND\n");
    // A picture that cannot be found is reported by its full name: the style's image prefix joined
    // to the upper-cased value.
    EXPECT_NE(ErrorOf(LoadButtonStyles).find("images\\StyleMain\\MISSING"), std::string::npos);
}

TEST_F(StyleDrawing, AnEditBoxDefinitionWithoutPictureIsADrawingError) {
    // The log is opened first, so the drawing error that is caught during the frame is written to
    // a file the test can read back.
    LogOpen(TempDir() / "game.log");
    WriteMainStyle();
    WriteText(TempDir() / "user/images/stylemain/buttons.def", "BEGIN\nASSIGN=NAME\nEND\n");
    LoadButtonStyles();
    TUIEditBox* box = UICreate<TUIEditBox>(root, 100, 200, 160, 24, "name", 1, 0xFFFFFFFF);
    box->style = 2;
    // The failure is logged rather than thrown out of Frame. The message names the control.
    Frame(nullptr);
    EXPECT_NE(ReadText(TempDir() / "game.log").find("Error drawing control name - InpBox style has no image"),
              std::string::npos);
}

// ---- the custom style ----

class CustomStyleTest : public StyleDrawing {
protected:
    CustomStyleTest() {
        // The scroll pictures and the 64x32 "big" plate are written before InitCustomStyle, so
        // that IMAGE=big can be loaded by the console commands.
        WriteScrollPictures("images/StyleMain/");
        WritePlate("images/StyleMain/big", 64, 32, 0xFF808080, 0xFF404040);
        InitCustomStyle("images\\StyleMain\\", 3);
    }
    // The error the console shows for a command ("" when it worked).
    static std::string Run(std::string_view command) {
        // When the console shows a "This command failed: " line, the reason is on the next line.
        // Otherwise the last new line is returned, or "" if the command printed nothing.
        const std::uint32_t before = ConsoleTotal();
        CmdExecute(command);
        for (std::uint32_t n = before + 1; n <= ConsoleTotal(); ++n)
            if (ConsoleLine(n).text.starts_with("This command failed: ")) return ConsoleLine(n + 1).text;
        return ConsoleTotal() == before ? "" : ConsoleLine(ConsoleTotal()).text;
    }
};

// Group and property names are matched regardless of case, and groups are stored upper-cased.
// Spaces around "=" and around values are trimmed. Unknown or empty names are reported
// upper-cased, while an invalid number keeps its original text. A missing picture's error contains
// its upper-cased name. A copy from an unknown group fails, and the unknown name is reported as it
// was written.
TEST_F(CustomStyleTest, ConsoleAssignmentsDefineGroups) {
    const struct {
        const char* command;
        const char* error;
    } cases[] = {
        {"CustomStyle.Big\\WIDTH=120", ""},
        {"customstyle.big\\Height = $1E", ""},
        {"CustomStyle\\Big\\OFFSETX=-4", ""},
        {"CustomStyle.Big\\ASSIGN=ok", ""},
        {"CustomStyle.Big\\ASSIGN= Cancel ", ""},
        {"CustomStyle.Big\\IMAGE=big", ""},
        {"CustomStyle.Big\\IMAGEOVER=big,LOW", ""},
        {"CustomStyle.Big\\OPACITY=999", ""},
        {"CustomStyle.Big\\ALIGNMENT=right", ""},
        {"CustomStyle.Big\\UNDERLINE=yes", ""},
        {"CustomStyle.Big\\ALPHAMODE=write", ""},
        {"CustomStyle.Big\\GLOWCOLOR=$FFFFC040", ""},
        {"CustomStyle.Big\\SHINE=1", "No property: BIG\\SHINE"},
        {"CustomStyle.\\Big=1", "No property: \\BIG"},
        {"CustomStyle.Big\\=1", "No property: BIG\\"},
        {"CustomStyle.Big\\WIDTH=wide", "Invalid number - wide"},
        {"CustomStyle.Big\\IMAGE=nothing", "nothing"},
        {"CustomStyle.Copy=Nowhere", "No such group to assign - Nowhere"},
        {"CustomStyle.Copy=big", ""},
        {"CustomStyle.Copy\\UNDERLINE=NO", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        const std::string error = Run(c.command);
        if (std::string_view(c.error) == "nothing")
            EXPECT_NE(error.find("NOTHING"), std::string::npos) << error;
        else
            EXPECT_EQ(error, c.error);
    }
    // $1E gives a height of 30, and OPACITY=999 is clamped to 255.
    const TCustomGroup* big = CustomStyle()->Group("big");
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(std::tie(big->width, big->height, big->offsetX, big->opacity),
              std::make_tuple(120, 30, -4, 255));
    // IMAGE and IMAGEOVER both name "big", and both end up with the same handle.
    EXPECT_EQ(std::tie(big->image, big->imageOver), std::make_tuple(1, 1)) << "each picture is loaded once";
    EXPECT_EQ(big->assign, "OK,CANCEL,");
    EXPECT_EQ(std::tie(big->alignment, big->underline, big->alphaMode), std::make_tuple(2, true, 2));
    const TCustomGroup* copy = CustomStyle()->Group("COPY");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->name, "COPY") << "a copy keeps its own name";
    // The copy takes big's values but keeps its own name. Turning its UNDERLINE off leaves big's
    // underline set.
    EXPECT_EQ(std::tie(copy->width, copy->assign, copy->underline), std::make_tuple(120, big->assign, false));
    EXPECT_EQ(CustomStyle()->Group("Nowhere"), nullptr);
    const TCustomGroup fresh = *CustomStyle()->Group("big");
    EXPECT_EQ(Run("CustomStyle.New\\IMAGECOLOR=5"), "");
    const TCustomGroup* made = CustomStyle()->Group("new");
    // A group created by its first property gets opacity 255, alignment 3 and that IMAGECOLOROVER
    // value, with only the property named in the command changed.
    EXPECT_EQ(std::tie(made->opacity, made->alignment, made->imageColorOver),
              std::make_tuple(255, 3, 0xFF808080u))
        << "a new group starts with the defaults";
    EXPECT_EQ(fresh.width, 120);
}

TEST_F(CustomStyleTest, AtMost120Groups) {
    // Groups G0 to G119 fill every slot. The 121st group cannot be made, either by a property or
    // by a copy, while a group that already exists can still be changed.
    for (int i = 0; i < 120; ++i) ASSERT_EQ(Run("CustomStyle.G" + std::to_string(i) + "\\WIDTH=1"), "") << i;
    EXPECT_EQ(Run("CustomStyle.G120\\WIDTH=1"), "CustomStyle: out of style groups");
    EXPECT_EQ(Run("CustomStyle.G120=G1"), "CustomStyle: out of style groups");
    EXPECT_EQ(Run("CustomStyle.G7\\WIDTH=2"), "") << "known groups still change";
}

TEST_F(CustomStyleTest, GroupsApplyByStyleInfoNameOrSizeAndMatchesRenew) {
    for (const char* command :
         {"CustomStyle.Sized\\WIDTH=80", "CustomStyle.Sized\\HEIGHT=20", "CustomStyle.Named\\ASSIGN=Go",
          "CustomStyle.Named\\WIDTH=80", "CustomStyle.Named\\HEIGHT=20", "CustomStyle.Info\\WIDTH=1"})
        ASSERT_EQ(Run(command), "") << command;
    // Both Sized and Named are 80x20, and Named also assigns "Go". Info only sets a width.
    TUIButton* go = UICreate<TUIButton>(root, 0, 0, 80, 20, "go", "Go", 1);
    TUIButton* other = UICreate<TUIButton>(root, 0, 0, 80, 20, "other", "", 1);
    TUIButton* tagged = UICreate<TUIButton>(root, 0, 0, 80, 20, "tagged", "", 1);
    tagged->styleInfo = "info";
    TUIButton* odd = UICreate<TUIButton>(root, 0, 0, 81, 20, "odd", "", 1);
    TCustomStyleCls& style = *CustomStyle();
    const auto groupOf = [&](TUIControl* c) {
        const TCustomGroup* g = style.Match(*c);
        return g != nullptr ? g->name : std::string("-");
    };
    // Sized was defined first and matches go by its size before Named is tried.
    EXPECT_EQ(groupOf(go), "SIZED") << "the first group that applies";
    EXPECT_EQ(groupOf(other), "SIZED");
    // tagged's STYLEINFO "info" selects the group INFO, and its 80x20 size is not used.
    EXPECT_EQ(groupOf(tagged), "INFO") << "a STYLEINFO only matches by name";
    EXPECT_EQ(groupOf(odd), "-");
    ASSERT_EQ(Run("CustomStyle.Sized\\WIDTH=81"), "");
    // Once Sized becomes 81 wide, go is matched again and falls to Named by its name. odd, which
    // is 81 wide, now takes Sized.
    EXPECT_EQ(groupOf(go), "NAMED") << "a changed group renews the cached match";
    EXPECT_EQ(groupOf(odd), "SIZED");
    odd->width = 80;
    // Once odd is 80 wide, Sized no longer fits it. Named, which also has the size 80x20, does not
    // take it either, because a group with ASSIGN matches only the names it lists.
    EXPECT_EQ(groupOf(odd), "-") << "so does a changed size";
}

TEST_F(CustomStyleTest, HoverLevelsJumpWithoutTimesAndDropWhenDisabled) {
    for (const char* command :
         {"CustomStyle.Anim\\ASSIGN=anim", "CustomStyle.Anim\\IMAGE=big", "CustomStyle.Anim\\IMAGEOVER=big",
          "CustomStyle.Anim\\OPACITY=100", "CustomStyle.Anim\\TIMEUP=40", "CustomStyle.Anim\\TIMEDOWN=25",
          "CustomStyle.Snap=Anim", "CustomStyle.Snap\\ASSIGN=snap", "CustomStyle.Snap\\TIMEUP=0",
          "CustomStyle.Snap\\TIMEDOWN=0"})
        ASSERT_EQ(Run(command), "") << command;
    TUIButton* anim = UICreate<TUIButton>(root, 0, 0, 80, 20, "anim", "", 1);
    TUIButton* snap = UICreate<TUIButton>(root, 0, 40, 80, 20, "snap", "", 1);
    // Both buttons are in the custom style, so every Frame below draws both of them.
    anim->style = snap->style = 3;
    std::vector<int> animLevels, snapLevels, snapPictures;
    for (TUIControl* hovered : std::vector<TUIControl*>{anim, anim, anim, anim, nullptr, nullptr}) {
        Frame(hovered);
        animLevels.push_back(anim->hoverLevel);
    }
    for (TUIControl* hovered : std::vector<TUIControl*>{snap, snap, nullptr}) {
        snapPictures.push_back(Frame(hovered));
        snapLevels.push_back(snap->hoverLevel);
    }
    // Anim moves up by 100 x 20 / 40 = 50 a frame and down by 100 x 20 / 25 = 80 a frame, stopping
    // at 100 and at 0.
    EXPECT_THAT(animLevels, ElementsAre(50, 100, 100, 100, 20, 0)); // +50 a frame up, −80 down
    EXPECT_THAT(snapLevels, ElementsAre(100, 100, 0));
    // Each count includes one picture for the unhovered anim button. Snap adds one more picture in
    // each frame: its over picture while hovered, and its plain picture once the mouse has left.
    EXPECT_THAT(snapPictures, ElementsAre(2, 2, 2)) << "hovered without times: IMAGEOVER instead of IMAGE";
    Frame(snap);
    snap->enabled = false;
    Frame(snap);
    // Disabling the button drops its level straight to 0 during a hovered frame, without stepping
    // down.
    EXPECT_EQ(snap->hoverLevel, 0);
}

} // namespace
} // namespace dm::test
