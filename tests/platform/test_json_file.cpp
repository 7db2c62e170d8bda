/*
 * Pins down the JSON text that plat writes and the way it reads, replaces and appends files. Two
 * tables drive the dump tests, one of values with their exact text and one of values that must be
 * refused. The file tests share a fixture that gives each test its own temporary directory. The
 * atomic write tests compare snapshots of that whole directory, so a leftover temporary file shows
 * up as well as a changed target.
 */
#include "platform/JsonFile.hpp"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <stdexcept>
#include <string>

#include <sys/resource.h>
#include <sys/stat.h>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// A value and the exact text it must become. The name ends up in the test's name, so it has to be
// unique in the table and made of letters, digits and underscores.
struct DumpCase {
    const char* name;
    ordered_json value;
    std::string expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the
// bytes of the struct.
void PrintTo(const DumpCase& c, std::ostream* os) { *os << c.name; }

class DumpCompact : public ::testing::TestWithParam<DumpCase> {};

TEST_P(DumpCompact, WritesTheOneLineForm)
{
    EXPECT_EQ(plat::dump_compact(GetParam().value), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, DumpCompact,
    ::testing::Values(
        DumpCase{"nested_objects_keep_member_order",
                 ordered_json::parse("{\n  \"z\" : 1,\n  \"a\" : {\"y\": [true, false, null], \"b\": \"x\"}\n}\n"),
                 R"({"z": 1, "a": {"y": [true, false, null], "b": "x"}})"},
        DumpCase{"escapes_controls_quotes_and_non_ascii",
                 ordered_json("\xc3\xa9\xf0\x9f\x98\x80\"\\\n\r\t\b\f\x01\x1f\x7f/~ "),
                 R"("\u00e9\ud83d\ude00\"\\\n\r\t\b\f\u0001\u001f\u007f/~ ")"},
        DumpCase{"member_names_are_escaped_too", ordered_json::parse("{\"cl\xc3\xa9\": \"\xe2\x82\xac\"}"),
                 R"({"cl\u00e9": "\u20ac"})"},
        DumpCase{"whole_and_real_one_differ", ordered_json::array({1.0, 1, -1, -0.0}), "[1.0, 1, -1, -0.0]"},
        DumpCase{"reals_in_shortest_round_trip_form", ordered_json::array({0.1 + 0.2, 0.3, 1e-05, 1e16, 0.5}),
                 "[0.30000000000000004, 0.3, 1e-05, 1e+16, 0.5]"},
        DumpCase{"integer_extremes", ordered_json::array({std::numeric_limits<std::int64_t>::min(),
                                                          std::numeric_limits<std::uint64_t>::max()}),
                 "[-9223372036854775808, 18446744073709551615]"},
        DumpCase{"empty_containers", ordered_json::parse(R"({"a": {}, "b": [], "c": [{}, []]})"),
                 R"({"a": {}, "b": [], "c": [{}, []]})"},
        DumpCase{"empty_document", ordered_json::object(), "{}"}),
    [](const auto& info) { return std::string(info.param.name); });

struct RefusedCase {
    const char* name;
    ordered_json value;
};

void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }

class DumpCompactRefuses : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(DumpCompactRefuses, WhatTheFileCannotCarry)
{
    EXPECT_THROW(plat::dump_compact(GetParam().value), std::invalid_argument);
}

// The strings are not valid UTF-8: ff never occurs in it, c3 lacks its second byte, c0 af spells a
// slash in two bytes where one is enough, and ed a0 80 encodes the surrogate U+D800. JSON has no
// notation for NaN, infinity or binary data.
INSTANTIATE_TEST_SUITE_P(
    Values, DumpCompactRefuses,
    ::testing::Values(RefusedCase{"stray_byte", ordered_json("a\xff")},
                      RefusedCase{"truncated_sequence", ordered_json("\xc3")},
                      RefusedCase{"overlong_slash", ordered_json("\xc0\xaf")},
                      RefusedCase{"encoded_surrogate", ordered_json("\xed\xa0\x80")},
                      RefusedCase{"not_a_number", ordered_json::array({std::numeric_limits<double>::quiet_NaN()})},
                      RefusedCase{"infinity", ordered_json(std::numeric_limits<double>::infinity())},
                      RefusedCase{"binary", ordered_json::binary({1, 2})}),
    [](const auto& info) { return std::string(info.param.name); });

// Every file and folder under a directory, with file contents, to see that nothing changed.
std::map<std::string, std::string> snapshot(const fs::path& dir)
{
    // The keys are relative paths and the map sorts them, so two snapshots compare equal whatever
    // order the directory is walked in.
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        const auto name = fs::relative(entry.path(), dir).string();
        entries[name] = entry.is_regular_file() ? plat::read_file(entry.path()).value() : "<dir>";
    }
    return entries;
}

void put(const fs::path& path, const std::string& content)
{
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before the caller goes on.
    std::ofstream(path, std::ios::binary) << content;
}

class FilesInTempDir : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not
        // a pointer to a literal.
        char pattern[] = "/tmp/gull-jsonfile-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

TEST_F(FilesInTempDir, AtomicWriteReplacesTheFileAndLeavesNothingElse)
{
    const auto target = dir / "settings.json";
    put(target, "an older and longer content");
    // An unusual mode, so that the check below can tell the old file's permissions were carried
    // over to the new content.
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);

    // The length is given because of the zero byte: without it the string would end after "new".
    const std::string content("new\0bytes\n", 10);
    plat::write_file_atomic(target, content);

    EXPECT_EQ(snapshot(dir), (std::map<std::string, std::string>{{"settings.json", content}}));
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    // The mask keeps the permission bits and drops the file type that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(FilesInTempDir, AtomicWriteCreatesAMissingFile)
{
    plat::write_file_atomic(dir / "fresh.json", "{}");
    EXPECT_EQ(snapshot(dir), (std::map<std::string, std::string>{{"fresh.json", "{}"}}));
}

// Lowers the largest file this process may write, so the disk "fills" halfway through a write.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &saved_);
        // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored the write fails with an error instead, so this has to come before the
        // limit is lowered.
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        // Only the soft limit changes. The hard limit stays as it was, which lets the destructor
        // raise the soft one again without privileges.
        rlimit lowered = saved_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    // The limit goes back up before the signal handling does, so no write in between can meet the
    // low limit with the signal active.
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }

private:
    rlimit saved_{};
    void (*previous_)(int) = nullptr;
};

// One way for a write to fail: prepare sets up the directory, and reason is the system's error
// text that the exception message must contain.
struct WriteFailureCase {
    const char* name;
    const char* target;       // relative to the temporary directory
    // A plain function pointer, so the lambdas in the table cannot capture anything.
    void (*prepare)(const fs::path& dir);
    bool disk_fills;
    const char* reason;
};

void PrintTo(const WriteFailureCase& c, std::ostream* os) { *os << c.name; }

// The fixture already derives from Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class AtomicWriteFailure : public FilesInTempDir, public ::testing::WithParamInterface<WriteFailureCase> {};

TEST_P(AtomicWriteFailure, ThrowsNamingTheFileAndChangesNothing)
{
    const auto& param = GetParam();
    param.prepare(dir);
    // Taken after prepare, so any difference later comes from the write alone.
    const auto before = snapshot(dir);
    const auto target = dir / param.target;

    try {
        // Declared inside the try block, so the limit is lifted during unwinding, before the
        // handler and the final snapshot run.
        std::optional<FileSizeLimit> limit;
        if (param.disk_fills)
            limit.emplace(4096);
        // 65536 bytes are sixteen times the 4096 byte limit, so in the disk case a first part fits
        // and the rest does not.
        plat::write_file_atomic(target, std::string(64 * 1024, 'x'));
        FAIL() << "the write should have failed";
    } catch (const std::runtime_error& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find(target.string()), std::string::npos) << message;
        EXPECT_NE(message.find(param.reason), std::string::npos) << message;
    }
    EXPECT_EQ(snapshot(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, AtomicWriteFailure,
    ::testing::Values(
        WriteFailureCase{"parent_is_a_regular_file", "plain/settings.json",
                         [](const fs::path& d) { put(d / "plain", "keep me"); }, false, "Not a directory"},
        WriteFailureCase{"target_is_a_directory", "settings.json",
                         [](const fs::path& d) {
                             // The file inside is part of the snapshot, so replacing or emptying
                             // the folder would be noticed.
                             fs::create_directory(d / "settings.json");
                             put(d / "settings.json" / "inside", "keep me");
                         },
                         false, "Is a directory"},
        WriteFailureCase{"disk_fills_halfway", "settings.json",
                         [](const fs::path& d) { put(d / "settings.json", "the old settings"); }, true,
                         "File too large"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FilesInTempDir, ReadFileGivesBytesOrNothingWhenAbsent)
{
    const std::string content("a\0b\n\xc3\xa9", 6);
    put(dir / "file", content);
    EXPECT_EQ(plat::read_file(dir / "file"), content);
    EXPECT_EQ(plat::read_file(dir / "absent"), std::nullopt);
    // Here the parent is a regular file, so the system reports "not a directory" and not "no such
    // file"; both count as absent.
    put(dir / "plain", "not a folder");
    EXPECT_EQ(plat::read_file(dir / "plain/absent"), std::nullopt);
}

TEST_F(FilesInTempDir, ReadFileThrowsWhenTheFileCannotBeRead)
{
    // A folder exists but has no bytes to read, so it must give an error and not the empty result
    // of an absent file.
    fs::create_directory(dir / "folder");
    try {
        plat::read_file(dir / "folder");
        FAIL() << "reading a directory should fail";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find((dir / "folder").string()), std::string::npos) << error.what();
    }
}

TEST_F(FilesInTempDir, AppendCreatesTheFileAndAddsNoLineEnd)
{
    const auto log = dir / "log.txt";
    plat::append_text(log, "first");
    plat::append_text(log, "second");
    EXPECT_EQ(plat::read_file(log), "firstsecond");
}

TEST_F(FilesInTempDir, AppendThrowsNamingTheFileWhenItsFolderIsMissing)
{
    // Appending creates the file but not the folder it belongs in.
    const auto log = dir / "missing" / "log.txt";
    try {
        plat::append_text(log, "text");
        FAIL() << "appending without a folder should fail";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(log.string()), std::string::npos) << error.what();
    }
}

} // namespace
