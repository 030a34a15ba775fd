/*
 * Keeps a list of the Evidence objects now alive and turns it into the text of the exception that
 * ends a test. An Evidence enters the list when constructed and leaves it when destroyed; Fail
 * walks the list in order of construction and adds each report under its title.
 */
#include "Failure.h"

#include <algorithm>
#include <deque>
#include <fstream>
#include <stdexcept>
#include <utility>
#include <vector>

namespace {

std::vector<const Evidence*>& Witnesses()
{
    // Built on first use, so an Evidence constructed during static initialisation already finds
    // it.
    static std::vector<const Evidence*> witnesses;
    return witnesses;
}

} // namespace

Evidence::Evidence(std::string title, std::function<std::string()> report)
    : title(std::move(title)), report(std::move(report))
{
    Witnesses().push_back(this);
}

Evidence::~Evidence()
{
    auto& witnesses = Witnesses();
    witnesses.erase(std::remove(witnesses.begin(), witnesses.end(), this), witnesses.end());
}

void Fail(const std::string& what)
{
    // A report that fails in its turn adds no evidence of its own.
    static bool reporting = false;
    std::string text = what;
    if (!reporting) {
        reporting = true;
        for (const Evidence* evidence : Witnesses()) {
            std::string told;
            // Caught here so that the remaining witnesses still report and the flag is cleared
            // below.
            try {
                told = evidence->report();
            } catch (const std::exception& error) {
                told = std::string("(could not tell: ") + error.what() + ")\n";
            }
            text += "\n--- " + evidence->title + "\n" + told;
        }
        reporting = false;
    }
    throw std::runtime_error(text);
}

std::string LastLines(const std::string& path, int count)
{
    std::ifstream file(path);
    std::deque<std::string> lines;
    for (std::string line; std::getline(file, line);) {
        lines.push_back(line);
        // Holds at most count lines in memory, however long the log is.
        if (int(lines.size()) > count) {
            lines.pop_front();
        }
    }
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}
