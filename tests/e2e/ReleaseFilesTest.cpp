#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <ostream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Spawn.h"
#include "TempFolder.h"
#include "Unpacked.h"

// The release files in build/dist as a packager checks them before they go out: the
// checkers, down to their pedantic remarks; the packages' files against cmake --install;
// the source tarball against git archive; the same bytes built again elsewhere; the bill of
// materials. Every test reads build/dist and writes only folders of its own.

namespace {

const std::string kRoot = QUORVATH_SOURCE_DIR;
const std::string kDist = QUORVATH_DIST;
const std::string kVersion = QUORVATH_VERSION;

// A checker or a build takes seconds on an idle machine; the rebuilds take minutes on a
// loaded one.
constexpr double kCheckSeconds = 300;
constexpr double kBuildSeconds = 900;

struct Ran {
    int exitCode;
    std::string out;
    // stdout, then stderr.
    std::string output;
};

Ran Execute(const std::vector<std::string>& command, double seconds = kCheckSeconds,
            const std::vector<std::string>& env = {})
{
    SpawnOptions options;
    options.env = env;
    options.out = Stream::Piped;
    options.err = Stream::Piped;
    Process process = Spawn(command, options);
    std::string out;
    std::string err;
    if (!process.Read(seconds, &out, &err) || !process.WaitForEnd(seconds)) {
        process.Stop(SIGKILL);
        ADD_FAILURE() << command.front() << " took more than " << seconds << " s";
    }
    return {process.ExitCode(), out, out + err};
}

// A shell line with its arguments as $1, $2, ...: for the pipes.
Ran Shell(const std::string& line, const std::vector<std::string>& arguments,
          double seconds = kCheckSeconds, const std::vector<std::string>& env = {})
{
    std::vector<std::string> command = {"bash", "-c", "set -euo pipefail; " + line, "bash"};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Execute(command, seconds, env);
}

// The lines of text but the empty ones and those that one of the patterns matches whole.
std::string LinesBut(const std::string& text, const std::vector<std::string>& patterns)
{
    std::istringstream lines(text);
    std::string kept;
    for (std::string line; std::getline(lines, line);) {
        const bool left =
            line.empty() ||
            std::any_of(patterns.begin(), patterns.end(), [&line](const std::string& pattern) {
                return std::regex_match(line, std::regex(pattern));
            });
        if (!left) {
            kept += line + "\n";
        }
    }
    return kept;
}

std::string Deb(const std::string& arch)
{
    return kDist + "/quorvath_" + kVersion + "_" + arch + ".deb";
}

std::string DebugDeb(const std::string& arch)
{
    return kDist + "/quorvath-dbgsym_" + kVersion + "_" + arch + ".deb";
}

// Each architecture's package, and the configure preset and build folder it came from.
struct Architecture {
    const char* name;
    const char* preset;

    // Where scripts/package built it.
    std::string BuildFolder() const { return kRoot + "/build/" + preset; }
};

const Architecture kArchitectures[] = {
    {"amd64", "deb"},
    {"arm64", "deb-arm64"},
    {"armhf", "deb-armhf"},
};

void PrintTo(const Architecture& architecture, std::ostream* out)
{
    *out << architecture.name;
}

std::string NameOf(const ::testing::TestParamInfo<Architecture>& info)
{
    return info.param.name;
}

} // namespace

TEST(ReleaseFiles, AreTheTwelveNamedFilesAndTheirSumsHold)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(kDist)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    const std::string v = kVersion;
    const std::vector<std::string> expected = {
        "SHA256SUMS",
        "quorvath-" + v + "-web.zip",
        "quorvath-" + v + "-windows-x86_64-setup.exe",
        "quorvath-" + v + "-windows-x86_64.zip",
        "quorvath-" + v + ".cdx.json",
        "quorvath-" + v + ".tar.xz",
        "quorvath-dbgsym_" + v + "_amd64.deb",
        "quorvath-dbgsym_" + v + "_arm64.deb",
        "quorvath-dbgsym_" + v + "_armhf.deb",
        "quorvath_" + v + "_amd64.deb",
        "quorvath_" + v + "_arm64.deb",
        "quorvath_" + v + "_armhf.deb",
    };
    EXPECT_EQ(names, expected);
    const Ran sums = Shell(R"sh(cd "$1" && sha256sum --quiet -c SHA256SUMS)sh", {kDist});
    EXPECT_EQ(sums.exitCode, 0) << sums.output;
}

class Package : public ::testing::TestWithParam<Architecture> {};

// Every tag counts, down to the pedantic ones; the package with its debug symbols' one.
TEST_P(Package, LintianFindsNothing)
{
    const std::string arch = GetParam().name;
    const Ran lintian =
        Execute({"lintian", "--pedantic", "--display-info", "--display-experimental", "--color",
                 "never", Deb(arch), DebugDeb(arch)});
    EXPECT_EQ(LinesBut(lintian.output, {"running with root privileges.*"}), "");
}

// cmake --install --strip puts the package's files, byte for byte, where it does; the ARM
// ones hold the target's program, which depends on the target's libraries as
// dpkg-shlibdeps found them.
TEST_P(Package, HoldsWhatCmakeInstallsAndDependsOnSdl)
{
    const std::string arch = GetParam().name;
    EXPECT_EQ(RunCommand({"dpkg-deb", "-f", Deb(arch), "Architecture"}), arch + "\n");
    EXPECT_NE(RunCommand({"dpkg-deb", "-f", Deb(arch), "Depends"}).find("libsdl2-2.0-0 (>="),
              std::string::npos);
    const Unpacked unpacked(Deb(arch));
    const TempFolder installed("installed");
    RunCommand({"env", "DESTDIR=" + installed.Path(), "cmake", "--install",
                GetParam().BuildFolder(), "--prefix", "/usr", "--strip"});
    const Ran diff = Execute({"diff", "-r", unpacked.Folder(), installed.Path()});
    EXPECT_EQ(diff.exitCode, 0) << "cmake --install and the package differ:\n" << diff.output;
}

// The same bytes from a build folder of another name, debug symbols included; amd64's from
// the source tarball, unpacked where there is no git, as a packager builds it.
TEST_P(Package, IsTheSameBytesBuiltAgainElsewhere)
{
    const std::string preset = GetParam().preset;
    const bool fromTarball = std::string(GetParam().name) == "amd64";
    const TempFolder elsewhere("elsewhere");
    std::string tree = kRoot;
    if (fromTarball) {
        RunCommand(
            {"tar", "-xJf", kDist + "/quorvath-" + kVersion + ".tar.xz", "-C", elsewhere.Path()});
        tree = elsewhere.Path() + "/quorvath-" + kVersion;
    }
    const std::string epoch = RunCommand({"git", "-C", kRoot, "log", "-1", "--format=%ct"});
    const Ran built = Shell(R"sh(cd "$1" && scripts/package deb "$2" "$3")sh",
                            {tree, preset, elsewhere.Path() + "/build"}, kBuildSeconds,
                            {"SOURCE_DATE_EPOCH=" + epoch.substr(0, epoch.find('\n'))});
    ASSERT_EQ(built.exitCode, 0) << built.output;
    std::istringstream files(built.out);
    int compared = 0;
    for (std::string again; std::getline(files, again);) {
        const std::string file = kDist + "/" + std::filesystem::path(again).filename().string();
        const Ran cmp = Execute({"cmp", file, again});
        EXPECT_EQ(cmp.exitCode, 0) << file << " differs when built elsewhere: " << cmp.output;
        ++compared;
    }
    EXPECT_EQ(compared, 2) << built.output;
}

INSTANTIATE_TEST_SUITE_P(ReleaseFiles, Package, ::testing::ValuesIn(kArchitectures), NameOf);

TEST(ReleaseFiles, TheDesktopEntryAndTheMetainfoPassTheirValidators)
{
    const Unpacked unpacked(Deb("amd64"));
    const Ran entry = Execute(
        {"desktop-file-validate", unpacked.Folder() + "/usr/share/applications/quorvath.desktop"});
    EXPECT_EQ(entry.output, "");
    EXPECT_EQ(entry.exitCode, 0);
    // The id is no reverse-DNS name on purpose (see the file); every other remark counts.
    const Ran metainfo =
        Execute({"appstreamcli", "validate", "--no-net", "--pedantic", "--no-color",
                 unpacked.Folder() + "/usr/share/metainfo/quorvath.metainfo.xml"});
    EXPECT_EQ(LinesBut(metainfo.output, {"W: quorvath:[0-9]+: cid-desktopapp-is-not-rdns quorvath",
                                         "✘ Validation failed: warnings: 1"}),
              "");
}

// The source tarball is what git archive makes of the commit it names.
TEST(ReleaseFiles, TheSourceTarballIsGitArchiveOfItsCommit)
{
    const std::string tarball = kDist + "/quorvath-" + kVersion + ".tar.xz";
    // git reads the tar header alone; xz, cut short, must not fail the check.
    const Ran commit =
        Shell(R"sh(set +o pipefail; xz -dc "$1" | git get-tar-commit-id)sh", {tarball});
    ASSERT_EQ(commit.exitCode, 0) << commit.output;
    const std::string id = commit.output.substr(0, commit.output.find('\n'));
    const Ran cmp =
        Shell(R"sh(xz -dc "$1" | cmp - <(git -C "$2" archive --prefix="quorvath-$3/" "$4"))sh",
              {tarball, kRoot, kVersion, id});
    EXPECT_EQ(cmp.exitCode, 0) << "not git archive's of " << id << ": " << cmp.output;
}

// CycloneDX's own validator, and its hashes against the files (tests/sbom, whose packages
// scripts/test installs first).
TEST(ReleaseFiles, TheBillOfMaterialsPassesCycloneDxsValidator)
{
    const Ran node = Execute({"node", "--test", kRoot + "/tests/sbom/sbom.test.mjs"}, kCheckSeconds,
                             {"QUORVATH_DIST=" + kDist});
    EXPECT_EQ(node.exitCode, 0) << node.output;
}

// Made again from the same files, the same bytes.
TEST(ReleaseFiles, TheBillOfMaterialsIsTheSameMadeAgain)
{
    const TempFolder copy("dist");
    for (const auto& entry : std::filesystem::directory_iterator(kDist)) {
        std::filesystem::copy_file(entry.path(),
                                   copy.Path() + "/" + entry.path().filename().string());
    }
    RunCommand({kRoot + "/scripts/sbom", copy.Path(), kVersion,
                kRoot + "/build/windows/components.json", kRoot + "/build/web/components.json"});
    const std::string name = "/quorvath-" + kVersion + ".cdx.json";
    const Ran cmp = Execute({"cmp", kDist + name, copy.Path() + name});
    EXPECT_EQ(cmp.exitCode, 0) << "the bill of materials differs when made again: " << cmp.output;
}
