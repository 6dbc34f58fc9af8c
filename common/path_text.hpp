// Text rules for paths and file names. Several rules differ at the edges (a name that
// begins with its only dot, a trailing dot), so each has its own function.
#pragma once

#include <string>

namespace ostrimo {

// Normal form of a path as text: repeated separators and "." components dropped,
// no trailing separator. "./clips//a.mp4" gives "clips/a.mp4"; "" and "./" give ".".
// On Windows both separators are read and backslashes written, and the root stays:
// "C:/clips//a.mp4" gives "C:\clips\a.mp4", "\\server\share\x" keeps its server.
std::string normal_path(const std::string& path);

// Last component of a path (after the last separator); "" for a path ending in one
// and for ".", the normal form of a path with no components left.
std::string file_name(const std::string& path);

// Directory part of a normalised path: "a/b/c.mp4" gives "a/b", "c.mp4" gives "",
// "/c.mp4" gives "/".
std::string directory_of(const std::string& path);

// Extension of a name whose last dot is neither its first nor its last character,
// dot included: "clip.MOV" gives ".MOV", "a.tar.gz" ".gz", ".profile" and "a." "".
// Only the last component of a path is looked at.
std::string inner_extension(const std::string& path);

// The last component without its inner extension: "trip.final.mov" gives
// "trip.final", ".profile" stays ".profile", "a." stays "a.".
std::string inner_stem(const std::string& path);

// Splits the last component at its last dot when some character other than a dot
// stands before that dot: "a.b.mp4" gives {"a.b", ".mp4"}, "a." gives {"a", "."},
// ".profile" and "..x" give no extension.
struct StemAndExtension {
  std::string stem;
  std::string extension;
};
StemAndExtension split_extension(const std::string& name);

// ASCII lower case.
std::string to_lower_ascii(std::string text);

// Whether a file, folder or anything else exists at the path; never throws (an
// unreadable location counts as absent).
bool path_exists(const std::string& path);

// Joins a directory and a name with one separator (the system's own); an empty
// directory gives the name.
std::string join_path(const std::string& directory, const std::string& name);

}  // namespace ostrimo
