// translate.cpp - runs the parser and turns its refusals into results.
#include "translate.h"

#include <new>

#include "parser.h"

namespace veltra {
namespace {

// Runs work; a refusal or a failed allocation leaves out and the workspace's output empty.
template <class Work>
bool refusing(Workspace& workspace, std::string& out, Refusal& refusal, Work&& work) {
    try {
        work();
        return true;
    } catch (const RefusalError& error) {
        refusal = error.refusal;
    } catch (const std::bad_alloc&) {
        refusal = Refusal{"out of memory", Position{}};
    }
    out.clear();
    workspace.output.clear();
    workspace.tokens.clear();
    return false;
}

}  // namespace

bool translate_statement(std::string_view text, std::size_t limit, Workspace& workspace, Refusal& refusal) {
    return refusing(workspace, workspace.output, refusal, [&] {
        Parser parser(text, workspace, limit);
        parser.only_statement();
    });
}

bool translate_source(std::string_view text, Workspace& workspace, std::string& out, Refusal& refusal) {
    out.clear();
    return refusing(workspace, out, refusal, [&] {
        Parser parser(text, workspace, 0);
        while (parser.next_statement()) {
            out += workspace.output;
            out += '\n';
        }
    });
}

}  // namespace veltra
