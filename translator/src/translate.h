// translate.h - the translator's entries: one statement, or a whole source.
// A text is translated whole or refused whole.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "refusal.h"
#include "workspace.h"

namespace veltra {

// One statement (an expression or a def, an optional ';' after it) into
// workspace.output, at most limit bytes long (0: no limit). On refusal the
// output is empty and refusal says why.
bool translate_statement(std::string_view text, std::size_t limit, Workspace& workspace, Refusal& refusal);

// Every statement of a source, in order, each S-expression followed by a
// newline, into out. On refusal out is empty.
bool translate_source(std::string_view text, Workspace& workspace, std::string& out, Refusal& refusal);

}  // namespace veltra
