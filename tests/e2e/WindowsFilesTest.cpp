#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "TempFolder.h"
#include "WindowsArchive.h"

// The files a Windows user gets, as Windows and a packager read them: what the archive
// holds, the program's imports, hardening, resources and licence notices. None of this
// needs an X server or Wine.

namespace {

// Little-endian fields of Windows' file formats.
unsigned Le16(const std::string& bytes, std::size_t at)
{
    if (at + 2 > bytes.size()) {
        ADD_FAILURE() << "short data: " << at + 2 << " > " << bytes.size();
        return 0;
    }
    return unsigned(static_cast<unsigned char>(bytes[at])) |
           unsigned(static_cast<unsigned char>(bytes[at + 1])) << 8;
}

unsigned Le32(const std::string& bytes, std::size_t at)
{
    return Le16(bytes, at) | Le16(bytes, at + 2) << 16;
}

// The bytes of one section of a PE file.
std::string Section(const std::string& exe, const std::string& name)
{
    const TempFolder folder("section");
    const std::string out = folder.Path() + "/section";
    RunCommand({QUORVATH_OBJCOPY, "-O", "binary", "--only-section=" + name, exe, out});
    return ReadFile(out);
}

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

TEST_F(WindowsArchive, TheArchiveHoldsTheProgramAndItsLicenceInOneFolderAndNothingElse)
{
    const std::string folder = TopFolder();
    std::istringstream lines(RunCommand({"unzip", "-Z1", QUORVATH_WINDOWS_ARCHIVE}));
    std::set<std::string> entries;
    for (std::string line; std::getline(lines, line);) {
        entries.insert(line);
    }
    EXPECT_EQ(entries, (std::set<std::string>{folder + "/LICENSE.txt", folder + "/bin/",
                                              QUORVATH_WINDOWS_EXE}));
}

// A console program that needs no DLL but Windows' own, so that it runs wherever it is
// copied; placed at a random address of the 64-bit space, its data not executable.
TEST_F(WindowsArchive, TheProgramIsAConsoleProgramThatImportsOnlyWindowsOwnDlls)
{
    const std::string dump = RunCommand({QUORVATH_OBJDUMP, "-p", Exe()});
    EXPECT_NE(dump.find("Subsystem\t\t00000003\t(Windows CUI)"), std::string::npos);
    const std::set<std::string> windows = {
        "advapi32.dll", "gdi32.dll",    "imm32.dll",   "kernel32.dll", "msvcrt.dll",  "ole32.dll",
        "oleaut32.dll", "setupapi.dll", "shell32.dll", "user32.dll",   "version.dll", "winmm.dll"};
    std::istringstream lines(dump);
    int imports = 0;
    for (std::string line; std::getline(lines, line);) {
        const auto at = line.find("DLL Name: ");
        if (at != std::string::npos) {
            const std::string dll = line.substr(at + 10);
            EXPECT_EQ(windows.count(Lower(dll)), 1U) << "imports " << dll;
            ++imports;
        }
    }
    EXPECT_GT(imports, 0);
    for (const char* flag : {"HIGH_ENTROPY_VA", "DYNAMIC_BASE", "NX_COMPAT"}) {
        EXPECT_NE(dump.find(std::string("\t") + flag + "\n"), std::string::npos) << flag;
    }
}

// The download carries no symbols and no debug information; its code is the build's,
// whose symbols show the stack protector's check called from the functions it guards.
TEST_F(WindowsArchive, TheProgramIsStrippedAndItsFunctionsCheckTheirStack)
{
    const std::string headers = RunCommand({QUORVATH_OBJDUMP, "-h", Exe()});
    EXPECT_EQ(headers.find(".debug"), std::string::npos) << headers;
    EXPECT_EQ(RunCommand({QUORVATH_NM, Exe()}), "");

    const std::string built = QUORVATH_WINDOWS_BUILD "/bin/quorvath.exe";
    ASSERT_TRUE(Exists(built));
    const std::string code = Section(Exe(), ".text");
    EXPECT_FALSE(code.empty());
    EXPECT_TRUE(code == Section(built, ".text")) << "the archive's code is not the build's";
    const std::string symbols = RunCommand({QUORVATH_NM, built});
    EXPECT_NE(symbols.find(" T __stack_chk_fail\n"), std::string::npos);
    std::istringstream disassembly(RunCommand({QUORVATH_OBJDUMP, "-d", built}));
    std::size_t checks = 0;
    for (std::string line; std::getline(disassembly, line);) {
        if (line.find("\tcall ") != std::string::npos &&
            line.find("<__stack_chk_fail>") != std::string::npos) {
            ++checks;
        }
    }
    EXPECT_GT(checks, 100U) << "calls of __stack_chk_fail";
}

// Explorer, the taskbar and the file's properties read the program's resources: the
// icon group with every image of the icon file, byte for byte, and the version.
TEST_F(WindowsArchive, TheProgramCarriesItsIconInEverySizeAndItsVersion)
{
    const std::string list = RunCommand({"wrestool", "-l", Exe()});
    EXPECT_NE(list.find("[type=group_icon"), std::string::npos) << list;
    EXPECT_NE(list.find("[type=version"), std::string::npos) << list;

    // The icon file: a 6-byte header with the count, then 16 bytes for each image (width,
    // height, ..., its size at 8 and its offset at 12). The group resource has the same
    // entries in 14 bytes, with the image's resource id at 12 in place of the offset.
    const std::string ico = ReadFile(QUORVATH_ICON_FILE);
    const std::string group = RunCommand({"wrestool", "-x", "-R", "--type=14", Exe()});
    const unsigned count = Le16(ico, 4);
    ASSERT_EQ(count, 4U);
    ASSERT_EQ(Le16(group, 4), count);
    std::set<unsigned> widths;
    for (unsigned i = 0; i < count; ++i) {
        const std::size_t file = 6 + std::size_t{16} * i;
        const std::size_t resource = 6 + std::size_t{14} * i;
        EXPECT_EQ(group.compare(resource, 12, ico, file, 12), 0) << "image " << i;
        const std::string image =
            RunCommand({"wrestool", "-x", "-R", "--type=3",
                        "--name=" + std::to_string(Le16(group, resource + 12)), Exe()});
        EXPECT_EQ(image, ico.substr(Le32(ico, file + 12), Le32(ico, file + 8))) << "image " << i;
        widths.insert(static_cast<unsigned char>(ico[file]));
    }
    // 0 stands for 256.
    EXPECT_EQ(widths, (std::set<unsigned>{0, 16, 32, 48}));

    // The fixed part of the version follows its signature: the structure's own version,
    // then the file's (major << 16 | minor, then patch << 16), then the product's.
    const std::string version = RunCommand({"wrestool", "-x", "-R", "--type=16", Exe()});
    const std::size_t fixed = version.find(std::string("\xBD\x04\xEF\xFE", 4));
    ASSERT_NE(fixed, std::string::npos);
    const unsigned expected = QUORVATH_VERSION_MAJOR * 0x10000U + QUORVATH_VERSION_MINOR;
    EXPECT_EQ(Le32(version, fixed + 8), expected);
    EXPECT_EQ(Le32(version, fixed + 16), expected);
}

// Every library the linker took code from has its notice in LICENSE.txt, as its licence
// asks, or is one whose licence asks for none. The linker's trace names them; a library
// that this table does not know fails the test until its notice is named here.
TEST_F(WindowsArchive, TheLicenceCarriesTheNoticeOfEveryLibraryLinkedIn)
{
    const std::string licence = ReadFile(archive->Folder() + "/" + TopFolder() + "/LICENSE.txt");
    std::size_t ends = 0;
    std::size_t windowsEnds = 0;
    for (std::size_t at = 0; (at = licence.find('\n', at)) != std::string::npos; ++at) {
        ++ends;
        windowsEnds += at > 0 && licence[at - 1] == '\r' ? 1 : 0;
    }
    EXPECT_EQ(windowsEnds, ends) << "Windows line ends";
    const std::string zpl = "copyright notice, this list of conditions";
    const std::map<std::string, std::vector<std::string>> notices = {
        {"quorvath", {"Copyright (c) 2026 The Quorvath authors"}},
        {"libquorvath_core.a", {"Copyright (c) 2026 The Quorvath authors"}},
        {"libSDL2.a", {"Sam Lantinga", "Regents of the University of California"}},
        {"libSDL2main.a", {"Placed in the public domain by Sam Lantinga"}},
        {"crt2.o", {"mingw-w64-crt/crt/*", "public-domain"}},
        {"libmingw32.a", {"mingw-w64-crt/crt/*"}},
        {"libmingwex.a", {"Lucent Technologies", zpl}},
        {"libmsvcrt.a", {zpl}},
        {"libpthread.a", {"winpthreads", "Permission is hereby granted, free of charge"}},
        {"libstdc++.a", {"libstdc++: under the GPL", "GCC Runtime Library Exception"}},
        {"libgcc.a", {"GCC Runtime Library Exception"}},
        {"libgcc_eh.a", {"GCC Runtime Library Exception"}},
        {"libssp.a", {"libgcc and libssp"}},
        {"crtbegin.o", {"GCC Runtime Library Exception"}},
        {"crtend.o", {"GCC Runtime Library Exception"}}};
    // Windows' own DLLs, whose import stubs come with MinGW-w64 under its licence.
    const std::set<std::string> imports = {"libadvapi32.a", "libgdi32.a",   "libimm32.a",
                                           "libkernel32.a", "libole32.a",   "liboleaut32.a",
                                           "libsetupapi.a", "libshell32.a", "libuser32.a",
                                           "libversion.a",  "libwinmm.a"};
    std::istringstream lines(ReadFile(QUORVATH_WINDOWS_BUILD "/quorvath.trace"));
    std::set<std::string> linked;
    for (std::string line; std::getline(lines, line);) {
        // (archive)member for each member taken in; objects by their path.
        std::string file = line;
        if (!line.empty() && line[0] == '(') {
            file = line.substr(1, line.find(')') - 1);
        } else if (line.size() < 2 || (line.compare(line.size() - 2, 2, ".o") != 0 &&
                                       line.find("CMakeFiles/quorvath.dir/") != 0)) {
            continue;
        }
        linked.insert(line.find("CMakeFiles/quorvath.dir/") == 0
                          ? "quorvath"
                          : file.substr(file.rfind('/') + 1));
    }
    EXPECT_GT(linked.size(), 10U);
    for (const std::string& library : linked) {
        if (imports.count(library) != 0U) {
            EXPECT_NE(licence.find(zpl), std::string::npos) << library;
            continue;
        }
        const auto known = notices.find(library);
        if (known == notices.end()) {
            ADD_FAILURE() << library << " is linked in, and its notice is not known";
            continue;
        }
        for (const std::string& phrase : known->second) {
            EXPECT_NE(licence.find(phrase), std::string::npos) << library << ": " << phrase;
        }
    }
}

} // namespace
