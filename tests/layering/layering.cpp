/*
 * Checks a source tree against a declared layering of rooms (folders) and reports include and link
 * mismatches. Both entry points walk every .h and .cpp under the root in sorted order and map each
 * file to the room with the longest matching folder. They read each file's include lines with a
 * regex and resolve them against the root, then the file's own folder. upwardIncludes tests each
 * resolved include against the rooms reachable through mayInclude. linkMismatches compares the
 * rooms each room's sources include with the zk_ targets its CMakeLists.txt names. The two share
 * no state, and each rescans the tree.
 */
#include "layering.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <regex>
#include <set>

namespace fs = std::filesystem;

namespace zk::test {

namespace {

// Both sides are normalized first, so "a/./b" and "a/b" give the same key, and generic_string
// keeps "/" separators to match Room::folder. A path outside the root comes back starting with
// "..".
std::string underRoot(const fs::path& path, const fs::path& root)
{
    return path.lexically_normal().lexically_relative(root.lexically_normal()).generic_string();
}

// The room a path (relative to the root) belongs to: the longest folder that
// holds it.
const Room* roomOf(const std::string& path, const std::vector<Room>& rooms)
{
    // Appending "/" keeps "report" from claiming "reports/x.h". Taking the longest match sends
    // "report/screens/a.cpp" to report/screens rather than report. A file sitting directly at the
    // root matches nothing and yields null.
    const Room* best = nullptr;
    for (const Room& room : rooms)
        if (path.rfind(room.folder + "/", 0) == 0 && (!best || room.folder.size() > best->folder.size()))
            best = &room;
    return best;
}

// Exact match only; with duplicate folders the first entry wins, and an unknown folder gives null.
const Room* roomNamed(const std::string& folder, const std::vector<Room>& rooms)
{
    for (const Room& room : rooms)
        if (room.folder == folder)
            return &room;
    return nullptr;
}

// The room itself and everything it may include, directly or through the
// rooms it lists.
std::set<std::string> reachable(const Room& from, const std::vector<Room>& rooms)
{
    // Runs a depth-first worklist; seeding seen with the room itself stops a cycle that leads back
    // to it. A listed folder with no Room entry is still allowed, but it is not expanded. Example:
    // "update" reaches sync, then core/session, core/store and core/base.
    std::set<std::string> seen{from.folder};
    std::vector<const Room*> pending{&from};
    while (!pending.empty()) {
        const Room* room = pending.back();
        pending.pop_back();
        for (const std::string& below : room->mayInclude)
            if (seen.insert(below).second)
                if (const Room* next = roomNamed(below, rooms))
                    pending.push_back(next);
    }
    return seen;
}

struct Include
{
    int line;
    std::string written;  // as the source spells it
    std::string resolved; // relative to the root; empty when outside the tree
};

std::vector<Include> includesOf(const fs::path& file, const fs::path& root)
{
    // Accepts both quote and angle forms and spaces around '#', but only at the start of a line.
    // The capture stops at the first closing '>' or '"'.
    static const std::regex includeLine(R"(^\s*#\s*include\s*[<"]([^>"]+)[>"])");
    std::vector<Include> found;
    std::ifstream in(file);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        std::smatch m;
        if (!std::regex_search(text, m, includeLine))
            continue;
        Include include{number, m[1].str(), {}};
        // The root is tried before the file's folder, so a name present under both resolves to the
        // root's copy. A name found under neither leaves resolved empty.
        for (const fs::path& base : {root, file.parent_path()}) {
            const fs::path candidate = base / include.written;
            if (fs::is_regular_file(candidate)) {
                include.resolved = underRoot(candidate, root);
                break;
            }
        }
        found.push_back(include);
    }
    return found;
}

std::vector<fs::path> sourcesUnder(const fs::path& root)
{
    std::vector<fs::path> files;
    // Throws std::filesystem::filesystem_error if the root cannot be iterated.
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        const auto ext = entry.path().extension();
        if (entry.is_regular_file() && (ext == ".h" || ext == ".cpp"))
            files.push_back(entry.path());
    }
    // Directory order is unspecified, so sorting keeps the order of findings stable from run to
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace

std::vector<std::string> upwardIncludes(const fs::path& root, const std::vector<Room>& rooms)
{
    std::vector<std::string> findings;
    for (const fs::path& file : sourcesUnder(root)) {
        const std::string path = underRoot(file, root);
        const Room* room = roomOf(path, rooms);
        if (!room) {
            findings.push_back(path + ": belongs to no room");
            continue;
        }
        // Recomputed for each file, since files in one room can differ only by room.
        const std::set<std::string> allowed = reachable(*room, rooms);
        for (const Include& include : includesOf(file, root)) {
            if (include.resolved.empty())
                continue;
            // Includes resolving to a file inside the tree but outside every room are ignored.
            // Example: core/base/text.cpp including shell/x.h gives target shell, which is not in
            // {core/base}, so it is reported.
            const Room* target = roomOf(include.resolved, rooms);
            if (target && allowed.count(target->folder) == 0)
                findings.push_back(path + ":" + std::to_string(include.line) + ": " + room->folder +
                                   " may not include " + include.resolved);
        }
    }
    return findings;
}

std::vector<std::string> linkMismatches(const fs::path& root, const std::vector<Room>& rooms)
{
    // The rooms each room's sources include, itself left out.
    std::map<std::string, std::set<std::string>> included;
    // Files in no room are skipped here and left to upwardIncludes, which reports them.
    for (const fs::path& file : sourcesUnder(root)) {
        const Room* room = roomOf(underRoot(file, root), rooms);
        if (!room)
            continue;
        // Comparing pointers drops a room's own headers. Only direct includes are recorded, never
        // what they reach in turn.
        for (const Include& include : includesOf(file, root))
            if (const Room* target = include.resolved.empty() ? nullptr : roomOf(include.resolved, rooms))
                if (target != room)
                    included[room->folder].insert(target->folder);
    }

    // Only names beginning "zk_" are seen, so a room whose target lacks that prefix can never
    // count as linked.
    static const std::regex targetName(R"(\bzk_[a-z0-9_]+\b)");
    std::vector<std::string> findings;
    for (const Room& room : rooms) {
        const fs::path buildFile = root / room.folder / "CMakeLists.txt";
        std::ifstream in(buildFile);
        // A room without a build file is skipped entirely, even if its sources include other
        // rooms.
        if (!in)
            continue;
        std::string text;
        for (std::string line; std::getline(in, line);)
            text += line.substr(0, line.find('#')) + "\n"; // comments may name any target
        std::set<std::string> linked;
        for (auto it = std::sregex_iterator(text.begin(), text.end(), targetName);
             it != std::sregex_iterator(); ++it)
            for (const Room& other : rooms)
                if (other.target == it->str() && &other != &room)
                    linked.insert(other.folder);
        const std::string where = room.folder + "/CMakeLists.txt: " + room.target;
        // roomNamed cannot return null here, because every folder in included came from a room.
        // Fixture example: low includes high but its file names no zk_high, giving
        // "low/CMakeLists.txt: zk_low includes high but does not link zk_high".
        for (const std::string& folder : included[room.folder])
            if (linked.count(folder) == 0)
                findings.push_back(where + " includes " + folder + " but does not link " +
                                   roomNamed(folder, rooms)->target);
        // The reverse check: a target named in the file whose room no source of this room
        // includes.
        for (const std::string& folder : linked)
            if (included[room.folder].count(folder) == 0)
                findings.push_back(where + " links " + roomNamed(folder, rooms)->target +
                                   " but includes nothing from " + folder);
    }
    return findings;
}

} // namespace zk::test
