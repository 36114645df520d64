// lint_test.cpp - kxLint on small specification texts: what it finds, and
// what it must leave alone.
#include <cstdio>
#include <string>
#include <vector>

#include "host_support.h"

namespace {

struct Collected {
    std::string text;  // one "FILE:LINE:COL: MESSAGE" line per finding
};

void collect(void* ctx, const char* file, int line, int column, const char* message) {
    static_cast<Collected*>(ctx)->text +=
        std::string(file) + ":" + std::to_string(line) + ":" + std::to_string(column) + ": " + message + "\n";
}

class Lint : public testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(libkxinit(0, nullptr), 1); }

    void TearDown() override {
        for (const std::string& p : written_) std::remove(p.c_str());
    }

    std::string write(const std::string& text) {
        char path[] = "/tmp/kx_lint_XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        close(fd);
        written_.push_back(path);
        return path;
    }

    // The findings for the files, with each file's name shown as F1, F2, ...
    std::string lint(const std::vector<std::string>& texts, int* count = nullptr) {
        std::vector<std::string> paths;
        for (const std::string& t : texts) paths.push_back(write(t));
        return lint_paths(paths, count);
    }

    static std::string lint_paths(const std::vector<std::string>& paths, int* count = nullptr) {
        std::vector<const char*> names;
        for (const std::string& p : paths) names.push_back(p.c_str());
        Collected found;
        const int n = kxLint(static_cast<int>(names.size()), names.data(), collect, &found);
        if (count != nullptr) *count = n;
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const std::string name = "F" + std::to_string(i + 1);
            for (std::size_t at = found.text.find(paths[i]); at != std::string::npos; at = found.text.find(paths[i]))
                found.text.replace(at, paths[i].size(), name);
        }
        return found.text;
    }

private:
    std::vector<std::string> written_;
};

struct Case {
    const char* text;
    const char* findings;  // of the one file F1
};

const Case kCases[] = {
    // (a) names nothing defines, at the name's position
    {"(ffz 1)\n", "F1:1:2: undefined function 'ffz'\n"},
    {"(def f lambda (x)\n\t(add x y))\n", "F1:2:9: undefined variable 'y'\n"},
    {"(let ((x 1)) x)\nx\n", "F1:2:1: undefined variable 'x'\n"},
    {"(seq z (from z (list 1)))\n(print z)\n", "F1:2:8: undefined variable 'z'\n"},
    {"(seq y (from x (list 1)) (from y x))\n", "F1:1:34: variable 'x' is not yet bound in a clause's collection\n"},
    {"(reduce 0 addd (list 1))\n", "F1:1:11: undefined function 'addd'\n"},
    // cond clauses and pair forms are lists of expressions, not calls
    {"(cond ((null q) 1) (true 2))\n(makeff (1 2) ('a zz))\n",
     "F1:1:14: undefined variable 'q'\nF1:2:19: undefined variable 'zz'\n"},
    // (b) argument counts, each kind of range
    {"(card (makeset) (makeset))\n", "F1:1:2: 'card' takes 1 argument, called with 2\n"},
    {"(append (list 1))\n", "F1:1:2: 'append' takes at least 2 arguments, called with 1\n"},
    {"(if true)\n", "F1:1:2: 'if' takes 2 or 3 arguments, called with 1\n"},
    {"(trace 1)\n(getc stdin 2)\n",
     "F1:1:2: 'trace' takes no arguments, called with 1\nF1:2:2: 'getc' takes at most 1 argument, called with 2\n"},
    {"(def f lambda (x))\n(def g 1 2)\n",
     "F1:1:2: 'def' takes 2 arguments (4 with lambda), called with 3\n"
     "F1:2:2: 'def' takes 2 arguments (4 with lambda), called with 3\n"},
    {"(reduce 0 not (list 1))\n", "F1:1:11: 'not' takes 1 argument, called with 2 by reduce\n"},
    // (c) definitions of system symbols; the prelude's names are not
    {"(def union 1)\n(deftype INT SYM)\n(def sort 1)\n",
     "F1:1:6: def of system symbol 'union'\nF1:2:10: deftype of system symbol 'INT'\n"},
    // where loading would stop reading
    {"(add 1 2\n", "F1:1:1: input aborted (this list is not closed)\n"},
    {"(ffz)\n(add 1 2))\n(ffz)\n", "F1:1:2: undefined function 'ffz'\nF1:2:10: extra right paren\n"},
    {"12a\n", "F1:1:1: badly formed number\n"},
    // the reader looks past a quoted name for its end while the quote is open
    {"(print 1)\n'abc", "F1:2:2: input aborted (the text ends right after it)\n"},
    {"(print \"a\\8\\101\" \"\\18\")\n", "F1:1:18: invalid octal number\n"},
    {"#!/usr/bin/kx (ffz)\n(ffz)\n", "F1:2:2: undefined function 'ffz'\n"},

    // No false reports: quoted data, type words, labels, constructors
    {"(quote (ffz q))\n'(ffz q)\n(eval '(ffz))\n", ""},
    {"(deftype P TUP (x INT) (y STR))\n(x (P 1 \"a\"))\n(def p (P 2 \"b\"))\n(deffield p y \"c\")\n"
     "(is P p)\n(is SET ANY (makeset))\n(is REL SYM LIST INT (makerel))\n(mactype M SET INT)\n(is M (makeset 1))\n"
     "(deftype (quote W) SYM)\n(W 'w)\n(gettype 'P)\n",
     ""},
    // nested binders and shadowing: locals hide primitives' counts too
    {"(def mk lambda (n) (lambda (x) (add x n)))\n((mk 5) 1)\n(let ((x 1) (y (add x 1))) (add x y))\n"
     "(lambda (add) (add 1 2 3))\n(def g lambda (f l) (f l l l))\n",
     ""},
    // comprehension, quantifier, ff and foreach variables
    {"(seq (makeseq x y) (from x (makeset 1)) (from y (makeset 2) (lt x y)))\n(ALL v (makeset 1) (lt 0 v))\n"
     "(EXIST1 v (list 1) (EXIST w (list v) (eq v w)))\n(ff k (makeset 1) (add k 1) (gt k 0))\n"
     "(foreach e (list 1) (print e))\n(ff1 (makeseq a 1) (from a (list 1)))\n(rel (makeseq a a) (from a (makeset 1)))\n",
     ""},
    // start-up values: truth values, NIL, streams, registers, nil, the prelude's functions
    {"(list true false NIL ANY stdin ops obs nil empty)\n(sort (makeset 2 1))\n(zip (list 1) (list 2))\n"
     "(reduce \"\" strcat (list \"a\"))\n(bless add (list 1 2))\n",
     ""},
};

TEST_F(Lint, FindsWhatItShouldAndNothingElse) {
    for (const Case& c : kCases) {
        int count = -2;
        const std::string found = lint({c.text}, &count);
        EXPECT_EQ(found, c.findings) << c.text;
        int lines = 0;
        for (char ch : std::string(c.findings)) lines += ch == '\n';
        EXPECT_EQ(count, lines) << c.text;
    }
}

// The prelude is a specification like any other and lints clean, the
// variables its ed reads included.
TEST_F(Lint, PreludeIsClean) {
    EXPECT_EQ(lint_paths({KX_PRELUDE_FILE}), "");
}

// A name defined in one file counts in the others, whatever their order.
TEST_F(Lint, DefinitionsCountAcrossFiles) {
    const std::string user = "(helper 1)\n(print limit)\n";
    const std::string lib = "(def helper lambda (x) x)\n(defexp 'limit 3)\n";
    EXPECT_EQ(lint({user, lib}), "");
    EXPECT_EQ(lint({user}), "F1:1:2: undefined function 'helper'\nF1:2:8: undefined variable 'limit'\n");
}

// An unreadable file: its report at line 0 and no other file checked.
TEST_F(Lint, UnreadableFile) {
    int count = 0;
    const std::string found = lint_paths({"/nonexistent/kx_lint.kx"}, &count);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(found, "F1:0:0: No such file or directory\n");
    const std::string other = write("(ffz)\n");
    const std::string both = lint_paths({other, "/nonexistent/kx_lint.kx"}, &count);
    EXPECT_EQ(count, -1);
    EXPECT_EQ(both, "F2:0:0: No such file or directory\n");
}

}  // namespace
