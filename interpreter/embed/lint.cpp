// lint.cpp - names nothing defines, primitive calls with an argument count
// they never accept, and definitions of system symbols, found without
// evaluating anything.
//
// A walk follows each form's evaluated positions only: the binder shapes
// the renaming walk uses say which variables a form brings into scope, and
// the few primitives that keep arguments as data (quote, type words, cond
// clauses, pair forms) are walked as they read them. Where a position may be
// data or code, it is left alone: a missed finding costs less than a false one.
#include "embed/lint.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "builtins/primitive_table.h"
#include "embed/lint_scan.h"
#include "eval/binders.h"
#include "store/store.h"

namespace kx {
namespace {

using lint::Form;
using Forms = std::vector<Form>;

// Variables the prelude reads that a host or the user sets before use.
constexpr std::string_view kConfigurationVariables[] = {"_EDITOR", "_FILENAME"};

// The x of (quote x), or null.
const Form* quoted_symbol(const Form& f) {
    if (f.is_list() && f.items.size() == 2 && f.items[0].is_symbol("quote") && f.items[1].is_symbol()) return &f.items[1];
    return nullptr;
}

// The names the texts define: def, defexp or deftype of a quoted name,
// deftype (with a tuple's labels) and mactype, wherever they stand, data
// included.
void collect_definitions(const Form& f, std::unordered_set<std::string>& names) {
    if (!f.is_list()) return;
    const Forms& a = f.items;
    if (a.size() >= 2 && a[0].is_symbol()) {
        const std::string& head = a[0].text;
        if ((head == "def" || head == "deftype" || head == "mactype") && a[1].is_symbol()) names.insert(a[1].text);
        if ((head == "defexp" || head == "deftype") && quoted_symbol(a[1])) names.insert(quoted_symbol(a[1])->text);
        if (head == "deftype" && a.size() >= 3 && a[2].is_symbol("TUP")) {
            for (std::size_t i = 3; i < a.size(); ++i)
                if (a[i].is_list() && a[i].items[0].is_symbol()) names.insert(a[i].items[0].text);
        }
    }
    for (const Form& item : a) collect_definitions(item, names);
}

std::string plural(int n, const char* word) {
    return std::to_string(n) + " " + word + (n == 1 ? "" : "s");
}

std::string accepted_counts(const ArgCount& c) {
    if (c.max == kMany) return "takes at least " + plural(c.min, "argument");
    if (c.min == c.max) return c.min == 0 ? "takes no arguments" : "takes " + plural(c.min, "argument");
    if (c.min == 0) return "takes at most " + plural(c.max, "argument");
    if (c.max == c.min + 1) return "takes " + std::to_string(c.min) + " or " + plural(c.max, "argument");
    return "takes " + std::to_string(c.min) + " to " + plural(c.max, "argument");
}

class Linter {
public:
    Linter(const std::unordered_set<std::string>& defined, const std::string& file, std::vector<LintFinding>& out)
        : defined_(defined), file_(file), out_(out) {}

    void expression(const Form& f) {
        if (f.is_symbol()) {
            variable(f);
        } else if (f.is_list()) {
            call(f);
        }
    }

private:
    // A scope's variables are popped when it ends.
    class Scope {
    public:
        explicit Scope(Linter& l) : l_(l), mark_(l.bound_.size()) {}
        ~Scope() { l_.bound_.resize(mark_); }
        void bind(const Form& name) {
            if (name.is_symbol()) l_.bound_.push_back(name.text);
        }
    private:
        Linter& l_;
        std::size_t mark_;
    };

    void report(const Form& at, std::string message) {
        out_.push_back(LintFinding{file_, at.line, at.column, std::move(message)});
    }

    void expressions(const Forms& a, std::size_t from) {
        for (std::size_t i = from; i < a.size(); ++i) expression(a[i]);
    }

    bool is_bound(std::string_view name) const {
        return std::find(bound_.rbegin(), bound_.rend(), name) != bound_.rend();
    }

    // Defined for the program: by one of the texts, a start-up value
    // (primitives, prelude, the truth values), or the host.
    bool has_definition(const std::string& name) const {
        if (defined_.count(name) != 0) return true;
        for (std::string_view v : kConfigurationVariables)
            if (v == name) return true;
        const Node* sym = find_symbol(name.c_str());
        return sym != nullptr && symbol_value(sym) != nullptr;
    }

    void variable(const Form& f) {
        if (is_bound(f.text)) return;
        if (std::find(unbound_clause_variables_.begin(), unbound_clause_variables_.end(), f.text) !=
            unbound_clause_variables_.end()) {
            report(f, "variable '" + f.text + "' is not yet bound in a clause's collection");
            return;
        }
        // A system symbol without a value (from, the type keywords, empty)
        // evaluates to the empty collection on purpose.
        if (has_definition(f.text) || is_system_symbol(f.text.c_str())) return;
        report(f, "undefined variable '" + f.text + "'");
    }

    // The argument counts of the primitive a head names, when it names one
    // that the texts do not shadow.
    const ArgCount* primitive_counts(const std::string& name) const {
        // A system symbol keeps its primitive: its def fails.
        if (defined_.count(name) != 0 && !is_system_symbol(name.c_str())) return nullptr;
        const Node* sym = find_symbol(name.c_str());
        const Node* value = sym != nullptr ? symbol_value(sym) : nullptr;
        if (value == nullptr || value->kind != SUBR) return nullptr;
        return primitive_arg_count(name.c_str(), value->first.subr);
    }

    // A symbol in function position, called with n arguments.
    void function(const Form& head, int n, const char* suffix = "") {
        if (is_bound(head.text)) return;
        if (!has_definition(head.text)) {
            report(head, "undefined function '" + head.text + "'");
            return;
        }
        const ArgCount* counts = primitive_counts(head.text);
        if (counts != nullptr && !counts->accepts(n))
            report(head, "'" + head.text + "' " + accepted_counts(*counts) + ", called with " + std::to_string(n) + suffix);
    }

    void system_name(const Form& name, const char* op) {
        if (name.is_symbol() && is_system_symbol(name.text.c_str()))
            report(name, std::string(op) + " of system symbol '" + name.text + "'");
    }

    void call(const Form& f) {
        const Form& head = f.items[0];
        const Forms& a = f.items;
        const int n = static_cast<int>(a.size()) - 1;
        if (!head.is_symbol()) {
            if (head.is_list()) call(head);
            expressions(a, 1);
            return;
        }
        if (!is_bound(head.text) && special_form(head, a, n)) return;
        function(head, n);
        expressions(a, 1);
    }

    // The primitives that take some arguments unevaluated; false for any
    // other head, whose arguments are all expressions.
    bool special_form(const Form& head, const Forms& a, int n) {
        const std::string& name = head.text;
        if (primitive_counts(name) == nullptr) return false;
        if (name == "def" || name == "defexp") {
            definition(head, a, n);
            return true;
        }
        const BinderShape shape = binder_shape(find_symbol(name.c_str()));
        if (shape == BinderShape::None && !takes_data(name)) return false;
        function(head, n);
        switch (shape) {
        case BinderShape::Let: let_form(a); break;
        case BinderShape::Lambda: lambda_parts(a, 1); break;
        case BinderShape::Quantifier:
        case BinderShape::Ff:
        case BinderShape::Foreach: loop_form(a); break;
        case BinderShape::Comprehension: comprehension(a); break;
        case BinderShape::None: data_form(name, a); break;
        }
        return true;
    }

    static bool takes_data(const std::string& name) {
        for (const char* n : {"quote", "deftype", "mactype", "cond", "makeff", "makerel", "is", "reduce"})
            if (name == n) return true;
        return false;
    }

    void data_form(const std::string& name, const Forms& a) {
        if (name == "deftype" || name == "mactype") {
            // Type words and labels are data (a word may also be a form that
            // gives a symbol; no specification needs one, so none is walked).
            if (a.size() >= 2) system_name(quoted_symbol(a[1]) != nullptr ? *quoted_symbol(a[1]) : a[1], name.c_str());
        } else if (name == "cond" || name == "makeff" || name == "makerel") {
            // Clauses and pair forms are lists of expressions, not calls.
            for (std::size_t i = 1; i < a.size(); ++i)
                if (a[i].is_list()) expressions(a[i].items, 0);
        } else if (name == "is") {
            // Type words, then the value; a word written as a form is evaluated.
            for (std::size_t i = 1; i + 1 < a.size(); ++i)
                if (a[i].is_list()) call(a[i]);
            if (a.size() >= 2) expression(a.back());
        } else if (name == "reduce") {
            // The function is named in place and called with two arguments.
            if (a.size() >= 2) expression(a[1]);
            if (a.size() >= 3 && a[2].is_symbol()) function(a[2], 2, " by reduce");
            expressions(a, 3);
        }
        // quote: nothing is evaluated.
    }

    // (def name value) or (def name lambda formals body); defexp evaluates the name.
    void definition(const Form& head, const Forms& a, int n) {
        const bool with_lambda = n >= 2 && a[2].is_symbol("lambda");
        if (n != (with_lambda ? 4 : 2)) {
            report(head, "'" + head.text + "' takes 2 arguments (4 with lambda), called with " + std::to_string(n));
        }
        if (n >= 1) {
            if (head.text == "def") {
                system_name(a[1], "def");
            } else {
                expression(a[1]);
                if (const Form* name = quoted_symbol(a[1])) system_name(*name, "defexp");
            }
        }
        if (with_lambda) {
            lambda_parts(a, 3);
        } else {
            expressions(a, 2);
        }
    }

    // Formals at a[at], then the body (and whatever follows, already reported).
    void lambda_parts(const Forms& a, std::size_t at) {
        if (at >= a.size()) return;
        const Form& formals = a[at];
        if (!formals.is_list() && formals.kind != Form::Kind::Empty) return;
        Scope scope(*this);
        for (const Form& v : formals.items) scope.bind(v);
        expressions(a, at + 1);
    }

    // Sequential: each variable is in scope from its own initialiser on.
    void let_form(const Forms& a) {
        if (a.size() < 2) return;
        Scope scope(*this);
        for (const Form& binding : a[1].items) {
            if (!binding.is_list() || !binding.items[0].is_symbol()) continue;
            scope.bind(binding.items[0]);
            expressions(binding.items, 1);
        }
        expressions(a, 2);
    }

    // (Q v collection body...): the collection outside v's scope.
    void loop_form(const Forms& a) {
        if (a.size() < 3 || !a[1].is_symbol()) return;
        expression(a[2]);
        Scope scope(*this);
        scope.bind(a[1]);
        expressions(a, 3);
    }

    // (op e (from v collection [filter])...): every collection is evaluated
    // before any clause binds, the filters and e inside the clauses' scope.
    void comprehension(const Forms& a) {
        std::vector<const Form*> clauses;
        for (std::size_t i = 2; i < a.size(); ++i) {
            const Form& c = a[i];
            if (!c.is_list() || c.items.size() < 3 || !c.items[0].is_symbol("from") || !c.items[1].is_symbol()) return;
            clauses.push_back(&c);
        }
        const std::size_t outer_unbound = unbound_clause_variables_.size();
        for (const Form* c : clauses) {
            expression(c->items[2]);
            unbound_clause_variables_.push_back(c->items[1].text);
        }
        unbound_clause_variables_.resize(outer_unbound);
        Scope scope(*this);
        for (const Form* c : clauses) {
            scope.bind(c->items[1]);
            expressions(c->items, 3);
        }
        if (a.size() >= 2) expression(a[1]);
    }

    const std::unordered_set<std::string>& defined_;
    const std::string& file_;
    std::vector<LintFinding>& out_;
    std::vector<std::string_view> bound_;
    // Variables of earlier clauses while a clause's collection is walked.
    std::vector<std::string> unbound_clause_variables_;
};

}  // namespace

std::vector<LintFinding> lint_sources(const std::vector<LintSource>& sources) {
    std::vector<lint::Scanned> scanned;
    std::unordered_set<std::string> defined;
    for (const LintSource& s : sources) {
        scanned.push_back(lint::scan_source(s.text));
        for (const Form& f : scanned.back().forms) collect_definitions(f, defined);
    }
    std::vector<LintFinding> all;
    for (std::size_t i = 0; i < sources.size(); ++i) {
        std::vector<LintFinding> found;
        Linter linter(defined, sources[i].name, found);
        for (const Form& f : scanned[i].forms) linter.expression(f);
        if (const auto& e = scanned[i].error) found.push_back(LintFinding{sources[i].name, e->line, e->column, e->message});
        std::stable_sort(found.begin(), found.end(), [](const LintFinding& x, const LintFinding& y) {
            return std::make_pair(x.line, x.column) < std::make_pair(y.line, y.column);
        });
        all.insert(all.end(), found.begin(), found.end());
    }
    return all;
}

namespace {

// The whole file as bytes; false, with errno's reason, when it cannot be read.
bool read_whole_file(const char* path, std::string& text, std::string& reason) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) {
        reason = std::strerror(errno);
        return false;
    }
    char buffer[8192];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, got);
    const bool failed = std::ferror(file) != 0;
    if (failed) reason = std::strerror(errno);
    std::fclose(file);
    return !failed;
}

}  // namespace

int lint_files(int count, const char* const* paths, KxLintReport report, void* ctx) {
    // Without a start-up there are no primitives to check against.
    if (oblist_symbol == nullptr || count < 0 || (paths == nullptr && count > 0)) return -1;
    std::vector<LintSource> sources;
    bool unreadable = false;
    for (int i = 0; i < count; ++i) {
        if (paths[i] == nullptr) continue;
        LintSource source{paths[i], {}};
        std::string reason;
        if (!read_whole_file(paths[i], source.text, reason)) {
            unreadable = true;
            if (report != nullptr) report(ctx, paths[i], 0, 0, reason.c_str());
            continue;
        }
        sources.push_back(std::move(source));
    }
    if (unreadable) return -1;
    const std::vector<LintFinding> findings = lint_sources(sources);
    if (report != nullptr) {
        for (const LintFinding& f : findings) report(ctx, f.file.c_str(), f.line, f.column, f.message.c_str());
    }
    return static_cast<int>(findings.size());
}

}  // namespace kx
