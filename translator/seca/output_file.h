// output_file.h - writes a file whole or not at all: the text goes to a
// temporary file beside it, which is renamed onto the name only when complete.
#pragma once

#include <string>

namespace seca {

// Writes text to path; on failure, error says why and nothing is left behind.
bool write_whole_file(const std::string& path, const std::string& text, std::string& error);

// Removes a file left by an earlier run, so that a refused translation never
// leaves an old one to be loaded in its place; a file that is also the
// source (same device and inode) is kept.
void remove_stale_output(const std::string& path, const std::string& source);

}  // namespace seca
