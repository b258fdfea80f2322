// Tests of the control files: value types, the text form read and written back
// byte for byte, includes, the exact error texts, all-or-nothing loading, atomic
// saving and the start-up settings file. Fixtures: tests/foundation/data/ctl.
#include "foundation/ControlFiles2.h"
#include "foundation/MyServis.h"
#include "platform/Files.h"
#include "support/TestSupport.h"

#include <charconv>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace dm {
namespace {
namespace fs = std::filesystem;
using test::ReadText;
using test::SourcePath;
using test::TempDir;
using test::WriteText;

// A key's type and value as one comparable text.
std::string ValueOf(const std::string& key) {
    // The type is asked for first and then only the getter for that type is called, so no
    // type-mismatch warning is thrown here. Floats use the shortest std::to_chars form: 2.0 prints
    // as "2" and 3000000000 as "3e+09". Any other type value gives "none".
    switch (CtlKeyType(key)) {
    case ctBool:
        return CtlGetBool(key) ? "bool ON" : "bool OFF";
    case ctInt:
        return "int " + std::to_string(CtlGetInt(key));
    case ctFloat: {
        char buffer[64];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, CtlGetFloat(key)).ptr;
        return "float " + std::string(buffer, end);
    }
    case ctString:
        return "str [" + CtlGetStr(key) + "]";
    case ctStringList: {
        std::string text = "list";
        for (const std::string& item : CtlGetList(key)) text += " [" + item + "]";
        return text;
    }
    case ctSection:
        return "section";
    default:
        return "none";
    }
}

// Every key below a section path with its value, in file order.
std::string Tree(const std::string& sectionPath) {
    // Walks the sections depth-first. Keys are built as the section path, a backslash and the
    // name, with a file's root written as "name.ctl:", so the first line of main.ctl reads
    // "main.ctl:\title = ...".
    std::string out;
    for (const std::string& name : CtlListKeyNames(sectionPath)) {
        const std::string key = sectionPath + "\\" + name;
        out += key + " = " + ValueOf(key) + "\n";
        if (CtlKeyType(key) == ctSection) out += Tree(key);
    }
    return out;
}

// Runs the action and returns the Text() of an E it throws. Any other std::exception becomes
// "wrong exception: ...", and no exception at all gives "no exception", so every outcome can be
// compared as one string.
template <class E>
std::string TextOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.Text();
    } catch (const std::exception& e) {
        return std::string("wrong exception: ") + e.what();
    }
    return "no exception";
}

class ControlFiles : public testing::Test {
protected:
    void SetUp() override {
        // Each test gets an empty user folder. Relative names such as "corpus\main.ctl" or
        // "unnamed.ctl" are then found under these two roots, the fixtures first.
        user_ = TempDir() / "user";
        fs::remove_all(user_);
        fs::create_directories(user_);
        SetRoots({Fixture(""), user_});
    }
    // Loaded files live in shared state, so they are all freed to keep one test's files from being
    // shared into the next.
    void TearDown() override { CtlFreeAll(); }

    static fs::path Fixture(std::string_view relative) {
        return SourcePath("tests/foundation/data/ctl") / relative;
    }
    // Copies fixture files into the user folder, where saving may write them.
    fs::path CopyToUser(std::initializer_list<std::string_view> files) {
        for (const auto file : files) {
            fs::create_directories((user_ / file).parent_path());
            fs::copy_file(Fixture(file), user_ / file, fs::copy_options::overwrite_existing);
        }
        return user_ / *files.begin();
    }

    fs::path user_;
};

// Each value is loaded as the single line "k <text>". Integers have to fit in 32 bits, so
// 2147483648 becomes a float. "1.", ".5" and "1e" are not numbers, and 1e999 is out of double
// range, so all of these stay strings.
TEST_F(ControlFiles, TheValueTextDecidesTheType) {
    const struct {
        std::string_view text;
        std::string_view value;
    } cases[] = {
        {"2", "int 2"},
        {"+5", "int 5"},
        {"-17", "int -17"},
        {"-2147483648", "int -2147483648"},
        {"2147483648", "float 2147483648"},
        {"3000000000", "float 3e+09"},
        {"2.0", "float 2"},
        {"1e5", "float 1e+05"},
        {"-1.5E-3", "float -0.0015"},
        {"1.", "str [1.]"},
        {".5", "str [.5]"},
        {"1e", "str [1e]"},
        {"1e999", "str [1e999]"},
        {"on", "bool ON"},
        {"Off", "bool OFF"},
        {"\"2\"", "str [2]"},
        {"\"ON\"", "str [ON]"},
        {"two words", "str [two words]"},
        {"\"a\"\"b\"", "str [a\"b]"},
        {"\"open", "str [open]"},
        {"\"", "str []"},
        {"", "str []"},
        {"$FF", "str [$FF]"},
        {"()", "list"},
        {"( )", "list"},
        {"(a,)", "list [a] []"},
        {"(a, \"b,c\" , d)", "list [a] [b,c] [d]"},
        {"(\"x\"\"y\",\"\")", "list [x\"y] []"},
        {"(alpha,\n\"beta, gamma\",\n   delta)", "list [alpha] [beta, gamma] [delta]"},
        {"(unterminated,\nat the end", "list [unterminated] [at the end]"},
    };
    for (const auto& c : cases) {
        const int handle = CtlLoadFromText((user_ / "types.ctl").string(), "k " + std::string(c.text) + "\n");
        EXPECT_EQ(ValueOf("types.ctl:\\k"), c.value) << "value text: " << c.text;
        // Freeing is needed because loading the same full path again would return the already
        // loaded file instead of the new text.
        CtlFree(handle);
    }
}

TEST_F(ControlFiles, CorpusReadsBackToTheSameTreeAndText) {
    // messy.expected is itself in the canonical form, so it has to round-trip unchanged like the
    // corpus files.
    for (const std::string_view file : {"corpus/main.ctl", "corpus/shared.ctl", "messy.expected"}) {
        const std::string name(fs::path(file).filename().string());
        const std::string original = ReadText(Fixture(file));
        const int handle = CtlLoad(Fixture(file).string());
        const std::string saved = CtlSaveText(handle);
        const std::string tree = Tree(name + ":");
        EXPECT_EQ(saved, original) << file;
        // Freed before reloading, because a file of the same name and path is still loaded.
        CtlFreeAll();

        // Loading the text under the fixture's path gives it the same file name, so the tree keys
        // can be compared directly.
        const int again = CtlLoadFromText(Fixture(file).string(), saved);
        EXPECT_EQ(Tree(name + ":"), tree) << file;
        EXPECT_EQ(CtlSaveText(again), saved) << file;
        CtlFreeAll();
    }
}

TEST_F(ControlFiles, LooseTextIsWrittenInTheCanonicalFormAndCrLfReadsTheSame) {
    const std::string messy = ReadText(Fixture("messy.ctl"));
    const int handle = CtlLoad(Fixture("messy.ctl").string());
    // Loose input is rewritten into the canonical text, while its values, such as the multi-line
    // list and the doubled blank inside "words  here", keep their content.
    EXPECT_EQ(CtlSaveText(handle), ReadText(Fixture("messy.expected")));
    const std::string tree = Tree("messy.ctl:");
    EXPECT_NE(tree.find("messy.ctl:\\Options\\Inner\\list = list [alpha] [beta, gamma] [delta]"),
              std::string::npos)
        << tree;
    EXPECT_NE(tree.find("messy.ctl:\\Two = str [words  here]"), std::string::npos) << tree;
    const std::string saved = CtlSaveText(handle);
    CtlFreeAll();

    std::string crlf;
    // Every line feed is doubled into a carriage return and a line feed; the tree and the saved
    // text, which uses plain line feeds, must come out the same.
    for (const char c : messy) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    const int fromCrLf = CtlLoadFromText(Fixture("messy.ctl").string(), crlf);
    EXPECT_EQ(Tree("messy.ctl:"), tree);
    EXPECT_EQ(CtlSaveText(fromCrLf), saved);
}

// Saving never changes a value: six decimals where they hold the number exactly,
// the shortest exponent form that reads back the same where they do not.
TEST_F(ControlFiles, SavedFloatsReadBackAsTheSameNumbers) {
    const struct {
        const char* text;
        const char* saved;
    } cases[] = {
        {"1.5", "1.500000"},
        {"-2.25", "-2.250000"},
        {"0.0", "0.000000"},
        {"0.0000001", "1e-07"},
        {"0.1234567", "1.234567e-01"},
        {"-3.0000000001", "-3.0000000001e+00"},
        {"123456789.125", "123456789.125000"},
        {"12345678901.5", "1.23456789015e+10"},
        {"1e300", "1e+300"},
    };
    std::string text;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        text += "v" + std::to_string(i) + " " + cases[i].text + "\n";
    const int handle = CtlLoadFromText((user_ / "floats.ctl").string(), text);
    const std::string saved = CtlSaveText(handle);
    CtlFreeAll();
    const int again = CtlLoadFromText((user_ / "floats.ctl").string(), saved);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string key = "floats.ctl:\\v" + std::to_string(i);
        SCOPED_TRACE(cases[i].text);
        // The leading space and the trailing line feed make the search match the whole saved
        // value, not just a part of a longer number.
        EXPECT_NE(saved.find(" " + std::string(cases[i].saved) + "\n"), std::string::npos) << saved;
        ASSERT_EQ(CtlKeyType(key), ctFloat);
        // Exact equality with strtod, so any rounding in the saved text would fail here.
        EXPECT_EQ(CtlGetFloat(key), std::strtod(cases[i].text, nullptr));
    }
    // Saving what was saved gives the same text again.
    EXPECT_EQ(CtlSaveText(again), saved);
}

TEST_F(ControlFiles, KeysAreFoundWhateverTheCaseAndConvertOnlyWhereAllowed) {
    // A backslash-separated relative name is looked up under the roots.
    CtlLoad("corpus\\main.ctl");
    EXPECT_EQ(CtlGetInt("main.ctl:\\options\\video\\mode"), 4);
    EXPECT_EQ(CtlGetInt("MAIN.CTL:\\OPTIONS\\VIDEO\\MODE"), 4);
    EXPECT_EQ(CtlKeyType("main.ctl:"), ctSection);
    EXPECT_EQ(CtlKeyType("main.ctl:\\Deep Section\\Deeper"), ctSection);
    // Keys read through an include answer only under the included file's own name, as
    // shared.ctl:\colour.
    EXPECT_EQ(CtlKeyType("main.ctl:\\colour"), ctNone) << "included keys answer only to their own file";

    // A string key converts for CtlGetInt but not for the exact-type default getter.
    EXPECT_EQ(CtlGetInt("shared.ctl:\\colour"), static_cast<std::int32_t>(0xFF202020u));
    // The Def getters need the exact type and otherwise return the default, while CtlGetInt
    // converts the string key and CtlGetStr gives the integer 75 as "75". A title that is not a
    // number reads as 0.
    EXPECT_EQ(CtlGetIntDef("shared.ctl:\\colour", 9), 9);
    EXPECT_EQ(CtlGetInt("main.ctl:\\title"), 0);
    EXPECT_EQ(CtlGetStr("main.ctl:\\volume"), "75");
    EXPECT_EQ(CtlGetStrDef("main.ctl:\\volume", "none"), "none");
    EXPECT_EQ(CtlGetStrDef("main.ctl:\\path", "none"), "C:\\Games\\Duelmoor");
    EXPECT_TRUE(CtlGetBoolDef("main.ctl:\\on", false));
    EXPECT_FALSE(CtlGetBoolDef("main.ctl:\\missing", false));
    // A file that is not loaded also gives the default, not a warning.
    EXPECT_EQ(CtlGetIntDef("nofile.ctl:\\x", -3), -3);
    EXPECT_EQ(CtlGetListItem("main.ctl:\\Options\\Video\\names", 3), "\"quoted");
}

TEST_F(ControlFiles, ListKeysGivesTheNamesInOrderWithTheLeadingBlankRule) {
    CtlLoad(Fixture("corpus/main.ctl").string());
    // The file opens with a comment, so its first name gets a blank too.
    EXPECT_EQ(CtlListKeys("main.ctl:"),
              " title padded path volume negative ratio huge tiny on off Options empty Deep Section");
    EXPECT_EQ(CtlListKeys("main.ctl:\\Options"), "showsplash Video long wide");
    // The joined text cannot separate "Deep Section" from a pair of names, while CtlListKeyNames
    // gives each name as one item.
    EXPECT_EQ(CtlListKeyNames("main.ctl:\\Deep Section"), std::vector<std::string>{"Deeper"});
}

TEST_F(ControlFiles, EveryErrorText) {
    // One key of each type plus an empty section, used by every case below.
    const int handle = CtlLoadFromText((user_ / "t.ctl").string(),
                                       "flag ON\nnumber 5\ntext \"abc\"\nratio 1.5\nitems (a,b)\n"
                                       "$Section Sec\n$EndOfSection\n");
    // The texts are compared verbatim. Failed reads give the first text, setting an existing key
    // of another type gives the second, and a path that cannot be made gives the third.
    const std::string keyError = "CTL2: key does not exists or has inproper type - ";
    const std::string otherType = "CTL2: operation requires another type of key - ";
    const std::string cannotCreate = "CTL2: cannot create key - ";
    const struct {
        std::function<void()> action;
        std::string text;
    } warnings[] = {
        {[] { CtlGetBool("t.ctl:\\missing"); }, keyError + "t.ctl:\\missing"},
        {[] { CtlGetBool("t.ctl:\\number"); }, keyError + "t.ctl:\\number"},
        {[] { CtlGetInt("t.ctl:\\ratio"); }, keyError + "t.ctl:\\ratio"},
        {[] { CtlGetStr("t.ctl:\\flag"); }, keyError + "t.ctl:\\flag"},
        {[] { CtlGetFloat("t.ctl:\\number"); }, keyError + "t.ctl:\\number"},
        {[] { CtlGetList("t.ctl:\\text"); }, keyError + "t.ctl:\\text"},
        {[] { CtlListKeys("t.ctl:\\number"); }, keyError + "t.ctl:\\number"},
        {[] { CtlListKeys("t.ctl:\\nothing"); }, keyError + "t.ctl:\\nothing"},
        {[] { CtlGetListItem("t.ctl:\\items", 2); }, "CTL2: string index out of bounds"},
        {[] { CtlSetInt("t.ctl:\\flag", 1); }, otherType + "t.ctl:\\flag"},
        {[] { CtlSetBool("t.ctl:\\number", true); }, otherType + "t.ctl:\\number"},
        {[] { CtlSetInt("t.ctl:\\Sec", 1); }, otherType + "t.ctl:\\Sec"},
        {[] { CtlSetInt("nofile.ctl:\\a", 1); }, cannotCreate + "nofile.ctl:\\a"},
        {[] { CtlSetInt("t.ctl:\\number\\sub", 1); }, cannotCreate + "t.ctl:\\number\\sub"},
        {[] { CtlSetInt("t.ctl:\\New\\two words", 1); }, cannotCreate + "t.ctl:\\New\\two words"},
        {[] { CtlSetInt("t.ctl:\\New\\ bad\\x", 1); }, cannotCreate + "t.ctl:\\New\\ bad\\x"},
        {[] { CtlSetInt("t.ctl:\\#hash", 1); }, cannotCreate + "t.ctl:\\#hash"},
        {[] { CtlSetBool("t.ctl:\\$Section", true); }, cannotCreate + "t.ctl:\\$Section"},
        {[] { CtlSetInt("t.ctl:nobackslash", 1); }, cannotCreate + "t.ctl:nobackslash"},
        {[] { CtlCreateSection("t.ctl:\\number"); },
         "CTL2: Cannot create section - key already exists: t.ctl:\\number"},
        {[] { CtlCreateSection("nofile.ctl:\\A"); },
         "CTL2: Cannot create section - file nofile.ctl was not loaded."},
        {[] { CtlSave(999); }, "CTL2: Can't save control file: unknown, exception: invalid handle passed"},
        {[handle] { CtlSave(handle, cfEnciphered); },
         "CTL2: Can't save control file: unknown, exception: the enciphered form is not supported"},
    };
    // Every one of these is an EWarning, not an EError.
    for (const auto& w : warnings) EXPECT_EQ(TextOf<EWarning>(w.action), w.text);
    // The refused "New\two words" left no "New" section behind.
    EXPECT_EQ(CtlKeyType("t.ctl:\\New"), ctNone) << "a refused key creates no sections on the way";
    // t.ctl came from text alone and no file was ever written, so both refused saves wrote
    // nothing.
    EXPECT_FALSE(fs::exists(user_ / "t.ctl")) << "a refused save writes nothing";
}

TEST_F(ControlFiles, LoadErrorsNameTheFileAndTheCause) {
    // Load failures are EError with the text "<prefix><full path>, exception: <cause>", and the
    // relative names resolve into the user folder where these files were written.
    const std::string loadError = "CTL2: Can't load control file: ";
    const auto path = [this](std::string_view name) { return (user_ / name).string(); };

    WriteText(user_ / "unnamed.ctl", "a 1\n# c\n$Section   \n");
    // The blank-only section name is on the third line, so line numbers count from 1.
    EXPECT_EQ(TextOf<EError>([] { CtlLoad("unnamed.ctl"); }), loadError + path("unnamed.ctl") +
                                                                  ", exception: CTL2: unnamed section in " +
                                                                  path("unnamed.ctl") + " line: 3");

    WriteText(user_ / "inc.ctl", "$Include missing.ctl\n");
    // The missing include is named by its path resolved in the user folder.
    EXPECT_EQ(TextOf<EError>([] { CtlLoad("inc.ctl"); }), loadError + path("inc.ctl") +
                                                              ", exception: CTL2: include command failed - " +
                                                              path("missing.ctl"));

    const std::string missing = TextOf<EError>([] { CtlLoad("nothere.ctl"); });
    // Only the start is compared because the rest of the cause comes from the system.
    EXPECT_TRUE(missing.starts_with(loadError + path("nothere.ctl") + ", exception: cannot read")) << missing;

    // A file with non-text bytes after its leading letters is refused with the enciphered-form
    // message.
    test::WriteBytes(user_ / "cipher.ctl", {'D', 'M', 'C', 'T', 'L', 0, 1, 2});
    EXPECT_EQ(TextOf<EError>([] { CtlLoad("cipher.ctl"); }),
              loadError + path("cipher.ctl") +
                  ", exception: not a text file (the enciphered form is not supported)");

    // A backslash in a name would make its path collide with a section's key.
    WriteText(user_ / "slash.ctl", "$Section a\n  b 1\n$EndOfSection\na\\b 2\n");
    EXPECT_EQ(TextOf<EError>([] { CtlLoad("slash.ctl"); }),
              loadError + path("slash.ctl") + ", exception: CTL2: key name with \"\\\" in " +
                  path("slash.ctl") + " line: 4 - a\\b");
    WriteText(user_ / "slashsec.ctl", "$Section a\\b\n$EndOfSection\n");
    EXPECT_EQ(TextOf<EError>([] { CtlLoad("slashsec.ctl"); }),
              loadError + path("slashsec.ctl") + ", exception: CTL2: section name with \"\\\" in " +
                  path("slashsec.ctl") + " line: 1 - a\\b");

    std::string deep;
    // 101 nested openings pass the limit of 100.
    for (int i = 0; i < 101; ++i) deep += "$Section s\n";
    const std::string tooDeep = TextOf<EError>([&] { CtlLoadFromText(path("deep.ctl"), deep); });
    EXPECT_NE(tooDeep.find("sections nested deeper than 100"), std::string::npos) << tooDeep;
    // None of the failed loads above stays loaded.
    EXPECT_EQ(CtlLoadedCount(), 0u);
}

TEST_F(ControlFiles, IncludeCyclesGiveTheIncludeError) {
    const auto cycle = [](std::string_view name) { return Fixture("cycle") / name; };
    // The error names the include that could not complete: b.ctl when loading a.ctl, and self.ctl
    // itself when a file includes itself.
    EXPECT_EQ(TextOf<EError>([&] { CtlLoad(cycle("a.ctl").string()); }),
              "CTL2: Can't load control file: " + cycle("a.ctl").string() +
                  ", exception: CTL2: include command failed - " + cycle("b.ctl").string());
    EXPECT_EQ(TextOf<EError>([&] { CtlLoad(cycle("self.ctl").string()); }),
              "CTL2: Can't load control file: " + cycle("self.ctl").string() +
                  ", exception: CTL2: include command failed - " + cycle("self.ctl").string());
    EXPECT_EQ(CtlLoadedCount(), 0u);
}

TEST_F(ControlFiles, AFailedLoadLeavesNothingBehind) {
    const int shared = CtlLoad("corpus\\shared.ctl");
    // broken.ctl includes corpus\shared.ctl (a game path, found in the data root) and then fails.
    EXPECT_THROW(CtlLoad("broken.ctl"), EError);
    // Only the earlier shared.ctl stays loaded, and broken.ctl has neither a root nor any keys.
    EXPECT_EQ(CtlLoadedCount(), 1u);
    EXPECT_EQ(CtlKeyType("broken.ctl:\\before"), ctNone);
    EXPECT_EQ(CtlKeyType("broken.ctl:"), ctNone);
    CtlFree(shared);
    EXPECT_EQ(CtlKeyType("shared.ctl:\\speed"), ctNone) << "the failed load gave back its use of the include";
    EXPECT_EQ(CtlLoadedCount(), 0u);

    // Mended, the same file loads as a new file.
    WriteText(user_ / "broken.ctl", "before 1\n$Section Fine\n");
    const int mended = CtlLoad("broken.ctl");
    // The mended file gets a new, larger handle.
    EXPECT_GT(mended, shared);
    EXPECT_EQ(CtlGetInt("broken.ctl:\\before"), 1);
}

TEST_F(ControlFiles, LoadingTwiceSharesAndFreeingFreesIncludesToo) {
    const int main = CtlLoad("corpus\\main.ctl");
    // Loading the same full path returns the same handle and adds one use, so it has to be freed
    // twice.
    EXPECT_EQ(CtlLoad(Fixture("corpus/main.ctl").string()), main) << "same full path, same file";
    const int second = CtlLoad("corpus\\second.ctl");
    // The include shared by both files counts once, giving 3.
    EXPECT_EQ(CtlLoadedCount(), 3u) << "main, second and the one shared include";

    CtlFree(main);
    EXPECT_EQ(CtlGetInt("main.ctl:\\volume"), 75) << "one use is left";
    CtlFree(main);
    EXPECT_EQ(CtlKeyType("main.ctl:\\volume"), ctNone);
    EXPECT_EQ(CtlGetInt("shared.ctl:\\speed"), 3) << "second still includes it";
    // Freeing an unknown handle is ignored without an exception.
    CtlFree(12345);
    CtlFree(second);
    EXPECT_EQ(CtlKeyType("shared.ctl:\\speed"), ctNone);
    EXPECT_EQ(CtlLoadedCount(), 0u);
    // Even after everything is freed, a new load gets a handle larger than any given before.
    EXPECT_GT(CtlLoad("corpus\\main.ctl"), second) << "handles are never reused";
}

TEST_F(ControlFiles, FilesOfTheSameNameFromTwoFoldersDoNotCollide) {
    CtlLoad("corpus\\shared.ctl");
    // The second shared.ctl is refused with the path already loaded, and the first keeps its
    // values.
    const std::string text = TextOf<EError>([] { CtlLoad("other\\shared.ctl"); });
    EXPECT_NE(
        text.find("another file named shared.ctl is loaded from " + Fixture("corpus/shared.ctl").string()),
        std::string::npos)
        << text;
    EXPECT_EQ(CtlGetInt("shared.ctl:\\speed"), 3);
    EXPECT_EQ(CtlLoadedCount(), 1u);
}

TEST_F(ControlFiles, SettingCreatesKeysAndSectionsAtTheEndAndSaveWritesThemAndTheIncludes) {
    const fs::path main = CopyToUser({"corpus/main.ctl", "corpus/shared.ctl"});
    const int handle = CtlLoad(main.string());
    // Saving right after loading must give the exact original bytes.
    CtlSave(handle);
    EXPECT_EQ(ReadText(main), ReadText(Fixture("corpus/main.ctl")))
        << "an unchanged file is written as it was";

    // The missing Audio section is created at the end of Options, while volume is changed in place
    // and Fresh is added at the end of the file. CtlCreateSection on the existing Video section is
    // not an error.
    CtlSetInt("main.ctl:\\Options\\Audio\\Volume", 60);
    CtlSetInt("main.ctl:\\volume", 80);
    CtlSetBool("main.ctl:\\Fresh", true);
    CtlCreateSection("main.ctl:\\Options\\Video");
    CtlSetInt("shared.ctl:\\speed", 9);
    // Saving main.ctl also writes its changed include, shared.ctl.
    CtlSave(handle, cfText);

    const std::string saved = ReadText(main);
    // Values line up at column 16, counting indentation. A long list wraps with its next line
    // indented to just past the opening parenthesis.
    EXPECT_NE(
        saved.find("sigma,  tau)\n"
                   "  wide          (a-rather-long-item-to-push-the-first-line-past-the-limit,       b,\n"
                   "                 c,      another-quite-long-item-at-the-end)\n"
                   "  $Section Audio\n"
                   "    Volume      60\n"
                   "  $EndOfSection\n"
                   "$EndOfSection\n"),
        std::string::npos)
        << saved;
    EXPECT_TRUE(saved.ends_with("$EndOfSection\nFresh           ON\n")) << saved;
    EXPECT_NE(saved.find("\nvolume          80\n"), std::string::npos);
    EXPECT_NE(ReadText(user_ / "corpus/shared.ctl").find("\nspeed           9\n"), std::string::npos);

    // Loading again from disk shows the changes were written, and the lowercase path finds the
    // created keys.
    CtlFreeAll();
    CtlLoad(main.string());
    EXPECT_EQ(CtlGetInt("main.ctl:\\options\\audio\\volume"), 60);
    EXPECT_EQ(CtlGetInt("shared.ctl:\\speed"), 9);
}

TEST_F(ControlFiles, AFailedSaveKeepsTheOldFileAndSaysSo) {
    const fs::path main = CopyToUser({"corpus/main.ctl", "corpus/shared.ctl"});
    const std::string before = ReadText(main);
    const int handle = CtlLoad(main.string());
    CtlSetInt("main.ctl:\\volume", 1);

    // Writes past 64 bytes fail (as on a full disk) while the limit holds.
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 64;
    setrlimit(RLIMIT_FSIZE, &small);
    const std::string text = TextOf<EWarning>([handle] { CtlSave(handle); });
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    // The save is refused with a warning, the old file keeps its bytes, and no dot-named temporary
    // file is left in the folder.
    EXPECT_TRUE(text.starts_with("CTL2: Can't save control file: unknown, exception: ")) << text;
    EXPECT_EQ(ReadText(main), before);
    std::size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(main.parent_path()))
        leftovers += entry.path().filename().string().starts_with(".");
    EXPECT_EQ(leftovers, 0u) << "no temporary file is left";
}

// Reuses the fresh user folder and the cleanup; each test sets its own roots.
class Settings : public ControlFiles {};

TEST_F(Settings, AMissingFileIsCreatedFromTheShippedDefaults) {
    // With the repository data folder as the first root, the missing user file is copied from
    // data/duelmoor.ctl.
    SetRoots({SourcePath("data"), user_});
    const TSettingsLoad loaded = LoadSettings();
    EXPECT_TRUE(loaded.created);
    EXPECT_EQ(loaded.error, "");
    EXPECT_EQ(ReadText(user_ / "duelmoor.ctl"), ReadText(SourcePath("data/duelmoor.ctl")));
    EXPECT_EQ(CtlGetInt("duelmoor.ctl:\\Options\\vidmode"), -1);
    EXPECT_EQ(CtlGetInt("duelmoor.ctl:\\Options\\SoundVolume"), 75);
    EXPECT_TRUE(CtlGetBool("duelmoor.ctl:\\Options\\showsplash"));

    // The start-up sequence goes on with it: the UID is set and saved.
    CtlSetInt("duelmoor.ctl:\\UID", 12345678);
    CtlSave(loaded.handle);
    CtlFreeAll();
    // The saved user file now exists, so it is loaded as it is, created is false, and the UID set
    // above is read back.
    const TSettingsLoad again = LoadSettings();
    EXPECT_FALSE(again.created);
    EXPECT_EQ(CtlGetInt("duelmoor.ctl:\\UID"), 12345678);
}

TEST_F(Settings, TheShippedDefaultsHoldTheBuiltInValues) {
    // The built-in text and the shipped file must give the same tree, so a change to one has to be
    // made in the other as well.
    CtlLoadFromText((user_ / "duelmoor.ctl").string(), DefaultSettingsText());
    const std::string builtIn = Tree("duelmoor.ctl:");
    CtlFreeAll();
    CtlLoad(SourcePath("data/duelmoor.ctl").string());
    EXPECT_EQ(Tree("duelmoor.ctl:"), builtIn);
}

TEST_F(Settings, WithoutShippedDefaultsTheBuiltInOnesAreUsed) {
    // The no-data root has no shipped file, so the built-in text is written byte for byte.
    SetRoots({TempDir() / "no-data", user_});
    const TSettingsLoad loaded = LoadSettings();
    EXPECT_TRUE(loaded.created);
    EXPECT_EQ(ReadText(user_ / "duelmoor.ctl"), DefaultSettingsText());
    EXPECT_EQ(CtlGetInt("duelmoor.ctl:\\Options\\MusicVolume"), 75);
}

TEST_F(Settings, AnUnreadableFileIsKeptAsideAndReplacedByTheDefaults) {
    SetRoots({TempDir() / "no-data", user_});
    // The second line is an unnamed section, which cannot be loaded.
    WriteText(user_ / "duelmoor.ctl", "vidmode 4\n$Section\n");
    const TSettingsLoad loaded = LoadSettings();
    EXPECT_TRUE(loaded.created);
    EXPECT_NE(loaded.error.find("CTL2: unnamed section in"), std::string::npos) << loaded.error;
    // The unreadable file is kept under a .bad name with its bytes unchanged, the load error is
    // returned, and the defaults are written and loaded in its place.
    EXPECT_EQ(ReadText(user_ / "duelmoor.ctl.bad"), "vidmode 4\n$Section\n");
    EXPECT_EQ(ReadText(user_ / "duelmoor.ctl"), DefaultSettingsText());
    EXPECT_EQ(CtlGetInt("duelmoor.ctl:\\Options\\vidmode"), -1);
}

} // namespace
} // namespace dm
