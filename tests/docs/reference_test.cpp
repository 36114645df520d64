// The reference and the editor syntax files against the running library:
// every primitive registered at start-up and every name the prelude defines
// has an entry in docs/reference.md (a heading "### `name`", several names
// to a heading allowed), no entry names something the library lacks, and
// the editor files highlight exactly the library's names.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "kowlix.h"
#include "store/store.h"

namespace {

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << "cannot read " << path;
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct LibraryNames {
    std::set<std::string> defined;  // primitives and the prelude's definitions
    std::set<std::string> system;   // every symbol that exists when registration ends
};

// Walks the symbol list of a freshly started interpreter.
const LibraryNames& library_names() {
    static const LibraryNames names = [] {
        LibraryNames n;
        libkxinit(0, nullptr);
        for (Node* cell = kx::oblist_symbol->second.node; cell != nullptr; cell = cell->second.node) {
            Node* sym = cell->first.node;
            const std::string name = sym->first.text;
            const Node* value = sym->second.node;
            if (kx::is_system_symbol(sym)) n.system.insert(name);
            // Bound variables of the prelude's functions are renamed to
            // blank-prefixed symbols; they hold no definition.
            if (name.empty() || name[0] == ' ') continue;
            if (value != nullptr && value->kind == KX_SUBR) n.defined.insert(name);
            else if (value != nullptr && !kx::is_system_symbol(sym)) n.defined.insert(name);
        }
        return n;
    }();
    return names;
}

std::string listing(const std::set<std::string>& names) {
    std::string s;
    for (const std::string& n : names) s += " " + n;
    return s;
}

// The names of the entries: every `name` on a line that starts with "### ".
std::set<std::string> reference_entries(const std::string& text) {
    std::set<std::string> entries;
    std::istringstream lines(text);
    const std::regex code("`([^`]+)`");
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("### ", 0) != 0) continue;
        for (std::sregex_iterator m(line.begin(), line.end(), code), end; m != end; ++m) {
            entries.insert((*m)[1].str());
        }
    }
    return entries;
}

TEST(Reference, LibraryFindsItsNames) {
    const LibraryNames& n = library_names();
    // A few of each sort, so that an empty walk cannot pass the tests below.
    for (const char* name : {"add", "makeset", "LOAD", "!", "bless", "sort", "tup", "_ops"}) {
        EXPECT_TRUE(n.defined.count(name)) << name;
    }
    EXPECT_TRUE(n.system.count("true"));
    EXPECT_FALSE(n.defined.count("true"));
}

TEST(Reference, EveryNameHasAnEntry) {
    const std::set<std::string> entries = reference_entries(read_file(DOCS_DIR "/reference.md"));
    std::set<std::string> missing;
    for (const std::string& name : library_names().defined) {
        if (!entries.count(name)) missing.insert(name);
    }
    EXPECT_TRUE(missing.empty()) << "no \"### `name`\" entry in docs/reference.md for:" << listing(missing);
}

TEST(Reference, EveryEntryNamesSomethingTheLibraryHas) {
    const LibraryNames& n = library_names();
    std::set<std::string> unknown;
    for (const std::string& name : reference_entries(read_file(DOCS_DIR "/reference.md"))) {
        if (!n.defined.count(name) && !n.system.count(name)) unknown.insert(name);
    }
    EXPECT_TRUE(unknown.empty()) << "entries of docs/reference.md the library does not know:" << listing(unknown);
}

TEST(EditorSyntax, VimHighlightsTheLibrarysNames) {
    std::set<std::string> keywords;
    std::istringstream lines(read_file(DOCS_DIR "/editors/vim/syntax/kx.vim"));
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string syn, keyword, group;
        words >> syn >> keyword >> group;
        if (syn != "syntax" || keyword != "keyword" || group != "kxBuiltin") continue;
        for (std::string w; words >> w;) keywords.insert(w);
    }
    EXPECT_EQ(listing(keywords), listing(library_names().defined));
}

TEST(EditorSyntax, TextMateHighlightsTheLibrarysNames) {
    const std::string grammar = read_file(DOCS_DIR "/editors/textmate/kx.tmLanguage.json");
    const size_t scope = grammar.find("\"name\": \"support.function.builtin.kx\"");
    ASSERT_NE(scope, std::string::npos);
    const size_t open = grammar.find("(?:", scope);
    ASSERT_NE(open, std::string::npos);
    const size_t close = grammar.find(')', open);
    ASSERT_NE(close, std::string::npos);
    std::set<std::string> names;
    std::istringstream alternatives(grammar.substr(open + 3, close - open - 3));
    for (std::string name; std::getline(alternatives, name, '|');) names.insert(name);
    EXPECT_EQ(listing(names), listing(library_names().defined));
}

}  // namespace
