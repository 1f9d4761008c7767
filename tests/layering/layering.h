#pragma once
// Reads the include lines and build files of a source tree and reports every
// include a room may not make and every target that does not link exactly the
// rooms it includes.
//
// A room is a folder under the tree's root (for example "core/store"); a file
// belongs to the room with the longest matching folder. A room may include
// itself, the rooms it lists and, through them, everything they may include.
// Includes are resolved from the root first and then from the including
// file's folder; one that resolves to neither (Qt, the standard library, a
// generated header) is not the layering's concern. Each finding names the file
// and line: "core/base/text.cpp:12: core/base may not include shell/x.h".
#include <filesystem>
#include <string>
#include <vector>

namespace zk::test {

struct Room
{
    std::string folder;                  // under the root, "/" separated
    std::string target;                  // the CMake target its folder builds
    std::vector<std::string> mayInclude; // folders of the rooms below it
};

// Includes a room may not make, and source files that belong to no room.
std::vector<std::string> upwardIncludes(const std::filesystem::path& root, const std::vector<Room>& rooms);

// For each room whose folder has a build file: rooms it includes but whose
// target it does not link, and targets it links whose room it never includes.
std::vector<std::string> linkMismatches(const std::filesystem::path& root, const std::vector<Room>& rooms);

} // namespace zk::test
