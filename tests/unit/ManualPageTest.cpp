#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "Spawn.h"

// The manual page's DIAGNOSTICS against the program's own sources: every failure line the
// program can print has its entry there, and every entry is a line it can print. A line
// added to the program fails here until packaging/linux/quorvath.1.in has it too.

namespace {

// Where a failure line comes from in the sources.
struct Origin {
    std::string file;
    // What the program passes: a text for SDL's error, or the name of a call.
    std::string value;
};

std::string ReadWhole(const std::string& path)
{
    std::ifstream file(path);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The string literal arguments, adjacent literals joined, that the program's sources pass
// first to the function named, as in SDL_SetError("The X server on %s ...", ...).
std::vector<Origin> Passed(const std::string& function)
{
    const std::regex call("\\b" + function + R"re(\(\s*((?:"(?:[^"\\]|\\.)*"\s*)+))re");
    const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
    const std::string root = QUORVATH_SOURCE_DIR "/";
    std::vector<Origin> found;
    for (const char* folder : {"sdl", "display", "raster", "app"}) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(root + folder)) {
            const std::string path = entry.path().string();
            const std::string text = ReadWhole(path);
            for (std::sregex_iterator at(text.begin(), text.end(), call), end; at != end; ++at) {
                std::string joined;
                const std::string literals = (*at)[1];
                for (std::sregex_iterator part(literals.begin(), literals.end(), literal);
                     part != end; ++part) {
                    joined += (*part)[1];
                }
                found.push_back({path.substr(root.size()), joined});
            }
        }
    }
    return found;
}

// The page as man shows it, in plain characters, with lines long enough that no entry is
// broken or hyphenated.
std::string Page()
{
    return RunCommand(
        {"groff", "-man", "-Tascii", "-P-cbou", "-rLL=1000n", "-rHY=0", QUORVATH_MANUAL_PAGE});
}

// The DIAGNOSTICS section of the page, up to the next heading, and its entries' tags: the
// lines at the tag's indent that give a failure line.
struct Section {
    std::string text;
    std::vector<std::string> entries;
};

Section Diagnostics()
{
    std::istringstream page(Page());
    Section section;
    bool in = false;
    for (std::string line; std::getline(page, line);) {
        if (!line.empty() && line[0] != ' ') {
            in = line == "DIAGNOSTICS";
        } else if (in) {
            section.text += line + "\n";
            if (line.rfind("       Error in ", 0) == 0) {
                section.entries.push_back(line.substr(7));
            }
        }
    }
    return section;
}

std::string Escaped(const std::string& text)
{
    return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), "\\$&");
}

// A failure line as a pattern of the page's entries, whose placeholders are single words in
// italics (display, compositor, reason), for a text of SDL_SetError's format: each of its
// conversions (%s, %d, ...) is one such word.
std::regex EntryFor(const std::string& call, const std::string& text)
{
    const std::regex conversion("%%|%[-+ #0-9.]*[a-zA-Z]");
    std::string pattern = "Error in " + call + " : ";
    auto rest = text.cbegin();
    for (std::sregex_iterator at(text.begin(), text.end(), conversion), end; at != end; ++at) {
        pattern += Escaped(std::string(rest, (*at)[0].first));
        pattern += at->str() == "%%" ? "%" : "\\S+";
        rest = (*at)[0].second;
    }
    return std::regex(pattern + Escaped(std::string(rest, text.cend())));
}

// The lines the program's sources can print: each text it gives SDL's error (after any
// call's name), and "Out of memory" after each call whose allocation fails so.
std::vector<std::pair<Origin, std::regex>> PrintableLines()
{
    std::vector<std::pair<Origin, std::regex>> lines;
    for (const Origin& text : Passed("SDL_SetError")) {
        lines.emplace_back(text, EntryFor("\\S+", text.value));
    }
    // The lines the start's watch prints when a display never answers.
    for (const Origin& text : Passed("WatchLine")) {
        lines.emplace_back(text, EntryFor("CSDL::Init", text.value));
    }
    for (const Origin& call : Passed("OutOfMemoryExit")) {
        lines.emplace_back(call, EntryFor(Escaped(call.value), "Out of memory"));
    }
    return lines;
}

TEST(ManualPage, DiagnosticsHasAnEntryForEveryFailureLineTheProgramCanPrint)
{
    const Section section = Diagnostics();
    ASSERT_FALSE(section.entries.empty()) << "the page's DIAGNOSTICS lists no line";
    const auto lines = PrintableLines();
    // The sources were found: the program has had six such lines since 1.0.
    ASSERT_GE(lines.size(), 6U);
    for (const auto& [origin, line] : lines) {
        bool documented = false;
        for (const std::string& entry : section.entries) {
            documented = documented || std::regex_match(entry, line);
        }
        EXPECT_TRUE(documented) << origin.file << " prints \"" << origin.value
                                << "\": packaging/linux/quorvath.1.in has no entry for it in "
                                   "DIAGNOSTICS";
    }
    // SDL's own texts come after the name of the call that failed: every checked call is
    // named among them.
    for (const Origin& call : Passed("ErrorExit")) {
        EXPECT_TRUE(
            std::regex_search(section.text, std::regex("[ ,]" + Escaped(call.value) + "[ ,.]")))
            << call.file << " names " << call.value
            << " in a failure line: packaging/linux/quorvath.1.in names no such call in "
               "DIAGNOSTICS";
    }
}

TEST(ManualPage, EveryEntryOfDiagnosticsIsALineTheProgramCanPrint)
{
    const auto lines = PrintableLines();
    for (const std::string& entry : Diagnostics().entries) {
        // SDL's own words after the call's name, whatever the call.
        bool printable = entry == "Error in call : text";
        for (const auto& [origin, line] : lines) {
            printable = printable || std::regex_match(entry, line);
        }
        EXPECT_TRUE(printable) << "DIAGNOSTICS lists \"" << entry
                               << "\", which the program's sources cannot print";
    }
}

} // namespace
