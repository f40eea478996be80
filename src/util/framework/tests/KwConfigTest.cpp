#include "KwConfigInitFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "KwTestHome.h"

namespace {

const char kSettings[] = "# comment [not a section] key=value\n"
                         "orphan=before any section\n"
                         "[NET]\r\n"
                         "  Host =  example.org ;  \r\n"
                         "quoted = ' spaced out ' \n"
                         "dquoted=\"x\"\n"
                         "semi=;\n"
                         "empty=\n"
                         "  # port=1\n"
                         "Port=8080\n"
                         "port=9090\n"
                         "big=70000\n"
                         "neg=-5\n"
                         "word=abc\n"
                         "flag=true\n"
                         "flag2=yes\n"
                         "trap=[x] = y\n"
                         "after=not reached\n"
                         "[ other ]\n"
                         "key=other value\n"
                         "[net]\n"
                         "late=second section of the same name\n";

} // namespace

TEST(KwConfigTest, StringLookupsFollowTheFileRules)
{
    CKwTestHome home(kSettings);
    struct Case
    {
        const char* section;
        const char* key;
        unsigned char found;
        const char* value;
    } cases[] = {
        {"net", "HOST", 1, "example.org "}, // case-insensitive; blanks trimmed, one ';' removed, inner blank kept
        {"NET", "quoted", 1, "spaced out"}, // quotes removed and trimmed again
        {"NET", "dquoted", 1, "x"},
        {"NET", "semi", 1, ""}, // a lone ';': empty value but found
        {"NET", "empty", 0, ""},
        {"NET", "port", 1, "8080"}, // first matching key wins; the commented one is skipped
        {"NET", "after", 0, ""}, // behind a key line with '[' and ']', which ends the section
        {"NET", "orphan", 0, ""}, // key lines before any section are never found
        {"", "orphan", 0, ""},
        {"other", "key", 1, "other value"}, // section name trimmed
        {"missing", "key", 0, ""},
    };
    for (const Case& c : cases) {
        char out[64] = "garbage";
        EXPECT_EQ(c.found, get_string_param(c.section, c.key, out, sizeof(out))) << c.section << "/" << c.key;
        EXPECT_STREQ(c.value, out) << c.section << "/" << c.key;
    }
    EXPECT_EQ(0, get_string_param("NET", "Host", NULL, 10));
    char small[5];
    EXPECT_EQ(1, get_string_param("NET", "Host", small, sizeof(small)));
    EXPECT_STREQ("exam", small);
}

TEST(KwConfigTest, NumericAndBooleanLookups)
{
    CKwTestHome home(kSettings);
    EXPECT_EQ(8080, get_int_param("NET", "port"));
    EXPECT_EQ(-5, get_int_param("NET", "neg"));
    EXPECT_EQ(0, get_int_param("NET", "word"));
    EXPECT_EQ(0, get_int_param("NET", "missing"));
    EXPECT_EQ(70000 & 0xFFFF, get_uint16_param("NET", "big"));
    EXPECT_EQ(70000u, get_uint32_param("NET", "big"));
    EXPECT_EQ(0u, get_uint32_param("NET", "missing"));

    struct Case
    {
        const char* key;
        unsigned char def;
        unsigned char expected;
    } bools[] = {
        {"flag", 0, 1}, // "TRUE" in any case
        {"flag2", 1, 0}, // any other word
        {"missing", 1, 1}, // absent: the default
        {"empty", 1, 1},   {"semi", 0, 0},
    };
    for (const Case& c : bools)
        EXPECT_EQ(c.expected, get_bool_param("NET", c.key, c.def)) << c.key;

    CKwConfigInitFile cfg;
    EXPECT_EQ(0, cfg.InitWithFileName("ignored.ini"));
    EXPECT_EQ("example.org ", cfg.GetStringParam("NET", "host", "dflt"));
    EXPECT_EQ("dflt", cfg.GetStringParam("NET", "empty", "dflt"));
    EXPECT_EQ(8080, cfg.GetIntParam("NET", "port", 7));
    EXPECT_EQ(7, cfg.GetIntParam("NET", "word", 7));
    EXPECT_EQ(7, cfg.GetIntParam("NET", "missing", 7));
    EXPECT_EQ(70000ul, cfg.GetDwordParam("NET", "big", 1));
    EXPECT_EQ(1ul, cfg.GetDwordParam("NET", "missing", 1));
    EXPECT_EQ(8080, cfg.GetWordParam("NET", "port", 1));
    EXPECT_EQ(3, cfg.GetWordParam("NET", "word", 3));
    EXPECT_EQ(1, cfg.GetBoolParam("NET", "flag", 0));
    EXPECT_EQ(0, cfg.GetBoolParam("NET", "flag2", 1));
    EXPECT_EQ(5, cfg.GetBoolParam("NET", "missing", 5));
}

TEST(KwConfigTest, EveryLookupReadsTheFileOfTheCurrentFolder)
{
    CKwTestHome first("[A]\nk=first\n");
    char out[32];
    EXPECT_EQ(1, get_string_param("A", "k", out, sizeof(out)));
    EXPECT_STREQ("first", out);

    // Not cached: a changed file is seen at once.
    first.WriteSettings("[A]\nk=changed\n[B]\n[A]\nz=in the second A\n");
    get_string_param("A", "k", out, sizeof(out));
    EXPECT_STREQ("changed", out);
    EXPECT_EQ(0, get_string_param("A", "z", out, sizeof(out))) << "only the first section of a name is searched";

    {
        CKwTestHome second("[A]\nk=second\n");
        get_string_param("A", "k", out, sizeof(out));
        EXPECT_STREQ("second", out);
        EXPECT_EQ(std::filesystem::path(second.Dir()),
                  std::filesystem::path(::KwPlatformToNativePath(get_vtorel_home_dir())));
    }
    get_string_param("A", "k", out, sizeof(out));
    EXPECT_STREQ("changed", out);

    // No file at all: absent.
    std::filesystem::remove(first.Dir() + "/conf/vtorel.ini");
    EXPECT_EQ(0, get_string_param("A", "k", out, sizeof(out)));
    EXPECT_STREQ("", out);
}

TEST(KwConfigTest, LongLinesAndDeepFoldersDoNotOverflow)
{
    std::string longValue(5000, 'v');
    CKwTestHome home("[A]\nk=" + longValue + "\nshort=ok\n");
    char out[300];
    // The 2047-character line is cut by the reader; the pieces never overflow the output.
    EXPECT_EQ(1, get_string_param("A", "k", out, sizeof(out)));
    EXPECT_EQ(sizeof(out) - 1, ::strlen(out));
    EXPECT_EQ(0, get_int_param("A", "k"));

    // A current folder whose settings path passes 511 characters: the value is absent, nothing overflows.
    std::string deep = home.Dir();
    while (deep.size() < 600)
        deep += "/" + std::string(100, 'd');
    std::filesystem::create_directories(deep);
    std::filesystem::current_path(deep);
    EXPECT_EQ(0, get_string_param("A", "short", out, sizeof(out)));
    std::filesystem::current_path(home.Dir());
    EXPECT_EQ(1, get_string_param("A", "short", out, sizeof(out)));
}

TEST(KwConfigTest, ProgramNames)
{
    EXPECT_STREQ("kwframework_tests", get_process_name());
    std::string exec = get_exec_name();
    EXPECT_EQ('/', exec[0]);
    EXPECT_NE(std::string::npos, exec.find("/kwframework_tests"));
    // Kept names are not used by lookups, and over-long ones are refused without harm.
    init_config(std::string(600, 'n').c_str());
    set_vtorel_home_env(std::string(600, 'n').c_str());
    init_config(NULL);
}
